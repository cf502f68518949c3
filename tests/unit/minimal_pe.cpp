#include "tests/unit/minimal_pe.h"

#include <algorithm>

namespace velumbra::testing {

void Put16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::size_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Set32(Bytes& out, std::size_t at, std::size_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Pad4(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

void PutText(Bytes& out, std::u16string_view text) {
  for (const char16_t unit : text) Put16(out, unit);
}

// A PE32+ image with one ".rsrc" section holding `resources`, one name and language each.
Bytes MinimalPe(const std::vector<FixtureResource>& resources) {
  constexpr std::size_t kHeaders = 0x200;
  constexpr std::size_t kSectionRva = 0x1000;
  const std::size_t count = resources.size();
  const std::size_t root_size = 16 + 8 * count;
  auto block_of = [&](std::size_t k) { return root_size + 64 * k; };

  Bytes rsrc(root_size + 64 * count, 0);
  rsrc[14] = static_cast<std::uint8_t>(count);  // id entries of the root
  for (std::size_t k = 0; k < count; ++k) {
    const FixtureResource& resource = resources[k];
    const std::size_t block = block_of(k);
    Set32(rsrc, 16 + 8 * k, resource.type);
    Set32(rsrc, 16 + 8 * k + 4, 0x80000000u | block);
    if (resource.name.empty()) {
      rsrc[block + 14] = 1;
      Set32(rsrc, block + 16, 1);
    } else {
      rsrc[block + 12] = 1;
      Pad4(rsrc);
      Set32(rsrc, block + 16, 0x80000000u | rsrc.size());
      Put16(rsrc, resource.name.size());
      PutText(rsrc, resource.name);
    }
    Set32(rsrc, block + 20, 0x80000000u | (block + 24));
    rsrc[block + 24 + 14] = 1;
    Set32(rsrc, block + 24 + 16, 0x409);
    Set32(rsrc, block + 24 + 20, block + 48);
    Pad4(rsrc);
    Set32(rsrc, block + 48, kSectionRva + rsrc.size());
    Set32(rsrc, block + 52, resource.data.size());
    rsrc.insert(rsrc.end(), resource.data.begin(), resource.data.end());
  }
  const std::size_t virtual_size = rsrc.size();
  rsrc.resize((rsrc.size() + 0x1FF) & ~std::size_t{0x1FF}, 0);

  Bytes image(kHeaders + rsrc.size(), 0);
  std::copy(rsrc.begin(), rsrc.end(), image.begin() + kHeaders);
  image[0] = 'M';
  image[1] = 'Z';
  Set32(image, 0x3C, 0x40);
  Set32(image, 0x40, 0x00004550);            // "PE\0\0"
  Set32(image, 0x44, 0x8664 | (1u << 16));   // machine, one section
  Set32(image, 0x54, 0xF0 | (0x22u << 16));  // optional header size, characteristics
  const std::size_t optional = 0x58;
  image[optional] = 0x0B;
  image[optional + 1] = 0x02;        // PE32+
  Set32(image, optional + 108, 16);  // data directories
  Set32(image, optional + 112 + 16, kSectionRva);
  Set32(image, optional + 112 + 20, virtual_size);
  const std::size_t section = optional + 0xF0;
  image[section] = '.';
  image[section + 1] = 'r';
  image[section + 2] = 's';
  image[section + 3] = 'r';
  image[section + 4] = 'c';
  Set32(image, section + 8, virtual_size);
  Set32(image, section + 12, kSectionRva);
  Set32(image, section + 16, rsrc.size());
  Set32(image, section + 20, kHeaders);
  return image;
}

Bytes WithCertificateTable(Bytes image, std::size_t table_size) {
  Set32(image, kMinimalPeSecurityEntry, image.size());
  Set32(image, kMinimalPeSecurityEntry + 4, table_size);
  image.insert(image.end(), table_size, 0xC5);
  return image;
}

}  // namespace velumbra::testing
