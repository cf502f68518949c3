// The main window's translated texts. Language 2 is English; every other value keeps the
// Chinese texts the window was designed with.
#pragma once

#include <string>

namespace velumbra {

enum class ShellText {
  ShowMainForm,
  About,
  Exit,
  CloseCurrentPage,
  EngineCrashedRepeatedly,
  EngineFolderInUse,
};

std::string Translate(ShellText text, int language_id);

}  // namespace velumbra
