#include "app/update_progress_description.h"

#include "update/update_texts.h"

namespace velumbra {

UpdateProgressDescription DescribeUpdateProgress(const OptionSet& options) {
  return DescribeUpdateProgress(options, UpdateProgressTextsFor(options.EX_Language_ID));
}

UpdateProgressDescription DescribeUpdateProgress(const OptionSet& options,
                                                 const UpdateProgressTexts& texts) {
  UpdateProgressDescription window;
  window.window = {
      texts.caption, {720, 300}, true, SegoeUi(24), DialogTheme(options.EX_Title_Theme)};
  window.downloading = {
      texts.downloading, {40, 36, 640, 40}, std::nullopt, std::nullopt, TextAlignment::Left};
  window.bar = {40, 86, 640, 48};
  window.count = {"", {40, 140, 640, 36}, std::nullopt, std::nullopt, TextAlignment::Centre};
  window.cancel_button = {texts.cancel_button, {250, 196, 220, 76}};
  return window;
}

}  // namespace velumbra
