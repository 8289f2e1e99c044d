// Times kwmsend sending one file to the simulated sampler over a MIDI link paced at
// 31,250 baud: every byte takes 320 microseconds on the wire, in each direction. The
// sampler sits on the master side of a pseudo-terminal that kwmsend opens as its MIDI
// device; it answers every message the moment its last byte has arrived (handshake) or
// never (open loop).
//
// Usage: sender_bench KWMSEND FILE handshake|open
// Prints one line of figures: the dump's span (first byte of the dump header to the last
// byte of the last data packet, as they arrive) against the wire time of those bytes,
// and the sender's processor time against the wall time of its whole run. Under
// handshake it also gives the span no sender could beat: the wire time of the dump and
// of the replies, and the 50 ms pauses after the dump header's 0xF0 and 0xF7 (the pause
// per step of 600 samples falls within the link's own time).
#include <stdlib.h>

#include <cstdio>
#include <deque>
#include <string>

#include "bench/paced_link.hpp"
#include "tests/support/simulated_sampler.hpp"

namespace {

using kwm::test::kMidiByteSeconds;
using kwm::bench::kReplyBytes;
using kwm::bench::Now;
constexpr double kPauseSeconds = 0.050;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sender_bench KWMSEND FILE handshake|open\n");
    return 2;
  }
  const bool handshake = std::string(argv[3]) == "handshake";
  kwm::test::SimulatedSampler sampler(handshake ? kwm::test::SamplerScript::kAckAll
                                                : kwm::test::SamplerScript::kSilent);
  kwm::bench::ProgramOnLink link;
  if (!link.Open()) return 1;

  const double started = Now();
  if (!link.Start(argv[1], argv[2])) return 1;
  kwm::bench::Wire towardSampler;
  kwm::bench::Wire towardSender;
  std::deque<kwm::test::SimulatedSampler::Scheduled> replies;  // on their way back, by arrival
  // Until the sender has ended and what it wrote last has been read.
  for (bool more = true; more;) {
    const bool running = link.Running();
    const double until = replies.empty() ? Now() + 1 : replies.front().due;
    uint8_t bytes[512];
    // The last byte of a reply goes out on time to the microsecond: the sender's next
    // message waits for it.
    const size_t n = link.Read(until, replies.size() == 1, bytes, sizeof bytes);
    more = running || n > 0;
    const double t = Now();
    for (size_t i = 0; i < n; ++i) sampler.Receive(bytes[i], towardSampler.Carry(t));
    while (!sampler.outgoing.empty()) {
      replies.push_back({towardSender.Carry(sampler.outgoing.front().due),
                         sampler.outgoing.front().byte});
      sampler.outgoing.pop_front();
    }
    link.WriteDue(replies);
  }
  const double wall = Now() - started;

  const auto header = sampler.MessagesWithSubId(0x01);
  const auto packets = sampler.MessagesWithSubId(0x02);
  if (link.ExitCode() != 0 || header.empty() || packets.empty() ||
      sampler.checksumErrors != 0 || sampler.sequenceErrors != 0) {
    std::fprintf(stderr, "sender_bench: the dump did not go through (exit %d, %zu packets)\n",
                 link.ExitCode(), packets.size());
    return 1;
  }
  const double span = packets.back().times.back() - header.front().times.front();
  size_t dumpBytes = header.front().bytes.size();
  for (const auto& packet : packets) dumpBytes += packet.bytes.size();
  const double wire = static_cast<double>(dumpBytes) * kMidiByteSeconds;
  const double cpu = link.CpuSeconds();
  if (std::getenv("SENDER_BENCH_GAPS") != nullptr) {
    // The dump header's own span, then from the arrival of each message's last byte to the
    // arrival of the next packet's first (gap 0: after the header).
    const auto& h = header.front().times;
    std::fprintf(stderr, "header %.2f ms\n", (h.back() - h.front()) * 1000);
    std::fprintf(stderr, "gap 0 %.2f ms\n", (packets[0].times.front() - h.back()) * 1000);
    for (size_t i = 1; i < packets.size(); ++i) {
      std::fprintf(stderr, "gap %zu %.2f ms\n", i,
                   (packets[i].times.front() - packets[i - 1].times.back()) * 1000);
    }
  }
  double floor = 0;
  if (handshake) {
    const double replies =
        static_cast<double>(1 + packets.size()) * kReplyBytes * kMidiByteSeconds;
    floor = wire + replies + 2 * kPauseSeconds;
  }
  std::string source = argv[2];
  source = source.substr(source.find_last_of('.') + 1);
  std::printf("%s, %s|%zu|%zu|%.3f|%.3f|%.3f|%.4f|%.3f\n", handshake ? "handshake" : "open loop",
              source.c_str(), packets.size(), dumpBytes, wire, span, wall, cpu, floor);
  return 0;
}
