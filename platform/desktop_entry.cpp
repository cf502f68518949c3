#include "platform/desktop_entry.h"

namespace velumbra::platform {

namespace {

// Escapes of string values: a backslash and the control characters a line cannot hold.
std::string EscapeStringValue(std::string_view text) {
  std::string result;
  for (const char c : text) {
    switch (c) {
      case '\\':
        result += "\\\\";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\t':
        result += "\\t";
        break;
      case '\r':
        result += "\\r";
        break;
      default:
        result += c;
    }
  }
  // Blanks after '=' are dropped by readers, so a leading one is written as \s.
  if (result.starts_with(' ')) result.replace(0, 1, "\\s");
  return result;
}

std::string_view WithoutEnclosingQuotes(std::string_view command) {
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"') {
    return command.substr(1, command.size() - 2);
  }
  return command;
}

}  // namespace

std::string DesktopExecValue(std::string_view command) {
  // Inside a quoted argument ", `, $ and \ take a backslash; % starts a field code.
  std::string argument = "\"";
  for (const char c : WithoutEnclosingQuotes(command)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    argument += c;
    if (c == '%') argument += '%';
  }
  argument += '"';
  return EscapeStringValue(argument);
}

std::string AutostartDesktopEntry(std::string_view name, std::string_view command) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         EscapeStringValue(name) +
         "\n"
         "Exec=" +
         DesktopExecValue(command) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string MenuDesktopEntry(std::string_view name, std::string_view command,
                             std::string_view icon_name) {
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeStringValue(name) +
                      "\nExec=" + DesktopExecValue(command) + "\n";
  if (!icon_name.empty()) entry += "Icon=" + EscapeStringValue(icon_name) + "\n";
  return entry + "Terminal=false\nCategories=Utility;\n";
}

}  // namespace velumbra::platform
