#include "converter/copy_loop.hpp"

#include <string>

#include "cli/fatal_error.hpp"
#include "cli/source_steps.hpp"
#include "platform/host.hpp"
#include "samplelib/format_table.hpp"

namespace kwm {
namespace {

ErrorCode WriteBlock(ConverterRun& run, bool packets, const DataLayout& layout) {
  if (packets) return WriteSdsPackets(run.packetWriter, run.destination, run.block);
  return WriteSampleBlock(run.destination, run.block, layout);
}

}  // namespace

void CopySampleData(ConverterRun& run) {
  auto& console = platform::TheConsole();
  console.EndLine();
  if (console.IsMonochrome()) progressAttribute = platform::kAttrBarReverse;
  // Three rows up from the cursor is the banner's title line.
  InitProgressBar(run.bar, run.destinationHeader.length, 2, 78,
                  static_cast<uint8_t>(console.CursorRow() - 3));
  const bool packets = FindFormat(run.destinationTag)->packets;
  const DataLayout layout = LayoutOf(run.destinationTag, run.destinationHeader);
  if (packets) InitSdsPacketWriter(run.packetWriter, run.destinationHeader);

  // Bits are cleared when the user narrowed the width, by the value given: /FORMAT 4
  // into SDS keeps 4 significant bits in 8-bit samples.
  const bool reduce = run.options.formatGiven && run.sourceHeader.bits > run.options.values.bits;
  const bool sourceSigned = IsTwosComplement(run.sourceTag, run.sourceHeader.bits);
  const bool destinationSigned = IsTwosComplement(run.destinationTag, run.destinationHeader.bits);
  run.converted = 0;
  run.written = 0;
  run.aborted = false;
  int32_t remaining = run.destinationHeader.length;
  while (remaining > 0) {
    if (run.source.AtEnd() || run.aborted) break;
    const auto n = static_cast<uint16_t>(remaining < run.blockSize ? remaining : run.blockSize);
    if (run.pending) run.pending->readingSource = true;
    ReadSourceStep(run.sourceTag, run.sourceHeader, run.source, run.block, n, run.converted,
                   run.blockSize, run.sourceName);
    if (run.pending) run.pending->readingSource = false;
    SetBlockSignedness(run.block, sourceSigned);
    run.converted += n;
    UpdateProgressBar(run.bar, run.converted);
    if (reduce) ReduceBlockBits(run.block, run.options.values.bits);
    ConvertBlockSignedness(run.block, destinationSigned);
    const ErrorCode code = WriteBlock(run, packets, layout);
    if (code != kOk) FatalError(ErrorMessage(code, run.destinationName));
    run.written += run.block.count;
    if (run.pending) run.pending->samplesWritten = run.written;
    remaining -= n;
    // Any key ends the copy; it stays waiting for whoever reads next.
    if (platform::TheKeyboard().KeyWaiting()) run.aborted = true;
  }
  FinishProgressBar(run.bar);
}

}  // namespace kwm
