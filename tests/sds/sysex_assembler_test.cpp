/*
 * Each test feeds a byte stream to SysexAssembler one byte at a time and collects every message it
 * reports complete, so the expected lists show which framings give a whole F0…F7 message and which
 * give nothing. Real-time bytes (F8, FE, FF) inside a message are skipped, bytes outside a message
 * are ignored, a new F0 restarts, another status byte breaks the message off, and a message over
 * kCapacity is lost whole.
 */
#include "sds/sysex_assembler.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kwm {
namespace {

using Bytes = std::vector<uint8_t>;

// Every message the assembler completes from a stream, in order.
std::vector<Bytes> Messages(const Bytes& stream) {
  SysexAssembler assembler;
  std::vector<Bytes> out;
  for (uint8_t b : stream) {
    // Message() is copied only at the moment Feed reports a completed message.
    if (assembler.Feed(b)) out.emplace_back(assembler.Message().begin(), assembler.Message().end());
  }
  return out;
}

const Bytes kAck = {0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7};

TEST(SysexAssembler, WhatARealLinkCarries) {
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<Bytes> expected;
  };
  const Case cases[] = {
      {"plain message", kAck, {kAck}},
      {"clock before and inside", {0xF8, 0xF0, 0x7E, 0xF8, 0x00, 0x7F, 0xFE, 0x05, 0xFF, 0xF7}, {kAck}},
      {"bytes outside a message", {0x01, 0x90, 0x40, 0x7F, 0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7, 0x33}, {kAck}},
      {"new F0 restarts", {0xF0, 0x7E, 0x00, 0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7}, {kAck}},
      {"status byte breaks off", {0xF0, 0x7E, 0x00, 0x90, 0x7F, 0x05, 0xF7}, {}},
      {"F7 without F0", {0xF7, 0x00, 0xF7}, {}},
      {"two in a row", {0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7, 0xF0, 0x7E, 0x00, 0x7F, 0x05, 0xF7},
       {kAck, kAck}},
  };
  for (const Case& c : cases) EXPECT_EQ(Messages(c.stream), c.expected) << c.what;
}

TEST(SysexAssembler, OverlongMessageIsDroppedWholeAndTheNextOneKept) {
  Bytes stream = {0xF0};
  // kCapacity filler bytes plus F0 and F7 make kCapacity + 2 bytes, which is too long; none of it
  // comes out, yet the kAck right after it still does.
  stream.insert(stream.end(), SysexAssembler::kCapacity, 0x11);
  stream.push_back(0xF7);
  stream.insert(stream.end(), kAck.begin(), kAck.end());
  EXPECT_EQ(Messages(stream), std::vector<Bytes>{kAck});

  Bytes exact = {0xF0};
  // kCapacity - 2 filler bytes plus F0 and F7 is exactly kCapacity bytes, the longest message that
  // is still kept whole.
  exact.insert(exact.end(), SysexAssembler::kCapacity - 2, 0x22);
  exact.push_back(0xF7);
  ASSERT_EQ(Messages(exact).size(), 1u);
  EXPECT_EQ(Messages(exact)[0].size(), SysexAssembler::kCapacity);
}

}  // namespace
}  // namespace kwm
