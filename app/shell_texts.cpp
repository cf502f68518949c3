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
  }
  return {};
}

}  // namespace velumbra
