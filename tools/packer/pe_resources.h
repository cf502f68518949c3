// Finds and fills the room for the sealed configuration in a Windows shell image. The shell
// is built with a blank RCDATA resource USER_DATA of the capacity of the build settings; the
// packer writes the sealed text over the blanks and sets the resource's size to the text's
// length, so no resource compiler is needed at pack time and FindResource sees the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra::packer {

struct PeResourceSlot {
  std::size_t file_offset = 0;        // first byte of the resource's data in the file
  std::size_t size_field_offset = 0;  // where the data entry keeps the resource's size
  std::uint32_t size = 0;             // the size the resource has now
  std::size_t capacity = 0;           // bytes that may be written at file_offset
};

bool LooksLikePeImage(ByteView image);

// The RCDATA resource `name` (compared case-insensitively) of a PE image; throws PackError
// when the image is not a PE file or has no such resource.
PeResourceSlot FindPeRcDataSlot(ByteView image, std::string_view name);

// The version resource (RT_VERSION, its first name and language) of a PE image; throws
// PackError when the image is not a PE file or has none.
PeResourceSlot FindPeVersionSlot(ByteView image);

// Writes `data` into the slot of `name`, blanks the rest of the room and sets the size.
// Throws PackError when the data does not fit.
void WritePeRcData(Bytes& image, std::string_view name, ByteView data, std::size_t room_limit);

// The current content of the RCDATA resource `name`.
Bytes ReadPeRcData(ByteView image, std::string_view name);

}  // namespace velumbra::packer
