#pragma once
// What a receiver run leaves as it should however it ends: the interface reset and no
// unfinished destination file. The run owns both and ends them after its outcome has
// been reported.
#include <memory>

#include "app/pending_file.hpp"
#include "midi/link.hpp"
#include "platform/file.hpp"

namespace kwm {

// From the interface's opening: its end closes the interface as the sender leaves it,
// without a message to the sampler. While it is there, breaks are recorded instead of
// ending the program at once, so that the MIDI waits stop the run and it returns.
class InterfaceGuard {
 public:
  explicit InterfaceGuard(MidiLink& link);
  ~InterfaceGuard();
  InterfaceGuard(const InterfaceGuard&) = delete;
  InterfaceGuard& operator=(const InterfaceGuard&) = delete;

 private:
  MidiLink& link_;
};

// Closes the file and erases the temporary copy of a dump that did not complete; a copy
// that has its name (finished) stays.
void DiscardUnfinished(platform::File& file, PendingFile* pending);

// Does DiscardUnfinished for the run's current destination when the run ends.
class DestinationGuard {
 public:
  DestinationGuard(platform::File& file, std::shared_ptr<PendingFile>& pending)
      : file_(file), pending_(pending) {}
  ~DestinationGuard() { DiscardUnfinished(file_, pending_.get()); }
  DestinationGuard(const DestinationGuard&) = delete;
  DestinationGuard& operator=(const DestinationGuard&) = delete;

 private:
  platform::File& file_;
  std::shared_ptr<PendingFile>& pending_;
};

}  // namespace kwm
