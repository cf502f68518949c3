// The About box (TForm_About_Reward) as both desktops show it.
#pragma once

#include <array>

#include "app/dialog_description.h"
#include "payload/option_set.h"

namespace velumbra {

struct AboutBoxDescription {
  DialogWindow window;  // caption "关于" / "About", no buttons in the caption bar
  DesignRect icon;      // Image1: the application's icon stretched over it
  DesignRect panel;     // Panel1: white, with a lowered inner bevel
  RgbColour panel_background;
  // Four rows of a grey caption and a teal value, placed inside the panel.
  std::array<DialogText, 4> captions;
  std::array<DialogText, 4> values;
  DialogButton close_button;  // SpeedButton1: the only way out

  bool operator==(const AboutBoxDescription&) const = default;
};

// Texts from AboutBoxTextsFor; the style named by EX_Title_Theme.
AboutBoxDescription DescribeAboutBox(const OptionSet& options);

}  // namespace velumbra
