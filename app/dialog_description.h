// What the shell's dialogs are made of, decided once for both desktops: places and sizes in
// design units at 192 dpi (each toolkit scales them to its monitor), colours, fonts and the
// theme. Each dialog's own description is in a file of its own (about_box_description.h,
// exit_password_description.h, ...); a toolkit draws what it is given and decides nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/theme_table.h"

namespace velumbra {

struct DesignSize {
  int width = 0;
  int height = 0;

  bool operator==(const DesignSize&) const = default;
};

// A control's place in its dialog's client area (or in the panel that holds it).
struct DesignRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr int Right() const { return x + width; }
  constexpr int Bottom() const { return y + height; }
  bool operator==(const DesignRect&) const = default;
};

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  bool operator==(const RgbColour&) const = default;
};

// "#rrggbb", the way style sheets and the theme table write a colour.
std::string HexOf(RgbColour colour);

struct DialogFont {
  // The first is the face asked for by name; the others are other names of the same face,
  // for systems that know it by one of those.
  std::vector<std::string> families;
  int height = 0;  // character height, design units
  bool bold = false;

  bool operator==(const DialogFont&) const = default;
};

enum class TextAlignment { Left, Centre, Right };

// A label, or the text of a check box.
struct DialogText {
  std::string text;
  DesignRect place;
  std::optional<RgbColour> colour;  // none: the theme's text colour
  std::optional<DialogFont> font;   // none: the window's font
  TextAlignment alignment = TextAlignment::Left;

  bool operator==(const DialogText&) const = default;
};

struct DialogButton {
  std::string text;
  DesignRect place;

  bool operator==(const DialogButton&) const = default;
};

// A picture on a button, at `gap` units before its text.
struct ButtonGlyph {
  int side = 0;
  int gap = 0;

  bool operator==(const ButtonGlyph&) const = default;
};

// The window of a fixed-size dialog.
struct DialogWindow {
  std::string caption;
  DesignSize client;  // the client area, the caption bar and borders not counted
  // Only a close box in the caption bar; without it the caption bar has no buttons at all.
  bool close_box = false;
  DialogFont font;  // the window's own font, taken by every control without one of its own
  Theme theme;

  bool operator==(const DialogWindow&) const = default;
};

// The font the dialogs are designed in, at `height` design units.
DialogFont SegoeUi(int height);

}  // namespace velumbra
