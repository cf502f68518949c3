#include "payload/zip_entry_reader.h"

#include <gtest/gtest.h>

#include "payload/zip_error.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using packer::ZipCompression;
using testing::BuildZip;

const std::string kPassword(settings::kContentPassword);

Bytes ReadInChunks(ZipEntryReader& reader, std::size_t chunk, std::size_t* calls = nullptr) {
  Bytes out;
  Bytes buffer(chunk);
  while (const std::size_t got = reader.Read(buffer)) {
    EXPECT_LE(got, chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (calls) ++*calls;
  }
  return out;
}

TEST(ZipEntryReaderTest, SmallBuffersGiveTheSameBytes) {
  const Bytes text = testing::TextBytes(150'000);
  const Bytes noise = testing::NoiseBytes(90'001, 7);
  platform::MemoryStream archive(BuildZip({
      {"a.txt", text},
      {"b.bin", noise, {ZipCompression::kStore}},
      {"c.bin", noise, {ZipCompression::kDeflate}},
  }));
  const ZipDirectory directory = ZipDirectory::Read(archive);
  for (const std::size_t chunk : {1u, 7u, 4096u, 1u << 20}) {
    for (const auto& [name, expected] :
         {std::pair{"a.txt", &text}, std::pair{"b.bin", &noise}, std::pair{"c.bin", &noise}}) {
      SCOPED_TRACE(std::string(name) + " chunk " + std::to_string(chunk));
      ZipEntryReader reader(archive, directory.Get(name), kPassword);
      EXPECT_EQ(reader.size(), expected->size());
      EXPECT_EQ(ReadInChunks(reader, chunk), *expected);
      EXPECT_TRUE(reader.AtEnd());
    }
  }
}

TEST(ZipEntryReaderTest, OtherUsersOfTheStreamBetweenReadsDoNotDisturbIt) {
  const Bytes text = testing::TextBytes(100'000);
  platform::MemoryStream archive(BuildZip({{"a.txt", text}, {"b.txt", text}}));
  const ZipDirectory directory = ZipDirectory::Read(archive);
  ZipEntryReader first(archive, directory.Get("a.txt"), kPassword);
  ZipEntryReader second(archive, directory.Get("b.txt"), kPassword);
  Bytes a, b, buffer(999);
  while (!first.AtEnd() || !second.AtEnd()) {
    std::size_t got = first.Read(buffer);
    a.insert(a.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    got = second.Read(buffer);
    b.insert(b.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
}

TEST(ZipEntryReaderTest, CrcIsCheckedByTheCallThatReachesTheEnd) {
  Bytes bytes = BuildZip({{"b.bin", testing::NoiseBytes(10'000), {ZipCompression::kStore}}});
  bytes[testing::DataOffset(bytes, 0) + 12 + 5] ^= 0x80;
  platform::MemoryStream archive(bytes);
  const ZipDirectory directory = ZipDirectory::Read(archive);
  ZipEntryReader reader(archive, directory.Get("b.bin"), kPassword);
  Bytes buffer(4000);
  EXPECT_EQ(reader.Read(buffer), 4000u);
  EXPECT_EQ(reader.Read(buffer), 4000u);
  try {
    reader.Read(buffer);
    FAIL() << "no CRC error";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.kind(), ZipErrorKind::kCrcMismatch);
  }
}

TEST(ZipEntryReaderTest, StoredEntryResumesFromASavePoint) {
  const Bytes noise = testing::NoiseBytes(50'000, 9);
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypted" : "clear");
    packer::ZipEntryOptions options{ZipCompression::kStore, encrypt};
    platform::MemoryStream archive(BuildZip({{"v.mp4", noise, options}}));
    const ZipDirectory directory = ZipDirectory::Read(archive);
    const ZipEntryInfo& entry = directory.Get("v.mp4");

    ZipEntryReader reader(archive, entry, kPassword);
    Bytes head(12'345);
    ASSERT_EQ(reader.Read(head), head.size());
    const ZipReadPoint point = reader.SavePoint();
    EXPECT_EQ(point.plain_offset, head.size());

    // A second handle on the same bytes, as another request of the server would have.
    platform::MemoryStream other(archive.bytes());
    ZipEntryReader resumed(other, entry, point);
    EXPECT_EQ(resumed.plain_offset(), head.size());
    const Bytes tail = ReadInChunks(resumed, 10'000);
    ASSERT_EQ(head.size() + tail.size(), noise.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), noise.begin() + 12'345));
  }
}

TEST(ZipEntryReaderTest, ResumingWithABrokenPointFailsTheCrc) {
  const Bytes noise = testing::NoiseBytes(5000, 2);
  platform::MemoryStream archive(BuildZip({{"v.mp4", noise, {ZipCompression::kStore}}}));
  const ZipDirectory directory = ZipDirectory::Read(archive);
  ZipEntryReader reader(archive, directory.Get("v.mp4"), kPassword);
  Bytes head(1000);
  reader.Read(head);
  ZipReadPoint point = reader.SavePoint();
  point.crc32 ^= 1;
  ZipEntryReader resumed(archive, directory.Get("v.mp4"), point);
  EXPECT_THROW(ReadInChunks(resumed, 4096), ZipError);

  point.plain_offset = noise.size() + 1;
  EXPECT_THROW(ZipEntryReader(archive, directory.Get("v.mp4"), point), ZipError);
}

}  // namespace
}  // namespace velumbra
