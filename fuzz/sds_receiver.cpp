// libFuzzer harness: an arbitrary byte stream arriving at the receiver, cut into messages
// by the SysEx assembler and fed to the receiving state machine as the program feeds it.
// Time moves 10 ms per byte, and a second per 0xF9 (a real-time byte the assembler drops),
// so the time limits run too. Checks what the receiver promises: replies are well-formed
// handshake messages, no more samples than the header states, nothing after the end, and
// a complete dump only with every sample of a storable header.
#include "fuzz/fuzz_check.hpp"
#include "sds/sds_receiver.hpp"
#include "sds/sysex_assembler.hpp"
#include "formats/sds_layout.hpp"
#include "sds/handshake.hpp"

namespace {

void CheckReply(std::span<const uint8_t> reply, uint8_t channel) {
  if (reply.empty()) return;
  FUZZ_CHECK(reply.size() == 6);  // a reply is 6 bytes
  // a reply is a non-real-time message on our channel
  FUZZ_CHECK(reply[0] == 0xF0 && reply[1] == 0x7E && reply[2] == channel && reply[5] == 0xF7);
  // a reply is ACK, NAK or CANCEL
  FUZZ_CHECK(reply[3] == kwm::kSubIdAck || reply[3] == kwm::kSubIdNak ||
             reply[3] == kwm::kSubIdCancel);
  FUZZ_CHECK(reply[4] < 128);  // a packet number has 7 bits
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kwm;
  // The seeds are SDS files of the library, written on channel 3.
  const ReceiveSettings settings{3, 7, size % 2 == 1};
  SdsReceiver receiver(settings);
  SysexAssembler assembler;
  double now = 0;
  const auto request = receiver.Start(now);
  FUZZ_CHECK(settings.listen == request.empty());  // a request unless listening
  int64_t samples = 0;
  bool complete = false;
  for (size_t i = 0; i < size; ++i) {
    now += data[i] == 0xF9 ? 1.0 : 0.01;
    const bool finishedBefore = receiver.Finished();
    ReceiveStep step = assembler.Feed(data[i]) ? receiver.Take(assembler.Message(), now)
                                               : receiver.Tick(now);
    if (finishedBefore) {
      // nothing after the end
      FUZZ_CHECK(step.reply.empty() && step.samples == 0 && !step.complete);
    }
    CheckReply(step.reply, settings.channel);
    samples += step.samples;
    FUZZ_CHECK(step.samples <= receiver.Samples().count);  // stored samples are in the block
    if (receiver.HeaderTaken()) {
      FUZZ_CHECK(samples <= receiver.Header().length);  // no sample past the header's length
    }
    if (step.complete) {
      complete = true;
      const SampleHeader& header = receiver.Header();
      FUZZ_CHECK(samples == header.length);  // a complete dump holds every sample
      // a complete dump has a storable header
      FUZZ_CHECK(header.bits >= 1 && header.bits <= kMaxSdsBits && header.length > 0);
    }
  }
  // complete exactly when every sample arrived
  FUZZ_CHECK(complete == (receiver.HeaderTaken() && receiver.Finished() &&
                          samples == receiver.Header().length && samples > 0));
  CheckReply(receiver.Cancel(), settings.channel);
  return 0;
}
