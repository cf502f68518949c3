#include "payload/pe_certificate_table.h"

#include <array>

namespace velumbra {
namespace {

constexpr std::uint32_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeMagic = 0x4550;          // "PE\0\0"
constexpr std::uint32_t kPe32Magic = 0x10B;         // 32-bit optional header
constexpr std::uint32_t kPe64Magic = 0x20B;         // 64-bit optional header
constexpr std::uint32_t kSecurityIndex = 4;         // the directory of the certificate table
constexpr std::int64_t kCertificateHeaderSize = 8;  // length, revision, type of one entry

// A little-endian number of `count` bytes at `offset`, or nullopt when it lies outside.
std::optional<std::uint32_t> ReadNumber(platform::Stream& file, std::int64_t offset,
                                        std::size_t count) {
  const std::int64_t size = file.Size();
  if (offset < 0 || offset > size || static_cast<std::int64_t>(count) > size - offset) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 4> bytes{};
  file.Seek(offset);
  file.ReadExact(bytes.data(), count);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace

std::optional<CertificateDirectory> ReadCertificateDirectory(platform::Stream& file) {
  if (ReadNumber(file, 0, 2) != kDosMagic) return std::nullopt;
  const auto pe = ReadNumber(file, 0x3C, 4);
  if (!pe || ReadNumber(file, *pe, 4) != kPeMagic) return std::nullopt;
  const std::int64_t optional = std::int64_t{*pe} + 24;
  const auto optional_size = ReadNumber(file, std::int64_t{*pe} + 20, 2);
  const auto magic = ReadNumber(file, optional, 2);
  if (!optional_size || (magic != kPe32Magic && magic != kPe64Magic)) return std::nullopt;
  const bool wide = magic == kPe64Magic;
  const auto directory_count = ReadNumber(file, optional + (wide ? 108 : 92), 4);
  if (!directory_count || *directory_count <= kSecurityIndex) return std::nullopt;

  CertificateDirectory directory;
  directory.entry_offset = optional + (wide ? 112 : 96) + std::int64_t{8} * kSecurityIndex;
  // The entry must lie inside the optional header the file declares.
  if (directory.entry_offset + 8 > optional + *optional_size) return std::nullopt;
  const auto table_offset = ReadNumber(file, directory.entry_offset, 4);
  const auto table_size = ReadNumber(file, directory.entry_offset + 4, 4);
  if (!table_offset || !table_size) return std::nullopt;
  directory.table_offset = *table_offset;
  directory.table_size = *table_size;
  return directory;
}

bool IsTrailingCertificateTable(const CertificateDirectory& directory, std::int64_t file_size) {
  const std::int64_t begin = directory.table_offset;
  return directory.table_size >= kCertificateHeaderSize && begin >= directory.entry_offset + 8 &&
         begin + directory.table_size == file_size;
}

std::int64_t PayloadRegionEnd(platform::Stream& file) {
  const std::int64_t file_size = file.Size();
  const auto directory = ReadCertificateDirectory(file);
  if (directory && IsTrailingCertificateTable(*directory, file_size)) {
    return directory->table_offset;
  }
  return file_size;
}

}  // namespace velumbra
