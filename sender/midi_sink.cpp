#include "sender/midi_sink.hpp"

#include "formats/format_table.hpp"
#include "platform/process.hpp"

namespace kwm {
namespace {

// Samples per step, whatever the source: the pause costs every dump the same share.
constexpr int32_t kStepSamples = 600;

}  // namespace

MidiSink::MidiSink(MidiTransport& transport, SdsPacketWriter& writer, uint16_t stepDelay)
    : transport_(transport), writer_(writer), stepDelay_(stepDelay) {}

ErrorCode MidiSink::Begin(const SampleHeader& header) {
  writer_.packetsWritten = 0;  // the header's failures name no packet
  const ErrorCode code = transport_.SendSdsDumpHeader(header);
  if (code != kOk) return code;
  InitSdsPacketWriter(writer_, header);
  // A dump carries SDS data.
  twosComplement_ = IsTwosComplement(kTagSds, header.bits);
  stepMoved_ = 0;
  stepBegan_ = 0.0;
  return kOk;
}

// The pause at the start of a step. Under handshake the sampler paces the dump by its
// answers, so the pause only makes a step last at least stepDelay ms: the time since the
// last step began counts toward it, and a dump runs at the speed of the link.
void MidiSink::StepPause() {
  int ms = stepDelay_;
  if (transport_.sds.sender.Handshake() && stepBegan_ > 0.0)
    ms -= static_cast<int>((transport_.Clock().Seconds() - stepBegan_) * 1000.0);
  if (ms > 0) transport_.Clock().WaitMilliseconds(ms);
  stepBegan_ = transport_.Clock().Seconds();
}

ErrorCode MidiSink::Take(SampleBlock& block) {
  if (platform::BreakPending()) return kMidiAbort;
  // One pause per step; an SDS source is read one packet's worth at a time within it.
  if (stepMoved_ == 0) StepPause();
  stepMoved_ += block.count;
  if (stepMoved_ >= kStepSamples) stepMoved_ = 0;
  ConvertBlockSignedness(block, twosComplement_);
  // No data go out after a break that came during the pause.
  if (platform::BreakPending()) return kMidiAbort;
  return transport_.SendSdsPackets(writer_, block);
}

ErrorCode MidiSink::Finish() {
  if (platform::BreakPending()) return kMidiAbort;
  return transport_.FlushSdsPackets(writer_);
}

}  // namespace kwm
