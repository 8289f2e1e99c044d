#pragma once
// The line after the summary that says how a dump went: the first thing anyone asks when
// a transfer to a sampler is slow.
#include <string>

#include "midi/sds_transport.hpp"

namespace kwm {

// "Transfer: closed loop, 0 resends, slowest answer 3 ms." or "Transfer: open loop (no
// answer to the dump header)."; a dump that turned closed loop names the packet.
std::string TransferReportLine(const TransferFigures& figures);

}  // namespace kwm
