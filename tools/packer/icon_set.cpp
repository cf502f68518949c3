#include "tools/packer/icon_set.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_stream.h"
#include "platform/little_endian.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/png_pixels.h"

namespace velumbra::packer {
namespace {

// Larger pictures are refused before they are decoded: 4096² RGBA is 64 MiB already.
constexpr std::uint32_t kMaxPictureSide = 4096;
constexpr std::uintmax_t kMaxIconFileSize = std::uintmax_t{16} * 1024 * 1024;
constexpr std::size_t kMaxIcoImages = 64;
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

std::uint32_t U16(ByteView bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8);
}

std::uint32_t U32(ByteView bytes, std::size_t at) {
  return U16(bytes, at) | (U16(bytes, at + 2) << 16);
}

std::string SizeText(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// BITMAPINFOHEADER (height doubled for the mask), 32-bit BGRA rows bottom-up, then the 1-bit
// AND mask (set where the pixel is fully transparent), rows padded to 4 bytes.
Bytes IconBitmap(const RgbaPicture& picture) {
  const std::uint32_t size = picture.width;
  const std::uint32_t mask_stride = ((size + 31) / 32) * 4;
  Bytes out;
  PutU32(out, kBitmapInfoHeaderSize);
  PutU32(out, size);
  PutU32(out, size * 2);
  PutU16(out, 1);   // planes
  PutU16(out, 32);  // bits per pixel
  PutU32(out, 0);   // BI_RGB
  PutU32(out, size * size * 4 + mask_stride * size);
  for (int i = 0; i < 4; ++i) PutU32(out, 0);
  for (std::uint32_t row = size; row-- > 0;) {
    for (std::uint32_t column = 0; column < size; ++column) {
      const std::uint8_t* pixel = &picture.pixels[(std::size_t{row} * size + column) * 4];
      out.insert(out.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
    }
  }
  for (std::uint32_t row = size; row-- > 0;) {
    Bytes mask(mask_stride, 0);
    for (std::uint32_t column = 0; column < size; ++column) {
      if (picture.pixels[(std::size_t{row} * size + column) * 4 + 3] == 0) {
        mask[column / 8] = static_cast<std::uint8_t>(mask[column / 8] | (0x80u >> (column % 8)));
      }
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

void RequireSquareAndLarge(std::uint32_t width, std::uint32_t height) {
  if (width != height) {
    throw PackError("the icon must be square, this picture is " + SizeText(width, height));
  }
  if (width < kLargestIconSize) {
    throw PackError("the icon must be at least 256x256 pixels, this picture is " +
                    SizeText(width, height));
  }
  if (width > kMaxPictureSide) {
    throw PackError("the icon must be at most 4096x4096 pixels, this picture is " +
                    SizeText(width, height));
  }
}

// One picture of an ICO file: a PNG, or a DIB whose header agrees with the directory.
IconImage IcoPicture(ByteView data, std::uint32_t size, std::uint16_t bit_count,
                     std::uint8_t colour_count) {
  IconImage image{size, bit_count, colour_count, false, Bytes(data.begin(), data.end())};
  if (const auto png = PngSize(data)) {
    if (png->width != size || png->height != size) {
      throw PackError("the ICO file's " + SizeText(size, size) + " entry holds a " +
                      SizeText(png->width, png->height) + " PNG picture");
    }
    DecodePng(data);  // a damaged picture shows only when it is decoded
    image.png = true;
    image.bit_count = 32;
    return image;
  }
  if (data.size() < kBitmapInfoHeaderSize || U32(data, 0) != kBitmapInfoHeaderSize ||
      U32(data, 4) != size || U32(data, 8) != size * 2) {
    throw PackError("the ICO file's " + SizeText(size, size) +
                    " entry is neither a PNG picture nor a bitmap of that size");
  }
  const std::uint32_t bits = U16(data, 14);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    throw PackError("the ICO file's " + SizeText(size, size) + " bitmap has " +
                    std::to_string(bits) + " bits per pixel");
  }
  const std::uint32_t palette = bits <= 8 ? (1u << bits) * 4 : 0;
  const std::uint32_t colour_stride = ((size * bits + 31) / 32) * 4;
  const std::uint32_t mask_stride = ((size + 31) / 32) * 4;
  if (data.size() < std::size_t{kBitmapInfoHeaderSize} + palette +
                        std::size_t{colour_stride + mask_stride} * size) {
    throw PackError("the ICO file's " + SizeText(size, size) + " bitmap is cut short");
  }
  image.bit_count = static_cast<std::uint16_t>(bits);
  return image;
}

}  // namespace

IconSet IconSetFromPng(ByteView png) {
  const auto size = PngSize(png);
  if (!size) throw PackError("the icon is not a readable PNG picture");
  RequireSquareAndLarge(size->width, size->height);
  const RgbaPicture picture = DecodePng(png);
  IconSet icons;
  for (const std::uint32_t side : kIconSizes) {
    IconImage image;
    image.size = side;
    if (side == kLargestIconSize) {
      image.png = true;
      image.data = side == picture.width ? Bytes(png.begin(), png.end())
                                         : EncodePng(ScalePicture(picture, side));
    } else {
      image.data = IconBitmap(ScalePicture(picture, side));
    }
    icons.push_back(std::move(image));
  }
  return icons;
}

IconSet IconSetFromIco(ByteView ico) {
  if (ico.size() < 6 || U16(ico, 0) != 0 || U16(ico, 2) != 1) {
    throw PackError("the icon is not an ICO file");
  }
  const std::size_t count = U16(ico, 4);
  if (count == 0 || count > kMaxIcoImages || ico.size() < 6 + 16 * count) {
    throw PackError("the ICO file's directory is damaged");
  }
  IconSet icons;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t width = ico[entry] == 0 ? 256 : ico[entry];
    const std::uint32_t height = ico[entry + 1] == 0 ? 256 : ico[entry + 1];
    if (width != height) {
      throw PackError("the icon must be square, the ICO file holds a " + SizeText(width, height) +
                      " picture");
    }
    const std::uint32_t length = U32(ico, entry + 8);
    const std::uint32_t offset = U32(ico, entry + 12);
    if (offset > ico.size() || length > ico.size() - offset || length == 0) {
      throw PackError("the ICO file's " + SizeText(width, height) + " entry lies outside it");
    }
    icons.push_back(IcoPicture(ico.subspan(offset, length), width,
                               static_cast<std::uint16_t>(U16(ico, entry + 6)), ico[entry + 2]));
  }
  const bool has_large_png = std::any_of(icons.begin(), icons.end(), [](const IconImage& image) {
    return image.size == kLargestIconSize && image.png;
  });
  if (!has_large_png) {
    throw PackError(
        "the ICO file must hold a 256x256 picture stored as PNG (as Windows keeps large icons)");
  }
  return icons;
}

IconSet LoadIconFile(const std::string& utf8_path) {
  std::error_code error;
  const std::filesystem::path path = platform::PathFromUtf8(utf8_path);
  if (!std::filesystem::is_regular_file(path, error)) {
    throw PackError("icon not found: " + utf8_path);
  }
  if (std::filesystem::file_size(path, error) > kMaxIconFileSize) {
    throw PackError("icon too large (more than 16 MiB): " + utf8_path);
  }
  platform::FileStream file(utf8_path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  const Bytes bytes = platform::ReadAll(file);
  try {
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P') return IconSetFromPng(bytes);
    if (bytes.size() >= 4 && U16(bytes, 0) == 0 && U16(bytes, 2) == 1) return IconSetFromIco(bytes);
  } catch (const PackError& refusal) {
    throw PackError(std::string(refusal.what()) + ": " + utf8_path);
  }
  throw PackError("the icon must be a PNG or ICO file: " + utf8_path);
}

const Bytes& LargestIconPng(const IconSet& icons) {
  for (const IconImage& image : icons) {
    if (image.size == kLargestIconSize && image.png) return image.data;
  }
  throw PackError("the icon has no 256x256 PNG picture");
}

}  // namespace velumbra::packer
