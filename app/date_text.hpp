#pragma once
// The date as the default note shows it: "Mar 5 1994".
#include <string>

#include "platform/clock.hpp"

namespace kwm {

// Month abbreviation, the day without leading zero, the year right-aligned in 4 columns.
std::string DateText(const platform::Date& date);

// "Converted by KWM: " + the date, the note of samples from formats without one.
std::string ConvertedNote(const platform::Date& date);

}  // namespace kwm
