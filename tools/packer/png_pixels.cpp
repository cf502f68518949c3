#include "tools/packer/png_pixels.h"

#include <cstring>
#include <string>

#include "tools/packer/pack_errors.h"

// Debian's stb headers, compiled into this one file: PNG only, no file access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#define STBIW_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace velumbra::packer {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool HasPngSignature(ByteView png) {
  return png.size() >= sizeof(kPngSignature) &&
         std::memcmp(png.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

int ByteCount(ByteView bytes) {
  if (bytes.size() > 0x7FFFFFFF) throw PackError("the picture is too large");
  return static_cast<int>(bytes.size());
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), begin, begin + size);
}

}  // namespace

std::optional<PictureSize> PngSize(ByteView png) {
  if (!HasPngSignature(png)) return std::nullopt;
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(png.data(), ByteCount(png), &width, &height, &channels) == 0) {
    return std::nullopt;
  }
  return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

RgbaPicture DecodePng(ByteView png) {
  if (!HasPngSignature(png)) throw PackError("not a PNG picture");
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(png.data(), ByteCount(png), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    const std::string reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
    throw PackError("a damaged PNG picture" + (reason.empty() ? "" : " (" + reason + ")"));
  }
  RgbaPicture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.pixels.assign(pixels, pixels + std::size_t{4} * picture.width * picture.height);
  stbi_image_free(pixels);
  return picture;
}

RgbaPicture ScalePicture(const RgbaPicture& picture, std::uint32_t size) {
  RgbaPicture scaled;
  scaled.width = size;
  scaled.height = size;
  scaled.pixels.resize(std::size_t{4} * size * size);
  const int done = stbir_resize_uint8_srgb(
      picture.pixels.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 0,
      scaled.pixels.data(), static_cast<int>(size), static_cast<int>(size), 0, 4, 3, 0);
  if (done == 0) throw PackError("the picture cannot be scaled");
  return scaled;
}

Bytes EncodePng(const RgbaPicture& picture) {
  Bytes out;
  const int stride = static_cast<int>(picture.width) * 4;
  if (stbi_write_png_to_func(AppendBytes, &out, static_cast<int>(picture.width),
                             static_cast<int>(picture.height), 4, picture.pixels.data(),
                             stride) == 0) {
    throw PackError("the picture cannot be written as PNG");
  }
  return out;
}

}  // namespace velumbra::packer
