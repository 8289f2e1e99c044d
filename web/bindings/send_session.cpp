#include "web/bindings/send_session.hpp"

#include <algorithm>
#include <string>

#include "app/run_report.hpp"
#include "app/source_steps.hpp"
#include "app/stop_report.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "sds/handshake.hpp"
#include "core/codec.hpp"
#include "sender/command_line.hpp"
#include "sender/help_page.hpp"
#include "sender/dump_limits.hpp"
#include "sender/sample_bytes.hpp"
#include "sender/source_name.hpp"
#include "sender/transfer_report.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm::web {
namespace {

// As kwmsend: samples per read from a KWM or WAV source, and per step pause.
constexpr uint16_t kRawBlockSize = 600;
constexpr int32_t kStepSamples = 600;
// kwmsend waits this long before the CANCEL of a dump the user ends.
constexpr int kAbortPauseMs = 10;
// Not an action: Next() goes on deciding.
constexpr auto kContinue = static_cast<SendAction>(0);

// A stop as kwmsend reports it, into the run's captured output.
int ReportOnPage(const platform::Host& host, const Outcome& outcome) {
  if (outcome.ok()) return platform::kExitSuccess;
  return ReportStop(outcome.stop(), host.console, ShowSenderHelp, "kwmsend");
}

}  // namespace

bool SendSession::Prepare(const ArgumentList& arguments) {
  const int status = host_.RunCaptured(
      [&](const platform::Host& host) { return ReportOnPage(host, Settle(arguments)); });
  if (status != platform::kExitSuccess) {
    report_ = host_.ErrorLine().empty() ? host_.Output() : host_.ErrorLine() + "\n";
    outcome_ = SendOutcome::kFailed;
    stage_ = Stage::kDone;
    return false;
  }
  file_ = 0;
  stage_ = Stage::kStartFile;
  return true;
}

kwm::Outcome SendSession::Settle(const ArgumentList& arguments) {
  Result<SenderCommandLine> parsed = ParseSenderCommandLine(arguments);
  if (!parsed.ok()) return parsed.stop();
  const SenderCommandLine& line = *parsed;
  names_ = line.sourceNames;
  options_ = line.options;
  stepDelay_ = line.stepDelay;
  // The dump carries the command line's channel and number, or channel 0 and number
  // 0, never those in the file; later files count the number up, or each takes its
  // own from its name.
  channel_ = options_.channelGiven ? options_.values.channel : 0;
  Result<std::vector<uint16_t>> numbers = SampleNumbers(options_, names_);
  if (!numbers.ok()) return numbers.stop();
  numbers_ = std::move(*numbers);
  options_.channelGiven = true;
  options_.numberGiven = true;
  options_.headerEdit = true;
  options_.values.channel = channel_;
  for (size_t i = 0; i < names_.size(); ++i) {
    SelectFile(i);
    if (kwm::Outcome named = CheckSourceName(name_, tag_); !named.ok()) return named;
  }
  // Every file is read and checked before anything is sent.
  for (size_t i = 0; i < names_.size(); ++i) {
    if (kwm::Outcome checked = OpenAndCheck(i); !checked.ok()) return checked;
    source_.Close();
  }
  return {};
}

DumpHeaderKind SendSession::HeaderKind() const {
  return options_.extendedHeader ? DumpHeaderKind::kExtended : DumpHeaderKind::kStandard;
}

void SendSession::SelectFile(size_t i) {
  file_ = i;
  name_ = names_[i];
  number_ = numbers_[i];
  options_.values.number = number_;
  tag_ = TagOfName(name_);
}

