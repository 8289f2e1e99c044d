#include "app/progress_bar.hpp"

#include <algorithm>
#include <cmath>

namespace kwm {

void InitProgressBar(ProgressBar& bar, int32_t total, uint8_t firstColumn, uint8_t lastColumn,
                     uint8_t row) {
  bar.total = total;
  bar.value = 0;
  bar.firstColumn = firstColumn;
  bar.lastColumn = lastColumn;
  bar.row = row;
  bar.filled = 0;
}

void UpdateProgressBar(ProgressBar& bar, int32_t value) {
  bar.value = value;
  if (bar.total <= 0) return;
  // Whole percent steps, in 64 bits so that totals past 21 million samples still work.
  // A count outside 0 to total stays inside the bar instead of colouring the box edge.
  int64_t percent = static_cast<int64_t>(value) * 100 / bar.total;
  percent = std::clamp<int64_t>(percent, 0, 100);
  int width = std::max(bar.lastColumn - bar.firstColumn + 1, 0);
  // Divide first, then multiply, then round half away from zero: 50 percent of 77 is 39.
  auto cells = static_cast<uint8_t>(std::lround(static_cast<double>(percent) / 100.0 * width));
  if (cells > bar.filled) {
    bar.console.SetCellAttributes(bar.row, bar.firstColumn + bar.filled, cells - bar.filled,
                                  bar.attribute);
  }
  bar.filled = cells;
}

void FinishProgressBar(ProgressBar& bar) {
  platform::Console& console = bar.console;
  // Nothing to see on plain output, so the sweep does not pause there.
  bool visible = console.IsInteractive();
  for (int column = bar.firstColumn; column <= bar.lastColumn; ++column) {
    console.SetCellAttributes(bar.row, column, 1, platform::kAttrNormal);
    if (visible) bar.clock.WaitMilliseconds(10);
  }
  InitProgressBar(bar, 0, 0, 0, 0);
}

void StartMidiProgressBar(ProgressBar& bar, int32_t total, uint8_t titleRow) {
  bar.attribute = bar.console.IsMonochrome() ? platform::kAttrBarReverse : platform::kAttrBarRed;
  InitProgressBar(bar, total, 2, 78, titleRow);
}

void ClearProgressBar(ProgressBar& bar) {
  if (bar.lastColumn == 0) return;
  bar.console.SetCellAttributes(bar.row, bar.firstColumn, bar.lastColumn - bar.firstColumn + 1,
                                platform::kAttrNormal);
  InitProgressBar(bar, 0, 0, 0, 0);
}

}  // namespace kwm
