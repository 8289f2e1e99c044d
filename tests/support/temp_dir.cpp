/*
 * Gives each test its own directory under the system temporary directory, made by mkdtemp and
 * removed with everything in it when the TempDir is destroyed, plus helpers that write, read, test
 * for and list files by path.
 */
#include "tests/support/temp_dir.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kwm::test {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kwmtest.XXXXXX";
  // mkdtemp fills in the XXXXXX of the pattern in place; when it fails, path_ stays empty.
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  // The error_code overload reports failure there instead of throwing, so the destructor never
  // throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads up to the end of the file; a file that cannot be opened gives an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator gives no set order, so the names are sorted to compare the same on every
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kwm::test
