// Every kind of stop is reported by the driver with its own text and exit status.
#include "app/stop_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_host.hpp"

namespace kwm {
namespace {

std::string shownPage;
const platform::Console* pageConsole = nullptr;

void RecordPage(platform::Console& console, std::string_view program, std::string_view key) {
  shownPage = std::string(program) + " " + std::string(key);
  pageConsole = &console;
}

TEST(StopReport, EachKindHasItsTextAndStatus) {
  struct Case {
    Stop stop;
    std::string console;
    std::string page;
    int status;
  };
  const Case cases[] = {
      {ErrorStop("Unknown command."), "Error: Unknown command.\n", "", 2},
      {HardwareStop(), "ERROR: Hardware failure.\n", "", 2},
      {RuntimeStop("No space left on device", "OUT.WAV"), "", "", 2},
      {HelpStop("?E"), "", "kwm ?E", 0},
      {NoticeStop("kwm 1.03"), "kwm 1.03\n", "", 0},
      {QuietStop(1), "", "", 1},
  };
  for (const Case& c : cases) {
    test::FakeConsole console;
    shownPage.clear();
    pageConsole = nullptr;
    EXPECT_EQ(ReportStop(c.stop, console, RecordPage, "kwm"), c.status) << c.console;
    EXPECT_EQ(console.Text(), c.console);
    EXPECT_EQ(shownPage, c.page);
    // The page goes to the console the stop is reported on.
    EXPECT_EQ(pageConsole, c.page.empty() ? nullptr : &console);
    // An error line clears what an earlier, longer line left on the screen's row.
    EXPECT_EQ(console.clears, c.stop.kind == Stop::Kind::kError ? 1 : 0);
  }
}

TEST(StopReport, ResultsCarryAValueOrTheStop) {
  Result<int> made = 7;
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(*made, 7);
  Result<int> stopped = ErrorStop("Destination file missing.");
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.stop().text, "Destination file missing.");
  EXPECT_TRUE(Outcome().ok());
  EXPECT_EQ(Outcome(QuietStop(1)).stop().status, 1);
}

}  // namespace
}  // namespace kwm
