#pragma once
// The parsed edit and display options of a command line.
#include <vector>

#include "core/sample_header.hpp"
#include "core/text.hpp"
#include "dsp/gain_plan.hpp"

namespace kwm {

struct Options {
  bool headerEdit = false;   // /CHANNEL, /NUMBER, /LOOPSTART, /LOOPEND or /LOOPTYPE given
  bool rewriteEdit = false;  // /NAME, /NOTE or /FORMAT given
  bool nameGiven = false;
  bool noteGiven = false;
  bool channelGiven = false;
  bool numberGiven = false;
  bool formatGiven = false;
  bool loopStartGiven = false;
  bool loopEndGiven = false;
  bool loopTypeGiven = false;
  bool monoGiven = false;
  uint8_t mono = 1;  // /MONO: the channel taken from a source of several, or kMixChannels
  // Processing, in this order after the channel choice: /RATE (0: the source's),
  // /GAIN or /NORMALIZE, then /DITHER when bits are removed.
  int32_t rate = 0;
  dsp::GainSetting gain;
  bool dither = false;
  // The MIDI programs' own: /PORT (base of the interface), /DEVICE (the host's MIDI
  // device, by number or name), /DELAY (ms per step of the sender), /LISTEN (the receiver
  // sends no request).
  bool portGiven = false;
  uint16_t portBase = 0;
  bool deviceGiven = false;
  Text device;
  bool delayGiven = false;
  uint16_t stepDelay = 0;
  bool listen = false;
  std::vector<uint16_t> numberList;  // kwmrecv's /NUMBER: every number asked for, in order
  Text fileType;    // kwmrecv's /TYPE: the format of a backup's files
  // The sender's: /NUMBER FROM-NAME (each file's number from its name), /NONAME (no name
  // after a dump), /EXTENDED (the extended dump header).
  bool numberFromName = false;
  bool noName = false;
  bool extendedHeader = false;
  SampleHeader values = ZeroHeader();  // option values in the fields of the same meaning
  bool audio = false;
  bool data = false;

  // Option values start as zeros and empty texts, not as header defaults.
  static SampleHeader ZeroHeader() {
    SampleHeader h;
    h.version = 0;
    h.channels = 0;
    return h;
  }
};

// True when /RATE, /GAIN, /NORMALIZE or /DITHER was given: the copy runs the processing
// stages; without them it stays the plain copy it always was.
inline bool ProcessingGiven(const Options& options) {
  return options.rate != 0 || options.gain.mode != dsp::GainMode::kNone || options.dither;
}

// Every option that was given replaces its field of the header; the others keep theirs.
void ApplyOptionEdits(const Options& options, SampleHeader& header);

}  // namespace kwm
