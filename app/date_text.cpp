/*
 * Formats a date as month, day and year, and builds the default note from it.
 */
#include "app/date_text.hpp"

#include "core/text.hpp"

namespace kwm {

std::string DateText(const platform::Date& date) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 shows as "Jan" instead of indexing past the table.
  const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
  return std::string(kMonths[month - 1]) + " " + NumberText(date.day, 0, ' ') + " " +
         NumberText(date.year, 4, ' ');
}

std::string ConvertedNote(const platform::Date& date) {
  return "Converted by KWM: " + DateText(date);
}

}  // namespace kwm
