// Times kwmrecv receiving a dump from the sending sampler over a MIDI link paced at
// 31,250 baud: every byte takes 320 microseconds on the wire, in each direction. The
// sampler sits on the master side of a pseudo-terminal that kwmrecv opens as its MIDI
// device. Under handshake it sends each packet once the ACK of the one before has fully
// arrived; in open loop it sends the whole dump straight after the request.
//
// Usage: receiver_bench KWMRECV SAMPLES handshake|open
// Prints one line: mode|packets|dump bytes|wire time of the dump|span|floor|run wall
// time|receiver CPU. The span runs from the Dump Request's last byte reaching the
// sampler to the last packet's ACK reaching it (the dump is then done on both sides).
// The floor is the wire time no receiver could beat: the dump's bytes, and under
// handshake also the replies the sampler waits for.
//
// With RECEIVER_BENCH_TURNS set, it also tells on standard error where the time beyond
// the floor goes under handshake, per turn (the sampler's message out, the reply back):
// how late the sampler put the message's last byte on the link ("late"), and how long
// from then until the first byte of the reply came back ("answer": both hops through the
// pseudo-terminal and kwmrecv). One line per part: turns|part|median|mean|99th
// percentile|max, in microseconds|total in seconds.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "bench/paced_link.hpp"
#include "formats/sds_layout.hpp"
#include "tests/support/sending_sampler.hpp"

namespace {

using kwm::test::kMidiByteSeconds;
using kwm::bench::kReplyBytes;
using kwm::bench::Now;

// The times of one turn, in seconds.
struct Turn {
  double late = 0;    // the message's last byte written after it was due
  double answer = 0;  // from that write to the first byte of the reply read
};

// One line per part of a turn: turns|part|median|mean|99th percentile|max (microseconds)
// |total (seconds).
void ReportTurns(const std::vector<Turn>& turns) {
  if (turns.empty()) return;
  auto show = [&](const char* part, double Turn::*time) {
    std::vector<double> v;
    for (const Turn& t : turns) v.push_back(t.*time * 1e6);
    std::sort(v.begin(), v.end());
    const double sum = std::accumulate(v.begin(), v.end(), 0.0);
    std::fprintf(stderr, "%zu|%s|%.0f|%.0f|%.0f|%.0f|%.3f\n", v.size(), part, v[v.size() / 2],
                 sum / static_cast<double>(v.size()), v[v.size() * 99 / 100], v.back(), sum / 1e6);
  };
  show("late", &Turn::late);
  show("answer", &Turn::answer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: receiver_bench KWMRECV SAMPLES handshake|open\n");
    return 2;
  }
  using namespace kwm::test;
  const bool handshake = std::string(argv[3]) == "handshake";
  const bool traceTurns = std::getenv("RECEIVER_BENCH_TURNS") != nullptr;
  SendingSampler sampler(PatternPlan(16, std::atoi(argv[2])),
                         handshake ? SendScript::kHandshake : SendScript::kOpenLoop);
  sampler.byteSeconds = kMidiByteSeconds;
  sampler.replyTimeout = 5;  // a late reply shows in the span, never as a skipped wait

  kwm::bench::ProgramOnLink link;
  if (!link.Open()) return 1;
  char directory[] = "/tmp/kwm-receiver-bench.XXXXXX";
  if (::mkdtemp(directory) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string file = std::string(directory) + "/RECEIVED.WAV";

  const double started = Now();
  if (!link.Start(argv[1], file)) return 1;
  kwm::bench::Wire towardSampler;
  std::vector<Turn> turns;
  double messageOut = -1;  // when the last byte of the sampler's message was written
  // Until the receiver has ended and what it wrote last has been read.
  for (bool more = true; more;) {
    const bool running = link.Running();
    const double until = sampler.outgoing.empty() ? Now() + 1 : sampler.outgoing.front().due;
    uint8_t bytes[512];
    // The last byte of what the sampler has queued goes out on time to the microsecond:
    // under handshake the receiver's reply to it is what is timed.
    const bool exactly = sampler.outgoing.size() == 1;
    const size_t n = link.Read(until, exactly, bytes, sizeof bytes);
    more = running || n > 0;
    const double t = Now();
    if (n > 0 && messageOut >= 0) {
      turns.back().answer = t - messageOut;
      messageOut = -1;
    }
    for (size_t i = 0; i < n; ++i) sampler.Receive(bytes[i], towardSampler.Carry(t));
    sampler.Tick(Now());
    const double lastDue = link.WriteDue(sampler.outgoing);
    if (traceTurns && handshake && lastDue >= 0 && sampler.outgoing.empty()) {
      messageOut = Now();
      turns.push_back({messageOut - lastDue, 0});
    }
  }
  const double wall = Now() - started;
  ::unlink(file.c_str());
  ::rmdir(directory);

  const int packets = sampler.PacketCount();
  if (link.ExitCode() != 0 || sampler.replies.size() < 2 || sampler.replyTimeouts != 0) {
    std::fprintf(stderr, "receiver_bench: the dump did not go through (exit %d, %zu replies)\n",
                 link.ExitCode(), sampler.replies.size());
    return 1;
  }
  const double span = sampler.replies.back().time - sampler.replies.front().time;
  const size_t dumpBytes =
      kwm::kDumpHeaderSize + static_cast<size_t>(packets) * kwm::kDataPacketSize;
  const double wire = static_cast<double>(dumpBytes) * kMidiByteSeconds;
  const double floor = wire + (handshake ? (1 + packets) * kReplyBytes * kMidiByteSeconds : 0);
  std::printf("%s|%d|%zu|%.3f|%.3f|%.3f|%.3f|%.4f\n", handshake ? "handshake" : "open loop",
              packets, dumpBytes, wire, span, floor, wall, link.CpuSeconds());
  if (traceTurns) ReportTurns(turns);
  return 0;
}
