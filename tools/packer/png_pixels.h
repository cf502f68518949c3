// PNG pictures as RGBA pixels: decoding, scaling down and encoding, for the icon maker.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace velumbra::packer {

struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;  // rows top to bottom, 4 bytes a pixel: red, green, blue, alpha
};

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size from a PNG's header, or nullopt when the bytes are not a PNG.
std::optional<PictureSize> PngSize(ByteView png);

// Throws PackError with the decoder's reason.
RgbaPicture DecodePng(ByteView png);

// A square picture of `size` pixels, filtered with alpha weighting so that transparent
// pixels do not darken the edges.
RgbaPicture ScalePicture(const RgbaPicture& picture, std::uint32_t size);

Bytes EncodePng(const RgbaPicture& picture);

}  // namespace velumbra::packer
