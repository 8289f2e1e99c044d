#pragma once
// The sampler's library over Web MIDI, with kwmrecv's own steps: the slots as kwmrecv
// /NUMBER reads them, each slot's name asked as kwmrecv asks it, and for a backup each
// slot's dump received into its file `NNN NAME.EXT` as kwmrecv's backup receives it
// (empty and cancelled slots skipped, every complete file kept, no partial one). The page
// hands over the bytes of its MIDI input and the time, and sends the messages the session
// gives after each call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/sample_header.hpp"
#include "formats/file_sink.hpp"
#include "platform/file.hpp"
#include "receiver/backup_table.hpp"
#include "receiver/dump_exchange.hpp"
#include "receiver/name_exchange.hpp"
#include "sds/sds_receiver.hpp"
#include "sds/sysex_assembler.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm::web {

enum class LibraryState : int { kIdle, kRunning, kComplete, kFailed, kAborted };

// A slot's file as its dump's sink, with the header kwmrecv gives the file it keeps.
class ReceivedFileSink final : public BlockSink {
 public:
  ReceivedFileSink(platform::File& file, const FormatTag& tag, std::string_view sampleName,
                   const platform::Date& today);
  ErrorCode Begin(const SampleHeader& dumpHeader) override;
  ErrorCode Take(SampleBlock& block) override { return file_.Take(block); }
  ErrorCode Finish() override { return file_.Finish(); }

 private:
  FormatTag tag_;
  std::string sampleName_;
  platform::Date today_;
  SmpExtras extras_;  // before the file's sink, which reads them
  FileSink file_;
};

class LibrarySession {
 public:
  // Asks the names of the slots (`backup` false) or backs them up into `folder` as files
  // of the format `tag`, on `channel` (1 to 16). False with kwmrecv's message when the
  // slots cannot be read.
  bool Start(bool backup, int channel, std::string_view slots, const FormatTag& tag,
             std::string_view folder, double now);
  void Feed(std::span<const uint8_t> bytes, double now);
  void Tick(double now);
  // Esc: a dump under way gets kwmrecv's CANCEL; the session ends "Aborted.".
  void Cancel();

  // The messages to send after the last call, one at a time.
  size_t MessageCount() const { return messageCount_; }
  std::span<const uint8_t> Message(size_t i) const { return {messages_[i].data(), sizes_[i]}; }
  // state, task, the row of every slot done so far, the slot under way and its progress,
  // the closing line and the message, as JSON.
  std::string StatusJson() const;

 private:
  enum class Stage : uint8_t { kName, kDump };
  void Post(std::span<const uint8_t> bytes);
  void AskName(double now);
  void Named(double now);
  void StartDump(double now);
  void Follow(const ExchangeStep& step);
  void EndDump(const LinkResult& result);
  void NextSlot(double now);
  void Stop(LibraryState state, std::string message);
  void DiscardPartial();

  BrowserClock clock_;
  bool backup_ = false;
  uint8_t channel_ = 0;
  std::vector<uint16_t> numbers_;
  FormatTag tag_;
  std::string folder_;
  size_t slot_ = 0;
  Stage stage_ = Stage::kName;
  LibraryState state_ = LibraryState::kIdle;
  std::string message_;

  SysexAssembler assembler_;
  NameExchange name_;
  std::vector<BackupRow> rows_;
  std::vector<bool> answered_;  // for each row: the sampler told its name
  BackupRow row_;               // the slot under way
  std::optional<SdsReceiver> receiver_;
  platform::File file_;
  SmpExtras extras_;
  std::optional<ReceivedFileSink> sink_;
  std::optional<DumpExchange> exchange_;
  std::string partial_;  // the file of the dump under way, until it is complete

  static constexpr size_t kMostMessages = 4;
  std::array<std::array<uint8_t, 16>, kMostMessages> messages_{};
  std::array<size_t, kMostMessages> sizes_{};
  size_t messageCount_ = 0;
};

}  // namespace kwm::web
