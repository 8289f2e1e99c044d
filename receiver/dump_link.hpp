#pragma once
// The receiver's exchanges over the MIDI link. A dump: bytes from the link go through the
// SysEx assembler into the receiving state machine, its replies go out at once, and the
// sink is begun with the dump header and takes the samples of every packet stored. Once
// the last packet has come the sink is finished before that packet's ACK goes out, so
// that a sink that fails there still reaches the sampler as a CANCEL. The link must be
// open; its bytes come through the run's one reader, so that none is lost between two
// exchanges.
#include <cstdint>
#include <string>

#include "core/errors.hpp"
#include "core/sample_header.hpp"
#include "formats/block_sink.hpp"
#include "midi/link_reader.hpp"
#include "sds/sds_receiver.hpp"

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

// The reader's clock counts the waits; its keyboard's Esc ends the dump (so does a
// recorded break).
LinkResult RunDumpLink(LinkReader& input, SdsReceiver& receiver, BlockSink& sink);

// Asks the sampler for the name of a sample (the name request of the Sample Dump
// extensions) and waits up to a second for the name; other messages are passed over. A
// sampler that does not answer leaves the name empty (kComplete all the same); Esc or a
// break give kAborted, a failed interface kLinkFailed.
inline constexpr double kNameWaitSeconds = 1.0;
LinkResult AskSampleName(LinkReader& input, uint8_t channel, uint16_t number, std::string& name);

}  // namespace kwm
