#pragma once
// The receiver's exchanges over the MIDI link. A dump: bytes from the link go through the
// SysEx assembler into the dump exchange (dump_exchange.hpp), whose replies go out at
// once. The link must be open; its bytes come through the run's one reader, so that none
// is lost between two exchanges.
#include <cstdint>
#include <string>

#include "formats/block_sink.hpp"
#include "midi/link_reader.hpp"
#include "receiver/dump_exchange.hpp"
#include "receiver/name_exchange.hpp"
#include "sds/sds_receiver.hpp"

namespace kwm {

// The reader's clock counts the waits; its keyboard's Esc ends the dump (so does a
// recorded break).
LinkResult RunDumpLink(LinkReader& input, SdsReceiver& receiver, BlockSink& sink);

// Asks the sampler for the name of a sample (NameExchange) and waits up to a second for
// the name; other messages are passed over. A sampler that does not answer leaves the
// name empty (kComplete all the same); Esc or a break give kAborted, a failed interface
// kLinkFailed.
LinkResult AskSampleName(LinkReader& input, uint8_t channel, uint16_t number, std::string& name);

}  // namespace kwm
