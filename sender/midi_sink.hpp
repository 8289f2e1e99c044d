#pragma once
// The MIDI sender as the sink of a copy: the dump header, then the samples in offset
// binary as data packets, with one pause per step of 600 samples.
#include <cstdint>

#include "midi/sds_transport.hpp"
#include "formats/block_sink.hpp"
#include "formats/sds_layout.hpp"

namespace kwm {

class MidiSink final : public BlockSink {
 public:
  // writer counts the packets sent (its packetsWritten names a packet that failed);
  // stepDelay is the pause per step in ms.
  MidiSink(MidiTransport& transport, SdsPacketWriter& writer, uint16_t stepDelay);

  // Sends the dump header and settles handshake from the answer.
  ErrorCode Begin(const SampleHeader& header) override;
  // A recorded break stops the block before it goes out (kMidiAbort).
  ErrorCode Take(SampleBlock& block) override;
  // The last packet when samples are pending: never a packet past the sample's end.
  ErrorCode Finish() override;

  int32_t SamplesSent() const { return static_cast<int32_t>(writer_.samplesWritten); }

 private:
  void StepPause();

  MidiTransport& transport_;
  SdsPacketWriter& writer_;
  uint16_t stepDelay_;
  bool twosComplement_ = false;
  int32_t stepMoved_ = 0;   // samples of the current step sent so far
  double stepBegan_ = 0.0;  // clock seconds when the current step's pause ended
};

}  // namespace kwm
