#pragma once
// Small fixtures for the file format tests: byte strings built in code, written to a
// scratch file and opened, or the bytes a writer produced.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {

using Bytes = std::vector<unsigned char>;

inline void Append(Bytes& bytes, std::string_view text) {
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
}

inline void AppendWord(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

inline void AppendLong(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<unsigned char>(value >> shift));
}

inline uint16_t WordAt(const Bytes& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

inline uint32_t LongAt(const Bytes& bytes, size_t offset) {
  return static_cast<uint32_t>(WordAt(bytes, offset)) |
         static_cast<uint32_t>(WordAt(bytes, offset + 2)) << 16;
}

inline void PutLongAt(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

inline Bytes Prefix(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + n);
}

// One scratch file in a fresh temporary directory.
class ScratchFile {
 public:
  const std::string& path() const { return path_; }

  // Replaces the file's contents and opens it for reading.
  platform::File Holding(const Bytes& bytes) {
    WriteBytes(path_, bytes);
    return platform::OpenForReading(path_);
  }

  // The bytes a writer puts into a newly created file.
  Bytes WrittenBy(const std::function<void(platform::File&)>& write) {
    {
      platform::File file = platform::CreateFile(path_);
      write(file);
      file.Close();
    }
    return ReadBytes(path_);
  }

 private:
  TempDir dir_;
  std::string path_ = dir_ / "SAMPLE";
};

// What a header reader made of some bytes, and where it left the file.
struct ReadResult {
  ErrorCode code;
  SampleHeader header;
  SmpExtras extras;
  int64_t position;
};

// Runs reader(file, header, extras) on a file holding the bytes.
template <class Reader>
ReadResult ReadHeaderFrom(const Bytes& bytes, Reader reader) {
  static ScratchFile scratch;  // one file for every read of a test program
  platform::File file = scratch.Holding(bytes);
  ReadResult result{};
  result.code = reader(file, result.header, result.extras);
  result.position = file.Position();
  return result;
}

}  // namespace kwm::test
