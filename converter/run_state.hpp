#pragma once
// Everything one converter run holds, created at start and dropped at its end.
#include <cstdint>
#include <memory>

#include "app/loop_editing.hpp"
#include "app/options.hpp"
#include "app/pending_file.hpp"
#include "platform/file.hpp"
#include "platform/host.hpp"
#include "core/codec.hpp"
#include "app/progress_bar.hpp"
#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "dsp/processing_chain.hpp"

namespace kwm {

struct ConverterRun {
  explicit ConverterRun(const platform::Host& services) : host(services) {}
  ConverterRun(const ConverterRun&) = delete;
  ConverterRun& operator=(const ConverterRun&) = delete;

  const platform::Host& host;  // the program's console, keyboard, clock and disk
  Text command;          // "-C", "-D" or "-E"
  Text sourceName;       // upper-cased, with its extension once it is known
  Text destinationName;  // empty, the named destination, the source (in place) or a temporary
  FormatTag sourceTag;
  FormatTag destinationTag;
  bool overwrite = false;         // the destination name ended in "!"
  bool inPlace = false;           // an edit that rewrites the source's header only
  bool throughTemporary = false;  // an edit that copies into a temporary file
  Options options;

  SampleHeader sourceHeader;
  SmpExtras extras;
  SampleHeader destinationHeader;

  dsp::ProcessingSettings processing;  // the stages' settings when ProcessingGiven(options)
  HeldSample held;                     // the samples in memory for the loop options
  LoopPlan loopPlan;

  uint16_t blockSize = 0;  // samples per step of the copy loop
  SampleBlock block;
  int32_t converted = 0;  // samples read from the source
  int32_t written = 0;    // samples handed to the destination writer
  bool aborted = false;   // a key was pressed during the copy
  ProgressBar bar{host.console, host.clock};

  // The temporary copy the destination is written into; none for a device or FIFO
  // destination and for an in-place edit. Declared before the files so that it goes after
  // them: an unfinished copy is disposed of once it is closed.
  std::shared_ptr<PendingFile> pending;
  platform::File source;
  platform::File destination;
};

}  // namespace kwm
