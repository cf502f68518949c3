/*
 * Picks each window text by language, English for language 2 and Chinese for any other value, and
 * formats the progress count.
 */
#include "update/update_texts.h"

#include <cstdio>

namespace velumbra {

WhatsNewTexts WhatsNewTextsFor(std::int32_t language_id, const std::string& current_version,
                               const std::string& latest_version,
                               const std::vector<std::string>& notes) {
  const bool english = language_id == 2;
  WhatsNewTexts texts;
  texts.caption = english ? "Tolvaris New Version Detected" : "Tolvaris 发现新版本";
  texts.current_label = english ? "Current Version: " : "当前版本：";
  texts.current_version = current_version;
  texts.latest_label = english ? "Latest Version: " : "最新版本：";
  texts.latest_version = latest_version;
  texts.notes_label = english ? "Update Content: " : "更新内容：";
  // Each note, the last one included, is followed by CR LF; no notes gives empty text.
  for (const std::string& note : notes) texts.notes += note + "\r\n";
  texts.restart_hint = english
                           ? "The program will automatically restart after the update is completed!"
                           : "更新完成后程序会自动重新启动！";
  texts.start_button = english ? "Start Update" : "开始更新";
  return texts;
}

UpdateProgressTexts UpdateProgressTextsFor(std::int32_t language_id) {
  if (language_id == 2) return {"Tolvaris Update", "Downloading the new version...", "Cancel"};
  return {"Tolvaris 更新", "正在下载新版本……", "取消"};
}

std::string UpdateProgressCount(std::uint64_t done, std::uint64_t total) {
  char text[64];
  // Counts are shown in units of 1048576 bytes with one decimal: 1572864 of 12582912 gives "1.5 MB
  // / 12.0 MB". The largest 64-bit count prints as 17592186044416.0, so the whole text fits in 64
  // bytes.
  std::snprintf(text, sizeof(text), "%.1f MB / %.1f MB", static_cast<double>(done) / 1048576.0,
                static_cast<double>(total) / 1048576.0);
  return text;
}

}  // namespace velumbra
