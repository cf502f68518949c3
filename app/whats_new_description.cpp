#include "app/whats_new_description.h"

#include <algorithm>

namespace velumbra {
namespace {

constexpr int kCaptionLeft = 28;
constexpr int kVersionLeft = 198;
constexpr int kVersionWidth = 540;  // up to the picture
constexpr int kCurrentTop = 28;
constexpr int kLatestTop = 72;
constexpr int kTextHeight = 36;
constexpr RgbColour kGrey{128, 128, 128};
constexpr RgbColour kGreen{0, 128, 0};
constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kRed{255, 0, 0};

DialogText Text(const std::string& text, DesignRect place, RgbColour colour,
                TextAlignment alignment = TextAlignment::Left) {
  return {text, place, colour, std::nullopt, alignment};
}

}  // namespace

int WhatsNewDescription::VersionLeft(int widest_caption) const {
  return std::max(current_version.place.x, current_label.place.x + widest_caption);
}

WhatsNewDescription DescribeWhatsNew(const OptionSet& options, const WhatsNewTexts& texts) {
  constexpr int kCaptionWidth = kVersionLeft - kCaptionLeft;
  WhatsNewDescription dialog;
  dialog.window = {
      texts.caption, {920, 726}, false, SegoeUi(24), DialogTheme(options.EX_Title_Theme)};
  dialog.text_colour = kGreen;
  dialog.current_label =
      Text(texts.current_label, {kCaptionLeft, kCurrentTop, kCaptionWidth, kTextHeight}, kGrey);
  dialog.current_version =
      Text(texts.current_version, {kVersionLeft, kCurrentTop, kVersionWidth, kTextHeight}, kGrey);
  dialog.latest_label =
      Text(texts.latest_label, {kCaptionLeft, kLatestTop, kCaptionWidth, kTextHeight}, kGreen);
  dialog.latest_version =
      Text(texts.latest_version, {kVersionLeft, kLatestTop, kVersionWidth, kTextHeight}, kGreen);
  dialog.notes_label = Text(texts.notes_label, {54, 116, 400, kTextHeight}, kBlack);
  dialog.notes = Text(texts.notes, {46, 160, 828, 402}, kBlack);
  dialog.notes_background = {255, 251, 240};  // cream
  dialog.restart_hint =
      Text(texts.restart_hint, {54, 574, 812, kTextHeight}, kRed, TextAlignment::Centre);
  dialog.start_button = {texts.start_button, {336, 620, 258, 82}};
  dialog.start_glyph = {40, 20};
  dialog.picture = {752, 12, 106, 106};
  return dialog;
}

}  // namespace velumbra
