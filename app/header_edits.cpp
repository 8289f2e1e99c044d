/*
 * Lets the tag's format adjust the header; unknown tags or formats without settleHeader change
 * nothing.
 */
#include "app/header_edits.hpp"

#include "formats/format_table.hpp"

namespace kwm {

void ApplyWidthRules(const FormatTag& tag, SampleHeader& header) {
  const FormatDescriptor* format = FindFormat(tag);
  if (format != nullptr && format->settleHeader != nullptr) format->settleHeader(header);
}

}  // namespace kwm
