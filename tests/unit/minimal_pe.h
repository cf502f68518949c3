// Small PE images made in memory, for the packer's tests of Windows shells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace velumbra::testing {

void Put16(Bytes& out, std::size_t value);
void Put32(Bytes& out, std::size_t value);
void Set32(Bytes& out, std::size_t at, std::size_t value);
void Pad4(Bytes& out);
void PutText(Bytes& out, std::u16string_view text);

struct FixtureResource {
  std::uint32_t type;
  std::u16string name;  // empty: id 1
  Bytes data;
};

// A PE32+ image with one ".rsrc" section holding `resources`, one name and language each.
Bytes MinimalPe(const std::vector<FixtureResource>& resources);

// Where MinimalPe's images keep the security directory's (offset, size) pair.
inline constexpr std::size_t kMinimalPeSecurityEntry = 0x58 + 112 + std::size_t{4} * 8;

// `image` as code signing leaves it: a certificate table of `table_size` bytes appended and
// named by the security directory.
Bytes WithCertificateTable(Bytes image, std::size_t table_size);

}  // namespace velumbra::testing
