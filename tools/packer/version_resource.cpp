#include "tools/packer/version_resource.h"

#include <charconv>
#include <string>

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

void PutU16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

}  // namespace

FileVersion ParseFileVersion(std::string_view text) {
  FileVersion version{};
  std::size_t part = 0;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (part < version.size()) {
    unsigned value = 0;
    const auto [next, error] = std::from_chars(cursor, end, value);
    if (error != std::errc() || value > 0xFFFF) break;
    version[part++] = static_cast<std::uint16_t>(value);
    cursor = next;
    if (part < version.size()) {
      if (cursor == end || *cursor != '.') break;
      ++cursor;
    }
  }
  if (part != version.size() || cursor != end) {
    throw PackError("version must look like 1.2.0.15: " + std::string(text));
  }
  return version;
}

Bytes BuildVersionInfo(const FileVersion& version) {
  const std::u16string key = u"VS_VERSION_INFO";
  Bytes out;
  PutU16(out, 0);   // wLength, set below
  PutU16(out, 52);  // wValueLength: sizeof(VS_FIXEDFILEINFO)
  PutU16(out, 0);   // wType: binary
  for (const char16_t unit : key) PutU16(out, unit);
  PutU16(out, 0);
  while (out.size() % 4 != 0) out.push_back(0);

  const std::uint32_t most = (std::uint32_t{version[0]} << 16) | version[1];
  const std::uint32_t least = (std::uint32_t{version[2]} << 16) | version[3];
  PutU32(out, 0xFEEF04BD);  // dwSignature
  PutU32(out, 0x00010000);  // dwStrucVersion
  PutU32(out, most);        // dwFileVersionMS
  PutU32(out, least);       // dwFileVersionLS
  PutU32(out, most);        // dwProductVersionMS
  PutU32(out, least);       // dwProductVersionLS
  PutU32(out, 0x3F);        // dwFileFlagsMask
  PutU32(out, 0);           // dwFileFlags
  PutU32(out, 0x40004);     // dwFileOS: VOS_NT_WINDOWS32
  PutU32(out, 1);           // dwFileType: VFT_APP
  PutU32(out, 0);           // dwFileSubtype
  PutU32(out, 0);           // dwFileDateMS
  PutU32(out, 0);           // dwFileDateLS

  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  return out;
}

}  // namespace velumbra::packer
