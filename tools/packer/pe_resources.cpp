#include "tools/packer/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

constexpr std::uint32_t kRcDataType = 10;
constexpr std::uint32_t kVersionType = 16;
constexpr std::uint32_t kResourceDirectoryIndex = 2;

struct Section {
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// Bounds-checked little-endian reads over the image.
class ImageReader {
 public:
  explicit ImageReader(ByteView image) : image_(image) {}
  std::uint32_t U16(std::size_t offset) const { return static_cast<std::uint32_t>(Get(offset, 2)); }
  std::uint32_t U32(std::size_t offset) const { return static_cast<std::uint32_t>(Get(offset, 4)); }
  std::size_t size() const { return image_.size(); }

 private:
  std::uint64_t Get(std::size_t offset, std::size_t count) const {
    if (offset > image_.size() || count > image_.size() - offset) {
      throw PackError("the shell executable's resources are damaged");
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      value |= static_cast<std::uint64_t>(image_[offset + i]) << (8 * i);
    }
    return value;
  }
  ByteView image_;
};

struct PeLayout {
  std::uint32_t resource_rva = 0;
  std::vector<Section> sections;
};

PeLayout ReadLayout(const ImageReader& reader) {
  if (reader.size() < 64 || reader.U16(0) != 0x5A4D) throw PackError("not a Windows executable");
  const std::size_t pe = reader.U32(0x3C);
  if (reader.U32(pe) != 0x00004550) throw PackError("not a Windows executable");
  const std::size_t coff = pe + 4;
  const std::uint32_t section_count = reader.U16(coff + 2);
  const std::uint32_t optional_size = reader.U16(coff + 16);
  const std::size_t optional = coff + 20;
  const std::uint32_t magic = reader.U16(optional);
  if (magic != 0x10B && magic != 0x20B) throw PackError("not a Windows executable");
  const std::size_t directories = optional + (magic == 0x10B ? 96 : 112);
  const std::uint32_t directory_count = reader.U32(optional + (magic == 0x10B ? 92 : 108));

  PeLayout layout;
  if (directory_count > kResourceDirectoryIndex) {
    layout.resource_rva = reader.U32(directories + std::size_t{8} * kResourceDirectoryIndex);
  }
  const std::size_t table = optional + optional_size;
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::size_t entry = table + std::size_t{40} * i;
    layout.sections.push_back({reader.U32(entry + 12), reader.U32(entry + 8),
                               reader.U32(entry + 16), reader.U32(entry + 20)});
  }
  return layout;
}

const Section& SectionOf(const PeLayout& layout, std::uint32_t rva) {
  for (const auto& section : layout.sections) {
    const std::uint32_t extent = std::max(section.virtual_size, section.raw_size);
    if (rva >= section.virtual_address && rva - section.virtual_address < extent) return section;
  }
  throw PackError("the shell executable's resources are damaged");
}

std::size_t FileOffsetOf(const PeLayout& layout, std::uint32_t rva) {
  const Section& section = SectionOf(layout, rva);
  return section.raw_offset + (rva - section.virtual_address);
}

