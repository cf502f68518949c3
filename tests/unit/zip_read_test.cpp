#include "payload/zip_read.h"

#include <gtest/gtest.h>

#include <functional>

#include "payload/zip_error.h"
#include "platform/ansi_codepage.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using packer::ZipCompression;
using testing::BuildZip;
using testing::BytesOf;
using testing::FixtureEntry;

const std::string kPassword(settings::kContentPassword);

ZipErrorKind ErrorKindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ZipError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no ZipError raised";
  return ZipErrorKind::kNotAnArchive;
}

TEST(ReadZipEntryTest, EveryKindOfEntryReadsBackByteForByte) {
  struct Case {
    std::string name;
    Bytes data;
    ZipCompression compression;
    bool encrypt;
  };
  const std::vector<Case> cases = {
      {"empty-stored.bin", {}, ZipCompression::kStore, true},
      {"empty-deflated.txt", {}, ZipCompression::kDeflate, true},
      {"one.bin", {0x42}, ZipCompression::kStore, true},
      {"one.txt", {0x42}, ZipCompression::kDeflate, true},
      {"media/clip.mp4", testing::NoiseBytes(200'000, 3), ZipCompression::kStore, true},
      {"css/site.css", testing::TextBytes(300'000), ZipCompression::kDeflate, true},
      {"noise.dat", testing::NoiseBytes(70'000, 4), ZipCompression::kDeflate, true},
      {"clear/stored.txt", BytesOf("in the clear"), ZipCompression::kStore, false},
      {"clear/deflated.txt", testing::TextBytes(5000), ZipCompression::kDeflate, false},
  };
  std::vector<FixtureEntry> entries;
  for (const Case& c : cases) entries.push_back({c.name, c.data, {c.compression, c.encrypt}});
  platform::MemoryStream archive(BuildZip(entries));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    archive.Seek(12345);  // reading starts over at 0 whatever the position
    EXPECT_EQ(ReadZipEntry(archive, c.name, kPassword), c.data);
  }
}

TEST(ReadZipEntryTest, DecryptsAndInflatesLikeInfoZip) {
  // zip -P 'pa$$w0rd' -X: a.txt deflated, b.bin stored, both encrypted. Info-ZIP sets bit 3
  // and makes the check byte the high byte of the file time, so the shell refuses them
  // like any data-descriptor entry.
  Bytes bytes = {
#include "tests/unit/zip_info_zip_vector.inc"
  };
  {
    platform::MemoryStream archive(bytes);
    EXPECT_EQ(ErrorKindOf([&] { ReadZipEntry(archive, "a.txt", "pa$$w0rd"); }),
              ZipErrorKind::kBadPassword);
  }
  // With each local CRC-32's high byte set to the time's, the check passes; decryption,
  // inflation and the CRC-32 (from the directory) then have to match Info-ZIP's own.
  for (const std::size_t local : {std::size_t{0}, std::size_t{0x5c}})
    bytes[local + 17] = bytes[local + 11];
  platform::MemoryStream archive(bytes);
  EXPECT_EQ(ReadZipEntry(archive, "a.txt", "pa$$w0rd"),
            BytesOf("Hello from Info-ZIP, hello hello hello hello!\n"));
  EXPECT_EQ(ReadZipEntry(archive, "B.BIN", "pa$$w0rd"), BytesOf("stored bytes"));
}

TEST(ReadZipEntryTest, FindsTheEndRecordBehindAnyComment) {
  const Bytes plain = BuildZip({{"a.txt", BytesOf("commented")}});
  // A comment may itself hold the end record's signature; the record whose comment reaches
  // exactly to the end of the archive is the real one.
  Bytes tricky = {0x50, 0x4b, 0x05, 0x06};
  tricky.resize(40, 0x00);
  for (const Bytes& comment :
       {Bytes{}, BytesOf("hello"), testing::TextBytes(3000), testing::TextBytes(0xFFFF), tricky}) {
    SCOPED_TRACE(comment.size());
    Bytes bytes = plain;
    bytes[bytes.size() - 2] = static_cast<std::uint8_t>(comment.size());
    bytes[bytes.size() - 1] = static_cast<std::uint8_t>(comment.size() >> 8);
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    platform::MemoryStream archive(bytes);
    EXPECT_EQ(ReadZipEntry(archive, "a.txt", kPassword), BytesOf("commented"));
  }
}

TEST(ReadZipEntryToStreamTest, WritesFromPositionZeroOnlyWhenThereAreBytes) {
  platform::MemoryStream archive(BuildZip({{"a.txt", BytesOf("abc")}, {"empty.txt", {}}}));

  platform::MemoryStream fresh;
  ReadZipEntryToStream(archive, "empty.txt", kPassword, fresh);
  EXPECT_EQ(fresh.Size(), 0);

  platform::MemoryStream used(BytesOf("previous"));
  used.Seek(8);
  ReadZipEntryToStream(archive, "empty.txt", kPassword, used);
  EXPECT_EQ(used.bytes(), BytesOf("previous"));
  EXPECT_EQ(used.Position(), 8);

  // Not truncated first: the entry overwrites the start only.
  ReadZipEntryToStream(archive, "a.txt", kPassword, used);
  EXPECT_EQ(used.bytes(), BytesOf("abcvious"));
}

TEST(ReadZipEntryTest, NamesMatchIgnoringOnlyAsciiCase) {
  platform::MemoryStream archive(BuildZip({
      {"css/site.css", BytesOf("site")},
      {"straße/é.txt", BytesOf("accent")},
      {"Readme.txt", BytesOf("first")},
      {"README.TXT", BytesOf("second")},
  }));
  struct Case {
    const char* wanted;
    const char* content;  // nullptr: no entry found
  } const cases[] = {
      {"css/site.css", "site"},
      {"css/Site.CSS", "site"},
      {"CSS/SITE.CSS", "site"},
      {"STRASSE/é.txt", nullptr},
      {"STRAßE/é.TXT", "accent"},
      {"straße/É.txt", nullptr},
      {"readme.txt", "first"},
      {"README.TXT", "first"},
      {"css/site.cs", nullptr},
      {"/css/site.css", nullptr},
      {"", nullptr},
      {"css\\site.css", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    if (c.content) {
      EXPECT_EQ(ReadZipEntry(archive, c.wanted, kPassword), BytesOf(c.content));
    } else {
      EXPECT_EQ(ErrorKindOf([&] { ReadZipEntry(archive, c.wanted, kPassword); }),
                ZipErrorKind::kEntryNotFound);
    }
  }
}

TEST(ReadZipEntryTest, NamesWithoutTheUtf8FlagAreReadThroughTheAnsiCodePage) {
  const std::string name = "café/menü.txt";
  if (platform::AnsiToUtf8(platform::Utf8ToAnsi(name)) != name)
    GTEST_SKIP() << "the ANSI code page can't represent the name";
  packer::ZipEntryOptions ansi;
  ansi.ansi_name = true;
  platform::MemoryStream archive(BuildZip({{name, BytesOf("ansi"), ansi}}));
  EXPECT_EQ(ReadZipEntry(archive, "CAFé/MENü.TXT", kPassword), BytesOf("ansi"));
}

// Each case damages a valid archive of three entries and names the entry to read.
TEST(ReadZipEntryTest, BrokenArchivesRaiseTheMatchingError) {
  packer::ZipEntryOptions stored{ZipCompression::kStore};
  const std::vector<FixtureEntry> entries = {
      {"stored.bin", testing::NoiseBytes(4000), stored},
      {"deflated.txt", testing::TextBytes(20'000)},
      {"other.txt", BytesOf("other")},
  };
  const Bytes good = BuildZip(entries);
  using testing::CentralHeaderOffset;
  using testing::DataOffset;
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* entry;
    std::string password;
    ZipErrorKind expected;
  };
  const std::vector<Case> cases = {
      {"wrong password", [&] { return good; }, "deflated.txt", "Zp4!rW8q#Nc2LX",
       ZipErrorKind::kBadPassword},
      {"no such entry", [&] { return good; }, "missing.txt", kPassword,
       ZipErrorKind::kEntryNotFound},
      {"empty stream", [] { return Bytes{}; }, "other.txt", kPassword, ZipErrorKind::kNotAnArchive},
      {"not a zip", [] { return testing::TextBytes(100'000); }, "other.txt", kPassword,
       ZipErrorKind::kNotAnArchive},
      {"end cut off", [&] { return Bytes(good.begin(), good.end() - 30); }, "other.txt", kPassword,
       ZipErrorKind::kNotAnArchive},
      {"first half only", [&] { return Bytes(good.begin(), good.begin() + good.size() / 2); },
       "other.txt", kPassword, ZipErrorKind::kNotAnArchive},
      {"directory offset beyond the end",
       [&] {
         Bytes b = good;
         testing::Put32At(b, b.size() - 6, 0x7FFFFFF0);
         return b;
       },
       "other.txt", kPassword, ZipErrorKind::kNotAnArchive},
      {"stored data flipped",
       [&] {
         Bytes b = good;
         b[DataOffset(b, 0) + 100] ^= 0x01;
         return b;
       },
       "stored.bin", kPassword, ZipErrorKind::kCrcMismatch},
      {"CRC in the directory wrong",
       [&] {
         Bytes b = good;
         b[CentralHeaderOffset(b, 1) + 16] ^= 0x01;
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kCrcMismatch},
      {"compressed size beyond the archive",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 1) + 20, 0x7FFFFFF0);
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kTruncated},
      {"local header offset beyond the archive",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 2) + 42, 0x7FFFFFF0);
         return b;
       },
       "other.txt", kPassword, ZipErrorKind::kTruncated},
      {"local header missing",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 2) + 42, 1);
         return b;
       },
       "other.txt", kPassword, ZipErrorKind::kCorruptData},
      {"declared size larger than the data",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 1) + 24, 20'001);
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kCorruptData},
      {"declared size smaller than the data",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 1) + 24, 19'999);
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kCorruptData},
      {"declared size beyond what deflate can give",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 1) + 24, 0xFFFFFFF0);
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kCorruptData},
      {"stored sizes disagree",
       [&] {
         Bytes b = good;
         testing::Put32At(b, CentralHeaderOffset(b, 0) + 24, 3999);
         return b;
       },
       "stored.bin", kPassword, ZipErrorKind::kCorruptData},
      {"unknown method",
       [&] {
         Bytes b = good;
         b[CentralHeaderOffset(b, 1) + 10] = 12;  // bzip2
         return b;
       },
       "deflated.txt", kPassword, ZipErrorKind::kUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MemoryStream archive(c.make());
    EXPECT_EQ(ErrorKindOf([&] { ReadZipEntry(archive, c.entry, c.password); }), c.expected);
  }
}

