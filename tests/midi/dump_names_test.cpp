// The name after a dump and the extended dump header: the transport over a link in memory
// against simulated samplers that take, pass over or refuse them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sds/extended_header.hpp"
#include "sds/sample_name.hpp"
#include "sds/sds_sender.hpp"
#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct NamedDump {
  uint16_t number;
  std::string name;
  std::vector<uint16_t> words;
};

struct NamedOutcome {
  ErrorCode header = kOk, data = kOk, name = kOk;
  bool handshake = false;
  size_t nameWaits = 0;  // pauses while the name went out
  double nameTook = 0;   // seconds from the name's start to the next header's
};

// Opens the transport, sends every dump whole with its name after it, and closes.
std::vector<NamedOutcome> RunNamedDumps(MidiTransport& transport, FakeClock& clock,
                                        DumpHeaderKind kind, const std::vector<NamedDump>& dumps) {
  std::vector<NamedOutcome> outcomes;
  EXPECT_EQ(transport.OpenSdsTransport(2, dumps.front().number), kOk);
  transport.sds.headerKind = kind;
  auto writer = std::make_unique<SdsPacketWriter>();
  auto block = std::make_unique<SampleBlock>();
  for (const NamedDump& dump : dumps) {
    NamedOutcome o;
    transport.sds.transportNumber = dump.number;
    SampleHeader header = Header(16, static_cast<int>(dump.words.size()));
    header.channel = 2;  // the packets' checksums use it
    o.header = transport.SendSdsDumpHeader(header);
    o.handshake = transport.sds.sender.Handshake();
    InitSdsPacketWriter(*writer, header);
    std::copy(dump.words.begin(), dump.words.end(), block->words);
    block->count = static_cast<uint16_t>(dump.words.size());
    if (o.header == kOk) o.data = transport.SendSdsPackets(*writer, *block);
    if (o.data == kOk) o.data = transport.FlushSdsPackets(*writer);
    const size_t waits = clock.waits.size();
    const double start = clock.now;
    o.name = transport.SendSdsName(dump.name);
    o.nameWaits = static_cast<size_t>(
        std::count(clock.waits.begin() + static_cast<std::ptrdiff_t>(waits), clock.waits.end(),
                   MidiTransport::kMessagePause));
    o.nameTook = clock.now - start;
    outcomes.push_back(o);
  }
  EXPECT_EQ(transport.CloseSdsTransport(), kOk);
  return outcomes;
}