bool NameMatches(const ImageReader& reader, std::size_t string_offset, std::string_view name) {
  const std::uint32_t length = reader.U16(string_offset);
  if (length != name.size()) return false;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint32_t unit = reader.U16(string_offset + 2 + std::size_t{2} * i);
    auto upper = [](std::uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (upper(unit) != upper(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The entry of a resource directory that matches an id or a name; returns its
// OffsetToData field, or 0 when there is none.
std::uint32_t FindDirectoryEntry(const ImageReader& reader, std::size_t root, std::size_t directory,
                                 std::uint32_t id, std::string_view name) {
  const std::uint32_t named = reader.U16(directory + 12);
  const std::uint32_t ids = reader.U16(directory + 14);
  for (std::uint32_t i = 0; i < named + ids; ++i) {
    const std::size_t entry = directory + 16 + std::size_t{8} * i;
    const std::uint32_t key = reader.U32(entry);
    const bool is_name = (key & 0x80000000u) != 0;
    const bool match = name.empty()
                           ? (!is_name && key == id)
                           : (is_name && NameMatches(reader, root + (key & 0x7FFFFFFFu), name));
    if (match) return reader.U32(entry + 4);
  }
  return 0;
}

}  // namespace

bool LooksLikePeImage(ByteView image) {
  try {
    ReadLayout(ImageReader(image));
    return true;
  } catch (const PackError&) {
    return false;
  }
}

namespace {

// Three levels: type, name, language; each but the last points at a subdirectory. An empty
// `name` takes the type's first entry, as a file has one version resource.
PeResourceSlot FindPeResourceSlot(ByteView image, std::uint32_t type, std::string_view name,
                                  const std::string& missing) {
  const ImageReader reader(image);
  const PeLayout layout = ReadLayout(reader);
  if (layout.resource_rva == 0) throw PackError(missing);
  const std::size_t root = FileOffsetOf(layout, layout.resource_rva);

  const std::uint32_t by_type = FindDirectoryEntry(reader, root, root, type, {});
  if ((by_type & 0x80000000u) == 0) throw PackError(missing);
  const std::size_t names = root + (by_type & 0x7FFFFFFFu);
  std::uint32_t by_name = 0;
  if (name.empty()) {
    if (reader.U16(names + 12) + reader.U16(names + 14) == 0) throw PackError(missing);
    by_name = reader.U32(names + 16 + 4);
  } else {
    by_name = FindDirectoryEntry(reader, root, names, 0, name);
  }
  if ((by_name & 0x80000000u) == 0) throw PackError(missing);
  const std::size_t languages = root + (by_name & 0x7FFFFFFFu);
  if (reader.U16(languages + 12) + reader.U16(languages + 14) == 0) throw PackError(missing);
  const std::uint32_t by_language = reader.U32(languages + 16 + 4);
  if ((by_language & 0x80000000u) != 0) throw PackError(missing);

  const std::size_t data_entry = root + by_language;
  const std::uint32_t data_rva = reader.U32(data_entry);
  const Section& section = SectionOf(layout, data_rva);
  PeResourceSlot slot;
  slot.file_offset = FileOffsetOf(layout, data_rva);
  slot.size_field_offset = data_entry + 4;
  slot.size = reader.U32(data_entry + 4);
  const std::size_t section_end = static_cast<std::size_t>(section.raw_offset) + section.raw_size;
  slot.capacity = std::min(section_end, image.size()) - std::min(slot.file_offset, section_end);
  return slot;
}

}  // namespace

PeResourceSlot FindPeRcDataSlot(ByteView image, std::string_view name) {
  return FindPeResourceSlot(image, kRcDataType, name,
                            "the shell executable has no RCDATA resource " + std::string(name));
}

PeResourceSlot FindPeVersionSlot(ByteView image) {
  const PeResourceSlot slot =
      FindPeResourceSlot(image, kVersionType, {}, "the executable has no version resource");
  if (slot.size > slot.capacity) throw PackError("the shell executable's resources are damaged");
  return slot;
}

void WritePeRcData(Bytes& image, std::string_view name, ByteView data, std::size_t room_limit) {
  const PeResourceSlot slot = FindPeRcDataSlot(image, name);
  const std::size_t room = std::min(slot.capacity, room_limit);
  if (data.size() > room) {
    throw PackError("resource " + std::string(name) + " needs " + std::to_string(data.size()) +
                    " bytes, the shell has room for " + std::to_string(room));
  }
  std::copy(data.begin(), data.end(),
            image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset));
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset + data.size()),
              room - data.size(), static_cast<std::uint8_t>(' '));
  const auto size = static_cast<std::uint32_t>(data.size());
  for (std::size_t i = 0; i < 4; ++i) {
    image[slot.size_field_offset + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
}

Bytes ReadPeRcData(ByteView image, std::string_view name) {
  const PeResourceSlot slot = FindPeRcDataSlot(image, name);
  if (slot.size > slot.capacity) throw PackError("the shell executable's resources are damaged");
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(slot.size));
}

}  // namespace velumbra::packer
