// kwmrecv's dump and name exchanges as state machines, fed whole messages and the time as
// the program's link loop and the page feed them: the last packet's ACK only after the
// file is finished, a CANCEL instead when the sink refuses or the user ends the dump, and
// the name taken only from the answer for the slot asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "receiver/dump_exchange.hpp"
#include "receiver/name_exchange.hpp"
#include "sds/handshake.hpp"
#include "sds/sample_name.hpp"
#include "tests/support/sending_sampler.hpp"

namespace kwm::test {
namespace {

// Logs what the exchange does with it; refuses at the step named.
class RecordingSink final : public BlockSink {
 public:
  explicit RecordingSink(std::string refuseAt = "") : refuseAt_(std::move(refuseAt)) {}
  ErrorCode Begin(const SampleHeader&) override { return Log("begin"); }
  ErrorCode Take(SampleBlock& block) override {
    samples += static_cast<int>(block.count);
    return Log("take");
  }
  ErrorCode Finish() override { return Log("finish"); }
  std::vector<std::string> log;
  int samples = 0;

 private:
  ErrorCode Log(const char* what) {
    log.emplace_back(what);
    return refuseAt_ == what ? kCantWrite : kOk;
  }
  std::string refuseAt_;
};

std::vector<uint8_t> Bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> Handshake(uint8_t subId, uint8_t number) {
  const auto h = SdsHandshake(0, subId, number);
  return {h.begin(), h.end()};
}

struct DumpOutcome {
  std::vector<std::vector<uint8_t>> sent;  // replies and CANCELs, in order
  LinkResult result;
  ExchangeEnd end = ExchangeEnd::kGoing;
};

// Feeds the dump of 100 16-bit samples (3 packets) message by message, sending what each
// step gives as the loops do; cancelAt >= 0: the sampler CANCELs instead of that packet.
DumpOutcome RunDump(RecordingSink& sink, bool interrupted = false, int cancelAt = -1) {
  SendingSampler sampler(PatternPlan(16, 100));
  SdsReceiver receiver({0, 4, false});
  DumpExchange exchange(receiver, sink, [&] { return interrupted; });
  DumpOutcome out;
  out.sent.push_back(Bytes(exchange.Start(0)));
  std::vector<std::vector<uint8_t>> messages = {sampler.HeaderBytes(4)};
  for (int k = 0; k < sampler.PacketCount(); ++k) {
    messages.push_back(k == cancelAt ? Handshake(kSubIdCancel, 0) : sampler.PacketBytes(k));
  }
  double now = 0;
  for (const std::vector<uint8_t>& message : messages) {
    ExchangeStep step = exchange.Take(message, now += 0.01);
    for (auto bytes : {step.reply, step.cancel}) {
      if (!bytes.empty()) out.sent.push_back(Bytes(bytes));
    }
    if (step.end == ExchangeEnd::kGoing) step = exchange.Store();
    if (!step.cancel.empty()) out.sent.push_back(Bytes(step.cancel));
    out.end = step.end;
    out.result = step.result;
    if (step.end != ExchangeEnd::kGoing) break;
  }
  return out;
}

TEST(DumpExchange, TheLastAckGoesOutOnlyOnceTheFileIsFinished) {
  RecordingSink sink;
  const DumpOutcome out = RunDump(sink);
  EXPECT_EQ(out.end, ExchangeEnd::kNow);
  EXPECT_EQ(out.result.end, LinkEnd::kComplete);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"begin", "take", "take", "take", "finish"}));
  EXPECT_EQ(sink.samples, 100);
  // The request, ACK of the header, then of each packet; the last returned with the end.
  ASSERT_EQ(out.sent.size(), 5u);
  EXPECT_EQ(out.sent.back(), Handshake(kSubIdAck, 2));
}

TEST(DumpExchange, ADumpThatCannotBeKeptEndsWithTheCancelOfItsPacket) {
  const struct {
    const char* what;
    std::string refuseAt;
    bool interrupted;
    int cancelAt;
    std::vector<uint8_t> last;  // the last message sent
    LinkEnd end;
    ExchangeEnd when;
  } cases[] = {
      {"sink refuses the header", "begin", false, -1, Handshake(kSubIdCancel, 0), LinkEnd::kSinkFailed,
       ExchangeEnd::kNow},
      {"sink refuses a packet", "take", false, -1, Handshake(kSubIdCancel, 1), LinkEnd::kSinkFailed,
       ExchangeEnd::kNow},
      {"sink refuses to finish", "finish", false, -1, Handshake(kSubIdCancel, 2),
       LinkEnd::kSinkFailed, ExchangeEnd::kNow},
      {"user ends it with the last packet", "", true, -1, Handshake(kSubIdCancel, 2),
       LinkEnd::kAborted, ExchangeEnd::kNow},
      {"sampler cancels", "", false, 1, Handshake(kSubIdAck, 0), LinkEnd::kFailed,
       ExchangeEnd::kAfterReply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink(c.refuseAt);
    const DumpOutcome out = RunDump(sink, c.interrupted, c.cancelAt);
    EXPECT_EQ(out.end, c.when);
    EXPECT_EQ(out.result.end, c.end);
    EXPECT_EQ(out.sent.back(), c.last);
    EXPECT_EQ(std::count(sink.log.begin(), sink.log.end(), "finish"), c.refuseAt == "finish" ? 1 : 0);
  }
}

TEST(NameExchange, TakesOnlyTheNameOfTheSlotAskedAndWaitsASecondFromTheRequest) {
  NameExchange exchange;
  const std::vector<uint8_t> request = Bytes(exchange.Start(2, 300));
  EXPECT_EQ(request, Bytes(ComposeNameRequest(2, 300)));
  exchange.Sent(10.0);
  EXPECT_DOUBLE_EQ(exchange.Deadline(), 10.0 + kNameWaitSeconds);
  for (const NameMessage& other : {ComposeNameTransmission(2, 301, "Other slot"),
                                   ComposeNameTransmission(3, 300, "Other channel")}) {
    EXPECT_FALSE(exchange.Take(other.View()));
  }
  EXPECT_FALSE(exchange.Take(Handshake(kSubIdAck, 0)));
  EXPECT_FALSE(exchange.Answered());
  EXPECT_TRUE(exchange.Take(ComposeNameTransmission(2, 300, "Grand Piano C3").View()));
  EXPECT_TRUE(exchange.Answered());
  EXPECT_EQ(exchange.Name(), "Grand Piano C3");
}

}  // namespace
}  // namespace kwm::test
