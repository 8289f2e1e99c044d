#pragma once
// The loop options' rules, shared by kwm and kwmsend: /AUTOLOOP [ms], /CROSSFADE ms and
// /TRIM first last | LOOP change the samples (an edit goes through a temporary file);
// /SEAM is a display option.
#include <cstdint>
#include <limits>

#include "app/option_table.hpp"

namespace kwm {

Outcome StoreAutoloop(Options& options, const OptionValue& value);
Outcome StoreCrossfade(Options& options, const OptionValue& value);
Outcome StoreTrim(Options& options, const OptionValue& value);
Outcome StoreSeamDisplay(Options& options, const OptionValue& value);

// Up to an hour of loop, a minute of crossfade; the sample's own length is checked once
// it is known.
inline constexpr OptionRule kAutoloopOption{
    "/AUTOLOOP", OptionGroup::kRewrite, ValueKind::kOptionalMilliseconds, 2, 3'600'000,
    StoreAutoloop};
inline constexpr OptionRule kCrossfadeOption{
    "/CROSSFADE", OptionGroup::kRewrite, ValueKind::kMilliseconds, 1, 60'000, StoreCrossfade};
inline constexpr OptionRule kTrimOption{"/TRIM",      OptionGroup::kRewrite, ValueKind::kRangeOrWord,
                                        0,            std::numeric_limits<int32_t>::max(),              StoreTrim,
                                        "LOOP"};
inline constexpr OptionRule kSeamOption{"/SEAM", OptionGroup::kNone, ValueKind::kNone, 0,
                                        0,       StoreSeamDisplay};

}  // namespace kwm
