#include "midi/device_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

namespace kwm {
namespace {

// ALSA's own names are far shorter (a card's 32 characters, a device's 64).
constexpr size_t kMaxNameLength = 80;
// /proc/asound/cards with every card ALSA can hold is a few kilobytes.
constexpr size_t kMaxInfoBytes = 64 * 1024;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits at `at` as a number; empty when there are none, or too many to be a card or device.
std::optional<unsigned> ReadNumber(std::string_view text, size_t& at) {
  const size_t start = at;
  unsigned value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    if (at - start == 6) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

// Card and device of a name "midiCcDd"; empty for any other name.
std::optional<std::pair<unsigned, unsigned>> RawMidiName(std::string_view name) {
  constexpr std::string_view kPrefix = "midiC";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  size_t at = kPrefix.size();
  const std::optional<unsigned> card = ReadNumber(name, at);
  if (!card || at >= name.size() || name[at] != 'D') return std::nullopt;
  ++at;
  const std::optional<unsigned> device = ReadNumber(name, at);
  if (!device || at != name.size()) return std::nullopt;
  return std::make_pair(*card, *device);
}

// The name without blanks around it, its control characters blanks, at most 80 characters.
std::string CleanName(std::string_view text) {
  std::string name;
  for (char c : text.substr(0, kMaxNameLength)) {
    const auto byte = static_cast<unsigned char>(c);
    name += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string_view LineAt(std::string_view text, size_t at) {
  const size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// The whole of a small regular file; empty when it is missing, not a regular file (a FIFO
// must not hang the listing) or unreadable.
std::string ReadInfoFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    while (text.size() < kMaxInfoBytes) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string CardNameIn(std::string_view cards, unsigned card) {
  for (size_t at = 0; at < cards.size();) {
    const std::string_view line = LineAt(cards, at);
    at += line.size() + 1;
    // The card's number is printed two wide: the long name's line, indented far deeper,
    // is never taken for a card's.
    size_t i = 0;
    while (i < line.size() && i < 2 && line[i] == ' ') ++i;
    const std::optional<unsigned> number = ReadNumber(line, i);
    if (!number || *number != card || line.substr(i, 2) != " [") continue;
    const size_t afterId = line.find("]: ", i);
    if (afterId == std::string_view::npos) return {};
    // "driver - name": driver names hold no " - ".
    const size_t dash = line.find(" - ", afterId + 3);
    if (dash == std::string_view::npos) return {};
    return CleanName(line.substr(dash + 3));
  }
  return {};
}

std::string PortNameIn(std::string_view midiInfo) {
  return CleanName(LineAt(midiInfo, 0));
}

std::vector<MidiDevice> ListMidiDevices(const MidiDeviceRoots& roots) {
  std::vector<MidiDevice> devices;
  DIR* dir = ::opendir(roots.devices.c_str());
  if (dir == nullptr) return devices;
  while (const struct dirent* entry = ::readdir(dir)) {
    const auto numbers = RawMidiName(entry->d_name);
    if (!numbers) continue;
    MidiDevice& d = devices.emplace_back();
    std::tie(d.card, d.device) = *numbers;
    d.path = roots.devices + "/" + entry->d_name;
  }
  ::closedir(dir);
  std::sort(devices.begin(), devices.end(), [](const MidiDevice& a, const MidiDevice& b) {
    return std::tie(a.card, a.device, a.path) < std::tie(b.card, b.device, b.path);
  });
  const std::string cards = ReadInfoFile(roots.cardInfo + "/cards");
  int number = 0;
  for (MidiDevice& d : devices) {
    d.number = ++number;
    d.cardName = CardNameIn(cards, d.card);
    d.portName = PortNameIn(ReadInfoFile(roots.cardInfo + "/card" + std::to_string(d.card) +
                                         "/midi" + std::to_string(d.device)));
  }
  return devices;
}

}  // namespace kwm
