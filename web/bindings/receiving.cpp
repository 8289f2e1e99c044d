/*
 * Runs one sample dump over Web MIDI. Feed assembles input bytes into SysEx messages for the
 * SdsReceiver, and Tick lets it act on time. Each call clears the outbox first, so the page must
 * send it before calling again. A step's reply is posted, its header opens the SDS file, and its
 * samples go through the file sink. Completion closes the file, while a failure or a cancel erases
 * it.
 */
#include "web/bindings/receiving.hpp"

#include "app/header_edits.hpp"
#include "app/received_dump.hpp"
#include "formats/format_table.hpp"
#include "platform/files.hpp"

namespace kwm::web {

void Receiving::Start(int channel, int number, double now) {
  sink_.reset();
  file_.Close();
  assembler_.Reset();
  outboxSize_ = 0;
  numberAsked_ = static_cast<uint16_t>(number);
  // The page counts channels from 1 and the receiver from 0, so channel 1 becomes 0 and 16 becomes
  // 15.
  receiver_.emplace(
      ReceiveSettings{static_cast<uint8_t>(channel - 1), static_cast<uint16_t>(number), false});
  state_ = Reception::kRunning;
  message_.clear();
  fileName_.clear();
  Post(receiver_->Start(now));
}

void Receiving::Feed(std::span<const uint8_t> bytes, double now) {
  outboxSize_ = 0;
  // The loop stops once the state leaves running, so bytes after a finished or failed dump in the
  // same event are not fed.
  for (size_t i = 0; i < bytes.size() && state_ == Reception::kRunning; ++i) {
    if (assembler_.Feed(bytes[i])) Follow(receiver_->Take(assembler_.Message(), now));
  }
}

void Receiving::Tick(double now) {
  outboxSize_ = 0;
  if (state_ == Reception::kRunning) Follow(receiver_->Tick(now));
}

void Receiving::Cancel() {
  outboxSize_ = 0;
  if (state_ != Reception::kRunning) return;
  Post(receiver_->Cancel());
  End(Reception::kAborted, "");
  // End prefixes "Error: ", so the abort message is set after it.
  message_ = "Aborted.";
}

std::string Receiving::StatusJson() const {
  const bool header = receiver_ && receiver_->HeaderTaken();
  std::string json = "{\"state\":" + std::to_string(static_cast<int>(state_));
  if (receiver_) {
    json += ",\"received\":" + std::to_string(receiver_->SamplesReceived()) +
            ",\"length\":" + std::to_string(header ? receiver_->Header().length : 0) +
            ",\"packets\":" + std::to_string(receiver_->PacketsReceived()) +
            ",\"resends\":" + std::to_string(receiver_->ResendsAsked()) +
            ",\"asked\":" + std::to_string(numberAsked_) +
            ",\"number\":" + std::to_string(header ? receiver_->Header().number : 0);
  }
  return json + ",\"file\":\"" + fileName_ + "\",\"message\":\"" + message_ + "\"}";
}

void Receiving::Post(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    // The outbox holds at most 64 bytes, and further bytes are dropped.
    if (outboxSize_ < sizeof outbox_) outbox_[outboxSize_++] = byte;
  }
}

void Receiving::End(Reception state, std::string message) {
  state_ = state;
  message_ = "Error: " + std::move(message);
  sink_.reset();
  file_.Close();
  // Every end erases the file, so no partial file is kept; only completion, which never calls End,
  // leaves one.
  platform::EraseFile(fileName_);
}

// A sink that refuses ends the dump as kwmrecv's does: the sampler gets a CANCEL.
void Receiving::Refused(ErrorCode code) {
  Post(receiver_->Cancel());
  End(Reception::kFailed, ErrorMessage(code, fileName_));
}

void Receiving::BeginFile() {
  const SampleHeader& dump = receiver_->Header();
  fileName_ = "SAMPLE" + std::to_string(dump.number) + ".SDS";
  file_ = platform::CreateFile(fileName_);
  if (!file_.IsOpen()) return Refused(kCantWrite);
  SampleHeader header = HeaderOfDump(dump);
  ApplyWidthRules(kTagSds, header);
  InitSmpExtras(extras_, header);
  sink_.emplace(file_, *FindFormat(kTagSds), extras_, SdsFileEnd::kExactPackets);
  const ErrorCode code = sink_->Begin(header);
  if (code != kOk) Refused(code);
}

void Receiving::Follow(const ReceiveStep& step) {
  Post(step.reply);
  // The file opens before the step's samples are taken, so a header arriving with samples already
  // has a sink; a refused file leaves the running state and stops here.
  if (step.headerTaken) BeginFile();
  if (state_ != Reception::kRunning) return;
  if (step.samples > 0) {
    const ErrorCode code = sink_->Take(receiver_->Samples());
    if (code != kOk) return Refused(code);
  }
  if (step.failure != ReceiveFailure::kNone) {
    return End(Reception::kFailed, ReceiveFailureMessage(step.failure, receiver_->Header()));
  }
  if (step.complete) {
    const ErrorCode code = sink_->Finish();
    sink_.reset();
    // Finishing and closing both count: if either fails, the dump fails and its file is erased.
    if (code != kOk || !file_.Close()) {
      return End(Reception::kFailed, ErrorMessage(code != kOk ? code : kCantWrite, fileName_));
    }
    state_ = Reception::kComplete;
    message_.clear();
  }
}

}  // namespace kwm::web
