#include "toolkit/win32/win32_frame_rules.h"

namespace velumbra {

Win32FrameStyle MainFrameStyle(const MainFrameOptions& options) {
  using namespace win32_style;
  Win32FrameStyle frame;
  if (options.fullscreen) {
    frame.style = kPopup | kClipChildren;
  } else {
    frame.style = kCaption | kSysMenu | kClipChildren;
    if (options.resizable) frame.style |= kThickFrame;
    if (options.minimize_button) frame.style |= kMinimizeBox;
    if (options.maximize_button) frame.style |= kMaximizeBox;
  }
  if (options.keep_on_top) frame.ex_style |= kExTopmost;
  return frame;
}

std::uint32_t TaskbarButtonExStyle(std::uint32_t ex_style, bool present) {
  using namespace win32_style;
  if (present) return (ex_style & ~kExToolWindow) | kExAppWindow;
  return (ex_style & ~kExAppWindow) | kExToolWindow;
}

std::string ApplicationWindowTitle(const std::string& executable_file_name) {
  std::string title = executable_file_name.substr(0, executable_file_name.find('.'));
  for (std::size_t index = 1; index < title.size(); ++index) {
    const char c = title[index];
    if (c >= 'A' && c <= 'Z') title[index] = static_cast<char>(c - 'A' + 'a');
  }
  return title;
}

// Rounded to the nearest pixel, as the system's MulDiv does.
int ScaleDesignUnits(int design_units, int dpi) {
  const long long product = static_cast<long long>(design_units) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                       : -((-product + half) / kDesignDpi));
}

}  // namespace velumbra

namespace velumbra {

std::optional<std::uint32_t> ColorRefOf(const std::string& hex_colour) {
  if (hex_colour.size() != 7 || hex_colour[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (std::size_t index = 1; index < hex_colour.size(); ++index) {
    const char c = hex_colour[index];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    rgb = rgb << 4 | digit;
  }
  const std::uint32_t red = rgb >> 16 & 0xFF;
  const std::uint32_t green = rgb >> 8 & 0xFF;
  const std::uint32_t blue = rgb & 0xFF;
  return blue << 16 | green << 8 | red;
}

// Perceived brightness (ITU-R BT.601 weights) below the middle.
bool IsDarkColour(std::uint32_t color_ref) {
  const std::uint32_t red = color_ref & 0xFF;
  const std::uint32_t green = color_ref >> 8 & 0xFF;
  const std::uint32_t blue = color_ref >> 16 & 0xFF;
  return red * 299 + green * 587 + blue * 114 < 128 * 1000;
}

}  // namespace velumbra
