// The exit password dialog's own rules: its texts, when "确认" may be pressed, and how the
// entered text is checked against the packaged password.
#pragma once

#include <string_view>

namespace velumbra {

// The dialog exists in Chinese only; it is not translated.
inline constexpr std::string_view kExitPasswordDialogCaption = "退出";
inline constexpr std::string_view kExitPasswordLabel = "退出密码：";
inline constexpr std::string_view kExitPasswordOkCaption = "确认";
inline constexpr std::string_view kExitPasswordDialogFont = "Segoe UI";
inline constexpr char kExitPasswordMaskChar = '*';

// "确认" is enabled exactly when the entry, without leading and trailing characters of
// code 32 or below, is not empty. A blank password can still be given through the close box.
bool ExitPasswordOkEnabled(std::string_view entered_text);

// Exact, case-sensitive comparison of the text as typed (not trimmed). The time taken does
// not depend on where the texts first differ.
bool ExitPasswordMatches(std::string_view entered_text, std::string_view exit_password);

}  // namespace velumbra
