#pragma once
// Runs the receiving state machine over the MIDI interface: bytes from the port go
// through the SysEx assembler into the receiver, its replies go out at once, and the
// sink is begun with the dump header and takes the samples of every packet stored. Once
// the last packet has come the sink is finished before that packet's ACK goes out, so that
// a sink that fails there still reaches the sampler as a CANCEL. The interface behind
// `port` must be open in UART mode; the link sets the port's waits for itself.
#include <cstdint>

#include "midi/mpu401/port_driver.hpp"
#include "sds/sds_receiver.hpp"
#include "formats/block_sink.hpp"
#include "core/errors.hpp"
#include "core/sample_header.hpp"

namespace kwm {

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

LinkResult RunDumpLink(MidiPort& port, SdsReceiver& receiver, BlockSink& sink);

}  // namespace kwm