// kwmsend's reading of a file's header (inside RunCaptured): its stop when the file
// cannot be sent.
kwm::Outcome SendSession::OpenAndCheck(size_t i) {
  SelectFile(i);
  source_ = platform::OpenForReading(name_);
  if (!source_.IsOpen()) return ErrorStop("Unable to open file " + name_.str() + ".");
  const Result<uint16_t> blockSize =
      ReadSourceHeader(tag_, source_, sourceHeader_, extras_, kRawBlockSize, name_);
  if (!blockSize.ok()) return blockSize.stop();
  blockSize_ = *blockSize;
  if (platform::IsRegularFile(name_.view()) && !HoldsStatedData(source_, sourceHeader_)) {
    return ErrorStop(ErrorMessage(kCantRead, name_));
  }
  if (kwm::Outcome settled = SettleSource(options_, tag_, sourceHeader_, name_); !settled.ok()) {
    return settled;
  }
  destination_ = sourceHeader_;
  ApplyOptionEdits(options_, destination_);
  return CheckDumpLimits(destination_, number_, name_, HeaderKind());
}

void SendSession::StartFile(double now) {
  const int status = host_.RunCaptured([&](const platform::Host& host) {
    const kwm::Outcome checked = OpenAndCheck(file_);
    if (checked.ok() && names_.size() > 1) {
      ReportLine(host.console, "Sample " + std::to_string(number_) + ": " + name_.str());
    }
    return ReportOnPage(host, checked);
  });
  report_ += host_.Output();
  if (status != platform::kExitSuccess) {
    outcome_ = SendOutcome::kFailed;
    stage_ = Stage::kCloseAck;
    return;
  }
  const bool narrowed = options_.rewriteEdit && options_.formatGiven;
  keepBits_ = narrowed && sourceHeader_.bits > options_.values.bits ? options_.values.bits : 0;
  reader_.emplace(source_, sourceHeader_, blockSize_);
  remaining_ = destination_.length;
  dataStage_ = DataStage::kRead;
  stepMoved_ = 0;
  stepBegan_ = 0.0;
  InitSdsPacketWriter(writer_, destination_);  // no packet counted: failures name the header
  twosComplement_ = IsTwosComplement(kTagSds, destination_.bits);  // a dump is SDS data
  stage_ = Stage::kDump;
  // Whatever came before the header is no answer to it.
  FeedWaitingReplies(now);
  input_.Reset();
  if (sender_.Failed()) return Fail(sender_.Failure());
  Post(sender_.Begin(destination_, channel_, number_, HeaderKind()), true, true);
}

SendAction SendSession::Next(double now) {
  posted_ = false;
  for (;;) {
    if (cancelAsked_) {
      cancelAsked_ = false;
      stage_ = Stage::kAbort;
      pauseMs_ = kAbortPauseMs;
      return SendAction::kPause;
    }
    switch (stage_) {
      case Stage::kIdle:
      case Stage::kDone:
        return SendAction::kDone;
      case Stage::kStartFile:
        StartFile(now);
        break;
      case Stage::kDump: {
        const SendAction action = Dump(now);
        if (action != kContinue) return action;
        break;
      }
      case Stage::kAbort:
        Post(sender_.Cancel(), true, false);
        AddLine("Aborted.");
        outcome_ = SendOutcome::kAborted;
        stage_ = Stage::kCloseAck;
        break;
      case Stage::kCloseAck:
        Post(SdsHandshake(channel_, kSubIdAck, 0), true, false);
        stage_ = Stage::kCloseCancel;
        break;
      case Stage::kCloseCancel:
        Post(SdsHandshake(channel_, kSubIdCancel, 0), true, false);
        stage_ = Stage::kDone;
        if (outcome_ == SendOutcome::kRunning) outcome_ = SendOutcome::kComplete;
        break;
    }
    if (posted_) return SendAction::kMessage;
  }
}

SendAction SendSession::Dump(double now) {
  switch (sender_.Phase()) {
    case SendPhase::kAwaiting:
      if (Answer(now)) return SendAction::kMessage;
      if (sender_.Phase() != SendPhase::kAwaiting) return kContinue;
      if (now < sender_.Deadline()) return SendAction::kAwait;
      return Follow(sender_.Tick(now), now) ? SendAction::kMessage : kContinue;
    case SendPhase::kReady:
      return NextData(now);
    case SendPhase::kFailed:
      Fail(sender_.Failure());
      return kContinue;
    case SendPhase::kIdle:
    case SendPhase::kSending:
      break;
  }
  Fail(kCantSendMidi);  // a message handed out never went: the page lost it
  return kContinue;
}

