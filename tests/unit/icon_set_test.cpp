// The icon maker: the sizes Windows draws from one large PNG, the forms it keeps them in, and
// the pictures it refuses.
#include "tools/packer/icon_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/png_pixels.h"

namespace velumbra::packer {
namespace {

using ::testing::HasSubstr;

// A square of `width` × `height`: transparent corners, an opaque red disc in the middle.
Bytes DiscPng(std::uint32_t width, std::uint32_t height) {
  // Pixels start all zero, so everything outside the disc is transparent. The radius is 0.4 of the
  // shorter side, which leaves the corners well outside the disc.
  RgbaPicture picture{width, height, Bytes(std::size_t{4} * width * height, 0)};
  const double radius = std::min(width, height) * 0.4;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Distances are measured from each pixel's centre (the +0.5). For 300x300, pixel 150 has dx
      // 0.5 and the radius is 120, while pixel 0 has dx -149.5 and falls outside.
      const double dx = x + 0.5 - width / 2.0;
      const double dy = y + 0.5 - height / 2.0;
      if (dx * dx + dy * dy > radius * radius) continue;
      std::uint8_t* pixel = &picture.pixels[(std::size_t{y} * width + x) * 4];
      // Only red and alpha are set: inside the disc a pixel is opaque with red 200, and outside it
      // stays fully transparent.
      pixel[0] = 200;
      pixel[3] = 255;
    }
  }
  return EncodePng(picture);
}

// Reads a little-endian 32-bit field of the bitmap header. The top byte is widened first so that
// shifting it by 24 stays unsigned.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}

// The mask bit and alpha of a pixel of an icon bitmap (rows bottom-up), counted from the top.
struct DibPixel {
  bool masked;
  std::uint8_t alpha;
};
DibPixel PixelOf(const IconImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t size = image.size;
  // Bitmap rows are stored bottom-up, so top row y is stored as row size-1-y; for a 16-pixel icon,
  // y 0 is stored as row 15.
  const std::size_t row = size - 1 - y;
  // Colour data follows the 40-byte header at 4 bytes a pixel, and a pixel's alpha is its byte at
  // +3.
  const std::size_t colour = 40 + (row * size + x) * 4;
  // Mask rows hold one bit per pixel, padded to whole 32-bit words: 16 or 32 pixels take 4 bytes a
  // row, and 48 take 8.
  const std::size_t mask_stride = std::size_t{(size + 31) / 32} * 4;
  const std::size_t mask = 40 + std::size_t{4} * size * size + row * mask_stride + x / 8;
  // Within a mask byte the leftmost pixel is the high bit, so x 0 tests 0x80 of byte 0 and x 9
  // tests 0x40 of byte 1.
  return {(image.data[mask] & (0x80 >> (x % 8))) != 0, image.data[colour + 3]};
}

