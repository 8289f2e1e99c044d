#pragma once
// A bar drawn by recolouring cells of a screen row that already hold text.
#include <cstdint>

#include "platform/clock.hpp"
#include "platform/console.hpp"

namespace kwm {

struct ProgressBar {
  // Drawn on the screen's console; the closing sweep pauses on the timer's clock.
  ProgressBar(platform::Console& screen, platform::Clock& timer) : console(screen), clock(timer) {}

  platform::Console& console;
  platform::Clock& clock;
  int32_t total = 0;
  int32_t value = 0;
  uint8_t firstColumn = 0;
  uint8_t lastColumn = 0;
  uint8_t row = 0;
  uint8_t filled = 0;
  // Attribute of highlighted cells; 23 (light grey on blue) unless the program picks
  // another. Starting the bar keeps it.
  uint8_t attribute = platform::kAttrBarBlue;
};

void InitProgressBar(ProgressBar& bar, int32_t total, uint8_t firstColumn, uint8_t lastColumn,
                     uint8_t row);
void UpdateProgressBar(ProgressBar& bar, int32_t value);
void FinishProgressBar(ProgressBar& bar);
// The bar of a transfer over MIDI, on columns 2 to 78 of the banner's title line: light
// grey on red, reverse video on a monochrome screen.
void StartMidiProgressBar(ProgressBar& bar, int32_t total, uint8_t titleRow);
// The bar's cells back to plain at once, without the closing sweep (nothing for a bar
// that never started).
void ClearProgressBar(ProgressBar& bar);

}  // namespace kwm