// The input that came while the message out is awaited, byte by byte as kwmsend reads
// it; true when a resend or a CANCEL is to go out.
bool SendSession::Answer(double now) {
  while (waitingFrom_ < waitingTo_ && sender_.Phase() == SendPhase::kAwaiting) {
    if (input_.Feed(waiting_[waitingFrom_++]) && Follow(sender_.Take(input_.Message(), now), now)) {
      return true;
    }
  }
  return false;
}

bool SendSession::Follow(const SendStep& step, double now) {
  if (step.resend) {
    // Replies that came before the resend are no answer to it.
    FeedWaitingReplies(now);
    input_.Reset();
    if (sender_.Failed()) return false;
    Post(step.send, !sender_.Handshake(), true);
    return true;
  }
  if (step.send.empty()) return false;
  Post(step.send, true, false);  // the CANCEL of a dump the sender gives up
  return true;
}

// Replies that came in the meantime go to the sender without waiting: it passes over
// what answers no message out (and ends the dump on a CANCEL among them).
void SendSession::FeedWaitingReplies(double now) {
  while (waitingFrom_ < waitingTo_) {
    if (input_.Feed(waiting_[waitingFrom_++])) sender_.Take(input_.Message(), now);
  }
}

SendAction SendSession::NextData(double now) {
  const auto emit = [this, now](const SampleHeader& header, const SampleBlock& samples,
                                uint32_t k) { return EmitPacket(header, samples, k, now); };
  for (;;) {
    switch (dataStage_) {
      case DataStage::kRead: {
        if (remaining_ == 0) {
          // The last packet when samples are pending: never a packet past the end.
          if (writer_.pending.count == 0) {
            FinishFile();
            return kContinue;
          }
          const ErrorCode code = FlushSdsPacketWriterWith(writer_, emit);
          if (code != kOk) Fail(code);
          return code == kOk ? SendAction::kMessage : kContinue;
        }
        if (reader_->AtEnd()) return SourceFailed(kCantRead);
        const auto n = static_cast<uint16_t>(std::min<int32_t>(remaining_, reader_->StepSamples()));
        const ErrorCode code = reader_->Read(block_, n);
        if (code != kOk) return SourceFailed(code);
        if (keepBits_ != 0) ReduceBlockBits(block_, keepBits_);
        dataStage_ = DataStage::kPaused;
        if (stepMoved_ == 0) {
          // Under handshake the answers pace the dump: the step's time so far counts.
          int ms = stepDelay_;
          if (sender_.Handshake() && stepBegan_ > 0.0)
            ms -= static_cast<int>((now - stepBegan_) * 1000.0);
          if (ms > 0) {
            pauseMs_ = ms;
            return SendAction::kPause;
          }
        }
        break;
      }
      case DataStage::kPaused:
        if (stepMoved_ == 0) stepBegan_ = now;
        stepMoved_ += block_.count;
        if (stepMoved_ >= kStepSamples) stepMoved_ = 0;
        ConvertBlockSignedness(block_, twosComplement_);
        blockAt_ = 0;
        dataStage_ = DataStage::kPackets;
        break;
      case DataStage::kPackets: {
        if (blockAt_ == block_.count) {
          remaining_ -= block_.count;
          dataStage_ = DataStage::kRead;
          break;
        }
        // A slice that fills the packet under way at most: one packet per call.
        const auto take = static_cast<uint16_t>(std::min<int>(
            block_.count - blockAt_, writer_.samplesPerPacket - writer_.pending.count));
        slice_.signedData = block_.signedData;
        slice_.wide = block_.wide;
        slice_.count = take;
        std::copy_n(block_.words + blockAt_, take, slice_.words);
        if (block_.wide) std::copy_n(block_.lows + blockAt_, take, slice_.lows);
        blockAt_ = static_cast<uint16_t>(blockAt_ + take);
        const ErrorCode code = FeedSdsPacketWriter(writer_, slice_, emit);
        if (code != kOk) {
          Fail(code);
          return kContinue;
        }
        if (posted_) return SendAction::kMessage;
        break;
      }
    }
  }
}

