/*
 * Holds the descriptors of the programs' formats and finds one by a file name tag. Lookups scan
 * kFormats in order, and each format's tags in turn, so the first format listing a tag wins.
 */
#include "formats/format_table.hpp"

namespace kwm {
namespace {

// Every format of the programs, one line each, in the order of the help columns.
const FormatDescriptor* const kFormats[] = {
    &kSdsFormat, &kKwmFormat, &kSmpFormat, &kWavFormat, &kAiffFormat, &kFlacFormat,
};

}  // namespace

std::span<const FormatDescriptor* const> AllFormats() {
  return kFormats;
}

const FormatDescriptor* FindFormat(std::string_view tag) {
  // Unused tag slots are empty, so an empty tag would otherwise match.
  if (tag.empty()) return nullptr;
  for (const FormatDescriptor* format : kFormats) {
    for (std::string_view name : format->tags) {
      if (name == tag) return format;
    }
  }
  return nullptr;
}

bool IsReadableTag(std::string_view tag) {
  const FormatDescriptor* format = FindFormat(tag);
  return format != nullptr && format->readable;
}

const FormatDescriptor* FindWritableFormat(std::string_view tag) {
  const FormatDescriptor* format = FindFormat(tag);
  // An empty readOnlyTag cannot match here, since FindFormat never returns a format for an empty
  // tag.
  if (format == nullptr || !format->writable || tag == format->readOnlyTag) return nullptr;
  return format;
}

}  // namespace kwm
