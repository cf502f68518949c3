#include "payload/payload_footer.h"

#include <cstring>

#include "payload/pe_certificate_table.h"
#include "velumbra/build_settings.h"

namespace velumbra {
namespace {

template <typename T>
void PutLittleEndian(std::uint8_t* out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
}

template <typename T>
T GetLittleEndian(const std::uint8_t* in) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return static_cast<T>(value);
}

}  // namespace

WatermarkBytes ShellWatermark() {
  WatermarkBytes mark{};
  PutLittleEndian(mark.data(), settings::kWatermarkData1);
  PutLittleEndian(mark.data() + 4, settings::kWatermarkData2);
  PutLittleEndian(mark.data() + 6, settings::kWatermarkData3);
  std::memcpy(mark.data() + 8, settings::kWatermarkData4, 8);
  return mark;
}

FooterBytes EncodePayloadFooter(const PayloadFooter& footer) {
  FooterBytes bytes{};
  std::memcpy(bytes.data(), footer.Watermark.data(), 16);
  PutLittleEndian(bytes.data() + 16, footer.PayloadOffset);
  PutLittleEndian(bytes.data() + 24, footer.PayloadSize);
  PutLittleEndian(bytes.data() + 32, footer.Reserved);
  PutLittleEndian(bytes.data() + 36, footer.Checksum);
  return bytes;
}

PayloadFooter DecodePayloadFooter(const FooterBytes& bytes) {
  PayloadFooter footer;
  std::memcpy(footer.Watermark.data(), bytes.data(), 16);
  footer.PayloadOffset = GetLittleEndian<std::int64_t>(bytes.data() + 16);
  footer.PayloadSize = GetLittleEndian<std::int64_t>(bytes.data() + 24);
  footer.Reserved = GetLittleEndian<std::uint32_t>(bytes.data() + 32);
  footer.Checksum = GetLittleEndian<std::uint64_t>(bytes.data() + 36);
  return footer;
}

std::uint64_t ComputeFooterChecksum(const PayloadFooter& footer) {
  const FooterBytes bytes = EncodePayloadFooter(footer);
  std::uint64_t sum = footer.Reserved;
  for (std::size_t i = 0; i < 32; ++i) sum += bytes[i];
  return sum;
}

PayloadFooter MakePayloadFooter(std::int64_t offset, std::int64_t size) {
  PayloadFooter footer;
  footer.Watermark = ShellWatermark();
  footer.PayloadOffset = offset;
  footer.PayloadSize = size;
  footer.Checksum = ComputeFooterChecksum(footer);
  return footer;
}

namespace {

// The footer checks in their fixed order for a footer that ends at `end`; an empty text means
// all passed and `footer` holds it.
std::string CheckFooterEndingAt(platform::Stream& source, std::int64_t end, PayloadFooter& footer) {
  if (end < static_cast<std::int64_t>(kPayloadFooterSize)) {
    return "A2_2: 文件太小，不包含有效的PayloadFooter";
  }
  FooterBytes bytes{};
  source.Seek(end - static_cast<std::int64_t>(kPayloadFooterSize));
  source.ReadExact(bytes.data(), bytes.size());
  footer = DecodePayloadFooter(bytes);

  if (footer.Checksum != ComputeFooterChecksum(footer)) {
    return "A2_3: Footer 校验失败(可能未包含附加数据)！";
  }
  if (footer.Watermark != ShellWatermark()) {
    return "A2_4: 水印验证失败，文件可能已损坏或不是目标文件";
  }
  // 64-bit sums wrap like the on-disk integers do; unsigned arithmetic keeps that defined.
  const auto offset = static_cast<std::uint64_t>(footer.PayloadOffset);
  const auto size = static_cast<std::uint64_t>(footer.PayloadSize);
  if (offset + size + kPayloadFooterSize != static_cast<std::uint64_t>(end)) {
    return "A2_5: 文件大小不匹配，文件可能已损坏!";
  }
  if (footer.PayloadSize <= 0) return "A2_6: 无效的附加数据大小(0)";
  if (footer.PayloadOffset < 0) return "A2_7: 无效的附加数据起始位置";
  // Both are non-negative here, so the true sum fits; this catches sums that wrapped above.
  if (offset + size > static_cast<std::uint64_t>(end)) return "A2_8: 数据超出文件范围";
  return {};
}

}  // namespace

// A signed package ends in its certificate table, so its footer sits just before that table,
// or before the zeros that signing adds to align the table.
std::string CheckPayloadFooter(platform::Stream& source, PayloadFooter& footer) {
  const std::int64_t file_size = source.Size();
  const std::int64_t region_end = PayloadRegionEnd(source);
  std::string problem = CheckFooterEndingAt(source, region_end, footer);
  if (problem.empty() || region_end == file_size) return problem;
  for (std::int64_t end = region_end; end > 0 && region_end - end < kCertificateTableAlignment - 1;
       --end) {
    std::uint8_t padding = 0;
    source.Seek(end - 1);
    source.ReadExact(&padding, 1);
    if (padding != 0) break;
    PayloadFooter padded;
    if (CheckFooterEndingAt(source, end - 1, padded).empty()) {
      footer = padded;
      return {};
    }
  }
  // Headers that only claim a table at the end: the file may still end in its own footer.
  PayloadFooter at_end;
  if (!CheckFooterEndingAt(source, file_size, at_end).empty()) return problem;
  footer = at_end;
  return {};
}

std::optional<PayloadFooter> FindValidPayloadFooter(platform::Stream& file) {
  PayloadFooter footer;
  if (!CheckPayloadFooter(file, footer).empty()) return std::nullopt;
  return footer;
}

}  // namespace velumbra
