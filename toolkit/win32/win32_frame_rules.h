// Decisions of the Windows window layer that depend on the options only: the frame style of
// the main window for each option combination, the application window's taskbar style and
// title, and design units scaled to a monitor. Plain numbers with the system's values, so
// they are unit-tested on every target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velumbra {

// The window styles and extended styles used here, with the system's values.
namespace win32_style {
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kClipChildren = 0x02000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;  // title bar and thin border
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kThickFrame = 0x00040000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kExTopmost = 0x00000008;
inline constexpr std::uint32_t kExToolWindow = 0x00000080;
inline constexpr std::uint32_t kExAppWindow = 0x00040000;
}  // namespace win32_style

// What the options ask of the main window's frame.
struct MainFrameOptions {
  bool resizable = false;
  bool fullscreen = false;  // no border at all; overrides resizable and the title buttons
  bool minimize_button = false;
  bool maximize_button = false;
  bool keep_on_top = false;

  bool operator==(const MainFrameOptions&) const = default;
};

struct Win32FrameStyle {
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;

  bool operator==(const Win32FrameStyle&) const = default;
};

// Resizable: thick frame; otherwise a single fixed border. The close box and the system
// menu are always there (the About item lives in the system menu); without a caption, in
// full screen, the window is a plain pop-up.
Win32FrameStyle MainFrameStyle(const MainFrameOptions& options);

// The application window owns the taskbar button: present means the app-window style
// without the tool-window style, absent the reverse. Other bits are kept.
std::uint32_t TaskbarButtonExStyle(std::uint32_t ex_style, bool present);

// The application window's title, the text of the taskbar button: the executable's file
// name cut before its first ".", every character after the first in lower case (ASCII
// letters; other characters are kept).
std::string ApplicationWindowTitle(const std::string& executable_file_name);

// Dialogs are designed at 192 pixels per inch; `dpi` is the monitor's.
inline constexpr int kDesignDpi = 192;
int ScaleDesignUnits(int design_units, int dpi);

}  // namespace velumbra

namespace velumbra {

// "#rrggbb" as the system's colour value 0x00bbggrr; nullopt for anything else.
std::optional<std::uint32_t> ColorRefOf(const std::string& hex_colour);

// Whether a caption of this colour needs the system's dark caption (light text).
bool IsDarkColour(std::uint32_t color_ref);

}  // namespace velumbra
