/*
 * Reads, rebuilds and replaces the resource section of a Windows PE image held in memory.
 * ReadHeaders finds the header fields a resource change touches and ResourceSection picks the
 * section that starts at the resource directory; TreeReader walks the type, name and language
 * levels of the tree into a flat list of PeResource values. In the other direction the list is
 * sorted into nested maps, SectionWriter lays the tree out afresh for the section's RVA, and
 * ReplacePeResources swaps it into the image, calling MoveLaterParts first when the section grows.
 * Every read goes through Get, which throws the damage error instead of reading past the image.
 */
#include "tools/packer/pe_resource_section.h"

#include <algorithm>
#include <map>

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kSecurityDirectoryIndex = 4;  // holds a file offset, not an RVA
constexpr std::size_t kSectionHeaderSize = 40;
// In a directory entry's target the high bit marks a subdirectory; in its name field it marks a
// string offset instead of a numeric id. Both offsets count from the section's start.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;

PackError Damaged() { return PackError("the shell executable's resources are damaged"); }

// Assembles count bytes little-endian, so count must not exceed 4. The bound compares count with
// size minus offset so no sum can wrap; a count of 0 only checks that offset is within or at the
// end of the image.
std::uint32_t Get(ByteView image, std::size_t offset, std::size_t count) {
  if (offset > image.size() || count > image.size() - offset) throw Damaged();
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint32_t{image[offset + i]} << (8 * i);
  return value;
}
std::uint32_t U16(ByteView image, std::size_t offset) { return Get(image, offset, 2); }
std::uint32_t U32(ByteView image, std::size_t offset) { return Get(image, offset, 4); }

