/*
 * Turns one received dump into what kwmrecv and a backup need: the header of the file that keeps
 * it, whether a failed slot is skipped, and the table row of a saved slot.
 */
#include "receiver/backup_slot.hpp"

#include "app/date_text.hpp"
#include "app/header_edits.hpp"
#include "app/received_dump.hpp"

namespace kwm {

SampleHeader ReceivedFileHeader(const SampleHeader& dumpHeader, std::string_view sampleName,
                                const FormatTag& tag, const platform::Date& today,
                                SmpExtras& extras) {
  SampleHeader header = HeaderOfDump(dumpHeader);
  header.note.Assign("Received by KWM: " + DateText(today));
  // An empty name leaves the name that HeaderOfDump took from the dump header.
  if (!sampleName.empty()) header.name.Assign(std::string(sampleName));
  // The width rules come before the SMP extras, so the extras are derived from the adjusted
  // header.
  ApplyWidthRules(tag, header);
  InitSmpExtras(extras, header);
  return header;
}

std::optional<SlotOutcome> SkippedSlot(const LinkResult& result) {
  // A complete dump also gives nullopt here; callers check for completion first.
  if (result.end != LinkEnd::kFailed) return std::nullopt;
  if (result.failure == ReceiveFailure::kNoHeader) return SlotOutcome::kEmpty;
  if (result.failure == ReceiveFailure::kCancelled) return SlotOutcome::kCancelled;
  // Every other failure reason, such as a timeout mid-dump, stops the backup rather than skipping
  // the slot.
  return std::nullopt;
}

BackupRow SavedRow(uint16_t number, std::string_view name, std::string_view file,
                   const SdsReceiver& receiver) {
  BackupRow row;
  row.number = number;
  row.name = name;
  row.file = file;
  // The figures are read from the receiver once the link has ended, so samples counts what
  // actually arrived; the outcome keeps its default kSaved.
  row.samples = receiver.SamplesReceived();
  row.bits = receiver.Header().bits;
  row.rate = receiver.Header().rate;
  return row;
}

}  // namespace kwm