TEST(IconSetTest, OneLargePngGivesEverySizeTheLargestAsPngTheOthersAsMaskedBitmaps) {
  // A 300x300 source must be scaled to every size in kIconSizes, in that order. Only the 256 entry
  // stays a PNG; every other size becomes a masked bitmap.
  const IconSet icons = IconSetFromPng(DiscPng(300, 300));
  ASSERT_EQ(icons.size(), kIconSizes.size());
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const IconImage& image = icons[i];
    SCOPED_TRACE(image.size);
    EXPECT_EQ(image.size, kIconSizes[i]);
    if (image.size == 256) {
      ASSERT_TRUE(image.png);
      const auto size = PngSize(image.data);
      ASSERT_TRUE(size.has_value());
      EXPECT_EQ(size->width, 256u);
      EXPECT_EQ(size->height, 256u);
      const RgbaPicture decoded = DecodePng(image.data);
      EXPECT_EQ(decoded.pixels[3], 0);                                         // corner
      // Byte 3 is the alpha of pixel (0,0); the second index is the alpha of pixel (128,128),
      // inside the scaled disc.
      EXPECT_EQ(decoded.pixels[(std::size_t{128} * 256 + 128) * 4 + 3], 255);  // centre
      continue;
    }
    ASSERT_FALSE(image.png);
    EXPECT_EQ(image.bit_count, 32);
    const std::uint32_t size = image.size;
    const std::size_t mask_stride = std::size_t{(size + 31) / 32} * 4;
    // A bitmap entry is the 40-byte header, 4 colour bytes a pixel, then the mask. For 16 pixels
    // that is 40 + 1024 + 64 = 1128 bytes.
    ASSERT_EQ(image.data.size(), 40 + std::size_t{4} * size * size + mask_stride * size);
    EXPECT_EQ(U32(image.data, 0), 40u);
    EXPECT_EQ(U32(image.data, 4), size);
    EXPECT_EQ(U32(image.data, 8), 2 * size);  // colour rows and mask rows
    // Offset 14 is the bit count, after the header size (0), width (4), height (8) and planes (12)
    // fields.
    EXPECT_EQ(image.data[14], 32);
    const DibPixel corner = PixelOf(image, 0, 0);
    // A transparent pixel must be set in the mask as well as having alpha 0, and an opaque one
    // must be clear in the mask with alpha 255.
    EXPECT_TRUE(corner.masked);
    EXPECT_EQ(corner.alpha, 0);
    const DibPixel centre = PixelOf(image, size / 2, size / 2);
    EXPECT_FALSE(centre.masked);
    EXPECT_EQ(centre.alpha, 255);
  }
}

TEST(IconSetTest, BitmapRowsRunBottomUpInTheColoursAndTheMask) {
  // Opaque in the top half only.
  RgbaPicture picture{300, 300, Bytes(std::size_t{4} * 300 * 300, 0)};
  // The first 150 rows of a 300-pixel-wide picture hold 300*150 pixels, so giving each of them
  // alpha 255 makes exactly the top half opaque.
  for (std::size_t i = 0; i < std::size_t{300} * 150; ++i) picture.pixels[i * 4 + 3] = 255;
  for (const IconImage& image : IconSetFromPng(EncodePng(picture))) {
    if (image.png) continue;
    SCOPED_TRACE(image.size);
    // Probes at a quarter and at three quarters of the height fall in opposite halves, so reading
    // the rows in the wrong order would swap the two results.
    const DibPixel top = PixelOf(image, 1, image.size / 4);
    const DibPixel bottom = PixelOf(image, 1, image.size * 3 / 4);
    EXPECT_FALSE(top.masked);
    EXPECT_EQ(top.alpha, 255);
    EXPECT_TRUE(bottom.masked);
    EXPECT_EQ(bottom.alpha, 0);
  }
}

TEST(IconSetTest, APictureOfExactly256KeepsTheVendorsOwnPngBytes) {
  const Bytes png = DiscPng(256, 256);
  const IconSet icons = IconSetFromPng(png);
  // For a source that is already 256x256, the largest image must be the input bytes themselves and
  // not a re-encoded copy.
  EXPECT_EQ(LargestIconPng(icons), png);
}

