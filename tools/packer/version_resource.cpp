#include "tools/packer/version_resource.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "extras/file_version.h"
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

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;

std::size_t AlignUp4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// One node of a VS_VERSIONINFO tree: wLength, wValueLength, wType, a NUL-terminated UTF-16 key,
// padding to 4 bytes, the value, padding, the children.
struct VersionNode {
  std::size_t end = 0;  // one past the node's last byte
  std::uint32_t value_length = 0;
  std::uint32_t type = 0;
  std::u16string key;
  std::size_t value = 0;     // where the value starts
  std::size_t children = 0;  // where the first child starts
};

class VersionInfoReader {
 public:
  explicit VersionInfoReader(const Bytes& info) : info_(info) {}

  std::uint32_t U16(std::size_t offset) const {
    if (offset + 2 > info_.size()) throw Damaged();
    return std::uint32_t{info_[offset]} | (std::uint32_t{info_[offset + 1]} << 8);
  }

  // `limit` is the end of the enclosing node.
  VersionNode NodeAt(std::size_t offset, std::size_t limit) const {
    VersionNode node;
    const std::uint32_t length = U16(offset);
    if (length < 6 || offset + length > limit) throw Damaged();
    node.end = offset + length;
    node.value_length = U16(offset + 2);
    node.type = U16(offset + 4);
    std::size_t cursor = offset + 6;
    for (std::uint32_t unit = 0; (unit = U16(cursor)) != 0; cursor += 2) {
      node.key.push_back(static_cast<char16_t>(unit));
      if (cursor + 2 >= node.end) throw Damaged();
    }
    node.value = AlignUp4(cursor + 2);
    // Text values count UTF-16 units (including the NUL), binary ones bytes.
    const std::size_t value_bytes =
        node.type == 1 ? std::size_t{2} * node.value_length : std::size_t{node.value_length};
    node.children = std::min(AlignUp4(node.value + value_bytes), node.end);
    return node;
  }

  template <typename Visit>
  void ForEachChild(const VersionNode& parent, Visit visit) const {
    for (std::size_t child = parent.children; child + 6 <= parent.end;) {
      const VersionNode node = NodeAt(child, parent.end);
      visit(node);
      child = AlignUp4(node.end);
    }
  }

  static PackError Damaged() { return PackError("the executable's version resource is damaged"); }

 private:
  const Bytes& info_;
};

void PutU32At(Bytes& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes `text` and NULs over a string value's room when the text and its NUL fit.
bool RewriteStringValue(Bytes& info, const VersionNode& node, std::string_view text) {
  const std::size_t room_units =
      std::min<std::size_t>(node.value_length, (node.end - std::min(node.value, node.end)) / 2);
  if (text.size() + 1 > room_units) return false;
  for (std::size_t unit = 0; unit < room_units; ++unit) {
    const char16_t c = unit < text.size() ? static_cast<char16_t>(text[unit]) : u'\0';
    info[node.value + 2 * unit] = static_cast<std::uint8_t>(c & 0xFF);
    info[node.value + 2 * unit + 1] = static_cast<std::uint8_t>(c >> 8);
  }
  return true;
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
  PutU32(out, kFixedInfoSignature);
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

std::vector<std::string> RewriteVersionInfo(Bytes& info, const FileVersion& version) {
  const VersionInfoReader reader(info);
  const VersionNode root = reader.NodeAt(0, info.size());
  if (root.key != u"VS_VERSION_INFO" || root.value_length < kFixedInfoSize ||
      root.value + kFixedInfoSize > root.end) {
    throw PackError("the executable's version resource has no fixed file information");
  }
  if ((reader.U16(root.value) | (reader.U16(root.value + 2) << 16)) != kFixedInfoSignature) {
    throw PackError("the executable's version resource has no fixed file information");
  }
  const std::uint32_t most = (std::uint32_t{version[0]} << 16) | version[1];
  const std::uint32_t least = (std::uint32_t{version[2]} << 16) | version[3];
  PutU32At(info, root.value + 8, most);    // dwFileVersionMS
  PutU32At(info, root.value + 12, least);  // dwFileVersionLS
  PutU32At(info, root.value + 16, most);   // dwProductVersionMS
  PutU32At(info, root.value + 20, least);  // dwProductVersionLS

  const std::string text = FileVersionText(most, least);
  std::vector<std::string> kept;
  reader.ForEachChild(root, [&](const VersionNode& file_info) {
    if (file_info.key != u"StringFileInfo") return;
    reader.ForEachChild(file_info, [&](const VersionNode& table) {
      reader.ForEachChild(table, [&](const VersionNode& value) {
        for (const auto& [key, name] : {std::pair{u"FileVersion", "FileVersion"},
                                        std::pair{u"ProductVersion", "ProductVersion"}}) {
          if (value.key == key && !RewriteStringValue(info, value, text)) kept.push_back(name);
        }
      });
    });
  });
  return kept;
}

}  // namespace velumbra::packer
