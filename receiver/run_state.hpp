#pragma once
// Everything one receiver run holds. The caller owns it around the run and the report of
// its outcome: its end resets the interface and erases an unfinished file (run_guards).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/pending_file.hpp"
#include "midi/link.hpp"
#include "midi/link_reader.hpp"
#include "platform/file.hpp"
#include "platform/host.hpp"
#include "receiver/command_line.hpp"
#include "receiver/run_guards.hpp"
#include "formats/format_table.hpp"
#include "app/progress_bar.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"

namespace kwm {

struct ReceiverRun {
  explicit ReceiverRun(const platform::Host& services) : host(services) {}
  ReceiverRun(const ReceiverRun&) = delete;
  ReceiverRun& operator=(const ReceiverRun&) = delete;

  const platform::Host& host;  // the program's console, keyboard, clock and disk
  ReceiverCommandLine line;
  Text destinationName;  // upper-cased, with its extension, without the "!"
  FormatTag tag;
  bool overwrite = false;  // the name ended in "!"

  platform::File file;                   // under a temporary name until the dump is complete
  std::shared_ptr<PendingFile> pending;  // that temporary name; none for a device
  int64_t bytesWritten = 0;              // the file's size once it is complete

  std::string sampleName;  // as the sampler gave it; empty when it gave none
  SmpExtras extras;  // of an SMP destination, settled with its header
  ProgressBar bar{host.console, host.clock};
  uint8_t titleRow = 0;  // the banner's title line, where the bar runs
  // The link to the sampler, the program's.
  MidiLink* link = nullptr;
  // The sampler's bytes as they arrive, for the name exchanges and the dumps alike.
  std::optional<LinkReader> input;

  // Declared last, so that they end first: the unfinished file goes, then the interface
  // is reset.
  std::optional<InterfaceGuard> interfaceGuard;  // from the interface's opening
  DestinationGuard destinationGuard{file, pending};
};

}  // namespace kwm
