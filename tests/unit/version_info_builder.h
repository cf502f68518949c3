// Hand-built VS_VERSIONINFO blocks, as a resource compiler lays them out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra::testing {

struct VersionInfoShape {
  std::uint32_t version_ms = 0;
  std::uint32_t version_ls = 0;
  std::uint32_t signature = 0xFEEF04BD;
  std::uint16_t value_length = 52;  // sizeof(VS_FIXEDFILEINFO)
  std::uint16_t child_bytes = 0;    // stands for StringFileInfo / VarFileInfo after the value
};

inline void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

inline Bytes BuildVersionInfo(const VersionInfoShape& shape) {
  Bytes out;
  PutU16(out, 0);  // wLength, set below
  PutU16(out, shape.value_length);
  PutU16(out, 0);  // wType: binary
  for (const char c : std::string_view("VS_VERSION_INFO"))
    PutU16(out, static_cast<std::uint8_t>(c));
  PutU16(out, 0);
  while (out.size() % 4 != 0) out.push_back(0);
  if (shape.value_length > 0) {
    PutU32(out, shape.signature);
    PutU32(out, 0x00010000);  // dwStrucVersion
    PutU32(out, shape.version_ms);
    PutU32(out, shape.version_ls);
    PutU32(out, shape.version_ms);  // product version: the same here
    PutU32(out, shape.version_ls);
    for (int field = 0; field < 7; ++field) PutU32(out, 0);  // flags, OS, type, dates
    out.resize(out.size() - 52 + shape.value_length, 0);
  }
  out.insert(out.end(), shape.child_bytes, 0x5A);
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  return out;
}

}  // namespace velumbra::testing
