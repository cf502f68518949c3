/*
 * Builds the About box's layout from the option set. AboutBoxTextsFor supplies every string, and
 * DescribeAboutBox places the window, icon, panel, four caption/value rows and the close button at
 * fixed design coordinates. Caption and Value give each row the same height and differ only in
 * left edge, width, colour and font, so a row's two boxes line up.
 */
#include "app/about_box_description.h"

#include <cstddef>

#include "app/about_box_rules.h"

namespace velumbra {
namespace {

constexpr int kCaptionLeft = 31;
constexpr int kValueLeft = 187;
constexpr int kValueWidth = 440;
constexpr int kRowHeight = 40;
// Row i takes its caption top from kCaptionTops[i] and its value top from kValueTops[i]. Each
// table needs exactly four entries, one for each row that DescribeAboutBox fills.
constexpr int kCaptionTops[] = {30, 95, 161, 227};
constexpr int kValueTops[] = {34, 99, 164, 230};
constexpr RgbColour kCaptionGrey{102, 102, 102};
constexpr RgbColour kValueTeal{0, 128, 128};

// The caption width is kValueLeft - kCaptionLeft, 187 - 31 = 156 design units.
DialogText Caption(const std::string& text, int top) {
  // A caption runs up to its value.
  return {text,
          {kCaptionLeft, top, kValueLeft - kCaptionLeft, kRowHeight},
          kCaptionGrey,
          DialogFont{{"微软雅黑", "Microsoft YaHei"}, 28, false},
          TextAlignment::Left};
}

DialogText Value(const std::string& text, int top) {
  return {text,
          {kValueLeft, top, kValueWidth, kRowHeight},
          kValueTeal,
          SegoeUi(28),
          TextAlignment::Left};
}

}  // namespace

AboutBoxDescription DescribeAboutBox(const OptionSet& options) {
  const AboutBoxTexts texts = AboutBoxTextsFor(options);
  AboutBoxDescription about;
  about.window = {
      texts.caption, {966, 602}, false, SegoeUi(24), DialogTheme(options.EX_Title_Theme)};
  about.icon = {43, 110, 140, 140};
  about.panel = {209, 38, 640, 302};
  about.panel_background = {255, 255, 255};
  // Both pointer tables follow the row order version, build time, software name, company. Index
  // row must name the same field in each table.
  const std::string* captions[] = {&texts.version_label, &texts.build_time_label,
                                   &texts.soft_name_label, &texts.company_label};
  const std::string* values[] = {&texts.version, &texts.build_time, &texts.soft_name,
                                 &texts.company};
  // The bound is the std::array size of four, which also indexes both top tables.
  for (std::size_t row = 0; row < about.captions.size(); ++row) {
    about.captions[row] = Caption(*captions[row], kCaptionTops[row]);
    about.values[row] = Value(*values[row], kValueTops[row]);
  }
  about.close_button = {texts.close_button, {368, 464, 274, 97}};
  return about;
}

}  // namespace velumbra
