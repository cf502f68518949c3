// Finding the payload of a package that was signed after packing: its footer sits before the
// certificate table that signing appends; headers that say otherwise leave the old reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "payload/payload_footer.h"
#include "payload/pe_certificate_table.h"
#include "platform/stream.h"

namespace velumbra {
namespace {

constexpr std::size_t kHeadersSize = 0x200;
constexpr std::size_t kPeOffset = 0x40;
constexpr std::size_t kOptionalOffset = kPeOffset + 24;
constexpr std::size_t kPayloadSize = 100;
constexpr std::size_t kTableSize = 24;

enum class Width { k32, k64 };

void Set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t SecurityEntryOffset(Width width) {
  return kOptionalOffset + (width == Width::k64 ? 112 : 96) + std::size_t{4} * 8;
}

// The headers of a PE image, sixteen data directories, all empty, and no sections.
Bytes PeHeaders(Width width) {
  Bytes image(kHeadersSize, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Set32(image, 0x3C, kPeOffset);
  Set32(image, kPeOffset, 0x00004550);
  const bool wide = width == Width::k64;
  Set32(image, kPeOffset + 20, wide ? 0xF0 : 0xE0);  // optional header size
  Set32(image, kOptionalOffset, wide ? 0x20B : 0x10B);
  Set32(image, kOptionalOffset + (wide ? 108 : 92), 16);
  return image;
}

// Headers, a payload and its footer: a package as the packer writes it.
Bytes Package(Width width) {
  Bytes file = PeHeaders(width);
  file.insert(file.end(), kPayloadSize, 'p');
  const FooterBytes footer = EncodePayloadFooter(MakePayloadFooter(kHeadersSize, kPayloadSize));
  file.insert(file.end(), footer.begin(), footer.end());
  return file;
}

void SetSecurityDirectory(Bytes& file, Width width, std::size_t offset, std::size_t size) {
  Set32(file, SecurityEntryOffset(width), static_cast<std::uint32_t>(offset));
  Set32(file, SecurityEntryOffset(width) + 4, static_cast<std::uint32_t>(size));
}

// The package as signing leaves it: a certificate table appended and named by the headers.
Bytes Signed(Width width) {
  Bytes file = Package(width);
  SetSecurityDirectory(file, width, file.size(), kTableSize);
  file.insert(file.end(), kTableSize, 'c');
  return file;
}

// Signed after `padding` bytes of `fill` that align the table.
Bytes SignedAfterPadding(std::size_t padding, std::uint8_t fill) {
  Bytes file = Package(Width::k64);
  file.insert(file.end(), padding, fill);
  SetSecurityDirectory(file, Width::k64, file.size(), kTableSize);
  file.insert(file.end(), kTableSize, 'c');
  return file;
}

// Signed, then `change` applied to the result.
template <typename Change>
Bytes SignedAnd(Width width, Change change) {
  Bytes file = Signed(width);
  change(file);
  return file;
}

const std::size_t kPackageSize = Package(Width::k64).size();

struct FooterCase {
  const char* name;
  Bytes file;
  const char* problem;  // empty: the payload is found at kHeadersSize
};

TEST(SignedPayloadTest, TheFooterIsLookedForBeforeATableThatEndsTheFileOnly) {
  const std::vector<FooterCase> cases = {
      {"unsigned, 64-bit headers", Package(Width::k64), ""},
      {"unsigned, 32-bit headers", Package(Width::k32), ""},
      {"signed, 64-bit headers", Signed(Width::k64), ""},
      {"signed, 32-bit headers", Signed(Width::k32), ""},
      {"signed after 4 zeros that align the table", SignedAfterPadding(4, 0), ""},
      {"signed after 7 zeros that align the table", SignedAfterPadding(7, 0), ""},
      {"signed after 8 zeros", SignedAfterPadding(8, 0), "A2_3"},
      {"signed after 4 bytes that are not zeros", SignedAfterPadding(4, 'z'), "A2_3"},
      {"signed with a second table's worth of signatures",
       SignedAnd(Width::k64,
                 [](Bytes& file) {
                   file.insert(file.end(), kTableSize, 'd');
                   SetSecurityDirectory(file, Width::k64, kPackageSize, 2 * kTableSize);
                 }),
       ""},
      {"signed, directory of size 0",
       SignedAnd(Width::k64,
                 [](Bytes& file) { SetSecurityDirectory(file, Width::k64, kPackageSize, 0); }),
       "A2_3"},
      {"signed, directory pointing past the end",
       SignedAnd(Width::k64,
                 [](Bytes& file) {
                   SetSecurityDirectory(file, Width::k64, file.size() + 8, kTableSize);
                 }),
       "A2_3"},
      {"signed, directory ending past the end",
       SignedAnd(
           Width::k64,
           [](Bytes& file) { SetSecurityDirectory(file, Width::k64, kPackageSize, 0xFFFFFFFF); }),
       "A2_3"},
      {"signed, directory reaching into the footer",
       SignedAnd(Width::k64,
                 [](Bytes& file) {
                   SetSecurityDirectory(file, Width::k64, kPackageSize - 20, kTableSize + 20);
                 }),
       "A2_3"},
      {"signed, directory starting inside the headers",
       SignedAnd(Width::k64,
                 [](Bytes& file) { SetSecurityDirectory(file, Width::k64, 0, file.size()); }),
       "A2_3"},
      {"signed, 32-bit headers read as 64-bit ones",
       SignedAnd(Width::k32, [](Bytes& file) { Set32(file, kOptionalOffset, 0x20B); }), "A2_3"},
      {"signed, four directories only",
       SignedAnd(Width::k64, [](Bytes& file) { Set32(file, kOptionalOffset + 108, 4); }), "A2_3"},
      {"signed, optional header too short for the directory",
       SignedAnd(Width::k64, [](Bytes& file) { Set32(file, kPeOffset + 20, 0x70); }), "A2_3"},
      {"signed, headers offset past the end",
       SignedAnd(Width::k64, [](Bytes& file) { Set32(file, 0x3C, 0x7FFFFFF0); }), "A2_3"},
      {"unsigned, directory reaching into the footer",
       [] {
         Bytes file = Package(Width::k64);
         SetSecurityDirectory(file, Width::k64, kPackageSize - 20, 20);
         return file;
       }(),
       ""},
      {"unsigned, directory pointing past the end",
       [] {
         Bytes file = Package(Width::k32);
         SetSecurityDirectory(file, Width::k32, kPackageSize + 4, kTableSize);
         return file;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MemoryStream stream(c.file);
    PayloadFooter footer;
    const std::string problem = CheckPayloadFooter(stream, footer);
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(footer.PayloadOffset, static_cast<std::int64_t>(kHeadersSize));
      EXPECT_EQ(footer.PayloadSize, static_cast<std::int64_t>(kPayloadSize));
    } else {
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
  }
}

TEST(SignedPayloadTest, ShortOrForeignFilesHaveNoDirectoryAndEndWhereTheyEnd) {
  const Bytes headers = PeHeaders(Width::k64);
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"only the letters MZ", {'M', 'Z'}},
      {"cut inside the PE signature", Bytes(headers.begin(), headers.begin() + kPeOffset + 2)},
      {"cut before the directories",
       Bytes(headers.begin(), headers.begin() + SecurityEntryOffset(Width::k64) + 4)},
      {"an ELF file", {0x7F, 'E', 'L', 'F', 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MemoryStream stream(c.file);
    EXPECT_FALSE(ReadCertificateDirectory(stream).has_value());
    EXPECT_EQ(PayloadRegionEnd(stream), static_cast<std::int64_t>(c.file.size()));
  }
}

TEST(SignedPayloadTest, TheDirectoryIsReadFromEitherHeaderWidth) {
  for (const Width width : {Width::k32, Width::k64}) {
    SCOPED_TRACE(width == Width::k64 ? "64-bit" : "32-bit");
    platform::MemoryStream stream(Signed(width));
    const std::optional<CertificateDirectory> directory = ReadCertificateDirectory(stream);
    ASSERT_TRUE(directory.has_value());
    EXPECT_EQ(directory->entry_offset, static_cast<std::int64_t>(SecurityEntryOffset(width)));
    EXPECT_EQ(directory->table_offset, kPackageSize);
    EXPECT_EQ(directory->table_size, kTableSize);
    EXPECT_EQ(PayloadRegionEnd(stream), static_cast<std::int64_t>(kPackageSize));
  }
}

}  // namespace
}  // namespace velumbra
