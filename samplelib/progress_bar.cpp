#include "samplelib/progress_bar.hpp"

#include <cmath>

#include "platform/host.hpp"

namespace kwm {

uint8_t progressAttribute = platform::kAttrBarBlue;

void InitProgressBar(ProgressBar& bar, int32_t total, uint8_t firstColumn, uint8_t lastColumn,
                     uint8_t row) {
  bar = ProgressBar{total, 0, firstColumn, lastColumn, row, 0};
}

void UpdateProgressBar(ProgressBar& bar, int32_t value) {
  bar.value = value;
  if (bar.total <= 0) return;
  // Whole percent steps; 64-bit so that totals past 21 million samples still work.
  int64_t percent = static_cast<int64_t>(value) * 100 / bar.total;
  int width = bar.lastColumn - bar.firstColumn + 1;
  auto cells = static_cast<uint8_t>(std::lround(static_cast<double>(percent) / 100.0 * width));
  if (cells > bar.filled) {
    platform::TheConsole().SetCellAttributes(bar.row, bar.firstColumn + bar.filled,
                                             cells - bar.filled, progressAttribute);
  }
  bar.filled = cells;
}

void FinishProgressBar(ProgressBar& bar) {
  auto& console = platform::TheConsole();
  // Nothing to see on plain output, so the sweep does not pause there.
  bool visible = console.IsInteractive();
  for (int column = bar.firstColumn; column <= bar.lastColumn; ++column) {
    console.SetCellAttributes(bar.row, column, 1, platform::kAttrNormal);
    if (visible) platform::TheClock().WaitMilliseconds(10);
  }
  InitProgressBar(bar, 0, 0, 0, 0);
}

}  // namespace kwm
