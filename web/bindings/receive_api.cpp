// Receiving a sample over Web MIDI; see receiving.hpp. The page sends what
// kwm_receive_outbox() holds after each call.
#include <emscripten.h>

#include "web/bindings/page.hpp"

extern "C" {

// Starts a dump of sample `number` on `channel` (1 to 16) at `now` seconds: the Dump
// Request is in the outbox.
EMSCRIPTEN_KEEPALIVE void kwm_receive_start(kwm::web::Page* page, int channel, int number,
                                            double now) {
  page->receiving.Start(channel, number, now);
}

// The bytes of one MIDI input event, received at `now`.
EMSCRIPTEN_KEEPALIVE void kwm_receive_feed(kwm::web::Page* page, const uint8_t* bytes, int count,
                                           double now) {
  page->receiving.Feed({bytes, static_cast<size_t>(count < 0 ? 0 : count)}, now);
}

EMSCRIPTEN_KEEPALIVE void kwm_receive_tick(kwm::web::Page* page, double now) {
  page->receiving.Tick(now);
}

// The user ends the dump: the CANCEL the receiver gives is in the outbox.
EMSCRIPTEN_KEEPALIVE void kwm_receive_cancel(kwm::web::Page* page) {
  page->receiving.Cancel();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* kwm_receive_outbox(kwm::web::Page* page) {
  return page->receiving.Outbox().data();
}

EMSCRIPTEN_KEEPALIVE int kwm_receive_outbox_size(kwm::web::Page* page) {
  return static_cast<int>(page->receiving.Outbox().size());
}

// state (0 idle, 1 running, 2 complete, 3 failed, 4 aborted), the samples so far and the
// header's length, packets, resends, sample numbers asked and received, the file of a
// complete dump and the message of a failed one.
EMSCRIPTEN_KEEPALIVE const char* kwm_receive_status(kwm::web::Page* page) {
  page->status = page->receiving.StatusJson();
  return page->status.c_str();
}

}  // extern "C"
