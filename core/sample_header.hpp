#pragma once
// The in-memory sample header shared by every file format, the SMP-only extras, the
// format tags and the default note.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.hpp"

namespace kwm {

struct FormatDescriptor;  // formats/format_table.hpp

enum LoopType : uint8_t {
  LoopForward = 0,
  LoopAlternating = 1,
  LoopOff = 127,
};

// How a file stores its sample data: set by the header readers, used by the block reader
// and, through a format's layout rule, by the block writer.
struct DataLayout {
  uint8_t bytes = 2;             // container bytes per sample of one channel
  uint8_t bits = 16;             // significant bits; for float data the integer width made
  bool bigEndian = false;
  bool twosComplement = false;   // else offset binary (or, for 8-bit WAV, unsigned)
  bool isFloat = false;          // IEEE float of 4 or 8 bytes
  uint8_t channels = 1;          // interleaved channels
  uint8_t take = 1;              // the channel kept (1-based), or kMixChannels
  // The format whose block reader reads the data (set by its header reader); nullptr:
  // raw frames as the fields above say.
  const FormatDescriptor* format = nullptr;
};

// The width in bits of the integers that float samples become.
inline constexpr uint8_t kFloatIntegerBits = 24;

// DataLayout::take: the rounded average of all channels.
inline constexpr uint8_t kMixChannels = 0;

// The MIDI note written for a sample whose note is unknown: middle C.
inline constexpr uint8_t kDefaultMidiNote = 60;

struct SampleHeader {
  Text name;
  uint8_t version = 1;
  Text note;
  uint8_t reserved = 0;
  uint8_t channel = 0;  // 0 to 15, shown as 1 to 16
  uint16_t number = 0;
  uint8_t bits = 0;
  int32_t rate = 0;
  int32_t length = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  uint8_t loopType = LoopForward;
  uint8_t channels = 1;
  int16_t midiNote = -1;  // the MIDI note the sample plays at its own pitch; -1 unknown
  DataLayout stored;      // of the file the header was read from
};

// True when the sample has a loop (forward or alternating), false for LoopOff and codes
// no format defines.
inline bool IsLooped(const SampleHeader& header) {
  return header.loopType == LoopForward || header.loopType == LoopAlternating;
}

// The loop end of a sample without a loop: its last sample, and 0 for an empty sample
// (never a negative point, which no dump header can carry).
inline int32_t LastSampleOf(int32_t length) {
  return length > 0 ? length - 1 : 0;
}

// The header's MIDI note when it is one (0 to 127), else the fallback.
inline uint8_t MidiNoteOr(const SampleHeader& header, uint8_t fallback) {
  return header.midiNote >= 0 && header.midiNote <= 127 ? static_cast<uint8_t>(header.midiNote)
                                                        : fallback;
}

struct SmpLoop {
  int32_t start = -1;
  int32_t end = 0;
  uint8_t type = 0;  // the SMP loop code, untranslated
  uint16_t count = 0;
};

struct SmpMarker {
  char name[10] = {'U', 'n', 't', 'i', 't', 'l', 'e', 'd', ' ', ' '};
  int32_t position = 65535;
};

struct SmpExtras {
  uint16_t reserved = 0;
  uint8_t playbackNote = 64;
  int32_t smpteOffset = 0;
  int32_t cycleSize = -1;
  uint16_t loopCount = 65535;
  SmpLoop loops[7];
  SmpMarker markers[8];
};

// The upper-cased file extension naming a format, at most 4 characters.
using FormatTag = std::string;
inline const FormatTag kTagSds = "SDS";
inline const FormatTag kTagKwm = "KWM";
inline const FormatTag kTagWav = "WAV";
inline const FormatTag kTagSmp = "SMP";
inline const FormatTag kTagMidi = "MIDI";

// The tag of a file name: the text after the last "." of its last path component, at
// most 4 characters; empty without ".".
FormatTag TagOfName(std::string_view name);

// The note of a header read from a file that holds none, unless the reader's caller
// chooses another (kwm gives such samples its "Converted by KWM: <date>" line).
inline constexpr std::string_view kDefaultNote = "[KWM]";

// Starts a header that a reader fills: every field at its default but the note, which
// keeps what the caller put there for a file that holds none (a reader of a format with
// a note replaces it).
void InitSampleHeader(SampleHeader& header);
void InitSmpExtras(SmpExtras& extras, const SampleHeader& header);

}  // namespace kwm
