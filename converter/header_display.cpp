// The display command: a column of labelled header values, the lines chosen by the
// fields the file kind carries.
#include "converter/header_display.hpp"

#include <cmath>
#include <string>

#include "platform/console.hpp"
#include "formats/format_table.hpp"

namespace kwm {
namespace {

constexpr int kValueWidth = 11;

// A label right-aligned in 16 columns, ending in ": ".
std::string Label(std::string_view word) {
  std::string label(word.size() < 14 ? 14 - word.size() : 0, ' ');
  label += word;
  label += ": ";
  return label;
}

// Every piece goes through its own Write, so that a name or note from the file, or a
// number filled with code page 437 middle dots, is judged for display on its own.
void Line(platform::Console& console, std::string_view word, std::string_view value,
          std::string_view unit = {}) {
  console.Write(Label(word));
  console.Write(value);
  if (!unit.empty()) console.Write(unit);
  console.EndLine();
}

void EmptyLine(platform::Console& console) {
  console.EndLine();
}

std::string Dotted(int32_t value) {
  return NumberText(value, kValueWidth, kMiddleDot);
}

std::string Dotted64(int64_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() < kValueWidth) digits.insert(0, kValueWidth - digits.size(), kMiddleDot);
  return digits;
}

// Playing time in milliseconds, (length / rate) * 1000 rounded half away from zero. A
// rate of 0 has no playing time; every other result fits 64 bits (at most 2^31 * 1000).
void TimeLine(platform::Console& console, const SampleHeader& header) {
  if (header.rate == 0) {
    Line(console, "Time", "unknown");
    return;
  }
  double ms = static_cast<double>(header.length) / static_cast<double>(header.rate) * 1000.0;
  Line(console, "Time", Dotted64(static_cast<int64_t>(std::round(ms))), " msec");
}

std::string LoopTypeText(uint8_t type) {
  switch (type) {
    case LoopForward:
      return "Foreward";
    case LoopAlternating:
      return "Alternating";
    case LoopOff:
      return "No loop";
    default:
      return "Unknown (" + std::to_string(type) + ")";
  }
}

std::string ChannelsWord(uint8_t channels) {
  switch (channels) {
    case 1:
      return "(mono)";
    case 2:
      return "(stereo)";
    case 4:
      return "(quadro)";
    default:
      return "";
  }
}

void FileLine(platform::Console& console, const SampleHeader& header, std::string_view sourceName,
              const FormatDisplay& shows, platform::File& file) {
  console.Write(Label("File"));
  console.Write(sourceName);
  if (shows.version) console.Write("  ver." + std::to_string(header.version));
  console.Write(" (" + std::to_string(file.Size()) + " bytes)");
  console.EndLine();
}

void SmpExtrasLines(platform::Console& console, const SmpExtras& extras) {
  Line(console, "Loop count", Dotted(extras.loopCount));
  int otherLoops = 0;
  for (const SmpLoop& loop : extras.loops) {
    if (loop.start != -1) ++otherLoops;
  }
  if (otherLoops > 0) Line(console, "Other loops", Dotted(otherLoops));
  EmptyLine(console);
  if (extras.smpteOffset != 0) Line(console, "SMPTE offset", std::to_string(extras.smpteOffset));
  if (extras.cycleSize != -1) Line(console, "Cycle size", std::to_string(extras.cycleSize));
  Line(console, "Playback note", NoteName(extras.playbackNote));
}

}  // namespace

std::string NoteName(int n) {
  static constexpr const char* kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                             "F#", "G",  "G#", "A",  "A#", "B"};
  // Notes are 0 to 255; the modulo keeps any other number inside the table.
  int index = ((n % 12) + 12) % 12;
  return std::string(kNames[index]) + std::to_string((n - index) / 12);
}

Outcome ShowHeader(platform::Console& console, const SampleHeader& header, const SmpExtras& extras,
                   std::string_view sourceName, const FormatTag& tag, platform::File& file,
                   const Options& options) {
  const FormatDescriptor* format = FindFormat(tag);
  const FormatDisplay shows = format != nullptr ? format->shows : FormatDisplay{};
  EmptyLine(console);
  FileLine(console, header, sourceName, shows, file);
  if (options.data) {
    EmptyLine(console);
    if (shows.texts) {
      Line(console, "Sample name", header.name);
      Line(console, "Note", header.note);
      EmptyLine(console);
    } else if (shows.name && !header.name.empty()) {
      Line(console, "Sample name", header.name);
      EmptyLine(console);
    }
    if (shows.midiFields) {
      Line(console, "MIDI channel", Dotted(header.channel + 1));
      Line(console, "Sample number", Dotted(header.number));
      EmptyLine(console);
    }
    // Float data are shown as stored; they become integers of header.bits.
    if (header.stored.isFloat) {
      Line(console, "Format", Dotted(header.stored.bytes * 8), " bit float");
    } else {
      Line(console, "Format", Dotted(header.bits), " bit");
    }
    Line(console, "Rate", Dotted(header.rate), " Hz");
    Line(console, "Length", Dotted(header.length), " samples");
    TimeLine(console, header);
    // Formats whose loop lives in an optional chunk show it when there is one.
    if (shows.loop || (shows.channels && IsLooped(header))) {
      EmptyLine(console);
      Line(console, "Loop start", Dotted(header.loopStart));
      Line(console, "Loop end", Dotted(header.loopEnd));
      Line(console, "Loop type", LoopTypeText(header.loopType));
    }
    if (shows.smpExtras) SmpExtrasLines(console, extras);
    if (shows.channels) {
      EmptyLine(console);
      std::string word(" ");  // appended: " " + std::string draws a false -Wrestrict
      word += ChannelsWord(header.channels);
      Line(console, "Channels", Dotted(header.channels), word);
    }
  }
  if (options.audio) return ErrorStop("Sorry, not implemented.");
  return {};
}

}  // namespace kwm
