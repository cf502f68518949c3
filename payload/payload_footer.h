// The 44-byte footer that closes the content payload appended behind the executable image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/stream.h"

namespace velumbra {

inline constexpr std::size_t kPayloadFooterSize = 44;
using WatermarkBytes = std::array<std::uint8_t, 16>;
using FooterBytes = std::array<std::uint8_t, kPayloadFooterSize>;

struct PayloadFooter {
  WatermarkBytes Watermark{};      // GUID layout: u32, u16, u16, 8 bytes, little-endian
  std::int64_t PayloadOffset = 0;  // first payload byte in the file
  std::int64_t PayloadSize = 0;
  std::uint32_t Reserved = 0;
  std::uint64_t Checksum = 0;  // sum of bytes 0..31 plus Reserved
};

// This shell's watermark, from the build settings.
WatermarkBytes ShellWatermark();

FooterBytes EncodePayloadFooter(const PayloadFooter& footer);
PayloadFooter DecodePayloadFooter(const FooterBytes& bytes);

// Sum of the 32 bytes at offsets 0..31 of the encoded footer, plus Reserved.
std::uint64_t ComputeFooterChecksum(const PayloadFooter& footer);

// A footer for a payload at `offset` of `size` bytes, with this shell's watermark.
PayloadFooter MakePayloadFooter(std::int64_t offset, std::int64_t size);

// Runs the footer checks in their fixed order over the 44 bytes that end `file`, or that end
// its payload region when a certificate table closes it (a signed package; the zeros that
// align the table may lie between): returns the "A2_" text of the first that fails, or an
// empty text with `footer` filled.
std::string CheckPayloadFooter(platform::Stream& file, PayloadFooter& footer);

// The footer of a file whose footer, found as CheckPayloadFooter finds it, is consistent (checksum,
// watermark, sizes adding up, positive size, offset in range); nullopt otherwise.
std::optional<PayloadFooter> FindValidPayloadFooter(platform::Stream& file);

}  // namespace velumbra
