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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/sending_sampler.hpp"

namespace {

constexpr double kByteSeconds = 10.0 / 31250.0;  // start bit, 8 data bits, stop bit
constexpr double kReplyBytes = 6;

double Now() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

int OpenPseudoTerminal(std::string& slavePath) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) return -1;
  slavePath = name;
  return master;
}

pid_t StartReceiver(const char* program, const std::string& file, const std::string& device) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::setenv("KWM_MIDI_DEVICE", device.c_str(), 1);
    ::execl(program, program, file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: receiver_bench KWMRECV SAMPLES handshake|open\n");
    return 2;
  }
  using namespace kwm::test;
  const bool handshake = std::string(argv[3]) == "handshake";
  DumpPlan plan;
  plan.bits = 16;
  plan.samples = PatternSamples(std::atoi(argv[2]), 16);
  SendingSampler sampler(plan, handshake ? SendScript::kHandshake : SendScript::kOpenLoop);
  sampler.byteSeconds = kByteSeconds;
  sampler.replyTimeout = 5;  // a late reply shows in the span, never as a skipped wait

  std::string device;
  int master = OpenPseudoTerminal(device);
  // Held open so that the link never hangs up between the receiver's open and close.
  int slave = master < 0 ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  char directory[] = "/tmp/kwm-receiver-bench.XXXXXX";
  if (::mkdtemp(directory) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string file = std::string(directory) + "/RECEIVED.WAV";

  const double started = Now();
  pid_t pid = StartReceiver(argv[1], file, device);
  double towardSampler = 0;  // when the wire to the sampler is free again
  int status = 0;
  struct rusage usage {};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    int timeout = 5;
    if (!sampler.outgoing.empty()) {
      timeout = std::clamp(static_cast<int>((sampler.outgoing.front().due - Now()) * 1000), 0, 5);
    }
    struct pollfd p {
      master, POLLIN, 0
    };
    if (::poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
      uint8_t bytes[512];
      ssize_t n = ::read(master, bytes, sizeof bytes);
      const double t = Now();
      for (ssize_t i = 0; i < n; ++i) {
        // A byte starts when it is written or when the one before it has gone out.
        towardSampler = std::max(towardSampler, t) + kByteSeconds;
        sampler.Receive(bytes[i], towardSampler);
      }
    }
    std::vector<uint8_t> due;
    const double t = Now();
    sampler.Tick(t);
    while (!sampler.outgoing.empty() && sampler.outgoing.front().due <= t) {
      due.push_back(sampler.outgoing.front().byte);
      sampler.outgoing.pop_front();
    }
    if (!due.empty() && ::write(master, due.data(), due.size()) < 0) std::perror("dump");
  }
  const double wall = Now() - started;
  ::unlink(file.c_str());
  ::rmdir(directory);

  const int packets = sampler.PacketCount();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sampler.replies.size() < 2 ||
      sampler.replyTimeouts != 0) {
    std::fprintf(stderr, "receiver_bench: the dump did not go through (exit %d, %zu replies)\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, sampler.replies.size());
    return 1;
  }
  const double span = sampler.replies.back().time - sampler.replies.front().time;
  const size_t dumpBytes = 21 + static_cast<size_t>(packets) * 127;
  const double wire = static_cast<double>(dumpBytes) * kByteSeconds;
  const double floor = wire + (handshake ? (1 + packets) * kReplyBytes * kByteSeconds : 0);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("%s|%d|%zu|%.3f|%.3f|%.3f|%.3f|%.4f\n", handshake ? "handshake" : "open loop",
              packets, dumpBytes, wire, span, floor, wall, cpu);
  ::close(slave);
  ::close(master);
  return 0;
}
