#pragma once
// Sending samples over Web MIDI as kwmsend sends them. The sender's command line and its
// checks of every file come first; then each file's dump header and data packets go
// through the sender state machine, with kwmsend's pauses, and one closing ACK and
// CANCEL end the session. Nothing here waits: Next() says what the page does next, and
// the page hands over the MIDI input and the time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/arguments.hpp"
#include "app/options.hpp"
#include "app/stop.hpp"
#include "sds/sds_sender.hpp"
#include "sds/sysex_assembler.hpp"
#include "platform/file.hpp"
#include "formats/file_source.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "dsp/processing_chain.hpp"
#include "sender/dump_preparation.hpp"
#include "web/bindings/web_host.hpp"
#include "core/text.hpp"

namespace kwm::web {

enum class SendAction : int {
  kMessage = 1,  // send Outbox(), with kwmsend's pauses when Paced(), then call Sent()
  kPause = 2,    // call Next() again after PauseMs()
  kAwait = 3,    // call Next() at Deadline(), or sooner when MIDI input came
  kDone = 4,     // the session ended; Outcome() and Report() say how
};

enum class SendOutcome : int { kRunning = 1, kComplete = 2, kFailed = 3, kAborted = 4 };

class SendSession {
 public:
  // Every run of the session goes on the page's host.
  explicit SendSession(PageHost& host) : host_(host) {}

  // kwmsend's arguments (options, then the files) in the current folder: every file is
  // checked before anything goes out. False with kwmsend's message in Report().
  // The queue as groups of kwmsend's arguments: the first what every file shares (channel,
  // number), then one group a file, its own options and its name.
  bool Prepare(const std::vector<ArgumentList>& groups);
  SendAction Next(double now);
  // The message of the last kMessage went out whole at `now`.
  void Sent(double now);
  // Bytes of the MIDI input; taken when kwmsend would read them.
  void Feed(std::span<const uint8_t> bytes);
  // The user ends the session: the next Next() gives the CANCEL kwmsend sends on Esc.
  void Cancel();

  std::span<const uint8_t> Outbox() const { return {outbox_, outboxSize_}; }
  bool Paced() const { return paced_; }
  int PauseMs() const { return pauseMs_; }
  double Deadline() const { return sender_.Deadline(); }
  SendOutcome Outcome() const { return outcome_; }
  // What kwmsend prints after the banner: per file its line, summary and transfer
  // report, and the error or "Aborted." that ends a session cut short.
  const std::string& Report() const { return report_; }
  int32_t SamplesSent() const { return static_cast<int32_t>(writer_.samplesWritten); }
  int32_t Length() const { return destination_.length; }
  int FileIndex() const { return static_cast<int>(file_); }
  int FileCount() const { return static_cast<int>(files_.size()); }

 private:
  enum class Stage : uint8_t {
    kIdle, kStartFile, kDump, kName, kNameAnswer, kNextFile, kAbort, kCloseAck, kCloseCancel, kDone
  };
  enum class DataStage : uint8_t { kRead, kPaused, kPackets };

  DumpHeaderKind HeaderKind() const;
  kwm::Outcome Settle(const std::vector<ArgumentList>& groups);
  kwm::Outcome RenderProcessed();
  void SelectFile(size_t i);
  kwm::Outcome OpenAndCheck(size_t i);
  void StartFile(double now);
  SendAction Dump(double now);
  SendAction NextData(double now);
  bool Answer(double now);
  bool Follow(const SendStep& step, double now);
  void FeedWaitingReplies(double now);
  ErrorCode EmitPacket(const SampleHeader& header, const SampleBlock& samples, uint32_t k,
                       double now);
  SendAction SourceFailed(ErrorCode code);
  void FinishFile();
  void SendName(double now);
  SendAction PassOverNameAnswer(double now);
  void NextFile();
  void Fail(ErrorCode code);
  void Post(std::span<const uint8_t> message, bool paced, bool fromSender);
  void AddLine(std::string_view line);

  PageHost& host_;

  // The run as kwmsend's driver settles it, each file with its own options.
  struct QueuedFile {
    Text name;
    Options options;
    uint16_t number = 0;
  };
  std::vector<QueuedFile> files_;
  uint8_t channel_ = 0;
  uint16_t stepDelay_ = 50;

  // The file out.
  size_t file_ = 0;
  Options options_;
  uint16_t number_ = 0;
  DumpSource source_;
  SampleHeader destination_;
  uint8_t keepBits_ = 0;
  bool twosComplement_ = false;
  std::optional<FileSource> reader_;
  // With processing options: the stages' result, which the dump reads, and their settings.
  platform::File processed_;
  SampleHeader processedHeader_;
  dsp::ProcessingSettings processing_;
  int32_t samplesRead_ = 0;  // of the source, by the stages

  // The copy, one block and one packet at a time.
  DataStage dataStage_ = DataStage::kRead;
  int32_t remaining_ = 0;
  SampleBlock block_;
  SampleBlock slice_;
  uint16_t blockAt_ = 0;
  int32_t stepMoved_ = 0;
  double stepBegan_ = 0.0;
  SdsPacketWriter writer_;

  SdsSender sender_;
  SysexAssembler input_;
  uint8_t waiting_[4096] = {};  // input not yet read, as in a port's buffer
  size_t waitingFrom_ = 0;
  size_t waitingTo_ = 0;

  Stage stage_ = Stage::kIdle;
  SendOutcome outcome_ = SendOutcome::kRunning;
  bool cancelAsked_ = false;
  uint8_t outbox_[kDataPacketSize] = {};
  uint8_t outboxSize_ = 0;
  bool paced_ = false;
  bool fromSender_ = false;
  bool posted_ = false;
  int pauseMs_ = 0;
  std::string report_;
};

}  // namespace kwm::web
