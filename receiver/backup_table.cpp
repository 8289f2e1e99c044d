/*
 * Names a backup's files and prints the table a backup ends with. WriteBackupTable prints a title
 * row from kBackupColumns, then one line per BackupRow: a saved row with its figures and file, a
 * skipped row with SkippedText. It closes with the SavedCount line.
 */
#include "receiver/backup_table.hpp"

#include <algorithm>
#include <cstdio>

#include "app/run_report.hpp"

namespace kwm {
namespace {

// Bytes from 0x80 up pass, so UTF-8 letters in a name are kept; only control bytes, DEL and the
// nine listed characters are refused.
bool RefusedInFileName(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

// Room for a name in the table; longer ones are cut there (the file keeps it whole).
constexpr size_t kNameColumn = 20;

// Pads or cuts to exactly `width` bytes: "KICK" at 6 gives "KICK  ", and a 25-byte name at 20
// keeps its first 20.
std::string Cut(std::string_view text, size_t width) {
  std::string cut(text.substr(0, width));
  cut.resize(width, ' ');
  return cut;
}

}  // namespace

std::string BackupFileName(uint16_t number, std::string_view name, std::string_view extension) {
  char digits[8];
  // At least three digits: 7 gives "007", 1234 gives "1234"; the largest uint16_t, 65535, fits the
  // buffer.
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(number));
  std::string file = digits;
  std::string cleaned;
  for (const char c : name) cleaned += RefusedInFileName(static_cast<unsigned char>(c)) ? '_' : c;
  // Trailing spaces and dots vanish on some file systems: the name would not be found again.
  while (!cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.')) cleaned.pop_back();
  // A name that cleans to nothing gives just the number: 7 with "" and "WAV" gives "007.WAV",
  // while "KICK?" gives "007 KICK_.WAV".
  if (!cleaned.empty()) file += ' ' + cleaned;
  return file + '.' + std::string(extension);
}

std::string_view SkippedText(SlotOutcome outcome) {
  // Any outcome other than kEmpty reads as cancelled; the table passes only the two skipped
  // outcomes.
  return outcome == SlotOutcome::kEmpty ? "empty" : "cancelled by the sampler";
}

std::string SavedCount(const std::vector<BackupRow>& rows) {
  // Only kSaved rows count, but every slot tried is in rows: three slots with one empty and one
  // cancelled give "Saved 1 of 3 samples".
  const auto saved = std::count_if(rows.begin(), rows.end(),
                                   [](const BackupRow& r) { return r.outcome == SlotOutcome::kSaved; });
  return "Saved " + std::to_string(saved) + " of " + std::to_string(rows.size()) + " samples";
}

void WriteBackupTable(platform::Console& console, const std::vector<BackupRow>& rows) {
  ReportLine(console, "");
  const auto* c = kBackupColumns;
  // The name title is padded to the same 20 columns as the cut names below it.
  ReportLine(console, std::string(c[0]) + "  " + Cut(c[1], kNameColumn) + "  " + std::string(c[2]) +
                          "  " + std::string(c[3]) + "    " + std::string(c[4]) + "  " +
                          std::string(c[5]));
  for (const BackupRow& row : rows) {
    char number[16];
    // The number is right-aligned in six columns and followed by two spaces, e.g. "     7  ".
    std::snprintf(number, sizeof number, "%6u  ", static_cast<unsigned>(row.number));
    std::string line = number;
    switch (row.outcome) {
      case SlotOutcome::kSaved: {
        char figures[48];
        // Each figure has a fixed width; a wider value pushes the rest of its line to the right.
        std::snprintf(figures, sizeof figures, "  %7d  %4u  %6d  ", static_cast<int>(row.samples),
                      static_cast<unsigned>(row.bits), static_cast<int>(row.rate));
        line += Cut(row.name, kNameColumn) + figures + row.file;
        break;
      }
      case SlotOutcome::kEmpty:
      case SlotOutcome::kCancelled:
        line += SkippedText(row.outcome);
        break;
    }
    ReportLine(console, line);
  }
  ReportLine(console, SavedCount(rows));
}

}  // namespace kwm
