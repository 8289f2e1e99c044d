#include "app/option_rules.hpp"

#include "app/fatal_error.hpp"
#include "app/option_values.hpp"

namespace kwm {

void StorePort(Options& options, const OptionValue& value) {
  options.portGiven = true;
  options.portBase = static_cast<uint16_t>(value.number);
}

void StoreDevice(Options& options, const OptionValue& value) {
  options.deviceGiven = true;
  options.device = value.text;
}

void StoreName(Options& options, const OptionValue& value) {
  options.nameGiven = true;
  options.values.name = value.text;
}

void StoreNote(Options& options, const OptionValue& value) {
  options.noteGiven = true;
  options.values.note = value.text;
}

void StoreChannel(Options& options, const OptionValue& value) {
  options.channelGiven = true;
  options.values.channel = static_cast<uint8_t>(value.number - 1);
}

void StoreNumber(Options& options, const OptionValue& value) {
  options.numberGiven = true;
  options.values.number = static_cast<uint16_t>(value.number);
}

void StoreFormat(Options& options, const OptionValue& value) {
  options.formatGiven = true;
  options.values.bits = static_cast<uint8_t>(value.number);
}

void StoreLoopStart(Options& options, const OptionValue& value) {
  options.loopStartGiven = true;
  options.values.loopStart = value.number;
}

void StoreLoopEnd(Options& options, const OptionValue& value) {
  options.loopEndGiven = true;
  options.values.loopEnd = value.number;
}

void StoreLoopType(Options& options, const OptionValue& value) {
  const std::string word = UpperCase(value.text);
  uint8_t type;
  if (word == "FWD") {
    type = LoopForward;
  } else if (word == "ALT") {
    type = LoopAlternating;
  } else if (word == "NO") {
    type = LoopOff;
  } else {
    FatalError("Illegal loop type. Must be FWD, ALT or NO.");
  }
  options.loopTypeGiven = true;
  options.values.loopType = type;
}

void StoreMono(Options& options, const OptionValue& value) {
  const std::string word = UpperCase(value.text);
  std::optional<int32_t> number = ParseNumber(word);
  if (word == "LEFT") {
    options.mono = 1;
  } else if (word == "RIGHT") {
    options.mono = 2;
  } else if (word == "MIX") {
    options.mono = kMixChannels;
  } else if (number && *number >= 1 && *number <= 255) {
    options.mono = static_cast<uint8_t>(*number);
  } else {
    FatalError("Illegal channel. Must be LEFT, RIGHT, MIX or 1 to 255.");
  }
  options.monoGiven = true;
}

void StoreRate(Options& options, const OptionValue& value) {
  options.rate = value.number;
}

namespace {

void StoreGainSetting(Options& options, dsp::GainMode mode, double decibels) {
  if (options.gain.mode != dsp::GainMode::kNone && options.gain.mode != mode) {
    FatalError("Use /GAIN or /NORMALIZE, not both.");
  }
  options.gain = {mode, decibels};
}

}  // namespace

void StoreGain(Options& options, const OptionValue& value) {
  StoreGainSetting(options, dsp::GainMode::kFixed, value.decibels);
}

void StoreNormalize(Options& options, const OptionValue& value) {
  StoreGainSetting(options, dsp::GainMode::kNormalize, value.decibels);
}

void StoreDither(Options& options, const OptionValue&) {
  options.dither = true;
}

void RefuseChannels(Options&, const OptionValue&) {
  FatalError("Sorry multichannels not supported.");
}

void StoreAudio(Options& options, const OptionValue&) {
  options.audio = true;
}

void StoreData(Options& options, const OptionValue&) {
  options.data = true;
}

}  // namespace kwm
