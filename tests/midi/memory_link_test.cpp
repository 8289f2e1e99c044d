// The MIDI link in memory and the reader that gives a link's bytes one at a time: what a
// device puts in comes back in order, what is sent reaches the device, and every wait
// ends at its deadline, on Esc or a break, or when the device has gone.
#include <signal.h>

#include <deque>
#include <string>
#include <vector>

#include "midi/link_reader.hpp"
#include "tests/midi/midi_fixtures.hpp"

namespace kwm::test {
namespace {

using Bytes = std::vector<uint8_t>;

class MemoryLinkTest : public ::testing::Test {
 protected:
  Bytes Take(size_t room) {
    Bytes into(room);
    into.resize(link.TakeWaiting(into));
    return into;
  }

  FakeHost host;
  MemoryLink link{host.clock, host.keyboard};
};

TEST_F(MemoryLinkTest, BytesComeBackInOrderAndWhatIsSentReachesTheDevice) {
  std::vector<std::pair<Bytes, double>> heard;
  link.Attach({[&](std::span<const uint8_t> bytes, double now) {
                 heard.push_back({Bytes(bytes.begin(), bytes.end()), now});
               },
               nullptr});
  EXPECT_EQ(link.Put(Bytes{1, 2, 3}), 3u);
  EXPECT_EQ(Take(2), (Bytes{1, 2}));
  EXPECT_EQ(Take(2), (Bytes{3}));
  EXPECT_EQ(Take(2), Bytes{});
  EXPECT_EQ(link.Send(Bytes{0xF0, 0xF7}, kWithoutTimeLimit), kOk);
  EXPECT_EQ(link.Send(Bytes{}, 1.0), kOk);  // nothing to hear
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, (Bytes{0xF0, 0xF7}));
  EXPECT_EQ(heard[0].second, host.clock.now);
}

// What the program has not taken fills the link; the device keeps the rest, and the
// order holds across the wrap of the buffer.
TEST_F(MemoryLinkTest, RoomForWhatTheProgramHasNotTaken) {
  Bytes many(MemoryLink::kCapacity + 10);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i % 251);
  EXPECT_EQ(link.Put(many), MemoryLink::kCapacity);
  EXPECT_EQ(link.Put(Bytes{7}), 0u);
  const Bytes first = Take(100);
  EXPECT_EQ(first, Bytes(many.begin(), many.begin() + 100));
  EXPECT_EQ(link.Put(std::span<const uint8_t>(many).subspan(MemoryLink::kCapacity)), 10u);
  Bytes rest = Take(2 * MemoryLink::kCapacity);
  EXPECT_EQ(rest, Bytes(many.begin() + 100, many.end()));
}

TEST_F(MemoryLinkTest, OpenDropsWhatCameBeforeAndNamesThePort) {
  link.Put(Bytes{0x12, 0x34});
  EXPECT_EQ(link.Open(0x300), kOk);
  EXPECT_EQ(link.Waiting(), 0u);
  EXPECT_EQ(link.openedPort, 0x300);
  EXPECT_EQ(link.Close(1.0), kOk);
  EXPECT_EQ(link.opens, 1);
  EXPECT_EQ(link.closes, 1);
}

