#include "sender/copy_loop.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "cli/source_steps.hpp"
#include "midi/port_driver.hpp"
#include "midi/sds_transport.hpp"
#include "platform/host.hpp"
#include "sender/transport_guard.hpp"

namespace kwm {
namespace {

// Samples per step, whatever the source: the pause costs every dump the same share.
constexpr int32_t kStepSamples = 600;

// The pause at the start of a step. Under handshake the sampler paces the dump by its
// answers, so the pause only makes a step last at least stepDelay ms: the time since the
// last step began counts toward it, and a dump runs at the speed of the link.
void StepPause(SenderRun& run, double& stepBegan) {
  int ms = run.stepDelay;
  MidiTransport& transport = *run.transport;
  if (transport.sds.handshake && stepBegan > 0.0)
    ms -= static_cast<int>((transport.port.ClockSeconds() - stepBegan) * 1000.0);
  if (ms > 0) transport.port.Clock().WaitMilliseconds(ms);
  stepBegan = transport.port.ClockSeconds();
}

}  // namespace

void SendSampleData(SenderRun& run) {
  const uint8_t sourceBits = run.sourceHeader.bits;
  const uint8_t formatBits = run.options.values.bits;
  const bool narrowed = run.options.rewriteEdit && run.options.formatGiven;

  const bool sourceSigned = IsTwosComplement(run.sourceTag, sourceBits);
  const bool narrowedSigned = IsTwosComplement(kTagMidi, sourceBits);
  const bool destinationSigned = IsTwosComplement(kTagMidi, run.destinationHeader.bits);
  run.converted = 0;
  run.written = 0;
  run.aborted = false;
  int32_t remaining = run.destinationHeader.length;
  int32_t stepMoved = 0;   // samples of the current step moved so far
  double stepBegan = 0.0;  // ClockSeconds when the current step's pause ended
  while (remaining > 0 && !run.aborted) {
    EndOnBreak();
    if (run.source.AtEnd()) break;
    const auto n = static_cast<uint16_t>(remaining < run.blockSize ? remaining : run.blockSize);
    ReadSourceStep(run.sourceTag, run.sourceHeader, run.source, run.block, n, run.converted,
                   run.blockSize, run.sourceName);
    // One pause per step; an SDS source is read one packet's worth at a time within it.
    if (stepMoved == 0) StepPause(run, stepBegan);
    stepMoved += n;
    if (stepMoved >= kStepSamples) stepMoved = 0;
    SetBlockSignedness(run.block, sourceSigned);
    run.converted += n;
    UpdateProgressBar(run.bar, run.converted);
    if (narrowed) {
      ConvertBlockSignedness(run.block, narrowedSigned);
      if (sourceBits > formatBits) ReduceBlockBits(run.block, formatBits);
    }
    ConvertBlockSignedness(run.block, destinationSigned);
    // No data go out after a break that came during the read or the pause.
    EndOnBreak();
    CheckDumpResult(run, run.transport->SendSdsPackets(run.packetWriter, run.block));
    run.written += run.block.count;
    remaining -= n;
    // Takes the waiting key: any key but a lone Esc is swallowed and changes nothing.
    if (run.transport->port.EscapePressed()) run.aborted = true;
  }
}

}  // namespace kwm
