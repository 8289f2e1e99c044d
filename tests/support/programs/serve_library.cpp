// A sampler's library on a pseudo-terminal as a program of its own, for tests that run
// kwmrecv beside something that is not a C++ test (the browser tests):
//   kwm_serve_library [NUMBER KIND SDS-FILE NAME] ...
// KIND is `dump` (the slot holds the SDS file's sample and is named NAME) or `cancel`
// (the slot answers its Dump Request with CANCEL); every other slot is empty. Prints the
// device path on its first line, answers name and dump requests with handshake, and ends
// when its standard input closes (or after ten minutes).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/sending_sampler.hpp"

namespace {

uint32_t Field21(const std::vector<uint8_t>& m, size_t at) {
  return m[at] | (m[at + 1] << 7) | (static_cast<uint32_t>(m[at + 2]) << 14);
}

// The sample of an SDS file: its header's fields and every packet's samples.
bool ReadPlan(const char* path, kwm::test::DumpPlan& plan) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::vector<uint8_t>> messages;
  std::vector<uint8_t> current;
  for (const uint8_t b : bytes) {
    current.push_back(b);
    if (b == 0xF7) messages.push_back(std::exchange(current, {}));
  }
  if (messages.empty() || messages[0].size() < 21 || messages[0][3] != 0x01) return false;
  const std::vector<uint8_t>& h = messages[0];
  plan.bits = h[6];
  plan.period = Field21(h, 7);
  const uint32_t length = Field21(h, 10);
  plan.loopStart = Field21(h, 13);
  plan.loopEnd = Field21(h, 16);
  plan.loopType = h[19];
  const int width = (plan.bits + 6) / 7;
  plan.samples.clear();
  for (size_t k = 1; k < messages.size() && plan.samples.size() < length; ++k) {
    const std::vector<uint8_t>& p = messages[k];
    if (p.size() != 127 || p[3] != 0x02) return false;
    for (int at = 5; at + width <= 125 && plan.samples.size() < length; at += width) {
      uint64_t value = 0;
      for (int i = 0; i < width; ++i) value = value << 7 | p[at + i];
      plan.samples.push_back(static_cast<uint32_t>(value >> (7 * width - plan.bits)));
    }
  }
  return plan.samples.size() == length;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kwm::test;
  if ((argc - 1) % 4 != 0 || argc < 5) {
    std::fprintf(stderr, "usage: kwm_serve_library [NUMBER dump|cancel SDS-FILE NAME] ...\n");
    return 2;
  }
  SendingSampler sampler(PatternPlan(16, 1));
  for (int i = 1; i < argc; i += 4) {
    SamplerSlot slot;
    DumpPlan plan;
    if (!ReadPlan(argv[i + 2], plan)) {
      std::fprintf(stderr, "Error: not an SDS file (%s)\n", argv[i + 2]);
      return 2;
    }
    slot.plan = plan;
    slot.name = argv[i + 3];
    slot.cancels = std::string(argv[i + 1]) == "cancel";
    sampler.slots[static_cast<uint16_t>(std::atoi(argv[i]))] = slot;
  }
  PtySendingSampler link(sampler);
  std::printf("%s\n", link.DevicePath().c_str());
  std::fflush(stdout);
  // Serves until the test closes our standard input.
  struct pollfd in {
    STDIN_FILENO, POLLIN, 0
  };
  char byte;
  while (::poll(&in, 1, 600000) == 1 && ::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
