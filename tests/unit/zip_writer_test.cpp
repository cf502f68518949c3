/*
 * Checks the packer's zip writer by reading its output back. The support helpers build small
 * archives in memory, and the payload's directory reader and entry reader parse them again; some
 * checks also read raw header fields straight from the archive bytes. The cases cover the choice
 * between storing and deflating by file name, the flags and sizes that each local header must
 * carry, the random encryption header, and an archive written behind bytes that the stream already
 * holds.
 */
#include "tools/packer/zip_writer.h"

#include <gtest/gtest.h>

#include "payload/zip_directory.h"
#include "payload/zip_read.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra::packer {
namespace {

// The expected method follows the name's last extension, with case ignored. 'b.JPEG' is stored
// like 'a.jpg', and 'a.tar.gz' is stored by its '.gz'. 'v1.jpg/notes.txt' and 'png/readme' are
// deflated, because an extension earlier in the path does not count.
TEST(CompressionForNameTest, StoresWhatIsCompressedAlready) {
  struct Case {
    const char* name;
    ZipCompression expected;
  } const cases[] = {
      {"img/a.jpg", ZipCompression::kStore},
      {"img/b.JPEG", ZipCompression::kStore},
      {"c.png", ZipCompression::kStore},
      {"v/intro.mp4", ZipCompression::kStore},
      {"s.mp3", ZipCompression::kStore},
      {"f/x.woff2", ZipCompression::kStore},
      {"pkg.zip", ZipCompression::kStore},
      {"a.tar.gz", ZipCompression::kStore},
      {"index.html", ZipCompression::kDeflate},
      {"css/site.css", ZipCompression::kDeflate},
      {"app.js", ZipCompression::kDeflate},
      {"icon.svg", ZipCompression::kDeflate},
      {"README", ZipCompression::kDeflate},
      {"png/readme", ZipCompression::kDeflate},
      {"v1.jpg/notes.txt", ZipCompression::kDeflate},
      {"data.json", ZipCompression::kDeflate},
      // Fonts and archives that are not compressed themselves gain from deflating, as the
      // README says.
      {"f/x.woff", ZipCompression::kStore},
      {"f/body.ttf", ZipCompression::kDeflate},
      {"f/head.OTF", ZipCompression::kDeflate},
      {"bundle.tar", ZipCompression::kDeflate},
      {"bundle.tgz", ZipCompression::kStore},
  };
  for (const auto& c : cases) {
    // One loop checks every case, so each failure is tagged with the name that caused it.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompressionForName(c.name), c.expected);
  }
}

TEST(ZipWriterTest, HeadersCarryWhatTheShellNeeds) {
  const Bytes data = testing::TextBytes(1000);
  // Both entries hold the same 1000 bytes of repeated text, so the deflated entry must come out
  // smaller than the data. One name is plain ASCII and the other is not.
  const Bytes bytes = testing::BuildZip({
      {"index.html", data},
      {"图片/logo.png", data, {ZipCompression::kStore}},
  });
  platform::MemoryStream archive(bytes);
  const ZipDirectory directory = ZipDirectory::Read(archive);
  ASSERT_EQ(directory.entries().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ZipEntryInfo& entry = directory.entries()[i];
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(entry.IsEncrypted());
    // Without a data descriptor, the CRC-32 and the compressed size must already sit in the local
    // header. The next two checks read them at offsets 14 and 18 of that header.
    EXPECT_EQ(entry.flags & zipfmt::kFlagDataDescriptor, 0);
    const std::size_t local = entry.local_header_offset;
    EXPECT_EQ(zipfmt::Get32(&bytes[local + 14]), entry.crc32) << "local header CRC-32";
    EXPECT_EQ(zipfmt::Get32(&bytes[local + 18]), entry.compressed_size);
  }
  EXPECT_EQ(directory.entries()[0].method, zipfmt::kMethodDeflated);
  // The UTF-8 name flag is expected only on the entry whose name has non-ASCII characters.
  EXPECT_EQ(directory.entries()[0].flags & zipfmt::kFlagUtf8Name, 0) << "ASCII name";
  EXPECT_LT(directory.entries()[0].compressed_size, data.size());
  EXPECT_EQ(directory.entries()[1].method, zipfmt::kMethodStored);
  EXPECT_NE(directory.entries()[1].flags & zipfmt::kFlagUtf8Name, 0) << "non-ASCII name";
  EXPECT_EQ(directory.entries()[1].name, "图片/logo.png");
}

TEST(ZipWriterTest, EncryptionHeadersDifferBetweenRuns) {
  const Bytes data = testing::BytesOf("same content");
  const Bytes first = testing::BuildZip({{"a.txt", data}});
  const Bytes second = testing::BuildZip({{"a.txt", data}});
  // The 11 bytes at an entry's data offset are its encryption header. Two builds from identical
  // input and the same password must differ in those bytes.
  const std::size_t header = testing::DataOffset(first, 0);
  EXPECT_NE(Bytes(first.begin() + header, first.begin() + header + 11),
            Bytes(second.begin() + header, second.begin() + header + 11));
}

TEST(ZipWriterTest, AppendsBehindExistingBytesWithAbsoluteOffsets) {
  platform::MemoryStream out(testing::BytesOf("executable image"));
  // The 16 bytes of the prefix stay in place, and the writer begins at the stream's current
  // position. ReadZipEntry reads from the whole stream, so it finds the entry only if the recorded
  // offsets count from the stream's first byte.
  out.Seek(out.Size());
  ZipWriter writer(out, std::string(settings::kContentPassword));
  writer.AddEntry("a.txt", testing::BytesOf("payload"), {});
  writer.Finish();
  EXPECT_EQ(ReadZipEntry(out, "a.txt", settings::kContentPassword), testing::BytesOf("payload"));
}

}  // namespace
}  // namespace velumbra::packer
