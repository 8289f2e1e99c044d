// A sending sampler on a pseudo-terminal as a program of its own, for tests that run
// kwmrecv where a test thread cannot sit beside it (under a terminal emulator):
//   kwm_serve_dump SAMPLES BITS
// prints the device path on its first line, answers one Dump Request with a dump of
// SAMPLES patterned samples of BITS bits, paced at MIDI speed with handshake, and ends
// when its standard input closes (or after ten minutes).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/sending_sampler.hpp"

int main(int argc, char** argv) {
  using namespace kwm::test;
  const int samples = argc > 1 ? std::atoi(argv[1]) : 0;
  const int bits = argc > 2 ? std::atoi(argv[2]) : 16;
  if (argc != 3 || samples <= 0 || bits < 8 || bits > 28) {
    std::fprintf(stderr, "usage: kwm_serve_dump SAMPLES BITS (8 to 28)\n");
    return 2;
  }
  SendingSampler sampler(PatternPlan(static_cast<uint8_t>(bits), samples));
  sampler.byteSeconds = kMidiByteSeconds;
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
