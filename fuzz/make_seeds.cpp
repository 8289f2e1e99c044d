// Writes the starting corpus of every harness: small valid files written by the
// library's own writers, at several widths and lengths, and a few hand-made variants
// of the WAV chunk layout. Usage: make_fuzz_seeds CORPUS_DIR
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/sample_header.hpp"
#include "fuzz/copy_loop_reads.hpp"
#include "formats/format_table.hpp"
#include "tests/support/library_files.hpp"

namespace {

using kwm::SampleHeader;
using Bytes = std::vector<unsigned char>;

SampleHeader Header(uint8_t bits, int32_t length) {
  SampleHeader header;
  kwm::InitSampleHeader(header);
  header.name.Assign("Seed");
  header.note.Assign("A seed file");
  header.bits = bits;
  header.rate = 22050;
  header.length = length;
  header.loopStart = length / 4;
  header.loopEnd = length / 2;
  header.loopType = kwm::LoopForward;
  header.channel = 3;
  header.number = 7;
  return header;
}

std::vector<uint16_t> Words(int32_t length) {
  std::vector<uint16_t> words;
  for (int32_t i = 0; i < length; ++i)
    words.push_back(static_cast<uint16_t>(i * 2654435761u >> 16));
  return words;
}

void Put(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void PutLittle(Bytes& bytes, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A WAV file with a chunk before the format chunk and a format chunk of fmtSize bytes
// (18 for a PCM chunk with an empty extension, 40 for the extensible layout).
Bytes ChunkedWav(uint16_t formatCode, uint32_t fmtSize, uint16_t channels, uint16_t bits) {
  Bytes fmt;
  PutLittle(fmt, formatCode, 2);
  PutLittle(fmt, channels, 2);
  PutLittle(fmt, 8000, 4);
  PutLittle(fmt, 8000u * channels * ((bits + 7) / 8), 4);
  PutLittle(fmt, channels * ((bits + 7) / 8), 2);
  PutLittle(fmt, bits, 2);
  if (fmtSize >= 18) PutLittle(fmt, fmtSize - 18, 2);
  if (fmtSize == 40) {
    PutLittle(fmt, bits, 2);  // valid bits
    PutLittle(fmt, 4, 4);     // channel mask
    PutLittle(fmt, 1, 2);     // PCM sub-format GUID, first two bytes
    const unsigned char rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), rest, rest + 14);
  }
  Bytes data;
  for (int i = 0; i < 24; ++i) data.push_back(static_cast<unsigned char>(i * 37));
  Bytes body;
  Put(body, "WAVE");
  Put(body, "LIST");
  PutLittle(body, 5, 4);
  Put(body, "INFO!");
  body.push_back(0);  // pad byte of the odd chunk
  Put(body, "fmt ");
  PutLittle(body, fmtSize, 4);
  body.insert(body.end(), fmt.begin(), fmt.end());
  Put(body, "data");
  PutLittle(body, static_cast<uint32_t>(data.size()), 4);
  body.insert(body.end(), data.begin(), data.end());
  Bytes file;
  Put(file, "RIFF");
  PutLittle(file, static_cast<uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A WAV file as libsndfile writes a title: the LIST INFO chunk after the data, the name
// in an INAM entry after another entry of odd size.
Bytes NamedWav() {
  Bytes body;
  Put(body, "WAVE");
  Put(body, "fmt ");
  PutLittle(body, 16, 4);
  for (uint32_t field : {1u, 1u}) PutLittle(body, field, 2);      // PCM, mono
  for (uint32_t field : {8000u, 16000u}) PutLittle(body, field, 4);  // rate, bytes a second
  for (uint32_t field : {2u, 16u}) PutLittle(body, field, 2);     // block, bits
  Put(body, "data");
  PutLittle(body, 6, 4);
  for (unsigned char b : {0x01, 0x02, 0xFE, 0xFF, 0x00, 0x80}) body.push_back(b);
  Put(body, "LIST");
  PutLittle(body, 4 + 8 + 6 + 8 + 10, 4);
  Put(body, "INFO");
  Put(body, "ISFT");
  PutLittle(body, 5, 4);
  body.insert(body.end(), {'k', 'w', 'm', 0, 0, 0});  // NUL and pad byte
  Put(body, "INAM");
  PutLittle(body, 10, 4);
  body.insert(body.end(), {'P', 'i', 'a', 'n', 'o', ' ', 'C', '3', 0, 0});
  Bytes file;
  Put(file, "RIFF");
  PutLittle(file, static_cast<uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  ::mkdir(root.c_str(), 0777);
  const struct {
    const char* harness;
    const char* extension;
  } kinds[] = {{"sds_header", "SDS"},
               {"sds_packets", "SDS"},
               {"wav_header", "WAV"},
               {"kwm_header", "KWM"},
               {"smp_header", "SMP"},
               {"sds_receiver", "SDS"},
               {"aiff_header", "AIFF"}};
  int failures = 0;
  for (const auto& kind : kinds) {
    const std::string dir = root + "/" + kind.harness;
    ::mkdir(dir.c_str(), 0777);
    const bool sds = std::string(kind.extension) == "SDS";
    for (uint8_t bits : {4, 8, 12, 16, 20, 24}) {
      if (std::string(kind.extension) == "SMP" && bits != 16) continue;
      for (int32_t length : {0, 1, 41, 130}) {
        // The packet harness needs data; the header harness only the header.
        if (sds && (std::string(kind.harness) == "sds_header") != (length == 0)) continue;
        const std::string path = dir + "/b" + std::to_string(bits) + "-n" + std::to_string(length) +
                                 "." + kind.extension;
        if (kwm::test::WriteSampleFile(path, Header(bits, length), Words(length)) != kwm::kOk) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          ++failures;
        }
      }
    }
  }
  // Every format of the table that writes files, behind the byte that picks it.
  const std::string table = root + "/table_readers/";
  ::mkdir(table.c_str(), 0777);
  for (int pick = 0; pick < 256; ++pick) {
    const kwm::FormatDescriptor* format = kwm::fuzz::ReadableFormat(static_cast<uint8_t>(pick));
    if (pick > 0 && format == kwm::fuzz::ReadableFormat(0)) break;  // every one seen
    if (format->openWriter == nullptr) continue;
    const std::string tag(format->tags[0]);
    for (int32_t length : {0, 41, 7000}) {
      const std::string path = table + "file-" + std::to_string(length) + "." + tag;
      if (kwm::test::WriteSampleFile(path, Header(16, length), Words(length)) != kwm::kOk) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++failures;
        continue;
      }
      std::ifstream in(path, std::ios::binary);
      Bytes bytes(1, static_cast<unsigned char>(pick));
      bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
      WriteBytes(table + std::to_string(pick) + "-" + std::to_string(length) + "." + tag, bytes);
      ::unlink(path.c_str());
    }
  }
  const std::string wav = root + "/wav_header/";
  WriteBytes(wav + "chunked-pcm.WAV", ChunkedWav(1, 16, 1, 16));
  WriteBytes(wav + "fmt18.WAV", ChunkedWav(1, 18, 1, 8));
  WriteBytes(wav + "extensible-24.WAV", ChunkedWav(0xFFFE, 40, 1, 24));
  WriteBytes(wav + "stereo-32.WAV", ChunkedWav(1, 16, 2, 32));
  WriteBytes(wav + "float.WAV", ChunkedWav(3, 16, 1, 32));
  WriteBytes(wav + "float64-stereo.WAV", ChunkedWav(3, 16, 2, 64));
  WriteBytes(wav + "named-after-data.WAV", NamedWav());
  // The sampler's answers to a dump on channel 3: ACKs, a NAK and a WAIT, clock bytes.
  const std::string replies = root + "/handshake_replies/";
  ::mkdir(replies.c_str(), 0777);
  std::vector<unsigned char> acks;
  for (unsigned char k : {0, 0, 1, 2, 3}) acks.insert(acks.end(), {0xF0, 0x7E, 3, 0x7F, k, 0xF7});
  WriteBytes(replies + "acks", acks);
  WriteBytes(replies + "nak-wait", {0xF0, 0x7E, 3, 0x7F, 0, 0xF7, 0xF0, 0x7E, 3, 0x7E, 0, 0xF7,
                                    0xF8, 0xF0, 0x7E, 3, 0x7C, 0, 0xF7, 0xF0, 0x7E, 0xF8, 3, 0x7F,
                                    0, 0xF7, 0xF0, 0x7E, 3, 0x7E, 2, 0xF7});
  // ALSA's card list and a port's file, behind the byte of the card looked for.
  const std::string names = root + "/device_names/";
  ::mkdir(names.c_str(), 0777);
  const std::string cards =
      std::string(1, '\x01') +
      " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
      "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
      " 1 [UMONE          ]: USB-Audio - UM-ONE\n"
      "                      Roland UM-ONE at usb-0000:00:14.0-2, full speed\n";
  WriteBytes(names + "cards", Bytes(cards.begin(), cards.end()));
  const std::string port = std::string(1, '\x00') + "UM-ONE\n\nOutput 0\n  Tx bytes     : 0\n";
  WriteBytes(names + "port", Bytes(port.begin(), port.end()));
  return failures == 0 ? 0 : 1;
}
