#pragma once
// A fresh directory per test, removed afterwards, with small file helpers.
#include <string>
#include <vector>

namespace kwm::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Names in a directory, sorted.
std::vector<std::string> ListDir(const std::string& path);

}  // namespace kwm::test
