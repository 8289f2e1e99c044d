#pragma once
// The files of a backup and the table a backup ends with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

namespace kwm {

// "NNN NAME.EXT": the number with three digits at least, the sampler's name when it gave
// one, characters a file system refuses (and control characters) as "_".
std::string BackupFileName(uint16_t number, std::string_view name, std::string_view extension);

enum class SlotOutcome : uint8_t {
  kSaved,
  kEmpty,      // no dump header within the limit
  kCancelled,  // the sampler sent CANCEL for this slot
};

struct BackupRow {
  uint16_t number = 0;
  SlotOutcome outcome = SlotOutcome::kSaved;
  std::string name;
  int32_t samples = 0;
  uint8_t bits = 0;
  int32_t rate = 0;
  std::string file;  // without its directory
};

// The table's column titles.
inline constexpr std::string_view kBackupColumns[] = {"Sample", "Name", "Samples", "Bits", "Rate",
                                                      "File"};
// What became of a slot not saved: "empty", "cancelled by the sampler".
std::string_view SkippedText(SlotOutcome outcome);
// The table's last line: "Saved 1 of 3 samples".
std::string SavedCount(const std::vector<BackupRow>& rows);

// One line a slot: number, name, samples, bits, rate and file, or what became of it; then
// how many were saved.
void WriteBackupTable(platform::Console& console, const std::vector<BackupRow>& rows);

}  // namespace kwm
