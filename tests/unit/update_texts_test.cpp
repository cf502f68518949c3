/*
 * Checks the texts of the new-version dialog and of the progress window, chosen by a language
 * number. Language 2 gives English, and 1, 0 and 3 give Chinese. The versions and notes passed in
 * are placed into the returned struct.
 */
#include "update/update_texts.h"

#include <gtest/gtest.h>

namespace velumbra {
namespace {

TEST(WhatsNewTextsTest, EnglishForTwoChineseOtherwise) {
  // The notes are joined with CRLF after each one, and the empty note stays as a blank line:
  // "Faster", "" and "更快" give "Faster\r\n\r\n更快\r\n".
  const WhatsNewTexts english = WhatsNewTextsFor(2, "1.0.0.0", "1.1.0", {"Faster", "", "更快"});
  EXPECT_EQ(english, (WhatsNewTexts{"Tolvaris New Version Detected", "Current Version: ", "1.0.0.0",
                                    "Latest Version: ", "1.1.0",
                                    "Update Content: ", "Faster\r\n\r\n更快\r\n",
                                    "The program will automatically restart after the update "
                                    "is completed!",
                                    "Start Update"}));
  for (const int language : {1, 0, 3}) {
    const WhatsNewTexts chinese = WhatsNewTextsFor(language, "", "1.1.0", {});
    EXPECT_EQ(chinese,
              (WhatsNewTexts{"Tolvaris 发现新版本", "当前版本：", "", "最新版本：", "1.1.0",
                             "更新内容：", "", "更新完成后程序会自动重新启动！", "开始更新"}))
        << language;
  }
}

TEST(UpdateProgressTextsTest, LanguagesAndTheByteCount) {
  EXPECT_EQ(UpdateProgressTextsFor(2).cancel_button, "Cancel");
  EXPECT_EQ(UpdateProgressTextsFor(1).cancel_button, "取消");
  EXPECT_EQ(UpdateProgressCount(0, 0), "0.0 MB / 0.0 MB");
  // Counts are shown in units of 1048576 bytes with one decimal: 1572864 is 1.5 of them and
  // 12582912 is 12.0.
  EXPECT_EQ(UpdateProgressCount(1572864, 12582912), "1.5 MB / 12.0 MB");
}

}  // namespace
}  // namespace velumbra
