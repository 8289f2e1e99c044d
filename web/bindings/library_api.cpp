// The sampler's library over Web MIDI; see library_session.hpp. After each call the page
// sends the messages kwm_library_message() gives, in order.
#include <emscripten.h>

#include "web/bindings/page.hpp"

extern "C" {

// Asks the names of the slots (a number, range or list as kwmrecv /NUMBER takes them),
// or with `backup` 1 backs them up into `folder` as files of the format `type` (WAV,
// AIFF, SDS, KWM, SMP), on `channel` (1 to 16). 0 when the slots cannot be read, with
// the message in the status.
EMSCRIPTEN_KEEPALIVE int kwm_library_start(kwm::web::Page* page, int backup, int channel,
                                           const char* slots, const char* type,
                                           const char* folder, double now) {
  return page->library.Start(backup != 0, channel, slots, type, folder, now) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void kwm_library_feed(kwm::web::Page* page, const uint8_t* bytes, int count,
                                           double now) {
  page->library.Feed({bytes, static_cast<size_t>(count < 0 ? 0 : count)}, now);
}

EMSCRIPTEN_KEEPALIVE void kwm_library_tick(kwm::web::Page* page, double now) {
  page->library.Tick(now);
}

EMSCRIPTEN_KEEPALIVE void kwm_library_cancel(kwm::web::Page* page) {
  page->library.Cancel();
}

EMSCRIPTEN_KEEPALIVE int kwm_library_message_count(kwm::web::Page* page) {
  return static_cast<int>(page->library.MessageCount());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* kwm_library_message(kwm::web::Page* page, int i) {
  return page->library.Message(static_cast<size_t>(i)).data();
}
EMSCRIPTEN_KEEPALIVE int kwm_library_message_size(kwm::web::Page* page, int i) {
  return static_cast<int>(page->library.Message(static_cast<size_t>(i)).size());
}

// state (0 idle, 1 running, 2 complete, 3 failed, 4 aborted), whether it backs up, the
// rows of the slots done (number, status, name, file, samples, bits, rate; a slot
// skipped has its text), the slot under way, its samples so far and length, kwmrecv's
// closing line (a backup), the table's columns and the message.
EMSCRIPTEN_KEEPALIVE const char* kwm_library_status(kwm::web::Page* page) {
  page->status = page->library.StatusJson();
  return page->status.c_str();
}

}  // extern "C"
