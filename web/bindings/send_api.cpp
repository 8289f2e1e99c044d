// Sending samples over Web MIDI: the page asks kwm_send_next() what to do, sends the
// outbox (with the 50 ms pauses when it is paced), waits as told, and hands over the
// bytes of its MIDI input. See send_session.hpp.
#include <emscripten.h>

#include <optional>
#include <string>

#include "web/bindings/send_session.hpp"
#include "web/bindings/web_host.hpp"

namespace {

std::optional<kwm::web::SendSession>& TheSession() {
  static std::optional<kwm::web::SendSession> session;
  return session;
}

}  // namespace

extern "C" {

// A new session for kwmsend's arguments (one a line) in the current folder: 1 when
// every file can be sent, 0 with the message in the status's report.
EMSCRIPTEN_KEEPALIVE int kwm_send_prepare(const char* argumentLines) {
  // The page's runs all go by kwm's name.
  const kwm::ArgumentList arguments =
      kwm::ArgumentList(kwm::web::SplitLines(argumentLines)).Named("kwm");
  return TheSession().emplace().Prepare(arguments) ? 1 : 0;
}

// 1 send the outbox, 2 pause kwm_send_pause_ms(), 3 wait until kwm_send_deadline() or
// input, 4 ended.
EMSCRIPTEN_KEEPALIVE int kwm_send_next(double now) {
  return static_cast<int>(TheSession()->Next(now));
}

EMSCRIPTEN_KEEPALIVE void kwm_send_sent(double now) {
  TheSession()->Sent(now);
}

EMSCRIPTEN_KEEPALIVE void kwm_send_feed(const uint8_t* bytes, int count) {
  TheSession()->Feed({bytes, static_cast<size_t>(count)});
}

EMSCRIPTEN_KEEPALIVE void kwm_send_cancel() {
  if (TheSession()) TheSession()->Cancel();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* kwm_send_outbox() {
  return TheSession()->Outbox().data();
}
EMSCRIPTEN_KEEPALIVE int kwm_send_outbox_size() {
  return static_cast<int>(TheSession()->Outbox().size());
}
EMSCRIPTEN_KEEPALIVE int kwm_send_paced() {
  return TheSession()->Paced() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int kwm_send_pause_ms() {
  return TheSession()->PauseMs();
}
EMSCRIPTEN_KEEPALIVE double kwm_send_deadline() {
  return TheSession()->Deadline();
}

// outcome (1 running, 2 complete, 3 failed, 4 aborted), the file out (from 0) of how
// many, its samples sent and length, and what kwmsend would have printed.
EMSCRIPTEN_KEEPALIVE const char* kwm_send_status() {
  static std::string json;
  const kwm::web::SendSession& s = *TheSession();
  json =
      "{\"outcome\":" + std::to_string(static_cast<int>(s.Outcome())) +
      ",\"file\":" + std::to_string(s.FileIndex()) + ",\"files\":" + std::to_string(s.FileCount()) +
      ",\"sent\":" + std::to_string(s.SamplesSent()) + ",\"length\":" + std::to_string(s.Length()) +
      ",\"report\":" + kwm::web::JsonString(s.Report()) + "}";
  return json.c_str();
}

}  // extern "C"
