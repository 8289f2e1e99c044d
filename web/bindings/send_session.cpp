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
#include "app/loop_editing.hpp"
#include "app/sample_processing.hpp"
#include "app/seam_tap.hpp"
#include "formats/block_pump.hpp"
#include "formats/file_sink.hpp"
#include "sender/command_line.hpp"
#include "sender/dump_name.hpp"
#include "sender/dump_preparation.hpp"
#include "sender/help_page.hpp"
#include "sender/dump_limits.hpp"
#include "sender/sample_bytes.hpp"
#include "sender/source_name.hpp"
#include "sender/transfer_report.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm::web {
namespace {

// As kwmsend: samples per step pause.
constexpr int32_t kStepSamples = kSendBlockSamples;
// The result of a file's processing, in the session's folder.
constexpr std::string_view kProcessedName = "KWM$SEND.KWM";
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

bool SendSession::Prepare(const std::vector<ArgumentList>& groups) {
  const int status = host_.RunCaptured(
      [&](const platform::Host& host) { return ReportOnPage(host, Settle(groups)); });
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

namespace {

// kwmsend's command line of the shared options and the arguments given.
Result<SenderCommandLine> ParseWith(const ArgumentList& shared,
                                    const std::vector<std::string_view>& more) {
  std::vector<std::string> words;
  for (int k = 1; k <= shared.Count(); ++k) words.emplace_back(shared[k]);
  for (const std::string_view word : more) words.emplace_back(word);
  return ParseSenderCommandLine(ArgumentList(words).Named("kwmsend"));
}

std::vector<std::string_view> WordsOf(const ArgumentList& arguments) {
  std::vector<std::string_view> words;
  for (int k = 1; k <= arguments.Count(); ++k) words.push_back(arguments[k]);
  return words;
}

}  // namespace

// groups[0] holds what all files share (channel, number), every further group one file's
// options and its name. The whole queue is numbered as kwmsend numbers its files; each file
// is then checked with its own options, before anything is sent.
kwm::Outcome SendSession::Settle(const std::vector<ArgumentList>& groups) {
  if (groups.size() < 2) return ErrorStop("No file to send.");
  const ArgumentList& shared = groups[0];
  files_.clear();
  std::vector<std::string_view> names;
  for (size_t i = 1; i < groups.size(); ++i) {
    Result<SenderCommandLine> line = ParseWith(shared, WordsOf(groups[i]));
    if (!line.ok()) return line.stop();
    if (line->sourceNames.size() != 1) return ErrorStop("One file a group.");
    files_.push_back({line->sourceNames[0], line->options, 0});
  }
  for (const QueuedFile& file : files_) names.push_back(file.name.view());
  Result<SenderCommandLine> whole = ParseWith(shared, names);
  if (!whole.ok()) return whole.stop();
  stepDelay_ = whole->stepDelay;
  Result<DumpNumbers> numbers = SettleDumpNumbers(whole->options, whole->sourceNames);
  if (!numbers.ok()) return numbers.stop();
  channel_ = numbers->channel;
  for (size_t i = 0; i < files_.size(); ++i) {
    files_[i].number = numbers->numbers[i];
    if (Result<DumpNumbers> own = SettleDumpNumbers(files_[i].options, {files_[i].name});
        !own.ok()) {
      return own.stop();
    }
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    SelectFile(i);
    if (kwm::Outcome named = CheckSourceName(source_.name, source_.tag); !named.ok()) return named;
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    if (kwm::Outcome checked = OpenAndCheck(i); !checked.ok()) return checked;
    source_.file.Close();
  }
  return {};
}

DumpHeaderKind SendSession::HeaderKind() const {
  return options_.extendedHeader ? DumpHeaderKind::kExtended : DumpHeaderKind::kStandard;
}

void SendSession::SelectFile(size_t i) {
  file_ = i;
  options_ = files_[i].options;
  number_ = files_[i].number;
  options_.values.number = number_;
  source_.name = files_[i].name;
  source_.tag = TagOfName(source_.name);
}

// kwmsend's reading of a file's header (inside RunCaptured): its stop when the file
// cannot be sent. A file with processing options goes through kwmsend's stages into a
// file of the result beside it, which the dump then reads.
kwm::Outcome SendSession::OpenAndCheck(size_t i) {
  SelectFile(i);
  if (kwm::Outcome opened = OpenDumpSource(files_[i].name, source_); !opened.ok()) return opened;
  Result<SampleHeader> header = DumpHeaderOf(options_, source_, number_, HeaderKind());
  if (!header.ok()) return header.stop();
  destination_ = *header;
  processed_.Close();
  if (!ProcessingGiven(options_) && !options_.loops.EditsGiven()) return {};
  return RenderProcessed();
}

// The page's dump takes one packet a call, while kwmsend's stages push their samples on:
// the stages write their result at the dump's width into a KWM file beside the source,
// which holds every bit, and the dump reads that. With loop options the sample is held in
// memory and edited first, as kwmsend holds it.
kwm::Outcome SendSession::RenderProcessed() {
  const CopySource from{source_.file, source_.header, source_.blockSize, source_.name};
  std::optional<HeldSample> held;
  if (options_.loops.EditsGiven()) {
    Result<HeldSample> read = ReadHeldSample(options_, from, destination_, block_);
    if (!read.ok()) return read.stop();
    held = std::move(*read);
    Result<LoopPlan> plan = PlanLoopEdits(options_, *held, destination_);
    if (!plan.ok()) return plan.stop();
    loopPlan_ = *plan;
    ApplyLoopPlan(loopPlan_, *held, destination_);
    Result<dsp::ProcessingSettings> settings = PlanHeldProcessing(
        options_, *held, NarrowedBits(options_, source_.header, destination_));
    if (!settings.ok()) return settings.stop();
    processing_ = *settings;
  } else {
    Result<dsp::ProcessingSettings> planned = PlanProcessing(
        options_, from, NarrowedBits(options_, source_.header, destination_), block_);
    if (!planned.ok()) return planned.stop();
    processing_ = *planned;
  }
  platform::File out = platform::CreateFile(kProcessedName);
  if (!out.IsOpen()) return ErrorStop(ErrorMessage(kCantWrite, kProcessedName));
  FileSink sink(out, kKwmFormat, source_.extras);
  UnwatchedCopy watcher;
  ErrorCode code = sink.Begin(destination_);
  PumpResult pumped{PumpEnd::kSinkFailed, code};
  if (code == kOk && held) {
    // The summary's seam is the one of the samples written.
    SeamTap tap(sink, destination_, held->bits, dsp::SeamHalfWindow(held->rate));
    ProcessingCopy copy(loopPlan_.seamLine ? static_cast<BlockSink&>(tap) : sink, processing_);
    SampleHeader begun = source_.header;
    begun.rate = held->rate;
    code = copy.Begin(begun);
    if (code == kOk) pumped = PumpHeld(*held, copy.Head(), block_, watcher, source_.header.length);
    if (code == kOk && pumped.end == PumpEnd::kDone) code = copy.Flush();
    if (loopPlan_.seamLine) loopPlan_.seam = tap.Figure();
    samplesRead_ = source_.header.length;
  } else if (code == kOk) {
    ProcessingCopy copy(sink, processing_);
    FileSource reader(source_.file, source_.header, source_.blockSize);
    code = copy.Begin(source_.header);
    if (code == kOk) {
      pumped = PumpBlocks(reader, copy.Head(), source_.header.length, 0, block_, watcher);
      code = pumped.end == PumpEnd::kDone ? copy.Flush() : pumped.code;
    }
    samplesRead_ = reader.SamplesRead();
  }
  if (pumped.end == PumpEnd::kSourceFailed) {
    return ErrorStop(ErrorMessage(code == kSdsMessageCut ? ErrorCode{kCantRead} : code, source_.name));
  }
  if (code == kOk) code = sink.Finish();
  if (code != kOk) return ErrorStop(ErrorMessage(code, kProcessedName));
  out.Close();
  processed_ = platform::OpenForReading(kProcessedName);
  SmpExtras extras;
  const Result<uint16_t> step = ReadSourceHeader(kTagKwm, processed_, processedHeader_, extras,
                                                 kSendBlockSamples, kProcessedName);
  if (!step.ok()) return step.stop();
  return {};
}

void SendSession::StartFile(double now) {
  const int status = host_.RunCaptured([&](const platform::Host& host) {
    const kwm::Outcome checked = OpenAndCheck(file_);
    if (checked.ok() && files_.size() > 1) {
      ReportLine(host.console, "Sample " + std::to_string(number_) + ": " + source_.name.str());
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
  keepBits_ = narrowed && source_.header.bits > options_.values.bits && !processed_.IsOpen()
                  ? options_.values.bits
                  : 0;
  if (processed_.IsOpen()) {
    reader_.emplace(processed_, processedHeader_, kSendBlockSamples);
  } else {
    reader_.emplace(source_.file, source_.header, source_.blockSize);
  }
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
      case Stage::kName:
        SendName(now);
        break;
      case Stage::kNameAnswer: {
        const SendAction action = PassOverNameAnswer(now);
        if (action != kContinue) return action;
        break;
      }
      case Stage::kNextFile:
        NextFile();
        break;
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
  AddLine("Error: " + ErrorMessage(code == kSdsMessageCut ? ErrorCode{kCantRead} : code, source_.name));
  outcome_ = SendOutcome::kFailed;
  stage_ = Stage::kCloseAck;
  return SendAction::kMessage;
}

void SendSession::FinishFile() {
  host_.RunCaptured([&](const platform::Host& host) {
    const Result<int64_t> bytes = SampleBytes(destination_, kTagMidi, HeaderKind());
    if (!bytes.ok()) return ReportOnPage(host, bytes.stop());
    SummaryNumbers summary;
    summary.converted = processed_.IsOpen() ? samplesRead_ : reader_->SamplesRead();
    summary.written = SamplesSent();
    summary.showPackets = true;
    summary.packets = writer_.packetsWritten;
    summary.bytes = *bytes;
    WriteSummary(host.console, summary);
    if (options_.loops.EditsGiven()) {
      ReportHeldCopy(host.console, processing_, source_.header.rate, destination_, loopPlan_);
    } else if (ProcessingGiven(options_)) {
      ReportProcessing(host.console, processing_, source_.header.rate);
    }
    ReportLine(host.console, TransferReportLine(sender_.Figures()));
    return platform::kExitSuccess;
  });
  report_ += host_.Output();
  reader_.reset();
  source_.file.Close();
  processed_.Close();
  stage_ = Stage::kName;
}

// After each whole dump the sampler gets the sample's name as kwmsend sends it; nothing
// is posted when there is none to send. Replies that came before it still concern the
// dump (a CANCEL among them ends it).
void SendSession::SendName(double now) {
  stage_ = Stage::kNextFile;
  if (options_.noName) return;
  const std::string name = DumpName(destination_, source_.name.view(), options_.numberFromName);
  if (name.empty()) return;
  FeedWaitingReplies(now);
  input_.Reset();
  if (sender_.Failed()) return Fail(sender_.Failure());
  Post(sender_.Name(name), true, true);
  stage_ = Stage::kNameAnswer;
}

// The sender awaits the sampler's word on the name for a moment: whatever it answers, or
// the end of that moment, ends the dump, so that no answer to the name is ever taken for
// the answer to the next dump header.
SendAction SendSession::PassOverNameAnswer(double now) {
  if (sender_.Phase() == SendPhase::kAwaiting) {
    Answer(now);
    if (sender_.Phase() == SendPhase::kAwaiting) {
      if (now < sender_.Deadline()) return SendAction::kAwait;
      sender_.Tick(now);
    }
  }
  stage_ = Stage::kNextFile;
  return kContinue;
}

void SendSession::NextFile() {
  if (file_ + 1 < files_.size()) {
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
  if (stage_ == Stage::kStartFile || stage_ == Stage::kDump || stage_ == Stage::kName ||
      stage_ == Stage::kNameAnswer || stage_ == Stage::kNextFile) {
    cancelAsked_ = true;
  }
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
