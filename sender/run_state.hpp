#pragma once
// Everything one sender run holds. The caller owns it around the run and the report of
// its outcome: its end closes what the run left open (see TransportGuard).
#include <cstdint>
#include <optional>
#include <vector>

#include "app/options.hpp"
#include "midi/sds_transport.hpp"
#include "platform/file.hpp"
#include "platform/host.hpp"
#include "sender/dump_preparation.hpp"
#include "sender/transport_guard.hpp"
#include "core/codec.hpp"
#include "app/progress_bar.hpp"
#include "core/sample_header.hpp"
#include "formats/sds_layout.hpp"
#include "core/text.hpp"
#include "dsp/processing_chain.hpp"

namespace kwm {

struct SenderRun {
  explicit SenderRun(const platform::Host& services) : host(services) {}
  SenderRun(const SenderRun&) = delete;
  SenderRun& operator=(const SenderRun&) = delete;

  const platform::Host& host;           // the program's console, keyboard and clock
  std::vector<Text> sourceNames;        // every file of the run, upper-cased
  std::vector<uint16_t> sampleNumbers;  // every file's sample number, in the same order
  uint8_t titleRow = 0;           // console row of the banner's title line: the progress bar
  uint8_t midiChannel = 0;  // channel byte of every message, 0 to 15
  uint16_t midiNumber = 0;  // sample number of the dump
  Options options;

  SampleHeader destinationHeader;  // as sent
  dsp::ProcessingSettings processing;  // the stages' settings when ProcessingGiven(options)
  // Every file's settings as the check of all files planned them (a normalization reads
  // its source for the peak once, not again when it is sent), and the file now selected.
  std::vector<dsp::ProcessingSettings> plannedProcessing;
  size_t fileIndex = 0;

  uint16_t portBase = kDefaultMidiPort;  // the interface's data register (/PORT)
  uint16_t stepDelay = 50;               // ms paused per step of the copy loop (/DELAY)
  SampleBlock block;
  SdsPacketWriter packetWriter;  // its packetsWritten counts the packets sent
  ProgressBar bar{host.console, host.clock};
  int32_t converted = 0;  // samples read from the source
  int32_t written = 0;    // samples handed to the transport
  bool aborted = false;   // Esc was pressed during the copy

  DumpSource dump;  // the file being checked or sent, with its header
  // The dump's way to the sampler; the driver makes it at start over the program's link
  // and the host's clock and keyboard.
  std::optional<MidiTransport> transport;
  // From the transport's opening; declared last, so that it closes the source and the
  // transport before they go.
  std::optional<TransportGuard> transportGuard;
};

}  // namespace kwm
