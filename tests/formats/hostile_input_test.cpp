// Damaged and random files under each extension: every reader gives a code or a sensible
// result and ends, and converting what it accepted ends too (run it under the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/format_fixture.hpp"
#include "tests/support/library_files.hpp"

namespace kwm {
namespace {

using test::Bytes;
using test::TempDir;

// A valid little file of each format, to damage.
Bytes ValidFile(const TempDir& dir, const std::string& tag) {
  SampleHeader header;
  header.name = "HOSTILE";
  header.bits = 16;
  header.rate = 22050;
  header.length = 50;
  header.loopStart = 5;
  header.loopEnd = 49;
  std::string path = dir / ("VALID." + tag);
  EXPECT_EQ(test::WriteSampleFile(path, header, std::vector<uint16_t>(50, 0x1234)), kOk);
  return test::ReadBytes(path);
}

const ErrorCode kReaderCodes[] = {
    kOk,           kNotSysexFile, kNotSdsFile,        kSdsMessageCut, kMissingEox,
    kNotRiffFile,  kNotWaveFile,  kMissingFmt,        kMissingData,   kNotPcm,
    kCantRead,     kNotKwmFile,   kUnknownKwmVersion, kNotSmpFile,    kUnknownSmpVersion,
    kIllegalFormat};

bool IsReaderCode(ErrorCode code) {
  return std::find(std::begin(kReaderCodes), std::end(kReaderCodes), code) !=
         std::end(kReaderCodes);
}

TEST(HostileInput, DamagedAndRandomFilesEndWithACode) {
  const std::string tags[] = {"SDS", "KWM", "WAV", "SMP"};
  TempDir dir;
  std::mt19937 random(20260101);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (const std::string& tag : tags) {
    const Bytes valid = ValidFile(dir, tag);
    for (int round = 0; round < 60; ++round) {
      Bytes bytes;
      if (round % 4 == 0) {  // random bytes
        bytes.resize(below(300));
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
      } else {  // a valid file with a few header bytes changed, sometimes cut
        bytes = valid;
        for (size_t n = 1 + below(4); n > 0; --n) {
          bytes[below(std::min<size_t>(bytes.size(), 130))] = static_cast<unsigned char>(random());
        }
        if (round % 3 == 0) bytes.resize(below(bytes.size()));
      }
      std::string source = dir / ("DAMAGED." + tag);
      test::WriteBytes(source, bytes);
      SampleHeader header;
      std::vector<uint16_t> words;
      ErrorCode read = test::ReadSampleFile(source, header, words);
      EXPECT_TRUE(IsReaderCode(read)) << tag << " round " << round << ": " << int(read);
      if (read == kOk) {
        EXPECT_EQ(words.size(), static_cast<size_t>(std::max(header.length, 0)));
      }
      std::string destination = dir / ("OUT." + tags[round % 4]);
      ErrorCode converted = test::ConvertWithLibrary(source, destination);
      EXPECT_TRUE(IsReaderCode(converted)) << tag << " round " << round << ": " << int(converted);
    }
  }
}

}  // namespace
}  // namespace kwm
