#pragma once
// A stand-in for the host's MIDI devices and ALSA's information about them: a temporary
// folder laid out like "/" (dev/snd, proc/asound), for the device list and, through
// KWM_MIDI_DEVICE_ROOT, for the built programs.
#include <string>

#include "midi/device_list.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {

class DeviceTree {
 public:
  DeviceTree();

  // The folder that stands for "/".
  const std::string& Root() const { return dir_.path(); }
  MidiDeviceRoots Roots() const;
  // The path of dev/snd/<name>, as the list gives it.
  std::string DevicePath(const std::string& name) const;

  // dev/snd/<name> as a regular file, a FIFO, or a link to another device (a sampler's
  // terminal).
  void AddFile(const std::string& name) const;
  void AddFifo(const std::string& name) const;
  void AddLink(const std::string& name, const std::string& target) const;
  // proc/asound/<path> with the text, its folders made.
  void WriteInfo(const std::string& path, const std::string& text) const;

 private:
  TempDir dir_;
};

}  // namespace kwm::test
