#pragma once
// Receiving a sample over Web MIDI: the page hands over the bytes of its MIDI input and
// the time, the SysEx assembler and the receiving state machine do the rest, and every
// packet stored goes into an SDS file in the module's file system, as kwmrecv writes one.
// The page sends what Outbox() holds after each call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/sample_header.hpp"
#include "formats/file_sink.hpp"
#include "platform/file.hpp"
#include "sds/sds_receiver.hpp"
#include "sds/sysex_assembler.hpp"

namespace kwm::web {

enum class Reception : int { kIdle, kRunning, kComplete, kFailed, kAborted };

class Receiving {
 public:
  // Starts a dump of sample `number` on `channel` (1 to 16) at `now` seconds: the Dump
  // Request is in the outbox.
  void Start(int channel, int number, double now);
  // The bytes of one MIDI input event, received at `now`.
  void Feed(std::span<const uint8_t> bytes, double now);
  void Tick(double now);
  // The user ends the dump: the CANCEL the receiver gives is in the outbox.
  void Cancel();

  std::span<const uint8_t> Outbox() const { return {outbox_, outboxSize_}; }
  // state (0 idle, 1 running, 2 complete, 3 failed, 4 aborted), the samples so far and the
  // header's length, packets, resends, sample numbers asked and received, the file of a
  // complete dump and the message of a failed one, as JSON.
  std::string StatusJson() const;

 private:
  void Post(std::span<const uint8_t> bytes);
  void End(Reception state, std::string message);
  void Refused(ErrorCode code);
  void BeginFile();
  void Follow(const ReceiveStep& step);

  std::optional<SdsReceiver> receiver_;
  SysexAssembler assembler_;
  platform::File file_;
  SmpExtras extras_;
  std::optional<FileSink> sink_;
  std::string fileName_;
  Reception state_ = Reception::kIdle;
  std::string message_;
  uint8_t outbox_[64] = {};
  size_t outboxSize_ = 0;
  uint16_t numberAsked_ = 0;
};

}  // namespace kwm::web
