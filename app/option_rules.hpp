#pragma once
// The options of the converter. The sender builds its table from the shared ones
// (/CHANNEL, /NUMBER, /FORMAT, /LOOPSTART, /LOOPEND, /LOOPTYPE) and its own /PORT.
#include <limits>
#include <span>

#include "app/loop_option_rules.hpp"
#include "app/option_table.hpp"

namespace kwm {

// Each stores its value and the option's flag, or gives the error that refuses it.
Outcome StoreName(Options& options, const OptionValue& value);
Outcome StoreNote(Options& options, const OptionValue& value);
// Entered 1 to 16, kept 0 to 15.
Outcome StoreChannel(Options& options, const OptionValue& value);
Outcome StoreNumber(Options& options, const OptionValue& value);
Outcome StoreFormat(Options& options, const OptionValue& value);
Outcome StoreLoopStart(Options& options, const OptionValue& value);
Outcome StoreLoopEnd(Options& options, const OptionValue& value);
Outcome StoreLoopType(Options& options, const OptionValue& value);  // FWD, ALT or NO
Outcome StoreMono(Options& options, const OptionValue& value);      // LEFT, RIGHT, MIX or a number
Outcome StoreRate(Options& options, const OptionValue& value);
Outcome StoreGain(Options& options, const OptionValue& value);       // refused beside /NORMALIZE
Outcome StoreNormalize(Options& options, const OptionValue& value);  // refused beside /GAIN
Outcome StoreDither(Options& options, const OptionValue& value);
Outcome RefuseChannels(Options& options, const OptionValue& value);
Outcome StorePort(Options& options, const OptionValue& value);
Outcome StoreDevice(Options& options, const OptionValue& value);
Outcome StoreAudio(Options& options, const OptionValue& value);
Outcome StoreData(Options& options, const OptionValue& value);

inline constexpr int32_t kMaxLong = std::numeric_limits<int32_t>::max();

inline constexpr OptionRule kNameOption{"/NAME",  OptionGroup::kRewrite, ValueKind::kText, 0, 0,
                                        StoreName};
inline constexpr OptionRule kNoteOption{"/NOTE",  OptionGroup::kRewrite, ValueKind::kText, 0, 0,
                                        StoreNote};
inline constexpr OptionRule kChannelOption{"/CHANNEL", OptionGroup::kHeader, ValueKind::kNumber, 1,
                                           16,         StoreChannel};
inline constexpr OptionRule kNumberOption{"/NUMBER", OptionGroup::kHeader, ValueKind::kNumber, 0,
                                          65535,     StoreNumber};
// The widest /FORMAT of any destination; each destination holds it to its own width
// (FormatDescriptor::maxBits).
inline constexpr int32_t kMaxFormatBits = 32;
inline constexpr OptionRule kFormatOption{
    "/FORMAT", OptionGroup::kRewrite, ValueKind::kNumber, 1, kMaxFormatBits, StoreFormat};
inline constexpr OptionRule kLoopStartOption{
    "/LOOPSTART", OptionGroup::kHeader, ValueKind::kNumber, 0, kMaxLong, StoreLoopStart};
inline constexpr OptionRule kLoopEndOption{"/LOOPEND", OptionGroup::kHeader, ValueKind::kNumber, 0,
                                           kMaxLong,   StoreLoopEnd};
inline constexpr OptionRule kLoopTypeOption{"/LOOPTYPE", OptionGroup::kHeader, ValueKind::kText, 0,
                                            0,           StoreLoopType};
inline constexpr OptionRule kMonoOption{"/MONO", OptionGroup::kNone, ValueKind::kText, 0,
                                        0,       StoreMono};
// The processing options rewrite the samples: a file named alone is edited through a
// temporary copy. Decibels reach from -120 (quieter than 20 bits) to +120.
inline constexpr OptionRule kRateOption{"/RATE", OptionGroup::kRewrite, ValueKind::kNumber,
                                        1000,    192000,                StoreRate};
inline constexpr OptionRule kGainOption{"/GAIN", OptionGroup::kRewrite, ValueKind::kDecibels,
                                        -120,    120,                   StoreGain};
inline constexpr OptionRule kNormalizeOption{"/NORMALIZE", OptionGroup::kRewrite,
                                             ValueKind::kOptionalDecibels, -120, 0,
                                             StoreNormalize};
inline constexpr OptionRule kDitherOption{"/DITHER", OptionGroup::kRewrite, ValueKind::kNone, 0,
                                          0,         StoreDither};
// /PORT $no of the MIDI programs: the base of the emulated interface.
inline constexpr OptionRule kPortOption{"/PORT", OptionGroup::kNone, ValueKind::kNumber, 0,
                                        65535,   StorePort};
// /DEVICE n|name of the MIDI programs: the host's MIDI device behind the interface.
inline constexpr OptionRule kDeviceOption{"/DEVICE", OptionGroup::kNone, ValueKind::kTextOrPath,
                                          0,         0,                   StoreDevice};
inline constexpr OptionRule kChannelsOption{"/CHANNELS", OptionGroup::kNone, ValueKind::kNone, 0,
                                            0,           RefuseChannels};
inline constexpr OptionRule kAudioOption{"/AUDIO", OptionGroup::kNone, ValueKind::kNone, 0,
                                         0,        StoreAudio};
inline constexpr OptionRule kDataOption{"/DATA", OptionGroup::kNone, ValueKind::kNone, 0,
                                        0,       StoreData};

inline constexpr OptionRule kConverterOptions[] = {
    kNameOption,     kNoteOption,      kChannelOption, kNumberOption,
    kFormatOption,   kLoopStartOption, kLoopEndOption, kLoopTypeOption,
    kChannelsOption, kAudioOption,     kDataOption,    kMonoOption,
    kRateOption,     kGainOption,      kNormalizeOption, kDitherOption,
    kAutoloopOption, kCrossfadeOption, kTrimOption,      kSeamOption,
};

}  // namespace kwm