// An ICO file as Windows writes it: the directory, then each picture.
Bytes IcoFile(const std::vector<std::pair<std::uint32_t, Bytes>>& pictures) {
  // The 6-byte directory header: reserved 0, type 1 for an icon, and the picture count in its low
  // byte.
  Bytes ico = {0, 0, 1, 0, static_cast<std::uint8_t>(pictures.size()), 0};
  // Picture data starts after the header and one 16-byte entry per picture, so two pictures put
  // the first data at offset 38.
  std::size_t offset = 6 + 16 * pictures.size();
  for (const auto& [size, data] : pictures) {
    // Each entry stores width and height in one byte each, where 0 means 256.
    const auto side = static_cast<std::uint8_t>(size >= 256 ? 0 : size);
    // Then come no palette count, a reserved byte, 1 plane and 32 bits a pixel, with the two-byte
    // fields in little-endian order.
    ico.insert(ico.end(), {side, side, 0, 0, 1, 0, 32, 0});
    // The byte count and the offset follow as 4-byte little-endian values, and each later offset
    // moves on by the previous picture's size.
    for (const std::size_t value : {data.size(), offset}) {
      for (int i = 0; i < 4; ++i) ico.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    offset += data.size();
  }
  for (const auto& picture : pictures)
    ico.insert(ico.end(), picture.second.begin(), picture.second.end());
  return ico;
}

TEST(IconSetTest, AnIcoFileIsTakenAsItIs) {
  const IconSet made = IconSetFromPng(DiscPng(256, 256));
  const Bytes ico = IcoFile({{16, made[0].data}, {256, made.back().data}});
  const IconSet icons = IconSetFromIco(ico);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].size, 16u);
  EXPECT_FALSE(icons[0].png);
  EXPECT_EQ(icons[0].data, made[0].data);
  EXPECT_EQ(icons[1].size, 256u);
  EXPECT_TRUE(icons[1].png);
  EXPECT_EQ(LargestIconPng(icons), made.back().data);
}

struct Refusal {
  const char* what;
  Bytes file;
  const char* reason;
};

Bytes WithDamagedPixels(Bytes png) {
  // Past the header chunk: the compressed pixel data no longer inflates or checks.
  for (std::size_t i = 60; i < png.size() - 20; i += 7) png[i] = static_cast<std::uint8_t>(~png[i]);
  return png;
}

TEST(IconSetTest, RefusesBrokenTinyAndNonSquarePicturesWithTheReason) {
  const IconSet made = IconSetFromPng(DiscPng(256, 256));
  const Bytes large_png = made.back().data;
  Bytes far_offset = IcoFile({{256, large_png}});
  // Byte 18 is the low byte of the only entry's offset. The data start moves from 22 to 255 while
  // the length stays the same, so the picture would end 233 bytes past the file.
  far_offset[18] = 0xFF;  // the picture's offset points past the file
  // Each reason is matched as a substring, so one message can cover several cases, such as both
  // "too small" pictures.
  const std::vector<Refusal> refusals = {
      {"not square", DiscPng(300, 200), "must be square, this picture is 300x200"},
      {"tiny", DiscPng(64, 64), "at least 256x256 pixels, this picture is 64x64"},
      {"one pixel short", DiscPng(255, 255), "at least 256x256"},
      {"cut short", Bytes(large_png.begin(), large_png.begin() + 30), "damaged PNG picture"},
      {"only the signature", Bytes(large_png.begin(), large_png.begin() + 8), "not a readable PNG"},
      {"damaged pixels", WithDamagedPixels(DiscPng(256, 256)), "damaged PNG picture"},
      {"neither PNG nor ICO", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "must be a PNG or ICO"},
      {"ICO without a large PNG", IcoFile({{16, made[0].data}}), "must hold a 256x256 picture"},
      {"ICO picture outside the file", far_offset, "lies outside it"},
      {"ICO entry of another size", IcoFile({{48, large_png}}), "holds a 256x256 PNG picture"},
      {"ICO bitmap of another size", IcoFile({{32, made[0].data}, {256, large_png}}),
       "neither a PNG picture nor a bitmap of that size"},
      {"ICO with no pictures", IcoFile({}), "directory is damaged"},
  };
  testing::TestFolder folder;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    // Each case is written to a file of its own, and that file's path must appear in the message.
    const std::string path = folder.File(std::string(refusal.what) + ".icon");
    testing::WriteFile(path, refusal.file);
    try {
      // Any refusal must arrive as a PackError; reaching the next line means the file was
      // accepted.
      LoadIconFile(path);
      ADD_FAILURE() << "taken";
    } catch (const PackError& error) {
      EXPECT_THAT(error.what(), HasSubstr(refusal.reason));
      EXPECT_THAT(error.what(), HasSubstr(path));
    }
  }
}

}  // namespace
}  // namespace velumbra::packer
