#include "app/shell_texts.h"

namespace velumbra {

std::string Translate(ShellText text, int language_id) {
  const bool english = language_id == 2;
  switch (text) {
    case ShellText::ShowMainForm:
      return english ? "Display Main Form" : "显示主界面  ";
    case ShellText::About:
      return english ? "About" : "关于";
    case ShellText::Exit:
      return english ? "Exit" : "退出";
    case ShellText::CloseCurrentPage:
      return english ? "Close Current Page" : "关闭当前页面";
    case ShellText::EngineCrashedRepeatedly:
      return english ? "The browser engine failed again and again; the page cannot be shown. "
                       "Please restart the program."
                     : "浏览器引擎多次异常退出，页面无法显示，请重新启动程序。";
    case ShellText::EngineFolderInUse:
      return english ? "The browser's data folder is in use by another WebView2 runtime version or "
                       "with other settings. Close the other programs that use it, then try again."
                     : "浏览器数据文件夹正被另一版本或另一设置的 WebView2 运行时使用，"
                       "请关闭正在使用它的其他程序后重试。";
  }
  return {};
}

}  // namespace velumbra
