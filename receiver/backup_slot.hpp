#pragma once
// What kwmrecv makes of one received dump, for itself and for the page alike: the header
// of the file that keeps it, and what a backup makes of a slot's dump.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sample_header.hpp"
#include "platform/clock.hpp"
#include "receiver/backup_table.hpp"
#include "receiver/dump_exchange.hpp"
#include "sds/sds_receiver.hpp"

namespace kwm {

// The header of the file for a dump header (channel, number, bits, rate, length, loop),
// the note "Received by KWM: date", the sampler's name when it gave one, adjusted to the
// format's widths; the SMP extras to match.
SampleHeader ReceivedFileHeader(const SampleHeader& dumpHeader, std::string_view sampleName,
                                const FormatTag& tag, const platform::Date& today,
                                SmpExtras& extras);

// A backup skips a slot whose sampler sent no dump header in time (empty) or a CANCEL
// (cancelled); any other way a dump ends stops the backup (nullopt).
std::optional<SlotOutcome> SkippedSlot(const LinkResult& result);

// The row of a slot saved into `file`.
BackupRow SavedRow(uint16_t number, std::string_view name, std::string_view file,
                   const SdsReceiver& receiver);

}  // namespace kwm
