// Receiving a sample over Web MIDI: the page hands over the bytes of its MIDI input and
// the time, the SysEx assembler and the receiving state machine do the rest, and every
// packet stored goes into an SDS file in the module's file system, as kwmrecv writes one.
// The page sends what kwm_receive_outbox() holds after each call.
#include <emscripten.h>

#include <optional>
#include <string>

#include "app/header_edits.hpp"
#include "app/received_dump.hpp"
#include "sds/sds_receiver.hpp"
#include "sds/sysex_assembler.hpp"
#include "platform/files.hpp"
#include "formats/file_sink.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

enum class Reception : int { kIdle, kRunning, kComplete, kFailed, kAborted };

struct Receiving {
  std::optional<SdsReceiver> receiver;
  SysexAssembler assembler;
  platform::File file;
  SmpExtras extras;
  std::optional<FileSink> sink;
  std::string fileName;
  Reception state = Reception::kIdle;
  std::string message;
  std::string statusJson;
  uint8_t outbox[64] = {};
  size_t outboxSize = 0;
  uint16_t numberAsked = 0;
};

Receiving& TheReceiving() {
  static Receiving receiving;
  return receiving;
}

void Post(std::span<const uint8_t> bytes) {
  Receiving& r = TheReceiving();
  for (uint8_t byte : bytes) {
    if (r.outboxSize < sizeof r.outbox) r.outbox[r.outboxSize++] = byte;
  }
}

void End(Reception state, std::string message) {
  Receiving& r = TheReceiving();
  r.state = state;
  r.message = "Error: " + std::move(message);
  r.sink.reset();
  r.file.Close();
  platform::EraseFile(r.fileName);
}

// A sink that refuses ends the dump as kwmrecv's does: the sampler gets a CANCEL.
void Refused(ErrorCode code) {
  Receiving& r = TheReceiving();
  Post(r.receiver->Cancel());
  End(Reception::kFailed, ErrorMessage(code, r.fileName));
}

void BeginFile() {
  Receiving& r = TheReceiving();
  const SampleHeader& dump = r.receiver->Header();
  r.fileName = "SAMPLE" + std::to_string(dump.number) + ".SDS";
  r.file = platform::CreateFile(r.fileName);
  if (!r.file.IsOpen()) return Refused(kCantWrite);
  SampleHeader header = HeaderOfDump(dump);
  ApplyWidthRules(kTagSds, header);
  InitSmpExtras(r.extras, header);
  r.sink.emplace(r.file, *FindFormat(kTagSds), r.extras, SdsFileEnd::kExactPackets);
  const ErrorCode code = r.sink->Begin(header);
  if (code != kOk) Refused(code);
}

void Follow(const ReceiveStep& step) {
  Receiving& r = TheReceiving();
  Post(step.reply);
  if (step.headerTaken) BeginFile();
  if (r.state != Reception::kRunning) return;
  if (step.samples > 0) {
    const ErrorCode code = r.sink->Take(r.receiver->Samples());
    if (code != kOk) return Refused(code);
  }
  if (step.failure != ReceiveFailure::kNone) {
    return End(Reception::kFailed, ReceiveFailureMessage(step.failure, r.receiver->Header()));
  }
  if (step.complete) {
    const ErrorCode code = r.sink->Finish();
    r.sink.reset();
    if (code != kOk || !r.file.Close()) {
      return End(Reception::kFailed, ErrorMessage(code != kOk ? code : kCantWrite, r.fileName));
    }
    r.state = Reception::kComplete;
    r.message.clear();
  }
}

}  // namespace
}  // namespace kwm

extern "C" {

using kwm::TheReceiving;

// Starts a dump of sample `number` on `channel` (1 to 16) at `now` seconds: the Dump
// Request is in the outbox.
EMSCRIPTEN_KEEPALIVE void kwm_receive_start(int channel, int number, double now) {
  auto& r = TheReceiving();
  r.sink.reset();
  r.file.Close();
  r.assembler.Reset();
  r.outboxSize = 0;
  r.numberAsked = static_cast<uint16_t>(number);
  r.receiver.emplace(kwm::ReceiveSettings{static_cast<uint8_t>(channel - 1),
                                          static_cast<uint16_t>(number), false});
  r.state = kwm::Reception::kRunning;
  r.message.clear();
  r.fileName.clear();
  kwm::Post(r.receiver->Start(now));
}

// The bytes of one MIDI input event, received at `now`.
EMSCRIPTEN_KEEPALIVE void kwm_receive_feed(const uint8_t* bytes, int count, double now) {
  auto& r = TheReceiving();
  r.outboxSize = 0;
  for (int i = 0; i < count && r.state == kwm::Reception::kRunning; ++i) {
    if (r.assembler.Feed(bytes[i])) kwm::Follow(r.receiver->Take(r.assembler.Message(), now));
  }
}

EMSCRIPTEN_KEEPALIVE void kwm_receive_tick(double now) {
  auto& r = TheReceiving();
  r.outboxSize = 0;
  if (r.state == kwm::Reception::kRunning) kwm::Follow(r.receiver->Tick(now));
}

// The user ends the dump: the CANCEL the receiver gives is in the outbox.
EMSCRIPTEN_KEEPALIVE void kwm_receive_cancel() {
  auto& r = TheReceiving();
  r.outboxSize = 0;
  if (r.state != kwm::Reception::kRunning) return;
  kwm::Post(r.receiver->Cancel());
  kwm::End(kwm::Reception::kAborted, "");
  r.message = "Aborted.";
}

EMSCRIPTEN_KEEPALIVE const uint8_t* kwm_receive_outbox() {
  return TheReceiving().outbox;
}

EMSCRIPTEN_KEEPALIVE int kwm_receive_outbox_size() {
  return static_cast<int>(TheReceiving().outboxSize);
}

// state (0 idle, 1 running, 2 complete, 3 failed, 4 aborted), the samples so far and the
// header's length, packets, resends, sample numbers asked and received, the file of a
// complete dump and the message of a failed one.
EMSCRIPTEN_KEEPALIVE const char* kwm_receive_status() {
  auto& r = TheReceiving();
  const bool header = r.receiver && r.receiver->HeaderTaken();
  std::string json = "{\"state\":" + std::to_string(static_cast<int>(r.state));
  if (r.receiver) {
    json += ",\"received\":" + std::to_string(r.receiver->SamplesReceived()) +
            ",\"length\":" + std::to_string(header ? r.receiver->Header().length : 0) +
            ",\"packets\":" + std::to_string(r.receiver->PacketsReceived()) +
            ",\"resends\":" + std::to_string(r.receiver->ResendsAsked()) +
            ",\"asked\":" + std::to_string(r.numberAsked) +
            ",\"number\":" + std::to_string(header ? r.receiver->Header().number : 0);
  }
  json += ",\"file\":\"" + r.fileName + "\",\"message\":\"" + r.message + "\"}";
  r.statusJson = std::move(json);
  return r.statusJson.c_str();
}

}  // extern "C"
