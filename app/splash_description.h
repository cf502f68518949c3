// The splash window (TForm_Preview_Splash) as both desktops show it: the picture over a band
// along the bottom that carries a running marquee, the detail at the left and the version at
// the right. Its size is a share of the screen; everything else is in design units.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialog_description.h"
#include "app/splash_rules.h"
#include "payload/option_set.h"
#include "platform/bytes.h"

namespace velumbra {

struct SplashDescription {
  std::string caption;  // the caption bar has no buttons and no system menu
  DialogFont font;
  Theme theme;
  std::int32_t screen_percent = 100;  // EX_SplashScale
  // The picture file (its format is recognised from the data), stretched over the area above
  // the band; empty for no picture.
  Bytes picture;
  int band_height = 0;  // Panel_Bottom
  RgbColour band_colour;
  int marquee_height = 0;  // ProgressBar1, along the band's top edge
  RgbColour marquee_colour;
  RgbColour marquee_background;
  // Label_SoftWareName at the left, bold under the mouse, and Label_Version at the right,
  // each `text_margin` units from its edge of the band and `text_top` below its top edge.
  std::string detail;
  std::string version;
  RgbColour text_colour;
  int text_margin = 0;
  int text_top = 0;
  int text_height = 0;

  // The outer size on a primary screen of this size.
  SplashWindowSize WindowSize(int screen_width, int screen_height) const;

  bool operator==(const SplashDescription&) const = default;
};

// Texts from SplashTextsFor; the picture decoded from EX_Splash_Image's Base64; the style
// named by EX_Title_Theme.
SplashDescription DescribeSplash(const OptionSet& options);

}  // namespace velumbra
