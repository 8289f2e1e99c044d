// The converter's copy loop, in the test process.
#include "converter/copy_loop.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace kwm::test {
namespace {

TEST(CopyLoop, PositionOfAFailedRead) {
  for (uint16_t blockSize : {120, 60, 40, 30}) {
    // two packets read, the third failed
    EXPECT_EQ(FailedReadPosition(true, 2 * blockSize, blockSize), 275);
  }
  EXPECT_EQ(FailedReadPosition(false, 10000, 5000), 10000);
}

}  // namespace
}  // namespace kwm::test
