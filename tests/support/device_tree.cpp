/*
 * Builds a temporary folder with dev/snd and proc/asound, where tests place device nodes and
 * ALSA-style information files; Roots and DevicePath hand out paths inside it.
 */
#include "tests/support/device_tree.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kwm::test {

DeviceTree::DeviceTree() {
  std::filesystem::create_directories(dir_ / "dev/snd");
  std::filesystem::create_directories(dir_ / "proc/asound");
}

MidiDeviceRoots DeviceTree::Roots() const {
  return {dir_ / "dev/snd", dir_ / "proc/asound"};
}

std::string DeviceTree::DevicePath(const std::string& name) const {
  return dir_ / ("dev/snd/" + name);
}

void DeviceTree::AddFile(const std::string& name) const {
  // Creates an empty regular file, or empties one already there.
  std::ofstream(DevicePath(name)) << "";
}

void DeviceTree::AddFifo(const std::string& name) const {
  // Mode 0600 lets only the test's user open the FIFO.
  if (::mkfifo(DevicePath(name).c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
}

void DeviceTree::AddLink(const std::string& name, const std::string& target) const {
  if (::symlink(target.c_str(), DevicePath(name).c_str()) != 0)
    throw std::runtime_error("no link");
}

void DeviceTree::WriteInfo(const std::string& path, const std::string& text) const {
  const std::filesystem::path file = dir_ / ("proc/asound/" + path);
  // Intermediate folders such as a card directory are made first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace kwm::test
