// The fixed part of a VS_VERSIONINFO block, read the way VerQueryValue reads "\":
//   u16 wLength, u16 wValueLength, u16 wType, UTF-16 key "VS_VERSION_INFO" with terminator,
//   padding to a 32-bit boundary, then wValueLength bytes of VS_FIXEDFILEINFO.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "extras/file_version.h"

namespace velumbra {
namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kHeaderSize = 6;

std::uint16_t ReadU16(ByteView bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadU32(ByteView bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadU16(bytes, offset)) |
         static_cast<std::uint32_t>(ReadU16(bytes, offset + 2)) << 16;
}

}  // namespace

std::string VersionTextFromVersionInfo(ByteView VersionInfo) {
  if (VersionInfo.size() < kHeaderSize) return {};
  const std::size_t block_length = ReadU16(VersionInfo, 0);
  const std::size_t value_length = ReadU16(VersionInfo, 2);
  // Everything below stays inside the block's own length as well as the bytes given.
  const ByteView block = VersionInfo.first(std::min(block_length, VersionInfo.size()));
  std::size_t offset = kHeaderSize;
  while (true) {  // the key, up to and including its terminator
    if (offset + 2 > block.size()) return {};
    const bool terminator = ReadU16(block, offset) == 0;
    offset += 2;
    if (terminator) break;
  }
  offset = (offset + 3) & ~std::size_t{3};
  if (value_length < kFixedInfoSize || offset + kFixedInfoSize > block.size()) return {};
  if (ReadU32(block, offset) != kFixedInfoSignature) return {};
  return FileVersionText(ReadU32(block, offset + 8), ReadU32(block, offset + 12));
}

std::string FileVersionText(std::uint32_t VersionMS, std::uint32_t VersionLS) {
  return std::to_string(VersionMS >> 16) + "." + std::to_string(VersionMS & 0xFFFF) + "." +
         std::to_string(VersionLS >> 16) + "." + std::to_string(VersionLS & 0xFFFF);
}

}  // namespace velumbra
