// Archives for the zip tests, built with the packer's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "payload/zip_format.h"
#include "platform/bytes.h"
#include "platform/stream.h"
#include "tools/packer/zip_writer.h"
#include "velumbra/build_settings.h"

namespace velumbra::testing {

struct FixtureEntry {
  std::string name;
  Bytes data;
  packer::ZipEntryOptions options{};
};

inline Bytes BuildZip(const std::vector<FixtureEntry>& entries,
                      std::string_view password = settings::kContentPassword,
                      bool force_zip64 = false) {
  platform::MemoryStream out;
  packer::ZipWriter writer(out, std::string(password), force_zip64);
  for (const FixtureEntry& entry : entries) writer.AddEntry(entry.name, entry.data, entry.options);
  writer.Finish();
  return out.TakeBytes();
}

// Incompressible bytes, the same on every platform.
inline Bytes NoiseBytes(std::size_t size, std::uint32_t seed = 1) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// Text that deflate shrinks well.
inline Bytes TextBytes(std::size_t size) {
  static constexpr std::string_view kLine = "body { margin: 0; padding: 0; } /* velumbra */\n";
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(kLine[i % kLine.size()]);
  return bytes;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Offset of the central header of entry `index` in an archive without comment or zip64.
inline std::size_t CentralHeaderOffset(const Bytes& archive, std::size_t index) {
  const std::uint8_t* end = archive.data() + archive.size() - zipfmt::kEndOfCentralDirSize;
  std::size_t offset = zipfmt::Get32(end + 16);
  for (std::size_t i = 0; i < index; ++i)
    offset += zipfmt::kCentralHeaderSize + zipfmt::Get16(&archive[offset + 28]) +
              zipfmt::Get16(&archive[offset + 30]) + zipfmt::Get16(&archive[offset + 32]);
  return offset;
}

// Offset of the first data byte (encryption header included) of entry `index`.
inline std::size_t DataOffset(const Bytes& archive, std::size_t index) {
  const std::size_t local = zipfmt::Get32(&archive[CentralHeaderOffset(archive, index) + 42]);
  return local + zipfmt::kLocalHeaderSize + zipfmt::Get16(&archive[local + 26]) +
         zipfmt::Get16(&archive[local + 28]);
}

inline void Put32At(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace velumbra::testing
