// Writes a 16-bit mono PCM WAV file of a given number of samples: a sine under a
// reproducible pseudo-random signal, so that every bit of the words changes.
// Usage: make_wav SAMPLES PATH [RATE]   (RATE defaults to 44100)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void PutLong(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutWord(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutId(std::vector<unsigned char>& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_wav SAMPLES PATH [RATE]\n");
    return 2;
  }
  const uint32_t samples = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const uint32_t rate = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 44100;
  const uint32_t dataSize = samples * 2;

  std::vector<unsigned char> head;
  PutId(head, "RIFF");
  PutLong(head, 36 + dataSize);
  PutId(head, "WAVE");
  PutId(head, "fmt ");
  PutLong(head, 16);
  PutWord(head, 1);  // PCM
  PutWord(head, 1);  // mono
  PutLong(head, rate);
  PutLong(head, rate * 2);
  PutWord(head, 2);
  PutWord(head, 16);
  PutId(head, "data");
  PutLong(head, dataSize);

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fwrite(head.data(), 1, head.size(), out);

  std::vector<int16_t> block(65536);
  uint32_t state = 12345;
  for (uint32_t done = 0; done < samples;) {
    uint32_t n = samples - done < block.size() ? samples - done : block.size();
    for (uint32_t i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      double sine = 24000.0 * std::sin(2.0 * M_PI * 440.0 * (done + i) / rate);
      int noise = static_cast<int>(state >> 16) % 8192 - 4096;
      block[i] = static_cast<int16_t>(std::lround(sine) + noise);
    }
    std::fwrite(block.data(), 2, n, out);  // little-endian host
    done += n;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
