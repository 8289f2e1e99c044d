// libFuzzer harness: arbitrary bytes as ALSA's card list and as a port's information
// file, read for the names of the MIDI device list. The first byte picks the card looked
// for. Checks what the list promises its readers: a name of at most 80 characters,
// without control characters or blanks around it.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "midi/device_list.hpp"

namespace {

void CheckName(const std::string& name) {
  FUZZ_CHECK(name.size() <= 80);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
  }
  if (!name.empty()) FUZZ_CHECK(name.front() != ' ' && name.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckName(kwm::CardNameIn(text, data[0]));
  CheckName(kwm::PortNameIn(text));
  return 0;
}
