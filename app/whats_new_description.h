// The what's-new window (TForm_WhatsNew) as both desktops show it.
#pragma once

#include "app/dialog_description.h"
#include "payload/option_set.h"
#include "update/update_texts.h"

namespace velumbra {

struct WhatsNewDescription {
  DialogWindow window;    // no buttons in the caption bar: the button is the way on
  RgbColour text_colour;  // the window's font colour, green
  DialogText current_label;
  DialogText current_version;
  DialogText latest_label;
  DialogText latest_version;
  DialogText notes_label;
  DialogText notes;  // Memo_WhatsNew: read-only, with a vertical scroll bar
  RgbColour notes_background;
  DialogText restart_hint;
  DialogButton start_button;  // every way of closing the window does what it does
  ButtonGlyph start_glyph;
  DesignRect picture;  // VirtualImage1: a large update picture

  // Where both version texts begin once the wider caption, `widest_caption` units as drawn,
  // is known: at their designed place, or further right when a caption needs more room than
  // the design gives it, so that no caption is cut, wrapped or overlapped.
  int VersionLeft(int widest_caption) const;

  bool operator==(const WhatsNewDescription&) const = default;
};

// `texts` from WhatsNewTextsFor; the style named by EX_Title_Theme.
WhatsNewDescription DescribeWhatsNew(const OptionSet& options, const WhatsNewTexts& texts);

}  // namespace velumbra
