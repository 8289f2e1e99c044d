/*
 * Backs up or names a list of sample slots over a link that only passes whole messages in and out.
 * Start parses the list, then each slot goes through a name stage and, for a backup, a dump stage.
 * Feed and Tick move these stages on, and NextSlot moves to the next slot until the list ends.
 * Each call starts a fresh batch of outgoing messages for the page to send. A dump is written to a
 * ".part" file that is renamed only when the dump is complete, and StatusJson reports on all of
 * it.
 */
#include "web/bindings/library_session.hpp"

#include "app/received_dump.hpp"
#include "formats/format_table.hpp"
#include "formats/sds_layout.hpp"
#include "platform/files.hpp"
#include "receiver/backup_slot.hpp"
#include "receiver/number_list.hpp"

namespace kwm::web {

// FindFormat's result is dereferenced here, so the tag must name a known format; for a backup,
// Start checks this before any sink is built.
ReceivedFileSink::ReceivedFileSink(platform::File& file, const FormatTag& tag,
                                   std::string_view sampleName, const platform::Date& today)
    : tag_(tag),
      sampleName_(sampleName),
      today_(today),
      file_(file, *FindFormat(tag), extras_, SdsFileEnd::kExactPackets) {}

ErrorCode ReceivedFileSink::Begin(const SampleHeader& dumpHeader) {
  return file_.Begin(ReceivedFileHeader(dumpHeader, sampleName_, tag_, today_, extras_));
}

bool LibrarySession::Start(bool backup, int channel, std::string_view slots, const FormatTag& tag,
                           std::string_view folder, double now) {
  // Clears what an earlier run left, so one session can be started again.
  messageCount_ = 0;
  rows_.clear();
  answered_.clear();
  slot_ = 0;
  message_.clear();
  const NumberList list = ParseNumberList(slots, kMaxSdsNumber, "/NUMBER");
  if (!list.problem.empty()) {
    Stop(LibraryState::kFailed, "Error: " + list.problem);
    return false;
  }
  if (backup && FindWritableFormat(tag) == nullptr) {
    Stop(LibraryState::kFailed, "Error: Unknown fileformat (" + tag + ").");
    return false;
  }
  backup_ = backup;
  // The page counts channels 1 to 16 and the messages count them 0 to 15; for example, channel 1
  // becomes 0.
  channel_ = static_cast<uint8_t>(channel - 1);
  numbers_ = list.numbers;
  tag_ = tag;
  folder_ = folder;
  state_ = LibraryState::kRunning;
  AskName(now);
  return true;
}

// Keeps at most kMostMessages per call and drops the rest; a message longer than its slot is cut
// to the slot's size.
void LibrarySession::Post(std::span<const uint8_t> bytes) {
  if (bytes.empty() || messageCount_ == kMostMessages) return;
  const size_t size = std::min(bytes.size(), messages_[messageCount_].size());
  std::copy_n(bytes.begin(), size, messages_[messageCount_].begin());
  sizes_[messageCount_++] = size;
}

// Each slot begins with kwmrecv's question for its name.
void LibrarySession::AskName(double now) {
  stage_ = Stage::kName;
  // Drops any half-built message from the slot before, so it cannot join this slot's replies.
  assembler_.Reset();
  row_ = BackupRow();
  row_.number = numbers_[slot_];
  Post(name_.Start(channel_, row_.number));
  // Starts the deadline that Tick compares against.
  name_.Sent(now);
}

// The name came, or its time is over: the names' list goes on to the next slot, a
// backup asks for the slot's dump.
void LibrarySession::Named(double now) {
  // The name also goes into the backup's file name.
  row_.name = name_.Name();
  if (!backup_) {
    rows_.push_back(row_);
    answered_.push_back(name_.Answered());
    return NextSlot(now);
  }
  StartDump(now);
}

void LibrarySession::StartDump(double now) {
  stage_ = Stage::kDump;
  row_.file = BackupFileName(row_.number, row_.name, tag_);
  // The dump is written under a ".part" name, so only a complete dump ever has the final name.
  partial_ = folder_ + "/" + row_.file + ".part";
  file_ = platform::CreateFile(partial_);
  if (!file_.IsOpen()) return Stop(LibraryState::kFailed, "Error: " + ErrorMessage(kCantWrite, row_.file));
  // exchange_ works on *receiver_ and *sink_, so both are built before it.
  receiver_.emplace(ReceiveSettings{channel_, row_.number, false});
  sink_.emplace(file_, tag_, row_.name, clock_.Today());
  exchange_.emplace(*receiver_, *sink_);
  assembler_.Reset();
  Post(exchange_->Start(now));
}

void LibrarySession::Feed(std::span<const uint8_t> bytes, double now) {
  messageCount_ = 0;
  // Stops at the first byte after the session leaves kRunning, so the rest of the chunk is
  // ignored.
  for (size_t i = 0; i < bytes.size() && state_ == LibraryState::kRunning; ++i) {
    if (!assembler_.Feed(bytes[i])) continue;
    if (stage_ == Stage::kName) {
      if (name_.Take(assembler_.Message())) Named(now);
    } else {
      Follow(exchange_->Take(assembler_.Message(), now));
    }
  }
}

void LibrarySession::Tick(double now) {
  // Only the messages posted by this call are offered to the page.
  messageCount_ = 0;
  if (state_ != LibraryState::kRunning) return;
  if (stage_ == Stage::kName) {
    // A name that never came counts as no answer, and the session moves on.
    if (now >= name_.Deadline()) Named(now);
  } else {
    Follow(exchange_->Tick(now));
  }
}

// As kwmrecv's link loop carries a step: the reply, then a CANCEL, then the dump's end or
// its samples stored.
void LibrarySession::Follow(const ExchangeStep& step) {
  Post(step.reply);
  Post(step.cancel);
  if (step.end != ExchangeEnd::kGoing) return EndDump(step.result);
  // After each step that goes on, the samples received so far are stored, and that storing can end
  // the dump too.
  const ExchangeStep stored = exchange_->Store();
  Post(stored.cancel);
  if (stored.end != ExchangeEnd::kGoing) EndDump(stored.result);
}

void LibrarySession::EndDump(const LinkResult& result) {
  const double now = clock_.Seconds();
  if (result.end == LinkEnd::kComplete) {
    // If either the close or the rename fails, the partial file is erased and the whole run fails.
    if (!file_.Close() ||
        platform::RenameFile(partial_, folder_ + "/" + row_.file) != platform::Renamed::kDone) {
      DiscardPartial();
      return Stop(LibraryState::kFailed, "Error: " + ErrorMessage(kCantWrite, row_.file));
    }
    partial_.clear();
    rows_.push_back(SavedRow(row_.number, row_.name, row_.file, *receiver_));
    answered_.push_back(true);
    return NextSlot(now);
  }
  DiscardPartial();
  // An empty or cancelled slot is recorded without a file, and the run goes on to the next slot.
  if (const std::optional<SlotOutcome> skipped = SkippedSlot(result)) {
    row_.outcome = *skipped;
    row_.file.clear();
    rows_.push_back(row_);
    answered_.push_back(true);
    return NextSlot(now);
  }
  if (result.end == LinkEnd::kFailed) {
    return Stop(LibraryState::kFailed,
                "Error: " + ReceiveFailureMessage(result.failure, receiver_->Header()));
  }
  Stop(LibraryState::kFailed, "Error: " + ErrorMessage(result.code, row_.file));
}

void LibrarySession::NextSlot(double now) {
  // Reaching the end of the list completes the run with an empty message.
  if (++slot_ == numbers_.size()) return Stop(LibraryState::kComplete, "");
  AskName(now);
}

void LibrarySession::Cancel() {
  messageCount_ = 0;
  if (state_ != LibraryState::kRunning) return;
  // Only the dump stage has an exchange to cancel; in the name stage the run just stops.
  if (stage_ == Stage::kDump) Post(exchange_->Cancel());
  DiscardPartial();
  Stop(LibraryState::kAborted, "Aborted.");
}

void LibrarySession::DiscardPartial() {
  // The sink writes into file_, so it is dropped before the file is closed and erased.
  sink_.reset();
  file_.Close();
  if (!partial_.empty()) platform::EraseFile(partial_);
  partial_.clear();
}

void LibrarySession::Stop(LibraryState state, std::string message) {
  state_ = state;
  message_ = std::move(message);
}

namespace {

const char* StatusWord(const BackupRow& row, bool backup, bool answered) {
  // A list of names reports whether each slot answered; a backup reports the slot's outcome.
  if (!backup) return answered ? "named" : "no answer";
  switch (row.outcome) {
    case SlotOutcome::kSaved: return "saved";
    case SlotOutcome::kEmpty: return "empty";
    case SlotOutcome::kCancelled: return "cancelled";
  }
  return "";
}

}  // namespace

std::string LibrarySession::StatusJson() const {
  std::string json = "{\"state\":" + std::to_string(static_cast<int>(state_)) +
                     ",\"backup\":" + (backup_ ? "true" : "false") + ",\"rows\":[";
  for (size_t i = 0; i < rows_.size(); ++i) {
    const BackupRow& row = rows_[i];
    if (i > 0) json += ',';
    json += "{\"number\":" + std::to_string(row.number) +
            ",\"status\":\"" + StatusWord(row, backup_, answered_[i]) + "\"" +
            ",\"name\":" + JsonString(row.name) + ",\"file\":" + JsonString(row.file) +
            ",\"samples\":" + std::to_string(row.samples) +
            ",\"bits\":" + std::to_string(row.bits) + ",\"rate\":" + std::to_string(row.rate);
    if (backup_ && row.outcome != SlotOutcome::kSaved) {
      json += ",\"text\":" + JsonString(SkippedText(row.outcome));
    }
    json += '}';
  }
  // After the last slot, slot_ equals the list's size, so 0 is reported.
  json += "],\"slot\":" + std::to_string(slot_ < numbers_.size() ? numbers_[slot_] : 0) +
          ",\"slots\":" + std::to_string(numbers_.size());
  // The counts are reported only during a dump, and the length only once the header has been
  // taken; otherwise both are 0.
  const bool dumping = state_ == LibraryState::kRunning && stage_ == Stage::kDump && receiver_;
  json += ",\"received\":" + std::to_string(dumping ? receiver_->SamplesReceived() : 0) +
          ",\"length\":" +
          std::to_string(dumping && receiver_->HeaderTaken() ? receiver_->Header().length : 0);
  if (backup_) json += ",\"total\":" + JsonString(SavedCount(rows_));
  std::vector<std::string> columns(std::begin(kBackupColumns), std::end(kBackupColumns));
  json += ",\"columns\":[";
  for (size_t i = 0; i < columns.size(); ++i) json += (i ? "," : "") + JsonString(columns[i]);
  return json + "],\"message\":" + JsonString(message_) + "}";
}

}  // namespace kwm::web
