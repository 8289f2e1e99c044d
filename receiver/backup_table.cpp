#include "receiver/backup_table.hpp"

#include <cstdio>

#include "app/run_report.hpp"

namespace kwm {
namespace {

bool RefusedInFileName(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

// Room for a name in the table; longer ones are cut there (the file keeps it whole).
constexpr size_t kNameColumn = 20;

std::string Cut(std::string_view text, size_t width) {
  std::string cut(text.substr(0, width));
  cut.resize(width, ' ');
  return cut;
}

}  // namespace

std::string BackupFileName(uint16_t number, std::string_view name, std::string_view extension) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(number));
  std::string file = digits;
  std::string cleaned;
  for (const char c : name) cleaned += RefusedInFileName(static_cast<unsigned char>(c)) ? '_' : c;
  // Trailing spaces and dots vanish on some file systems: the name would not be found again.
  while (!cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.')) cleaned.pop_back();
  if (!cleaned.empty()) file += ' ' + cleaned;
  return file + '.' + std::string(extension);
}

void WriteBackupTable(platform::Console& console, const std::vector<BackupRow>& rows) {
  ReportLine(console, "");
  ReportLine(console, "Sample  " + Cut("Name", kNameColumn) + "  Samples  Bits    Rate  File");
  int saved = 0;
  for (const BackupRow& row : rows) {
    char number[16];
    std::snprintf(number, sizeof number, "%6u  ", static_cast<unsigned>(row.number));
    std::string line = number;
    switch (row.outcome) {
      case SlotOutcome::kSaved: {
        ++saved;
        char figures[48];
        std::snprintf(figures, sizeof figures, "  %7d  %4u  %6d  ", static_cast<int>(row.samples),
                      static_cast<unsigned>(row.bits), static_cast<int>(row.rate));
        line += Cut(row.name, kNameColumn) + figures + row.file;
        break;
      }
      case SlotOutcome::kEmpty:
        line += "empty";
        break;
      case SlotOutcome::kCancelled:
        line += "cancelled by the sampler";
        break;
    }
    ReportLine(console, line);
  }
  ReportLine(console, "Saved " + std::to_string(saved) + " of " + std::to_string(rows.size()) +
             " samples");
}

}  // namespace kwm
