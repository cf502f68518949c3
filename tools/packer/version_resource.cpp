#include "tools/packer/version_resource.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "extras/file_version.h"
#include "platform/little_endian.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/utf16_text.h"

namespace velumbra::packer {
namespace {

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

// A VS_VERSIONINFO node held whole, so that values can change length.
struct VersionTree {
  std::u16string key;
  std::uint32_t type = 0;  // 1: text value, 0: binary
  Bytes value;
  std::vector<VersionTree> children;
};

VersionTree ReadTree(const VersionInfoReader& reader, const Bytes& info, const VersionNode& node) {
  VersionTree tree{node.key, node.type, {}, {}};
  const std::size_t value_end =
      std::min(node.end, node.value + (node.type == 1 ? std::size_t{2} * node.value_length
                                                      : std::size_t{node.value_length}));
  if (node.value < value_end) {
    tree.value.assign(info.begin() + static_cast<std::ptrdiff_t>(node.value),
                      info.begin() + static_cast<std::ptrdiff_t>(value_end));
  }
  reader.ForEachChild(node, [&](const VersionNode& child) {
    tree.children.push_back(ReadTree(reader, info, child));
  });
  return tree;
}

void WriteTree(Bytes& out, const VersionTree& tree) {
  while (out.size() % 4 != 0) out.push_back(0);
  const std::size_t start = out.size();
  PutU16(out, 0);
  PutU16(out,
         static_cast<std::uint32_t>(tree.type == 1 ? tree.value.size() / 2 : tree.value.size()));
  PutU16(out, tree.type);
  for (const char16_t unit : tree.key) PutU16(out, unit);
  PutU16(out, 0);
  while (out.size() % 4 != 0) out.push_back(0);
  out.insert(out.end(), tree.value.begin(), tree.value.end());
  for (const VersionTree& child : tree.children) WriteTree(out, child);
  const std::size_t length = out.size() - start;
  if (length > 0xFFFF) throw PackError("the version texts are too long");
  out[start] = static_cast<std::uint8_t>(length);
  out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

Bytes TextValue(std::string_view utf8) {
  Bytes value;
  for (const char16_t unit : Utf8ToUtf16(utf8)) PutU16(value, unit);
  PutU16(value, 0);
  return value;
}

std::string ValueText(const Bytes& value) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    text.push_back(static_cast<char16_t>(value[i] | (value[i + 1] << 8)));
  }
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return Utf16ToUtf8(text);
}

VersionTree ReadWholeTree(const Bytes& info) {
  const VersionInfoReader reader(info);
  const VersionNode root = reader.NodeAt(0, info.size());
  if (root.key != u"VS_VERSION_INFO") throw VersionInfoReader::Damaged();
  return ReadTree(reader, info, root);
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

std::vector<VersionString> ReadVersionStrings(const Bytes& info) {
  std::vector<VersionString> values;
  for (const VersionTree& file_info : ReadWholeTree(info).children) {
    if (file_info.key != u"StringFileInfo" || file_info.children.empty()) continue;
    for (const VersionTree& value : file_info.children.front().children) {
      values.emplace_back(Utf16ToUtf8(value.key), ValueText(value.value));
    }
    break;
  }
  return values;
}

Bytes WithVersionStrings(const Bytes& info, const std::vector<VersionString>& values) {
  VersionTree root = ReadWholeTree(info);
  auto file_info =
      std::find_if(root.children.begin(), root.children.end(),
                   [](const VersionTree& node) { return node.key == u"StringFileInfo"; });
  if (file_info == root.children.end()) {
    file_info =
        root.children.insert(root.children.begin(), VersionTree{u"StringFileInfo", 1, {}, {}});
  }
  if (file_info->children.empty()) file_info->children.push_back({u"040904B0", 1, {}, {}});
  for (VersionTree& table : file_info->children) {
    for (const auto& [name, text] : values) {
      const std::u16string key = Utf8ToUtf16(name);
      auto value = std::find_if(table.children.begin(), table.children.end(),
                                [&](const VersionTree& node) { return node.key == key; });
      if (value == table.children.end()) {
        table.children.push_back({key, 1, TextValue(text), {}});
      } else {
        value->type = 1;
        value->value = TextValue(text);
      }
    }
  }
  Bytes out;
  WriteTree(out, root);
  return out;
}

}  // namespace velumbra::packer
