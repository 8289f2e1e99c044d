/*
 * Checks ProgressBar, a record of total, value, column range, row and filled cells that paints
 * through a console and pauses through a clock. InitProgressBar stores the range without drawing.
 * UpdateProgressBar paints only the cells added since the last paint. FinishProgressBar sweeps the
 * whole range in another attribute and then zeroes the record. The fake console records each paint
 * as row, column, count and attribute, and the fake clock records each wait, so both are compared
 * exactly.
 */
#include "app/progress_bar.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_host.hpp"

namespace kwm {
namespace {

using Paint = test::FakeConsole::CellPaint;

// The drivers' bar: the inside of the banner box, columns 2 to 78 of row 2.
ProgressBar DriverBar(test::FakeHost& host, int32_t total) {
  ProgressBar bar(host.console, host.clock);
  // Columns 2 to 78 give 77 cells.
  InitProgressBar(bar, total, 2, 78, 2);
  return bar;
}

void ExpectPaints(const std::vector<Paint>& paints, const std::vector<Paint>& expected) {
  ASSERT_EQ(paints.size(), expected.size());
  for (size_t i = 0; i < paints.size(); ++i) {
    EXPECT_EQ(paints[i].row, expected[i].row) << i;
    EXPECT_EQ(paints[i].column, expected[i].column) << i;
    EXPECT_EQ(paints[i].count, expected[i].count) << i;
    EXPECT_EQ(paints[i].attribute, expected[i].attribute) << i;
  }
}

TEST(ProgressBar, InitStoresAndDrawsNothing) {
  test::FakeHost host;
  ProgressBar bar(host.console, host.clock);
  bar.filled = 9;
  InitProgressBar(bar, 1000, 2, 78, 5);
  EXPECT_EQ(bar.total, 1000);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.firstColumn, 2);
  EXPECT_EQ(bar.lastColumn, 78);
  EXPECT_EQ(bar.row, 5);
  EXPECT_EQ(bar.filled, 0);
  EXPECT_TRUE(host.console.paints.empty());
}

TEST(ProgressBar, HalfThenAllPaintsOnlyTheNewCells) {
  test::FakeHost host;
  ProgressBar bar = DriverBar(host, 1000);
  UpdateProgressBar(bar, 500);
  UpdateProgressBar(bar, 1000);
  // 500 of 1000 is 50 percent; 50x77/100 = 38.5 rounds to 39 cells from column 2. Reaching 1000
  // then paints the other 38, starting at column 2+39 = 41.
  ExpectPaints(host.console.paints, {{2, 2, 39, 23}, {2, 41, 38, 23}});
  EXPECT_EQ(bar.filled, 77);
  EXPECT_EQ(bar.value, 1000);
}

TEST(ProgressBar, CellsForAPercentage) {
  // The cells are the percentage of 77, rounded to the nearest: 10 gives 7.7 and so 8, 1 gives
  // 0.77 and so 1, and 99 gives 76.23 and so 76.
  const struct {
    int32_t percent;
    int cells;
  } cases[] = {{0, 0}, {1, 1}, {10, 8}, {50, 39}, {99, 76}, {100, 77}};
  for (const auto& c : cases) {
    test::FakeHost host;
    ProgressBar bar = DriverBar(host, 100);
    UpdateProgressBar(bar, c.percent);
    EXPECT_EQ(bar.filled, c.cells) << c.percent;
    if (c.cells == 0) {
      EXPECT_TRUE(host.console.paints.empty());
    } else {
      ExpectPaints(host.console.paints, {{2, 2, c.cells, 23}});
    }
  }
}

TEST(ProgressBar, SamePercentagePaintsNothing) {
  test::FakeHost host;
  ProgressBar bar = DriverBar(host, 1000);
  UpdateProgressBar(bar, 500);
  UpdateProgressBar(bar, 505);  // still 50 percent
  UpdateProgressBar(bar, 509);
  // There is only one paint, because the later values leave the cell count at 39.
  ExpectPaints(host.console.paints, {{2, 2, 39, 23}});
  EXPECT_EQ(bar.value, 509);
}

TEST(ProgressBar, LowerValueLowersFilledAndALaterUpdateRepaintsFromThere) {
  test::FakeHost host;
  ProgressBar bar = DriverBar(host, 1000);
  UpdateProgressBar(bar, 1000);
  // Lowering the value only lowers filled and paints nothing, so the next rise repaints columns 41
  // to 78 over cells that are already coloured.
  UpdateProgressBar(bar, 500);
  EXPECT_EQ(bar.filled, 39);
  UpdateProgressBar(bar, 1000);
  ExpectPaints(host.console.paints, {{2, 2, 77, 23}, {2, 41, 38, 23}});
}

TEST(ProgressBar, UsesTheProgramsAttribute) {
  test::FakeHost host;
  ProgressBar bar(host.console, host.clock);
  // A new bar starts with attribute 23, and Init keeps an attribute changed before it.
  EXPECT_EQ(bar.attribute, 23);
  bar.attribute = 112;
  InitProgressBar(bar, 10, 2, 78, 2);
  UpdateProgressBar(bar, 1);
  // 1 of 10 is 10 percent, which gives 8 cells.
  ExpectPaints(host.console.paints, {{2, 2, 8, 112}});
}

TEST(ProgressBar, CountsBeyondThirtyTwoBitPercentagesAndOutOfRangeValues) {
  test::FakeHost host;
  // 30 million samples: value x 100 no longer fits 32 bits.
  ProgressBar bar = DriverBar(host, 30000000);
  // 15 million of 30 million is 50 percent, the same 39 cells as 500 of 1000.
  UpdateProgressBar(bar, 15000000);
  EXPECT_EQ(bar.filled, 39);
  // A count past the total never colours cells outside the bar.
  UpdateProgressBar(bar, 2000000000);
  EXPECT_EQ(bar.filled, 77);
  ExpectPaints(host.console.paints, {{2, 2, 39, 23}, {2, 41, 38, 23}});
  // A bar without a total paints nothing and does not divide by zero.
  ProgressBar empty = DriverBar(host, 0);
  UpdateProgressBar(empty, 5);
  EXPECT_EQ(empty.filled, 0);
  EXPECT_EQ(host.console.paints.size(), 2u);
}

TEST(ProgressBar, FinishSweepsEveryCellWithPausesAndClearsTheRecord) {
  test::FakeHost host;
  ProgressBar bar = DriverBar(host, 1000);  // never updated
  FinishProgressBar(bar);
  std::vector<Paint> expected;
  // Finish paints each cell of the range once, one at a time, in attribute 7, whatever was filled
  // before.
  for (int column = 2; column <= 78; ++column) expected.push_back({2, column, 1, 7});
  ExpectPaints(host.console.paints, expected);
  // A wait of 10 follows every cell, 77 waits in all.
  EXPECT_EQ(host.clock.waits, std::vector<int>(77, 10));
  EXPECT_EQ(bar.total, 0);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.firstColumn, 0);
  EXPECT_EQ(bar.lastColumn, 0);
  EXPECT_EQ(bar.row, 0);
  EXPECT_EQ(bar.filled, 0);
}

TEST(ProgressBar, FinishSweepsWithoutPausesOnPlainOutput) {
  test::FakeHost host;
  // With output that is not interactive, the sweep runs without any waits.
  host.console.interactive = false;
  ProgressBar bar = DriverBar(host, 1000);
  UpdateProgressBar(bar, 1000);
  FinishProgressBar(bar);
  EXPECT_TRUE(host.clock.waits.empty());
  EXPECT_EQ(bar.filled, 0);
}

TEST(ProgressBar, FinishOnAnEmptyRangeDoesNothing) {
  test::FakeHost host;
  ProgressBar bar(host.console, host.clock);
  // The first column lies past the last, so the range is empty.
  InitProgressBar(bar, 10, 40, 39, 2);
  FinishProgressBar(bar);
  EXPECT_TRUE(host.console.paints.empty());
  EXPECT_TRUE(host.clock.waits.empty());
}

}  // namespace
}  // namespace kwm
