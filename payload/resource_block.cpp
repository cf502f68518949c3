#include "payload/resource_block.h"

#include <cstring>
#include <stdexcept>

#include "payload/ascii_text.h"
#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "platform/little_endian.h"
#include "platform/memory_size.h"

namespace velumbra {
namespace {

constexpr char kTrailerMagic[8] = {'V', 'L', 'M', 'B', 'R', 'S', 'R', 'C'};
constexpr std::int64_t kTrailerSize = 24;

std::uint64_t GetLittleEndian(const std::uint8_t* in, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

// Reads fields of a block held in memory, refusing to run past its end.
class BlockReader {
 public:
  explicit BlockReader(const Bytes& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return position_ == bytes_.size(); }
  std::uint64_t Number(int size) {
    Need(static_cast<std::uint64_t>(size));
    const std::uint64_t value = GetLittleEndian(bytes_.data() + position_, size);
    position_ += static_cast<std::size_t>(size);
    return value;
  }
  Bytes Take(std::uint64_t size) {
    Need(size);
    Bytes out(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
              bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + size));
    position_ += static_cast<std::size_t>(size);
    return out;
  }

 private:
  void Need(std::uint64_t size) const {
    if (size > bytes_.size() - position_) throw std::runtime_error("resource block is damaged");
  }
  const Bytes& bytes_;
  std::size_t position_ = 0;
};

}  // namespace

const ResourceEntry* ResourceBlock::Find(std::uint32_t type, std::string_view name) const {
  for (const auto& entry : entries) {
    if (entry.type == type && EqualsIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

void ResourceBlock::Put(ResourceEntry entry) {
  for (auto& existing : entries) {
    if (existing.type == entry.type && EqualsIgnoringAsciiCase(existing.name, entry.name)) {
      existing = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

Bytes SerializeResourceBlock(const ResourceBlock& block) {
  Bytes out;
  for (const auto& entry : block.entries) {
    PutU32(out, entry.type);
    PutU32(out, static_cast<std::uint32_t>(entry.name.size()));
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    PutU64(out, entry.data.size());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  PutU32(out, static_cast<std::uint32_t>(block.entries.size()));
  PutU32(out, 0);
  PutU64(out, out.size() + 16);  // the block's whole length, this field and the magic included
  out.insert(out.end(), std::begin(kTrailerMagic), std::end(kTrailerMagic));
  return out;
}

std::optional<ResourceBlockLocation> LocateResourceBlock(platform::Stream& image,
                                                         std::int64_t end) {
  if (end < kTrailerSize || end > image.Size()) return std::nullopt;
  std::uint8_t trailer[kTrailerSize];
  image.Seek(end - kTrailerSize);
  image.ReadExact(trailer, sizeof trailer);
  if (std::memcmp(trailer + 16, kTrailerMagic, sizeof kTrailerMagic) != 0) return std::nullopt;
  const std::uint64_t length = GetLittleEndian(trailer + 8, 8);
  if (length < static_cast<std::uint64_t>(kTrailerSize) ||
      length > static_cast<std::uint64_t>(end)) {
    return std::nullopt;
  }
  return ResourceBlockLocation{end - static_cast<std::int64_t>(length),
                               static_cast<std::int64_t>(length)};
}

ResourceBlock ReadResourceBlock(platform::Stream& image, const ResourceBlockLocation& location) {
  Bytes bytes(MemorySize(location.length - kTrailerSize));
  image.Seek(location.offset);
  if (!bytes.empty()) image.ReadExact(bytes.data(), bytes.size());
  std::uint8_t count_bytes[4];
  image.ReadExact(count_bytes, sizeof count_bytes);
  const auto count = GetLittleEndian(count_bytes, 4);

  ResourceBlock block;
  BlockReader reader(bytes);
  while (!reader.AtEnd()) {
    ResourceEntry entry;
    entry.type = static_cast<std::uint32_t>(reader.Number(4));
    const Bytes name = reader.Take(reader.Number(4));
    entry.name.assign(name.begin(), name.end());
    entry.data = reader.Take(reader.Number(8));
    block.entries.push_back(std::move(entry));
  }
  if (block.entries.size() != count) throw std::runtime_error("resource block is damaged");
  return block;
}

std::int64_t ImageEndBeforePayload(platform::Stream& image) {
  if (const auto footer = FindValidPayloadFooter(image)) return footer->PayloadOffset;
  return image.Size();
}

std::optional<Bytes> FindResourceInImageFile(const std::string& utf8_path, std::uint32_t type,
                                             std::string_view name) {
  try {
    platform::FileStream file(utf8_path, platform::FileAccess::kRead,
                              platform::FileCreation::kOpenExisting,
                              platform::kShareRead | platform::kShareWrite);
    const auto location = LocateResourceBlock(file, ImageEndBeforePayload(file));
    if (!location) return std::nullopt;
    const ResourceBlock block = ReadResourceBlock(file, *location);
    if (const ResourceEntry* entry = block.Find(type, name)) return entry->data;
  } catch (const std::exception&) {
    // An unreadable file or a damaged block holds no resources.
  }
  return std::nullopt;
}

}  // namespace velumbra
