#include <gtest/gtest.h>

#include "payload/zip_directory.h"
#include "payload/zip_read.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using packer::ZipCompression;

const std::string kPassword(settings::kContentPassword);

std::string NumberedName(std::size_t i) { return "files/f" + std::to_string(i) + ".txt"; }

TEST(Zip64Test, MoreThan65535EntriesReadBack) {
  constexpr std::size_t kCount = 65'536 + 5;
  platform::MemoryStream out;
  packer::ZipWriter writer(out, kPassword);
  packer::ZipEntryOptions options{ZipCompression::kStore};
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::string name = NumberedName(i);
    writer.AddEntry(name, ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()),
                    options);
  }
  writer.Finish();
  const Bytes& bytes = out.bytes();

  // The classic end record can't hold the count: it is saturated and zip64 records follow.
  const std::uint8_t* end = bytes.data() + bytes.size() - zipfmt::kEndOfCentralDirSize;
  EXPECT_EQ(zipfmt::Get16(end + 10), 0xFFFF);
  EXPECT_EQ(zipfmt::Get32(end - zipfmt::kZip64LocatorSize), zipfmt::kZip64LocatorSignature);

  const ZipDirectory directory = ZipDirectory::Read(out);
  ASSERT_EQ(directory.entries().size(), kCount);
  for (const std::size_t i : {std::size_t{0}, std::size_t{65'535}, kCount - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadZipEntry(out, NumberedName(i), kPassword), testing::BytesOf(NumberedName(i)));
  }
}

TEST(Zip64Test, Zip64ExtraFieldsAndEndRecordsAreHonoured) {
  // Forced zip64: every size and offset lives only in the zip64 extra fields and records.
  const Bytes text = testing::TextBytes(30'000);
  const Bytes noise = testing::NoiseBytes(3000);
  const Bytes bytes =
      testing::BuildZip({{"a.txt", text}, {"b.bin", noise, {ZipCompression::kStore}}}, kPassword,
                        /*force_zip64=*/true);
  platform::MemoryStream archive(bytes);
  const ZipDirectory directory = ZipDirectory::Read(archive);
  ASSERT_EQ(directory.entries().size(), 2u);
  const ZipEntryInfo& b = directory.entries()[1];
  EXPECT_EQ(b.uncompressed_size, noise.size());
  EXPECT_EQ(b.compressed_size, noise.size() + 12);
  EXPECT_GT(b.local_header_offset, 0u);
  EXPECT_EQ(ReadZipEntry(archive, "a.txt", kPassword), text);
  EXPECT_EQ(ReadZipEntry(archive, "b.bin", kPassword), noise);
}

}  // namespace
}  // namespace velumbra
