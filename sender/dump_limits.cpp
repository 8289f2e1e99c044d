/*
 * Checks what a dump header can carry, and settles every file's sample number before anything is
 * sent. CheckDumpLimits tests the width, then the header fields for the chosen header kind.
 * SampleNumbers counts up from /NUMBER or reads each file's leading digits through NumberFromName,
 * and both ways refuse a number above kMaxSdsNumber with RefuseNumber's message.
 */
#include "sender/dump_limits.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/file_names.hpp"
#include "core/errors.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {
namespace {

// Anything longer is above the largest number for sure (leading zeros left off).
constexpr size_t kMostNumberDigits = 5;

Stop RefuseNumber(std::string_view number, const Text& sourceName) {
  return ErrorStop("Sample number " + std::string(number) + " (" + sourceName.str() + ") is above " +
             std::to_string(kMaxSdsNumber) + ". Nothing was sent.");
}

// The number the file's own name starts with, as a backup writes them.
Result<uint16_t> NumberFromName(const Text& sourceName) {
  const std::string_view stem = FileStem(sourceName.view());
  // find_first_not_of gives npos for an all-digit stem; min turns that into the stem's length.
  const size_t end = std::min(stem.find_first_not_of("0123456789"), stem.size());
  if (end == 0) {
    return ErrorStop("No sample number at the start of the name (" + sourceName.str() +
                     "). Nothing was sent.");
  }
  std::string_view digits = stem.substr(0, end);
  // Leading zeros go but one digit stays: "007" becomes "7", and "000" becomes "0".
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // The length test comes first, so stoi never sees more than five digits: "123456" is refused
  // without conversion.
  if (digits.size() > kMostNumberDigits || std::stoi(std::string(digits)) > kMaxSdsNumber) {
    return RefuseNumber(digits, sourceName);
  }
  return static_cast<uint16_t>(std::stoi(std::string(digits)));
}

}  // namespace

Outcome CheckDumpLimits(const SampleHeader& header, uint16_t sampleNumber, const Text& sourceName,
                        DumpHeaderKind kind) {
  if (header.bits == 0 || header.bits > kMaxSdsBits) {
    return ErrorStop("Illegal sample format (" + NumberText(header.bits, 0, ' ') + ").");
  }
  const bool fits = kind == DumpHeaderKind::kExtended ? ExtendedHeaderFits(header, sampleNumber)
                                                      : DumpHeaderFits(header, sampleNumber);
  if (!fits) return ErrorStop(ErrorMessage(kIllegalFormat, sourceName));
  return {};
}

Result<std::vector<uint16_t>> SampleNumbers(const Options& options,
                                            const std::vector<Text>& sourceNames) {
  const int64_t first = options.numberGiven ? options.values.number : 0;
  std::vector<uint16_t> numbers;
  numbers.reserve(sourceNames.size());
  for (size_t i = 0; i < sourceNames.size(); ++i) {
    if (options.numberFromName) {
      const Result<uint16_t> number = NumberFromName(sourceNames[i]);
      if (!number.ok()) return number.stop();
      numbers.push_back(*number);
      continue;
    }
    // Numbers count up by file index, so the first file to pass kMaxSdsNumber stops the run even
    // when the earlier ones fit.
    const int64_t number = first + static_cast<int64_t>(i);
    if (number > kMaxSdsNumber) return RefuseNumber(std::to_string(number), sourceNames[i]);
    numbers.push_back(static_cast<uint16_t>(number));
  }
  return numbers;
}

}  // namespace kwm
