#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/memory_size.h"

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

namespace velumbra {
namespace {

constexpr bool kNarrowSize = sizeof(std::size_t) < sizeof(std::uint64_t);

TEST(MemorySizeTest, FileCountsThatDoNotFitInMemoryAreRefused) {
  EXPECT_EQ(MemorySize(std::int64_t{0}), 0u);
  EXPECT_EQ(MemorySize(std::uint16_t{65535}), 65535u);
  EXPECT_EQ(MemorySize(std::uint64_t{std::numeric_limits<std::size_t>::max()}),
            std::numeric_limits<std::size_t>::max());
  EXPECT_THROW(MemorySize(std::int64_t{-1}), std::length_error);
  EXPECT_THROW(MemorySize(-1), std::length_error);
  if constexpr (kNarrowSize) {
    // 32-bit processes: 4 GiB + 3 must not come out as 3.
    EXPECT_THROW(MemorySize(std::int64_t{(std::int64_t{1} << 32) + 3}), std::length_error);
    EXPECT_THROW(MemorySize(std::uint64_t{std::numeric_limits<std::size_t>::max()} + 1),
                 std::length_error);
  }
}

// Claims a size and serves zeros; no bytes behind it.
class ClaimedSizeStream : public platform::Stream {
 public:
  explicit ClaimedSizeStream(std::int64_t size) : size_(size) {}
  std::size_t Read(void* buffer, std::size_t size) override {
    std::memset(buffer, 0, size);
    return size;
  }
  void Write(const void*, std::size_t) override {}
  void Seek(std::int64_t) override {}
  std::int64_t Position() const override { return 0; }
  std::int64_t Size() const override { return size_; }

 private:
  std::int64_t size_;
};

TEST(MemorySizeTest, ReadAllAndMemoryStreamsRefuseWhatMemoryCannotHold) {
  ClaimedSizeStream negative(-5);
  EXPECT_THROW(platform::ReadAll(negative), std::length_error);
  platform::MemoryStream stream;
  stream.Seek(std::numeric_limits<std::int64_t>::max());
  const std::uint8_t byte = 1;
  EXPECT_THROW(stream.Write(&byte, 1), std::length_error);
  EXPECT_TRUE(stream.bytes().empty());
  if constexpr (kNarrowSize) {
    ClaimedSizeStream past_4gib((std::int64_t{1} << 32) + 3);
    EXPECT_THROW(platform::ReadAll(past_4gib), std::length_error);
  }
}

}  // namespace
}  // namespace velumbra
