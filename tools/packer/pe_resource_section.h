// A Windows executable's whole resource section as a list of resources, and the section
// written anew from such a list: for changes that alter sizes, such as another icon group or
// longer version texts. Sections behind the resource section move back when it grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace velumbra::packer {

inline constexpr std::uint32_t kPeResourceIcon = 3;
inline constexpr std::uint32_t kPeResourceRcData = 10;
inline constexpr std::uint32_t kPeResourceGroupIcon = 14;
inline constexpr std::uint32_t kPeResourceVersion = 16;

// A type or name: a number, or (when `name` is not empty) a text.
struct PeResourceKey {
  std::uint32_t id = 0;
  std::u16string name;
  bool operator==(const PeResourceKey&) const = default;
};

struct PeResource {
  PeResourceKey type;
  PeResourceKey name;
  std::uint32_t language = 0;
  std::uint32_t code_page = 0;
  Bytes data;
};

// Every resource of the image, in directory order. Throws PackError when the image is not a
// PE file, has no resource section or a damaged one.
std::vector<PeResource> ReadPeResources(ByteView image);

// The section's bytes for resources placed at `section_rva`.
Bytes BuildResourceSection(const std::vector<PeResource>& resources, std::uint32_t section_rva);

// Writes the resources over the image's resource section. Throws PackError for layouts it
// cannot change (a resource directory that does not start its section).
void ReplacePeResources(Bytes& image, const std::vector<PeResource>& resources);

}  // namespace velumbra::packer
