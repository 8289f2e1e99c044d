#include "receiver/run_guards.hpp"

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// The interface is closed when the outcome has been told: one that does not answer
// within this time is left as it is.
constexpr double kResetSeconds = 1.0;

}  // namespace

InterfaceGuard::InterfaceGuard(MidiLink& link) : link_(link) {
  platform::InstallBreakHandling(platform::BreakMode::kRecord);
}

InterfaceGuard::~InterfaceGuard() {
  // A second Ctrl-C still gets out of a reset that hangs on a dead device.
  platform::InstallBreakHandling(platform::BreakMode::kEndAtOnce);
  platform::ClearBreak();
  link_.Close(kResetSeconds);
}

void DiscardUnfinished(platform::File& file, PendingFile* pending) {
  file.Close();
  if (pending == nullptr || pending->finished) return;
  platform::EraseFile(pending->temporaryName);
  pending->finished = true;
}

}  // namespace kwm
