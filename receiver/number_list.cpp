/*
 * Splits the text at commas and reads each item as one number or a dash-joined range. Each number
 * is appended once, in the order given. The first bad item fails the whole list, which then comes
 * back with no numbers and a message.
 */
#include "receiver/number_list.hpp"

#include <algorithm>
#include <optional>

#include "app/option_values.hpp"

namespace kwm {
namespace {

// Far more numbers than a sampler has slots would only be a typing mistake.
constexpr size_t kMostNumbers = 16384;

std::string RangeProblem(uint16_t largest, std::string_view option) {
  return "Value in option " + std::string(option) + " must be in range 0 to " +
         std::to_string(largest) + ".";
}

}  // namespace

NumberList ParseNumberList(std::string_view text, uint16_t largest, std::string_view option) {
  NumberList list;
  // The search starts at index 1, so a leading "-" reads as a sign, not a range. The message names
  // ranges and lists only when the text looks like one.
  const bool listed = text.find(',') != std::string_view::npos || text.find('-', 1) != std::string_view::npos;
  const std::string notANumber = "Value in option " + std::string(option) +
                                 (listed ? " must be a number, a range or a list."
                                         : " must be a number.");
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // A "-" after the first character joins the ends of a range ("$10-$1F" too).
    const size_t dash = item.find('-', 1);
    const std::optional<int32_t> first = ParseNumber(item.substr(0, dash));
    const std::optional<int32_t> last =
        dash == std::string_view::npos ? first : ParseNumber(item.substr(dash + 1));
    // A reversed range such as 9-7 counts as unreadable, not as out of range.
    if (!first || !last || *last < *first) return {{}, notANumber};
    if (*first < 0 || *last > largest) return {{}, RangeProblem(largest, option)};
    for (int32_t n = *first; n <= *last; ++n) {
      const auto number = static_cast<uint16_t>(n);
      // A number already listed is skipped, so "1-5,3" adds 3 only once.
      if (std::find(list.numbers.begin(), list.numbers.end(), number) != list.numbers.end()) {
        continue;
      }
      // Duplicates skipped above do not count toward this cap.
      if (list.numbers.size() == kMostNumbers) return {{}, RangeProblem(largest, option)};
      list.numbers.push_back(number);
    }
    if (comma == std::string_view::npos) return list;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace kwm