void SetU32(Bytes& image, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rounds up to a multiple of alignment; 0 leaves the value as is. AlignUp(0x1234, 0x200) is
// 0x1400.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Where the headers keep what a change of the resource section touches.
struct PeHeaders {
  std::size_t coff = 0;
  std::size_t optional = 0;
  std::size_t directories = 0;
  std::uint32_t directory_count = 0;
  std::size_t sections = 0;
  std::uint32_t section_count = 0;
  std::uint32_t section_alignment = 0;
  std::uint32_t file_alignment = 0;
};

PeHeaders ReadHeaders(ByteView image) {
  // The DOS signature and the PE signature whose offset sits at 0x3C must both match before any
  // other field is read.
  if (image.size() < 64 || U16(image, 0) != 0x5A4D) throw PackError("not a Windows executable");
  const std::size_t pe = U32(image, 0x3C);
  if (U32(image, pe) != 0x00004550) throw PackError("not a Windows executable");
  PeHeaders headers;
  headers.coff = pe + 4;
  headers.optional = headers.coff + 20;
  const std::uint32_t magic = U16(image, headers.optional);
  if (magic != 0x10B && magic != 0x20B) throw PackError("not a Windows executable");
  const bool pe32 = magic == 0x10B;
  // The 64-bit layout's wider fields put the directory count and the directories 16 bytes further
  // on.
  headers.directories = headers.optional + (pe32 ? 96 : 112);
  headers.directory_count = U32(image, headers.optional + (pe32 ? 92 : 108));
  headers.section_count = U16(image, headers.coff + 2);
  // The section table follows the optional header at the size the COFF header gives for it.
  headers.sections = headers.optional + U16(image, headers.coff + 16);
  headers.section_alignment = U32(image, headers.optional + 32);
  headers.file_alignment = U32(image, headers.optional + 36);
  // Reading the table's last four bytes refuses a truncated section table here, before any section
  // is looked at.
  U32(image, headers.sections + kSectionHeaderSize * headers.section_count - 4);
  return headers;
}

struct SectionHeader {
  std::size_t at = 0;  // the header's offset in the file
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

SectionHeader SectionAt(ByteView image, const PeHeaders& headers, std::uint32_t index) {
  const std::size_t at = headers.sections + kSectionHeaderSize * index;
  return {at, U32(image, at + 8), U32(image, at + 12), U32(image, at + 16), U32(image, at + 20)};
}

std::uint32_t ResourceRva(ByteView image, const PeHeaders& headers) {
  if (headers.directory_count <= kResourceDirectoryIndex) return 0;
  return U32(image, headers.directories + std::size_t{8} * kResourceDirectoryIndex);
}

// The section that starts with the resource directory.
SectionHeader ResourceSection(ByteView image, const PeHeaders& headers, std::uint32_t& index) {
  const std::uint32_t rva = ResourceRva(image, headers);
  if (rva == 0) throw PackError("the shell executable has no resources");
  // index is left at the matching section; only a section starting exactly at the directory's RVA
  // counts, not one merely containing it.
  for (index = 0; index < headers.section_count; ++index) {
    const SectionHeader section = SectionAt(image, headers, index);
    if (section.virtual_address == rva) return section;
  }
  throw PackError("the shell executable's resource directory does not start a section");
}

class TreeReader {
 public:
  // Tree offsets are relative to root_, the section's file offset, so directories are read
  // straight from the file; only leaf data is addressed by RVA.
  TreeReader(ByteView image, const SectionHeader& section)
      : image_(image), section_(section), root_(section.raw_offset) {}

  void Read(std::vector<PeResource>& out) {
    // The type and name levels must point to subdirectories and the language level to data
    // entries; each data entry becomes one PeResource with the language's numeric id.
    ForEachEntry(root_, [&](const PeResourceKey& type, std::uint32_t to_names) {
      ForEachEntry(Subdirectory(to_names), [&](const PeResourceKey& name, std::uint32_t to_langs) {
        ForEachEntry(Subdirectory(to_langs), [&](const PeResourceKey& language, std::uint32_t to) {
          if ((to & kSubdirectoryBit) != 0) throw Damaged();
          out.push_back(Leaf(type, name, language.id, root_ + to));
        });
      });
    });
  }

 private:
  template <typename Visit>
  void ForEachEntry(std::size_t directory, Visit visit) {
    if (++visited_ > 100000) throw Damaged();  // loops in a damaged tree end here
    // The named and id counts at offsets 12 and 14 add up to one run of 8-byte entries after the
    // 16-byte header: 3 named and 2 id entries are read at +16 through +48.
    const std::uint32_t count = U16(image_, directory + 12) + U16(image_, directory + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = directory + 16 + std::size_t{8} * i;
      visit(Key(U32(image_, entry)), U32(image_, entry + 4));
    }
  }

  std::size_t Subdirectory(std::uint32_t offset) const {
    if ((offset & kSubdirectoryBit) == 0) throw Damaged();
    return root_ + (offset & ~kSubdirectoryBit);
  }

  // A field without the flag is a numeric id with an empty name; otherwise the string's first 16
  // bits give its length in UTF-16 units, read one by one.
  PeResourceKey Key(std::uint32_t field) const {
    if ((field & kSubdirectoryBit) == 0) return {field, {}};
    const std::size_t at = root_ + (field & ~kSubdirectoryBit);
    PeResourceKey key;
    const std::uint32_t length = U16(image_, at);
    for (std::uint32_t i = 0; i < length; ++i) {
      key.name.push_back(static_cast<char16_t>(U16(image_, at + 2 + std::size_t{2} * i)));
    }
    return key;
  }

  PeResource Leaf(const PeResourceKey& type, const PeResourceKey& name, std::uint32_t language,
                  std::size_t entry) const {
    const std::uint32_t rva = U32(image_, entry);
    const std::uint32_t size = U32(image_, entry + 4);
    // Data may lie anywhere within the larger of the section's two sizes; each check subtracts
    // before comparing so no sum wraps, and the file offset is then bounded against the image
    // itself.
    const std::size_t extent = std::max(section_.virtual_size, section_.raw_size);
    if (rva < section_.virtual_address || rva - section_.virtual_address > extent ||
        size > extent - (rva - section_.virtual_address)) {
      throw Damaged();
    }
    const std::size_t at = section_.raw_offset + (rva - section_.virtual_address);
    Get(image_, at, 0);
    if (size > image_.size() - at) throw Damaged();
    return {type, name, language, U32(image_, entry + 8),
            Bytes(image_.begin() + static_cast<std::ptrdiff_t>(at),
                  image_.begin() + static_cast<std::ptrdiff_t>(at + size))};
  }

  ByteView image_;
  SectionHeader section_;
  std::size_t root_;
  std::size_t visited_ = 0;
};

// Names come first, compared as the loader's binary search does (by code unit; resource
// compilers store them in upper case), then numbers in ascending order.
bool KeyBefore(const PeResourceKey& a, const PeResourceKey& b) {
  // A named key sorts before any numbered one; names compare by u16string code unit, numbers by
  // id.
  if (a.name.empty() != b.name.empty()) return !a.name.empty();
  return a.name.empty() ? a.id < b.id : a.name < b.name;
}
struct KeyLess {
  bool operator()(const PeResourceKey& a, const PeResourceKey& b) const { return KeyBefore(a, b); }
};

using LanguageLevel = std::map<std::uint32_t, const PeResource*>;
using NameLevel = std::map<PeResourceKey, LanguageLevel, KeyLess>;
using TypeLevel = std::map<PeResourceKey, NameLevel, KeyLess>;

// Layout fixes every offset from the sorted maps first; Write then fills a zeroed buffer in the
// same order, so directory fields it never sets stay zero.
class SectionWriter {
 public:
  SectionWriter(const TypeLevel& tree, std::uint32_t section_rva)
      : tree_(tree), section_rva_(section_rva) {}

  Bytes Write() {
    Layout();
    out_.assign(size_, 0);
    // Directories are written in map order, the order Layout counted them in, so the running type,
    // language and leaf offsets land exactly on the room reserved.
    std::size_t next_type_directory = name_directories_;
    Directory(0, tree_.size(), CountNamed(tree_));
    std::size_t entry = 16;
    std::size_t language_directory = language_directories_;
    std::size_t leaf = leaves_;
    for (const auto& [type, names] : tree_) {
      DirectoryEntry(entry, type,
                     kSubdirectoryBit | static_cast<std::uint32_t>(next_type_directory));
      entry += 8;
      Directory(next_type_directory, names.size(), CountNamed(names));
      std::size_t name_entry = next_type_directory + 16;
      next_type_directory += 16 + 8 * names.size();
      for (const auto& [name, languages] : names) {
        DirectoryEntry(name_entry, name,
                       kSubdirectoryBit | static_cast<std::uint32_t>(language_directory));
        name_entry += 8;
        Directory(language_directory, languages.size(), 0);
        std::size_t language_entry = language_directory + 16;
        language_directory += 16 + 8 * languages.size();
        for (const auto& [language, resource] : languages) {
          Put32(language_entry, language);
          Put32(language_entry + 4, static_cast<std::uint32_t>(leaf));
          language_entry += 8;
          Leaf(leaf, *resource);
          leaf += 16;
        }
      }
    }
    return std::move(out_);
  }

 private:
  template <typename Level>
  static std::size_t CountNamed(const Level& level) {
    return static_cast<std::size_t>(std::count_if(
        level.begin(), level.end(), [](const auto& item) { return !item.first.name.empty(); }));
  }

  void Layout() {
    // Regions in order: root, one name directory per type, one language directory per name,
    // 16-byte data entries, strings, data. One type with one name in two languages and no strings
    // gives root 0 to 24, names 24 to 48, languages 48 to 80, entries 80 to 112, data from 112.
    std::size_t offset = 16 + 8 * tree_.size();
    std::size_t leaf_count = 0;
    for (const auto& [type, names] : tree_) offset += 16 + 8 * names.size();
    name_directories_ = 16 + 8 * tree_.size();
    language_directories_ = offset;
    for (const auto& [type, names] : tree_) {
      for (const auto& [name, languages] : names) {
        offset += 16 + 8 * languages.size();
        leaf_count += languages.size();
      }
    }
    leaves_ = offset;
    offset += 16 * leaf_count;
    for (const auto& [type, names] : tree_) {
      AddString(type, offset);
      for (const auto& [name, languages] : names) AddString(name, offset);
    }
    // Strings are 2-byte units, so the first data is padded to an 8-byte boundary, and each later
    // block starts at the next multiple of 8.
    offset = (offset + 7) & ~std::size_t{7};
    for (const auto& [type, names] : tree_) {
      for (const auto& [name, languages] : names) {
        for (const auto& [language, resource] : languages) {
          data_offsets_[resource] = offset;
          offset = (offset + resource->data.size() + 7) & ~std::size_t{7};
        }
      }
    }
    size_ = offset;
  }

  void AddString(const PeResourceKey& key, std::size_t& offset) {
    // A name shared by several keys gets one string; DirectoryEntry rewrites it at that same place
    // for each use.
    if (key.name.empty() || string_offsets_.count(key.name) != 0) return;
    string_offsets_[key.name] = offset;
    offset += 2 + 2 * key.name.size();
  }

  void Put16(std::size_t at, std::size_t value) {
    out_[at] = static_cast<std::uint8_t>(value);
    out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Put32(std::size_t at, std::size_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
  }

  void Directory(std::size_t at, std::size_t count, std::size_t named) {
    Put16(at + 12, named);
    Put16(at + 14, count - named);
  }

  void DirectoryEntry(std::size_t at, const PeResourceKey& key, std::uint32_t target) {
    if (key.name.empty()) {
      Put32(at, key.id);
    } else {
      const std::size_t string = string_offsets_.at(key.name);
      Put16(string, key.name.size());
      for (std::size_t i = 0; i < key.name.size(); ++i) Put16(string + 2 + 2 * i, key.name[i]);
      Put32(at, kSubdirectoryBit | static_cast<std::uint32_t>(string));
    }
    Put32(at + 4, target);
  }

  // The entry records an RVA: with the section at 0x5000 and data at offset 112 it holds 0x5070.
  void Leaf(std::size_t at, const PeResource& resource) {
    const std::size_t data = data_offsets_.at(&resource);
    Put32(at, section_rva_ + data);
    Put32(at + 4, resource.data.size());
    Put32(at + 8, resource.code_page);
    std::copy(resource.data.begin(), resource.data.end(),
              out_.begin() + static_cast<std::ptrdiff_t>(data));
  }

  const TypeLevel& tree_;
  std::uint32_t section_rva_;
  std::size_t name_directories_ = 0;
  std::size_t language_directories_ = 0;
  std::size_t leaves_ = 0;
  std::size_t size_ = 0;
  std::map<std::u16string, std::size_t> string_offsets_;
  std::map<const PeResource*, std::size_t> data_offsets_;
  Bytes out_;
};

// Moves every section, the symbol table and the directories behind the resource section by
// the growth of that section, in the file and in memory.
void MoveLaterParts(Bytes& image, const PeHeaders& headers, const SectionHeader& resources,
                    std::uint32_t raw_growth, std::uint32_t virtual_growth) {
  // Anything at or past these ends lies behind the resource section and moves; the raw end uses
  // the raw size the caller already rounded to the file alignment.
  const std::uint32_t old_raw_end = resources.raw_offset + resources.raw_size;
  const std::uint32_t old_virtual_end =
      resources.virtual_address +
      AlignUp(std::max(resources.virtual_size, resources.raw_size), headers.section_alignment);
  for (std::uint32_t i = 0; i < headers.section_count; ++i) {
    const SectionHeader section = SectionAt(image, headers, i);
    if (section.virtual_address >= old_virtual_end) {
      SetU32(image, section.at + 12, section.virtual_address + virtual_growth);
    }
    if (section.raw_offset >= old_raw_end && section.raw_size != 0) {
      SetU32(image, section.at + 20, section.raw_offset + raw_growth);
    }
  }
  // The symbol table pointer is a file offset and moves by the raw growth; a zero pointer stays
  // below the end and is left alone.
  const std::uint32_t symbols = U32(image, headers.coff + 8);
  if (symbols >= old_raw_end) SetU32(image, headers.coff + 8, symbols + raw_growth);
  // Directories hold RVAs and move by the virtual growth, except the security one, whose file
  // offset is skipped; a zero RVA stays as it is.
  for (std::uint32_t i = 0; i < headers.directory_count; ++i) {
    const std::size_t at = headers.directories + std::size_t{8} * i;
    const std::uint32_t rva = U32(image, at);
    if (i != kSecurityDirectoryIndex && rva >= old_virtual_end)
      SetU32(image, at, rva + virtual_growth);
  }
  const std::uint32_t image_size = U32(image, headers.optional + 56);
  SetU32(image, headers.optional + 56, image_size + virtual_growth);
  const std::uint32_t initialized = U32(image, headers.optional + 8);
  SetU32(image, headers.optional + 8, initialized + raw_growth);
}

}  // namespace

std::vector<PeResource> ReadPeResources(ByteView image) {
  const PeHeaders headers = ReadHeaders(image);
  std::uint32_t index = 0;
  const SectionHeader section = ResourceSection(image, headers, index);
  std::vector<PeResource> resources;
  TreeReader(image, section).Read(resources);
  return resources;
}

// Resources sharing type, name and language fall into one map slot, the later one in the vector
// winning. The tree holds pointers into resources, used only within this call.
Bytes BuildResourceSection(const std::vector<PeResource>& resources, std::uint32_t section_rva) {
  TypeLevel tree;
  for (const PeResource& resource : resources) {
    tree[resource.type][resource.name][resource.language] = &resource;
  }
  return SectionWriter(tree, section_rva).Write();
}

void ReplacePeResources(Bytes& image, const std::vector<PeResource>& resources) {
  const PeHeaders headers = ReadHeaders(image);
  std::uint32_t index = 0;
  SectionHeader section = ResourceSection(image, headers, index);
  // Linkers may record a raw size short of the file alignment; the next section still starts
  // at the aligned end.
  section.raw_size = AlignUp(section.raw_size, headers.file_alignment);
  if (static_cast<std::size_t>(section.raw_offset) + section.raw_size > image.size()) {
    throw Damaged();
  }
  Bytes data = BuildResourceSection(resources, section.virtual_address);
  const auto data_size = static_cast<std::uint32_t>(data.size());
  // The raw size never shrinks: a smaller tree keeps the old room, zero-padded below, so nothing
  // after it moves back.
  const std::uint32_t raw_size =
      std::max(section.raw_size, AlignUp(data_size, headers.file_alignment));
  const std::uint32_t old_extent =
      AlignUp(std::max(section.virtual_size, section.raw_size), headers.section_alignment);
  // With file alignment 0x200, section alignment 0x1000, raw size 0x400, virtual size 0x380 and
  // 0x900 new bytes, raw_size is 0xA00, so file offsets behind move by 0x600 while both extents
  // stay 0x1000 and no RVA moves.
  const std::uint32_t new_extent =
      std::max(old_extent, AlignUp(std::max(data_size, raw_size), headers.section_alignment));
  // Virtual growth comes only with raw growth, since the old extent already covers the old raw
  // size. MoveLaterParts reads this section's old header, which is rewritten only afterwards.
  if (raw_size > section.raw_size) {
    MoveLaterParts(image, headers, section, raw_size - section.raw_size, new_extent - old_extent);
  }
  data.resize(raw_size, 0);
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(section.raw_offset);
  // Swapping the old raw bytes for a block at least as long shifts everything behind by exactly
  // the raw growth the headers were given.
  image.erase(begin, begin + static_cast<std::ptrdiff_t>(section.raw_size));
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(section.raw_offset), data.begin(),
               data.end());
  SetU32(image, section.at + 8, data_size);
  SetU32(image, section.at + 16, raw_size);
  SetU32(image, headers.directories + std::size_t{8} * kResourceDirectoryIndex + 4, data_size);
}

}  // namespace velumbra::packer