ErrorCode SendSession::EmitPacket(const SampleHeader& header, const SampleBlock& samples,
                                  uint32_t k, double now) {
  // Open loop, answers that came while packets went out can turn the dump closed loop or
  // end it; closed loop, they came before this packet and answer nothing of it.
  FeedWaitingReplies(now);
  if (sender_.Handshake()) input_.Reset();
  if (sender_.Failed()) return sender_.Failure();
  Post(sender_.Packet(header, samples, k), !sender_.Handshake(), true);
  return kOk;
}

// A source cut under the dump: the sampler's dump is called off at the packet awaited.
SendAction SendSession::SourceFailed(ErrorCode code) {
  Post(SdsHandshake(channel_, kSubIdCancel, static_cast<uint8_t>(sender_.PacketsSent() % 128)),
       true, false);
  AddLine("Position: " + std::to_string(reader_->FailedPosition()));
  AddLine("Error: " + ErrorMessage(code == kSdsMessageCut ? ErrorCode{kCantRead} : code, name_));
  outcome_ = SendOutcome::kFailed;
  stage_ = Stage::kCloseAck;
  return SendAction::kMessage;
}

void SendSession::FinishFile() {
  host_.RunCaptured([&](const platform::Host& host) {
    const Result<int64_t> bytes = SampleBytes(destination_, kTagMidi, HeaderKind());
    if (!bytes.ok()) return ReportOnPage(host, bytes.stop());
    SummaryNumbers summary;
    summary.converted = reader_->SamplesRead();
    summary.written = SamplesSent();
    summary.showPackets = true;
    summary.packets = writer_.packetsWritten;
    summary.bytes = *bytes;
    WriteSummary(host.console, summary);
    ReportLine(host.console, TransferReportLine(sender_.Figures()));
    return platform::kExitSuccess;
  });
  report_ += host_.Output();
  reader_.reset();
  source_.Close();
  if (file_ + 1 < names_.size()) {
    file_ += 1;
    stage_ = Stage::kStartFile;
  } else {
    stage_ = Stage::kCloseAck;
  }
}

// The message kwmsend prints for a failed header or packet: it names the packet the
// writer counted last, before the first one the header.
void SendSession::Fail(ErrorCode code) {
  const uint32_t counted = writer_.packetsWritten;
  const std::string what =
      counted == 0 ? std::string("dump header") : "packet " + std::to_string(counted - 1);
  AddLine("Error: " +
          ErrorMessage(code, code == kPacketRejected ? std::to_string(counted - 1) : what));
  outcome_ = SendOutcome::kFailed;
  stage_ = Stage::kCloseAck;
}

void SendSession::Sent(double now) {
  if (fromSender_) sender_.Sent(now);
  fromSender_ = false;
}

void SendSession::Feed(std::span<const uint8_t> bytes) {
  if (bytes.size() > sizeof waiting_ - waitingTo_) {
    std::copy(waiting_ + waitingFrom_, waiting_ + waitingTo_, waiting_);
    waitingTo_ -= waitingFrom_;
    waitingFrom_ = 0;
  }
  const size_t room = sizeof waiting_ - waitingTo_;
  const size_t taken = std::min(room, bytes.size());  // a flood beyond the buffer is lost
  std::copy_n(bytes.data(), taken, waiting_ + waitingTo_);
  waitingTo_ += taken;
}

void SendSession::Cancel() {
  if (stage_ == Stage::kStartFile || stage_ == Stage::kDump) cancelAsked_ = true;
}

void SendSession::Post(std::span<const uint8_t> message, bool paced, bool fromSender) {
  outboxSize_ = static_cast<uint8_t>(std::min(message.size(), sizeof outbox_));
  std::copy_n(message.data(), outboxSize_, outbox_);
  paced_ = paced;
  fromSender_ = fromSender;
  posted_ = true;
}

void SendSession::AddLine(std::string_view line) {
  report_ += line;
  report_ += '\n';
}

}  // namespace kwm::web
