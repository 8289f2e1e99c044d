// Sending samples over Web MIDI: the page asks kwm_send_next() what to do, sends the
// outbox (with the 50 ms pauses when it is paced), waits as told, and hands over the
// bytes of its MIDI input. See send_session.hpp.
#include <emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "web/bindings/page.hpp"

extern "C" {

// A new session for kwmsend's arguments (one a line) in the current folder, in groups
// parted by an empty line: first what every file shares, then one group a file with its
// own options and its name. 1 when every file can be sent, 0 with the message in the
// status's report.
EMSCRIPTEN_KEEPALIVE int kwm_send_prepare(kwm::web::Page* page, const char* argumentLines) {
  std::vector<kwm::ArgumentList> groups(1);
  std::vector<std::string> words;
  for (std::string& line : kwm::web::SplitLines(argumentLines)) {
    if (!line.empty()) {
      words.push_back(std::move(line));
      continue;
    }
    groups.back() = kwm::ArgumentList(words).Named("kwmsend");
    groups.emplace_back();
    words.clear();
  }
  groups.back() = kwm::ArgumentList(words).Named("kwmsend");
  return page->sending.emplace(page->host).Prepare(groups) ? 1 : 0;
}

// 1 send the outbox, 2 pause kwm_send_pause_ms(), 3 wait until kwm_send_deadline() or
// input, 4 ended.
EMSCRIPTEN_KEEPALIVE int kwm_send_next(kwm::web::Page* page, double now) {
  return static_cast<int>(page->sending->Next(now));
}

EMSCRIPTEN_KEEPALIVE void kwm_send_sent(kwm::web::Page* page, double now) {
  page->sending->Sent(now);
}

EMSCRIPTEN_KEEPALIVE void kwm_send_feed(kwm::web::Page* page, const uint8_t* bytes, int count) {
  page->sending->Feed({bytes, static_cast<size_t>(count)});
}

EMSCRIPTEN_KEEPALIVE void kwm_send_cancel(kwm::web::Page* page) {
  if (page->sending) page->sending->Cancel();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* kwm_send_outbox(kwm::web::Page* page) {
  return page->sending->Outbox().data();
}
EMSCRIPTEN_KEEPALIVE int kwm_send_outbox_size(kwm::web::Page* page) {
  return static_cast<int>(page->sending->Outbox().size());
}
EMSCRIPTEN_KEEPALIVE int kwm_send_paced(kwm::web::Page* page) {
  return page->sending->Paced() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int kwm_send_pause_ms(kwm::web::Page* page) {
  return page->sending->PauseMs();
}
EMSCRIPTEN_KEEPALIVE double kwm_send_deadline(kwm::web::Page* page) {
  return page->sending->Deadline();
}

// outcome (1 running, 2 complete, 3 failed, 4 aborted), the file out (from 0) of how
// many, its samples sent and length, and what kwmsend would have printed.
EMSCRIPTEN_KEEPALIVE const char* kwm_send_status(kwm::web::Page* page) {
  const kwm::web::SendSession& s = *page->sending;
  page->status =
      "{\"outcome\":" + std::to_string(static_cast<int>(s.Outcome())) +
      ",\"file\":" + std::to_string(s.FileIndex()) + ",\"files\":" + std::to_string(s.FileCount()) +
      ",\"sent\":" + std::to_string(s.SamplesSent()) + ",\"length\":" + std::to_string(s.Length()) +
      ",\"report\":" + kwm::web::JsonString(s.Report()) + "}";
  return page->status.c_str();
}

}  // extern "C"
