#pragma once
// What the MIDI benchmarks share: the program under test started with the slave side of a
// pseudo-terminal as its MIDI device, a simulated sampler on the master side, and a link
// paced at 31,250 baud in each direction. The sampler's side sleeps until the next byte
// is due or bytes come from the program: a sampler spinning on the clock would take a
// processor from the program it times. Only before the last byte of a message, whose
// reply is what is timed, does it wait out the last fraction of a millisecond awake.
#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sending_sampler.hpp"

namespace kwm::bench {

inline constexpr double kReplyBytes = 6;  // an ACK, NAK or CANCEL message

// Seconds on the monotonic clock since the first call.
double Now();

// One direction of the link: a byte starts when it is written or when the one before it
// has gone out, and has arrived one byte time later.
class Wire {
 public:
  double Carry(double writtenAt) {
    freeAt_ = std::max(freeAt_, writtenAt) + test::kMidiByteSeconds;
    return freeAt_;
  }

 private:
  double freeAt_ = 0;
};

class ProgramOnLink {
 public:
  // Opens the pseudo-terminal; false (and a message on standard error) when it cannot.
  bool Open();
  ~ProgramOnLink();

  // Starts `program argument` with KWM_MIDI_DEVICE naming the link and standard input and
  // output on /dev/null (the progress bar then draws nothing and never pauses).
  bool Start(const char* program, const std::string& argument);
  // False once the program has ended (then ExitCode and CpuSeconds tell how).
  bool Running();
  // Waits until bytes come from the program or the clock (Now) reaches `until`, but at
  // most a few milliseconds; gives the bytes read, none when the wait ran out. With
  // `exactly`, a wait that runs out ends at `until` to the microsecond.
  size_t Read(double until, bool exactly, uint8_t* bytes, size_t capacity);
  void Write(const std::vector<uint8_t>& bytes);
  // Writes the bytes of `queue` (front first, each {due, byte}) that are due by now; gives
  // the due time of the last one, or -1 when none was due.
  template <class Queue>
  double WriteDue(Queue& queue) {
    due_.clear();
    double last = -1;
    const double now = Now();
    while (!queue.empty() && queue.front().due <= now) {
      due_.push_back(queue.front().byte);
      last = queue.front().due;
      queue.pop_front();
    }
    Write(due_);
    return last;
  }

  // The exit status, -1 when the program did not exit normally.
  int ExitCode() const;
  // Processor time (user and system) of the ended program.
  double CpuSeconds() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  pid_t pid_ = -1;
  int status_ = 0;
  struct rusage usage_ {};
  std::vector<uint8_t> due_;
};

}  // namespace kwm::bench
