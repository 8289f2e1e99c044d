#pragma once
// Runs the receiving state machine over the MIDI interface: bytes from the port go
// through the SysEx assembler into the receiver, its replies go out at once, and the
// header and samples go to a sink. The interface behind `port` must be open in UART
// mode; the link sets the port's waits for itself.
#include <cstdint>

#include "midi/port_driver.hpp"
#include "midi/sds_receiver.hpp"
#include "samplelib/codec.hpp"
#include "samplelib/errors.hpp"
#include "samplelib/sample_header.hpp"

namespace kwm {

class DumpSink {
 public:
  virtual ~DumpSink() = default;
  // The dump header was accepted; 0 or a code that ends the dump.
  virtual ErrorCode Begin(const SampleHeader& header) = 0;
  // One packet's samples were stored; 0 or a code that ends the dump.
  virtual ErrorCode Take(const SampleBlock& samples) = 0;
};

enum class LinkEnd : uint8_t {
  kComplete,    // every sample arrived
  kFailed,      // the receiver ended the dump (see failure)
  kAborted,     // Esc or a break: the sampler got a CANCEL
  kSinkFailed,  // the sink refused (see code): the sampler got a CANCEL
  kLinkFailed,  // the interface failed (see code)
};

struct LinkResult {
  LinkEnd end = LinkEnd::kComplete;
  ReceiveFailure failure = ReceiveFailure::kNone;
  ErrorCode code = kOk;
};

LinkResult RunDumpLink(MidiPort& port, SdsReceiver& receiver, DumpSink& sink);

}  // namespace kwm
