/*
 * Reads a source file's header and then its samples step by step, ending the run through
 * FatalError on any failure. ReadSourceHeader picks the reader from the format table and gives the
 * step size. SettleSource narrows the header to what the options ask for. ReadSourceStep reads
 * each step from the header as those two calls leave it, and uses FailedReadPosition to say where
 * a read failed.
 */
#include "cli/source_steps.hpp"

#include "cli/fatal_error.hpp"
#include "platform/host.hpp"
#include "samplelib/format_table.hpp"
#include "samplelib/sds.hpp"

namespace kwm {

uint16_t ReadSourceHeader(const FormatTag& sourceTag, platform::File& source,
                          SampleHeader& sourceHeader, SmpExtras& extras, uint16_t rawBlockSize,
                          const Text& sourceName) {
  const FormatDescriptor* format = FindFormat(sourceTag);
  if (format == nullptr || !format->readable) {
    FatalError("Unknown fileformat (" + sourceName.str() + ").");
  }
  const ErrorCode code = format->readHeader(source, sourceHeader, extras);
  if (code != kOk) FatalError(ErrorMessage(code, sourceName));

  // Raw formats keep the caller's block size; for SDS the step is one packet's data size divided
  // by the bytes per sample, rounded down.
  if (!format->packets) return rawBlockSize;
  // Checked before the division, so a width an SDS dump cannot describe never reaches
  // SdsBytesPerSample.
  if (sourceHeader.bits > kMaxSdsBits) FatalError(ErrorMessage(kIllegalFormat, sourceName));
  return kPacketDataSize / SdsBytesPerSample(sourceHeader.bits);
}

void SettleSource(const Options& options, const FormatTag& sourceTag, SampleHeader& sourceHeader,
                  const Text& sourceName) {
  DataLayout& stored = sourceHeader.stored;
  // Float data is converted only when /FORMAT gave a width; the stored layout then takes that
  // width and the signedness the tag gives for it.
  if (stored.isFloat && options.formatGiven) {
    sourceHeader.bits = options.values.bits;
    stored.bits = sourceHeader.bits;
    stored.twosComplement = IsTwosComplement(sourceTag, sourceHeader.bits);
  }
  if (sourceHeader.channels == 1) return;
  if (!options.monoGiven) {
    FatalError("Sorry, this version handles only mono samples. Choose a channel with /MONO.");
  }
  // kMixChannels asks for the mix and skips the range check; for example /MONO 3 on a 2-channel
  // source is refused.
  if (options.mono != kMixChannels && options.mono > sourceHeader.channels) {
    FatalError("Source has " + std::to_string(sourceHeader.channels) + " channels, no channel " +
               std::to_string(options.mono) + " (" + sourceName.str() + ").");
  }
  // From here the header describes one channel, and stored.take tells the reader which channel, or
  // the mix, to take.
  stored.take = options.mono;
  sourceHeader.channels = 1;
}

int64_t FailedReadPosition(const FormatTag& sourceTag, int32_t converted, uint16_t blockSize) {
  const FormatDescriptor* format = FindFormat(sourceTag);
  // Non-packet sources, unknown tags and a zero block size report the sample count instead, which
  // also keeps the division below from dividing by zero.
  if (format == nullptr || !format->packets || blockSize == 0) return converted;
  // Example: 120 samples a packet and 250 converted means packet index 2 failed, at offset 21 + 2
  // × 127 = 275.
  return kDumpHeaderSize + int64_t{kDataPacketSize} * (converted / blockSize);
}

void ReadSourceStep(const FormatTag& sourceTag, const SampleHeader& sourceHeader,
                    platform::File& source, SampleBlock& block, uint16_t n, int32_t converted,
                    uint16_t blockSize, const Text& sourceName) {
  const uint8_t bits = sourceHeader.bits;
  // The packet reader takes a byte count, n samples at the SDS width; the raw reader takes n
  // samples.
  const ErrorCode code = sourceHeader.stored.packets
                             ? ReadSdsPacket(sourceHeader, source, block,
                                             static_cast<uint16_t>(SdsBytesPerSample(bits) * n))
                             : ReadSampleBlock(source, block, sourceHeader.stored, n);
  if (code == kOk) return;
  auto& console = platform::TheConsole();
  // Written before FatalError, which ends the process.
  console.Write("Position: " + std::to_string(FailedReadPosition(sourceTag, converted, blockSize)));
  console.EndLine();
  FatalError(ErrorMessage(code, sourceName));
}

}  // namespace kwm
