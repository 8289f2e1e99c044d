/*
 * Turns each option's value, already read and range-checked by the table, into fields of Options:
 * most stores set the option's Given flag and copy the value, while a few map words to codes or
 * refuse. Each returns an empty Outcome on success, and TakeOption hands on whatever a store
 * returns.
 */
#include "app/option_rules.hpp"

#include "app/option_values.hpp"

namespace kwm {

Outcome StorePort(Options& options, const OptionValue& value) {
  options.portGiven = true;
  options.portBase = static_cast<uint16_t>(value.number);
  return {};
}

Outcome StoreDevice(Options& options, const OptionValue& value) {
  options.deviceGiven = true;
  options.device = value.text;
  return {};
}

Outcome StoreName(Options& options, const OptionValue& value) {
  options.nameGiven = true;
  options.values.name = value.text;
  return {};
}

Outcome StoreNote(Options& options, const OptionValue& value) {
  options.noteGiven = true;
  options.values.note = value.text;
  return {};
}

Outcome StoreChannel(Options& options, const OptionValue& value) {
  options.channelGiven = true;
  // The table takes 1 to 16, so /CHANNEL 10 is kept as 9.
  options.values.channel = static_cast<uint8_t>(value.number - 1);
  return {};
}

Outcome StoreNumber(Options& options, const OptionValue& value) {
  options.numberGiven = true;
  options.values.number = static_cast<uint16_t>(value.number);
  return {};
}

Outcome StoreFormat(Options& options, const OptionValue& value) {
  options.formatGiven = true;
  options.values.bits = static_cast<uint8_t>(value.number);
  return {};
}

Outcome StoreLoopStart(Options& options, const OptionValue& value) {
  options.loopStartGiven = true;
  options.values.loopStart = value.number;
  return {};
}

Outcome StoreLoopEnd(Options& options, const OptionValue& value) {
  options.loopEndGiven = true;
  options.values.loopEnd = value.number;
  return {};
}

Outcome StoreLoopType(Options& options, const OptionValue& value) {
  const std::string word = UpperCase(value.text);
  uint8_t type;
  if (word == "FWD") {
    type = LoopForward;
  } else if (word == "ALT") {
    type = LoopAlternating;
  } else if (word == "NO") {
    type = LoopOff;
  } else {
    return ErrorStop("Illegal loop type. Must be FWD, ALT or NO.");
  }
  // The flag is set only once the word is accepted, so a refused word leaves any earlier /LOOPTYPE
  // in place.
  options.loopTypeGiven = true;
  options.values.loopType = type;
  return {};
}

Outcome StoreMono(Options& options, const OptionValue& value) {
  const std::string word = UpperCase(value.text);
  // Parsed before the word tests so that a decimal or $ hexadecimal number can also be taken:
  // /MONO $10 picks channel 16, and /MONO 1 is the same as LEFT.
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
    return ErrorStop("Illegal channel. Must be LEFT, RIGHT, MIX or 1 to 255.");
  }
  options.monoGiven = true;
  return {};
}

// No flag is set here: ProcessingGiven tests rate against 0, and the table's range starts at 1000,
// so any given rate counts.
Outcome StoreRate(Options& options, const OptionValue& value) {
  options.rate = value.number;
  return {};
}

namespace {

Outcome StoreGainSetting(Options& options, dsp::GainMode mode, double decibels) {
  // Repeating the same option replaces the earlier setting; only a mix of the two modes is
  // refused.
  if (options.gain.mode != dsp::GainMode::kNone && options.gain.mode != mode) {
    return ErrorStop("Use /GAIN or /NORMALIZE, not both.");
  }
  options.gain = {mode, decibels};
  return {};
}

}  // namespace

Outcome StoreGain(Options& options, const OptionValue& value) {
  return StoreGainSetting(options, dsp::GainMode::kFixed, value.decibels);
}

Outcome StoreNormalize(Options& options, const OptionValue& value) {
  return StoreGainSetting(options, dsp::GainMode::kNormalize, value.decibels);
}

Outcome StoreDither(Options& options, const OptionValue&) {
  options.dither = true;
  return {};
}

// /CHANNELS is accepted as an option word only so that it stops with this error.
Outcome RefuseChannels(Options&, const OptionValue&) {
  return ErrorStop("Sorry multichannels not supported.");
}

Outcome StoreAudio(Options& options, const OptionValue&) {
  options.audio = true;
  return {};
}

Outcome StoreData(Options& options, const OptionValue&) {
  options.data = true;
  return {};
}

}  // namespace kwm
