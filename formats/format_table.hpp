#pragma once
// One descriptor per file format, found by a file name's tag: everything the programs
// need to know of a format lives in its own module and is reached through this table.
#include <memory>
#include <span>
#include <string_view>

#include "platform/file.hpp"
#include "core/errors.hpp"
#include "formats/block_codec.hpp"
#include "formats/format_layout.hpp"
#include "core/sample_header.hpp"

namespace kwm {

using platform::File;

// Header fields a format stores, as the edit options name them.
struct FormatFields {
  bool texts = false;       // /NAME, /NOTE
  bool midiFields = false;  // /CHANNEL, /NUMBER
  bool loop = false;        // /LOOPSTART, /LOOPEND, /LOOPTYPE
};

// Lines of the header display beyond format, rate, length and time.
struct FormatDisplay {
  bool version = false;  // "ver.n" after the file name
  bool texts = false;
  bool name = false;  // "Sample name" when the file has one (texts: always, with the note)
  bool midiFields = false;
  bool loop = false;
  bool smpExtras = false;
  bool channels = false;
};

struct FormatDescriptor {
  std::string_view tags[3];  // file name tags naming the format (unused ones empty)
  std::string_view readOnlyTag;  // a tag of the format that names sources only
  bool readable = false;
  bool writable = false;
  bool packets = false;        // the summary counts the SDS dump packets written
  bool fixedHeader = false;    // header edits may rewrite the header in place
  ErrorCode (*readHeader)(File&, SampleHeader&, SmpExtras&) = nullptr;
  ErrorCode (*writeHeader)(File&, const SampleHeader&, const SmpExtras&) = nullptr;
  // What follows the sample data (nullptr: nothing).
  ErrorCode (*writeTrailer)(File&, const SampleHeader&, const SmpExtras&) = nullptr;
  // The width and version rules of a destination header (nullptr: none).
  void (*settleHeader)(SampleHeader&) = nullptr;
  // Bytes of the header written for this header, where they vary (nullptr: fixed).
  int64_t (*headerSize)(const SampleHeader&) = nullptr;
  // Rewrites the loop kept apart from the header in an existing file (nullptr: none).
  ErrorCode (*writeLoopInPlace)(File&, const SampleHeader&) = nullptr;
  // How data of a header of this format are stored (sign convention, width).
  DataLayout (*layout)(const SampleHeader&) = nullptr;
  // The block reader of the data the header reader left the file at, stepSamples a step.
  std::unique_ptr<BlockReader> (*openReader)(File&, const SampleHeader&,
                                             uint16_t stepSamples) = OpenRawReader;
  // The block writer of a destination file.
  std::unique_ptr<BlockWriter> (*openWriter)(const WriterTarget&) = OpenRawWriter;
  // Samples per step of a copy from a source of this format.
  uint16_t (*stepSamples)(const SampleHeader&, uint16_t rawBlockSize) = RawStepSamples;
  // Bytes of sample data the header states; -1 when only decoding them can tell.
  int64_t (*statedDataBytes)(const SampleHeader&) = RawDataBytes;
  FormatFields holds;
  // The file carries the sample name (so a name travels through it), whether or not
  // /NAME edits it (holds.texts).
  bool keepsName = false;
  FormatDisplay shows;
  uint8_t maxBits = 32;  // the widest samples the format keeps (/FORMAT's limit)
};

extern const FormatDescriptor kSdsFormat;
extern const FormatDescriptor kKwmFormat;
extern const FormatDescriptor kWavFormat;
extern const FormatDescriptor kSmpFormat;
extern const FormatDescriptor kAiffFormat;
extern const FormatDescriptor kFlacFormat;

// Every format, in the order of the edit options page's columns.
std::span<const FormatDescriptor* const> AllFormats();

// The format a tag names, or nullptr.
const FormatDescriptor* FindFormat(std::string_view tag);
bool IsReadableTag(std::string_view tag);
// The format whose files the tag names as a destination, or nullptr (also for a tag of
// the format that names sources only, such as AIFC).
const FormatDescriptor* FindWritableFormat(std::string_view tag);

// The fields assumed for a tag no format claims (a name without extension).
inline constexpr FormatFields kUnknownFormatFields{false, true, true};

}  // namespace kwm
