// The transfer report line after the summary.
#include "sender/transfer_report.hpp"

#include <gtest/gtest.h>

namespace kwm::test {
namespace {

TEST(TransferReport, SaysHowTheDumpWent) {
  // Each case pairs figures with the exact line expected: 1 resend is singular, and a slowest
  // answer of 0.0031 s prints as 3 ms, 1.9 s as 1900 ms and 0.0104 s as 10 ms.
  const struct {
    TransferFigures figures;
    const char* line;
  } cases[] = {
      {{OpenLoopReason::kNone, false, 0, 0, 0.0031},
       "Transfer: closed loop, 0 resends, slowest answer 3 ms."},
      {{OpenLoopReason::kNone, false, 0, 1, 1.9},
       "Transfer: closed loop, 1 resend, slowest answer 1900 ms."},
      {{OpenLoopReason::kNoAnswer, false, 0, 0, 0},
       "Transfer: open loop (no answer to the dump header)."},
      {{OpenLoopReason::kNak, false, 0, 0, 0.001}, "Transfer: open loop (NAK to the dump header)."},
      {{OpenLoopReason::kNoAnswer, true, 12, 2, 0.0104},
       "Transfer: open loop (late answer), closed loop from packet 12, 2 resends, slowest "
       "answer 10 ms."},
  };
  // EXPECT_EQ keeps going after a mismatch, so one run reports every wrong case.
  for (const auto& c : cases) EXPECT_EQ(TransferReportLine(c.figures), c.line);
}

}  // namespace
}  // namespace kwm::test