// The device is asked to speak before every look; a wait moves the clock until it has,
// or until the deadline, Esc (alone), a break or the device's going away.
TEST_F(MemoryLinkTest, WaitsForInput) {
  const struct {
    const char* name;
    double speaksAt;  // seconds from the start; < 0: never
    std::deque<int> keys;
    bool breaks;
    double goneAt;  // seconds from the start; < 0: never
    ErrorCode result;
    double took;  // seconds on the clock
    std::deque<int> keysLeft;
  } cases[] = {
      {"a byte has come", 0, {}, false, -1, kOk, 0, {}},
      {"a byte comes later", 0.5, {}, false, -1, kOk, 0.5, {}},
      {"a byte after the deadline", 2.5, {}, false, -1, kMidiTimeout, 2.0, {}},
      {"nothing", -1, {}, false, -1, kMidiTimeout, 2.0, {}},
      {"Esc", -1, {27}, false, -1, kMidiAbort, 0, {}},
      {"Esc before a byte that has come", 0, {27}, false, -1, kMidiAbort, 0, {}},
      {"an arrow key is no Esc", -1, {27, '[', 'A'}, false, -1, kMidiTimeout, 2.0, {}},
      {"a break", -1, {}, true, -1, kMidiAbort, 0, {}},
      {"the device goes away", -1, {}, false, 0.7, kMidiTimeout, 0.7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedBreaks breaks;
    MemoryLink fresh(host.clock, host.keyboard);
    const double start = host.clock.now;
    fresh.Attach({nullptr, [&](MemoryLink& to, double now) {
                    if (c.goneAt >= 0 && now >= start + c.goneAt - 1e-9) to.Fail();
                    if (c.speaksAt >= 0 && now >= start + c.speaksAt - 1e-9 && to.Waiting() == 0)
                      to.Put(Bytes{0x42});
                  }});
    host.keyboard.keys = c.keys;
    if (c.breaks) ::raise(SIGINT);
    EXPECT_EQ(fresh.AwaitInput(start + 2.0), c.result);
    EXPECT_NEAR(host.clock.now - start, c.took, 0.0015);
    EXPECT_EQ(host.keyboard.keys, c.keysLeft);
  }
}

TEST_F(MemoryLinkTest, AGoneDeviceTakesAndGivesNothing) {
  link.Put(Bytes{1});
  link.Fail();
  EXPECT_TRUE(link.Failed());
  EXPECT_EQ(link.Open(kDefaultMidiPort), kMidiTimeout);
  EXPECT_EQ(link.Send(Bytes{1}, 1.0), kMidiTimeout);
  EXPECT_EQ(link.Put(Bytes{2}), 0u);
  EXPECT_EQ(Take(4), Bytes{});
  const double start = host.clock.now;
  EXPECT_EQ(link.AwaitInput(start + 5.0), kMidiTimeout);
  EXPECT_EQ(host.clock.now, start);
  EXPECT_EQ(link.Close(1.0), kMidiTimeout);
}

// The reader takes runs from the link and gives them out one byte at a time, with the
// link's looks (deadline, Esc, break) before every byte, also the bytes it holds.
TEST_F(MemoryLinkTest, ReaderGivesBytesOneAtATime) {
  LinkReader reader(link, host.clock, host.keyboard);
  link.Put(Bytes{1, 2, 3});
  uint8_t byte = 0;
  ASSERT_EQ(reader.Next(host.clock.now + 1.0, byte), kOk);
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(link.Waiting(), 0u);  // the run is the reader's now
  ASSERT_TRUE(reader.TakeArrived(byte));
  EXPECT_EQ(byte, 2);
  host.keyboard.keys = {27};
  EXPECT_EQ(reader.Next(host.clock.now + 1.0, byte), kMidiAbort);  // with 3 held
  ASSERT_EQ(reader.Next(host.clock.now, byte), kMidiTimeout);       // the deadline has come
  ASSERT_EQ(reader.Next(host.clock.now + 1.0, byte), kOk);
  EXPECT_EQ(byte, 3);
  const double start = host.clock.now;
  EXPECT_EQ(reader.Next(start + 0.3, byte), kMidiTimeout);
  EXPECT_NEAR(host.clock.now - start, 0.3, 0.0015);

  // Arrived bytes are taken without a look at the keys; Drop forgets the held ones.
  link.Put(Bytes{4, 5});
  host.keyboard.keys = {27};
  ASSERT_TRUE(reader.TakeArrived(byte));
  EXPECT_EQ(byte, 4);
  EXPECT_EQ(host.keyboard.keys, (std::deque<int>{27}));
  reader.Drop();
  EXPECT_FALSE(reader.TakeArrived(byte));
}

// A device that never stops sending (a byte every millisecond) can neither stretch the
// wait nor keep Esc out.
TEST_F(MemoryLinkTest, AnEndlessStreamCannotStretchTheReadersWait) {
  link.Attach({nullptr, [&](MemoryLink& to, double) {
                 to.Put(Bytes{0xF8});
                 host.clock.now += 0.001;
               }});
  LinkReader reader(link, host.clock, host.keyboard);
  uint8_t byte = 0;
  const double start = host.clock.now;
  ErrorCode result = kOk;
  int bytes = 0;
  while ((result = reader.Next(start + 0.5, byte)) == kOk && bytes < 100000) ++bytes;
  EXPECT_EQ(result, kMidiTimeout);
  EXPECT_LT(host.clock.now - start, 0.6);
  host.keyboard.keys = {27};
  EXPECT_EQ(reader.Next(host.clock.now + 10.0, byte), kMidiAbort);
}

}  // namespace
}  // namespace kwm::test
