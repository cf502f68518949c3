#include "platform/stream.h"

#include <gtest/gtest.h>

namespace velumbra::platform {
namespace {

TEST(MemoryStreamTest, WritePastEndExtendsAndReadStopsAtEnd) {
  MemoryStream stream;
  stream.Seek(2);
  const std::uint8_t data[] = {7, 8};
  stream.Write(data, 2);
  EXPECT_EQ(stream.bytes(), (Bytes{0, 0, 7, 8}));
  stream.Seek(3);
  std::uint8_t out[4] = {};
  EXPECT_EQ(stream.Read(out, 4), 1u);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(stream.Read(out, 4), 0u);
  stream.Seek(1);
  EXPECT_THROW(stream.ReadExact(out, 4), std::runtime_error);
}

}  // namespace
}  // namespace velumbra::platform
