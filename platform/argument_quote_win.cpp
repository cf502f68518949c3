/*
 * Builds Windows command lines. QuoteArgument quotes one argument and escapes it only where
 * needed, and CommandLine joins the program and each UTF-8 argument, converted to UTF-16, with
 * single spaces.
 */
#include "platform/argument_quote_win.h"

#include "platform/win_text.h"

namespace velumbra::platform {

std::wstring QuoteArgument(const std::wstring& argument) {
  // Non-empty arguments with no whitespace or quotes pass unchanged; an empty one becomes a pair
  // of quotes.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: two backslashes followed by a quote become five
    // backslashes and the quote.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
  std::wstring command_line = QuoteArgument(program);
  for (const std::string& argument : arguments) {
    command_line += L" " + QuoteArgument(Utf8ToWide(argument));
  }
  return command_line;
}

}  // namespace velumbra::platform