TEST(ReadZipEntryTest, DamagedDeflateDataRaisesAnError) {
  // Flipping any one byte of the deflated data breaks either the stream or the CRC-32.
  const Bytes good = BuildZip({{"deflated.txt", testing::TextBytes(20'000)}});
  const std::size_t data = testing::DataOffset(good, 0) + 12;
  const std::size_t data_size = testing::CentralHeaderOffset(good, 0) - data;
  for (std::size_t i = 0; i < data_size; i += 7) {
    Bytes bad = good;
    bad[data + i] ^= 0x20;
    platform::MemoryStream archive(bad);
    const ZipErrorKind kind =
        ErrorKindOf([&] { ReadZipEntry(archive, "deflated.txt", kPassword); });
    EXPECT_TRUE(kind == ZipErrorKind::kCorruptData || kind == ZipErrorKind::kCrcMismatch)
        << "byte " << i << " kind " << static_cast<int>(kind);
  }
}

TEST(ReadZipEntryTest, EntriesWithADataDescriptorFailTheCheckByte) {
  packer::ZipEntryOptions descriptor;
  descriptor.data_descriptor = true;
  const Bytes data = BytesOf("written while streaming");
  platform::MemoryStream archive(BuildZip({{"late.txt", data, descriptor}}));
  EXPECT_EQ(ErrorKindOf([&] { ReadZipEntry(archive, "late.txt", kPassword); }),
            ZipErrorKind::kBadPassword);

  // The same entry in the clear needs no check byte and reads back.
  descriptor.encrypt = false;
  platform::MemoryStream clear(BuildZip({{"late.txt", data, descriptor}}));
  EXPECT_EQ(ReadZipEntry(clear, "late.txt", kPassword), data);
}

}  // namespace
}  // namespace velumbra
