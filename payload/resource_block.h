// The Linux stand-in for a PE resource section: a block of named resources that the packer
// (and the build, for the shell's own resources) places in the executable image, right in
// front of the appended content payload.
//
// Layout, all integers little-endian:
//   entries, one after the other:
//     u32 type (10 = RCDATA, 16 = version), u32 name length, name (UTF-8),
//     u64 data length, data
//   trailer (24 bytes): u32 entry count, u32 reserved (0), u64 block length including the
//     trailer, "VLMBRSRC" (8 bytes)
// The block ends where the payload starts (PayloadOffset of a valid footer), or at the end
// of the file when the file carries no payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/stream.h"

namespace velumbra {

inline constexpr std::uint32_t kResourceTypeRcData = 10;
inline constexpr std::uint32_t kResourceTypeVersion = 16;

struct ResourceEntry {
  std::uint32_t type = kResourceTypeRcData;
  std::string name;
  Bytes data;
};

struct ResourceBlock {
  std::vector<ResourceEntry> entries;

  // First entry of the type whose name matches with ASCII letters compared case-insensitively.
  const ResourceEntry* Find(std::uint32_t type, std::string_view name) const;
  // Replaces the entry of that type and name, or appends it.
  void Put(ResourceEntry entry);
};

Bytes SerializeResourceBlock(const ResourceBlock& block);

// Where an executable image's resource block sits, if it has one.
struct ResourceBlockLocation {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

// Looks for the block in front of `end` (the payload's offset, or the file size).
std::optional<ResourceBlockLocation> LocateResourceBlock(platform::Stream& image, std::int64_t end);

// Reads the block at `location`; throws std::runtime_error when it is malformed.
ResourceBlock ReadResourceBlock(platform::Stream& image, const ResourceBlockLocation& location);

// The end of an image's executable part: the payload offset when the file ends in a valid
// payload footer, otherwise the file size.
std::int64_t ImageEndBeforePayload(platform::Stream& image);

// Convenience for a file: the resource of that type and name, or nullopt.
std::optional<Bytes> FindResourceInImageFile(const std::string& utf8_path, std::uint32_t type,
                                             std::string_view name);

}  // namespace velumbra
