/*
 * Builds the one line that says how a dump went. It chooses between a plain open loop, a closed
 * loop, and an open loop that turned closed after a late answer, then adds the resend count and
 * the slowest answer.
 */
#include "sender/transfer_report.hpp"

#include <cmath>

namespace kwm {
namespace {

std::string OpenLoopReasonText(OpenLoopReason reason) {
  switch (reason) {
    case OpenLoopReason::kNak:
      return "NAK to the dump header";
    case OpenLoopReason::kNoAnswer:
      return "no answer to the dump header";
    case OpenLoopReason::kNone:
      break;
  }
  return "";
}

std::string Plural(uint32_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

std::string TransferReportLine(const TransferFigures& figures) {
  std::string line = "Transfer: ";
  // A late answer takes precedence over the open-loop reason: such a dump is reported with its
  // closed-loop figures.
  if (figures.openLoop != OpenLoopReason::kNone && !figures.lateAnswer)
    return line + "open loop (" + OpenLoopReasonText(figures.openLoop) + ").";
  if (figures.lateAnswer) {
    line += "open loop (late answer), closed loop from packet " +
            std::to_string(figures.closedFromPacket) + ", ";
  } else {
    line += "closed loop, ";
  }
  // The slowest reply is in seconds and is rounded to whole milliseconds; for example, 0.0034 s
  // gives 3 ms.
  const auto ms = static_cast<long>(std::lround(figures.slowestReply * 1000.0));
  return line + Plural(figures.resends, "resend") + ", slowest answer " + std::to_string(ms) +
         " ms.";
}

}  // namespace kwm