// Samplers as rows: two dumps, each with its name after it. Whatever a sampler does with
// a name, or with an extended header it does not know, both samples arrive whole, and an
// answer to a name is no answer to the next dump header.
TEST(DumpExtensions, SamplersTakePassOverOrRefuseNamesAndHeaders) {
  const struct {
    const char* what;
    SamplerScript script;
    NameHandling names;
    uint8_t nameReply;
    bool extendedHeaders;
    DumpHeaderKind kind;
    bool handshake;
    bool stored;  // the samples are in their slots (the sampler knew their headers)
    bool named;
    int namesPassedOver;
    int extendedPassedOver;
    size_t nameWaits;  // open loop, pauses after the name's start and end
  } cases[] = {
      {"stores names", SamplerScript::kAckAll, NameHandling::kStore, 0, false,
       DumpHeaderKind::kStandard, true, true, true, 0, 0, 0},
      {"ignores names", SamplerScript::kAckAll, NameHandling::kIgnore, 0, false,
       DumpHeaderKind::kStandard, true, true, false, 2, 0, 0},
      {"answers names with NAK", SamplerScript::kAckAll, NameHandling::kRefuse, kSubIdNak, false,
       DumpHeaderKind::kStandard, true, true, false, 2, 0, 0},
      {"answers names with CANCEL", SamplerScript::kAckAll, NameHandling::kRefuse, kSubIdCancel,
       false, DumpHeaderKind::kStandard, true, true, false, 2, 0, 0},
      {"answers names with ACK", SamplerScript::kAckAll, NameHandling::kRefuse, kSubIdAck, false,
       DumpHeaderKind::kStandard, true, true, false, 2, 0, 0},
      {"open loop, stores names", SamplerScript::kSilent, NameHandling::kStore, 0, false,
       DumpHeaderKind::kStandard, false, true, true, 0, 0, 2},
      {"open loop, CANCELs names", SamplerScript::kSilent, NameHandling::kRefuse, kSubIdCancel,
       false, DumpHeaderKind::kStandard, false, true, false, 2, 0, 2},
      {"knows the extended header", SamplerScript::kAckAll, NameHandling::kStore, 0, true,
       DumpHeaderKind::kExtended, true, true, true, 0, 0, 0},
      // It hears packets without a header: nothing to store, but the dumps run their course.
      {"does not know the extended header", SamplerScript::kAckAll, NameHandling::kStore, 0,
       false, DumpHeaderKind::kExtended, false, false, true, 0, 2, 2},
  };
  const std::vector<NamedDump> dumps = {{5, "First", Words(100)}, {6, "Second take", Words(50)}};
  for (const auto& c : cases) {
    // A sampler answers a name at once, or a few milliseconds after it.
    for (double nameReplyDelay : {0.0, 0.003, 0.040}) {
      SCOPED_TRACE(std::string(c.what) + ", answers after " + std::to_string(nameReplyDelay));
      FakeHost host;
      MemoryDevice device(host.clock, host.keyboard);
      MidiTransport transport(device.link, host.clock, host.keyboard);
      SimulatedSampler sampler(c.script);
      sampler.names = c.names;
      sampler.nameReply = c.nameReply;
      sampler.nameReplyDelay = nameReplyDelay;
      sampler.extendedHeaders = c.extendedHeaders;
      device.Attach(sampler);
      const std::vector<NamedOutcome> outcomes =
          RunNamedDumps(transport, host.clock, c.kind, dumps);
      ASSERT_EQ(outcomes.size(), dumps.size());
      for (size_t i = 0; i < dumps.size(); ++i) {
        SCOPED_TRACE(dumps[i].name);
        EXPECT_EQ(outcomes[i].header, kOk);
        EXPECT_EQ(outcomes[i].data, kOk);
        EXPECT_EQ(outcomes[i].name, kOk);
        EXPECT_EQ(outcomes[i].handshake, c.handshake);
        EXPECT_EQ(outcomes[i].nameWaits, c.nameWaits);
        // The sampler's moment for the name is bounded, and ends with its answer.
        EXPECT_LE(outcomes[i].nameTook, 0.1 + SdsSender::kNameLimit + 0.005);
        if (c.names == NameHandling::kRefuse && c.handshake) {
          EXPECT_NEAR(outcomes[i].nameTook, nameReplyDelay, 0.005);
        }
        const SampleSlot& slot = sampler.slots[dumps[i].number];
        EXPECT_EQ(slot.filled, c.stored);
        if (c.stored) {
          EXPECT_EQ(slot.samples, dumps[i].words);
          EXPECT_EQ(slot.header.extended, c.kind == DumpHeaderKind::kExtended);
          EXPECT_EQ(slot.header.length, dumps[i].words.size());
        }
        EXPECT_EQ(slot.named, c.named);
        EXPECT_EQ(slot.name, c.named ? dumps[i].name : "");
      }
      // Every packet once: no answer to a name made one go again.
      EXPECT_EQ(sampler.packetNumbers, (Bytes{0, 1, 2, 0, 1}));
      EXPECT_EQ(sampler.namesPassedOver, c.namesPassedOver);
      EXPECT_EQ(sampler.extendedPassedOver, c.extendedPassedOver);
      EXPECT_EQ(sampler.checksumErrors + sampler.channelErrors + sampler.malformed, 0);
      // (Without headers, the second dump's packet 0 follows the first's last one.)
      EXPECT_EQ(sampler.sequenceErrors, c.stored ? 0 : 1);
      // Header, packets, name; header, packets, name; the closing pair.
      std::vector<uint8_t> kinds;
      for (const ReceivedMessage& m : sampler.messages) kinds.push_back(m.SubId());
      const uint8_t head = c.kind == DumpHeaderKind::kExtended ? 0x05 : 0x01;
      EXPECT_EQ(kinds, (Bytes{head, 2, 2, 2, 5, head, 2, 2, 5, 0x7F, 0x7D}));
      EXPECT_TRUE(sampler.Closed());
    }
  }
}

// The name message of each dump, byte for byte on the wire right after its last packet.
TEST(DumpExtensions, TheNameGoesOutByteForByte) {
  FakeHost host;
  MemoryDevice device(host.clock, host.keyboard);
  MidiTransport transport(device.link, host.clock, host.keyboard);
  SimulatedSampler sampler;
  device.Attach(sampler);
  const std::string longName(140, 'x');
  RunNamedDumps(transport, host.clock, DumpHeaderKind::kStandard,
                {{300, "Grand  Piano \xE9\x7F", Words(10)}, {16383, longName, Words(10)}});
  const std::vector<ReceivedMessage> names = sampler.MessagesWithSubId(0x05);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].bytes, (Bytes{0xF0, 0x7E, 0x02, 0x05, 0x03, 0x2C, 0x02, 0x00, 15,  'G',
                                   'r',  'a',  'n',  'd',  ' ',  ' ',  'P',  'i',  'a', 'n',
                                   'o',  ' ',  '?',  '?',  0xF7}));
  Bytes cut = {0xF0, 0x7E, 0x02, 0x05, 0x03, 0x7F, 0x7F, 0x00, 127};
  cut.insert(cut.end(), 127, 'x');
  cut.push_back(0xF7);
  EXPECT_EQ(names[1].bytes, cut);
  EXPECT_EQ(sampler.slots[16383].name, std::string(127, 'x'));
}

}  // namespace
}  // namespace kwm::test
