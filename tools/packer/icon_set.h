// The vendor's application icon in the forms Windows keeps: one picture per size, the large
// one PNG-compressed, the small ones as device-independent bitmaps with their mask.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace velumbra::packer {

// The sizes Windows draws an application icon at (title bar, taskbar, Explorer, Alt+Tab).
inline constexpr std::array<std::uint32_t, 8> kIconSizes = {16, 20, 24, 32, 40, 48, 64, 256};
inline constexpr std::uint32_t kLargestIconSize = 256;

struct IconImage {
  std::uint32_t size = 0;  // width and height in pixels
  std::uint16_t bit_count = 32;
  std::uint8_t colour_count = 0;  // palette entries for fewer than 8 bits per pixel
  bool png = false;               // PNG file bytes, otherwise BITMAPINFOHEADER + pixels + mask
  Bytes data;
};

using IconSet = std::vector<IconImage>;

// From one square PNG of at least 256×256 pixels: every size of kIconSizes, the 256 one as
// PNG (the vendor's own bytes when the picture is exactly that size). Throws PackError with
// the reason for a picture that is broken, not square or too small.
IconSet IconSetFromPng(ByteView png);

// An ICO file taken as it is, after checking every picture it holds; it must hold a 256×256
// PNG picture, as Windows keeps its large icons. Throws PackError with the reason.
IconSet IconSetFromIco(ByteView ico);

// A PNG or ICO file, told apart by its first bytes. Throws PackError for anything else.
IconSet LoadIconFile(const std::string& utf8_path);

// The 256×256 PNG picture of the set (the Linux shell's window, tray and About icon).
const Bytes& LargestIconPng(const IconSet& icons);

}  // namespace velumbra::packer
