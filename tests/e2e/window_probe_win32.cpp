// A console helper for the end-to-end tests under Wine, which has no accessibility bus: it
// lists the top-level windows of a program with their controls, and presses buttons, types
// into edits and posts messages. Every window is printed as one JSON line.
//
//   window_probe list <image>                      all top-level windows of that program
//   window_probe wait <image> <class> <title|*> <timeout-ms> [hidden]
//                                                  the first such window (visible unless
//                                                  "hidden"), exit code 1 on timeout
//   window_probe gone <hwnd> <timeout-ms>          waits until the window no longer exists
//   window_probe click <hwnd>                      BM_CLICK, posted
//   window_probe settext <hwnd> <text>             WM_SETTEXT, sent (an edit reports EN_CHANGE)
//   window_probe post <hwnd> <message> <wparam> <lparam>
//   window_probe messagewindows <image>            the program's message-only windows
//   window_probe atom <name>                       the global atom of that name, exit code 1
//                                                  when there is none
//
// <image> is the end of the program's full path, compared without letter case. Numbers may
// be decimal or 0x-hexadecimal.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

std::wstring Wide(const char* utf8) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), size);
  text.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return text;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A window's text through its own thread. Not SMTO_ABORTIFHUNG: a thread busy for 5 s counts
// as hung, and the read would fail at once instead of waiting the moment out; a thread that is
// really stuck costs the 2 s limit.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &length)) {
    return {};
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, 2000, &copied);
  text.resize(copied);
  return text;
}

// A top-level window's caption as the window manager keeps it: no message goes to the window's
// thread, so a thread that is busy for a moment cannot make a wait miss a window that is there.
std::wstring TitleOf(HWND window) {
  wchar_t title[512] = {};
  const int length = ::InternalGetWindowText(window, title, 512);
  return std::wstring(title, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

std::string HandleText(HWND window) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

std::string Describe(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  std::string out =
      "\"hwnd\": " + HandleText(window) + ", \"class\": " + Json(Utf8(ClassOf(window))) +
      ", \"text\": " + Json(Utf8(TextOf(window))) +
      ", \"visible\": " + (::IsWindowVisible(window) ? "true" : "false") +
      ", \"enabled\": " + (::IsWindowEnabled(window) ? "true" : "false") + ", \"rect\": [" +
      std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
      std::to_string(rect.right - rect.left) + ", " + std::to_string(rect.bottom - rect.top) + "]" +
      ", \"style\": " + std::to_string(static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE))) +
      ", \"exstyle\": " + std::to_string(static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)));
  return out;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::string DescribeTopLevel(HWND window) {
  std::string out = "{";
  out += Describe(window);
  out += ", \"owner\": " + HandleText(::GetWindow(window, GW_OWNER));
  out += std::string(", \"page_loaded\": ") +
         (::GetPropW(window, L"VelumbraPageLoaded") != nullptr ? "true" : "false");
  out += ", \"children\": [";
  std::vector<HWND> children;
  ::EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&children));
  for (std::size_t index = 0; index < children.size(); ++index) {
    out += index > 0 ? ", {" : "{";
    out += Describe(children[index]) +
           ", \"id\": " + std::to_string(::GetDlgCtrlID(children[index])) + "}";
  }
  return out + "]}";
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() &&
         _wcsicmp(text.c_str() + (text.size() - end.size()), end.c_str()) == 0;
}

std::wstring ImageOf(HWND window) {
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return {};
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  if (!::QueryFullProcessImageNameW(process, 0, path, &size)) size = 0;
  ::CloseHandle(process);
  return std::wstring(path, size);
}

std::vector<HWND> TopLevelWindowsOf(const std::wstring& image) {
  std::vector<HWND> all;
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> found;
  for (HWND window : all) {
    if (EndsWithNoCase(ImageOf(window), image)) found.push_back(window);
  }
  return found;
}

// Message-only windows are not top-level windows: EnumWindows leaves them out.
std::vector<HWND> MessageWindowsOf(const std::wstring& image) {
  std::vector<HWND> found;
  for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    if (EndsWithNoCase(ImageOf(window), image)) found.push_back(window);
  }
  return found;
}

HWND HandleArgument(const char* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(text, nullptr, 0)));
}

void Print(const std::string& line) {
  const std::string out = line + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()),
              &written, nullptr);
}

int Wait(const std::wstring& image, const std::wstring& window_class, const std::wstring& title,
         DWORD timeout_ms, bool hidden_too) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  do {
    for (HWND window : TopLevelWindowsOf(image)) {
      if (!hidden_too && !::IsWindowVisible(window)) continue;
      if (ClassOf(window) != window_class) continue;
      if (title != L"*" && TitleOf(window) != title) continue;
      Print(DescribeTopLevel(window));
      return 0;
    }
    ::Sleep(100);
  } while (::GetTickCount64() < deadline);
  return 1;
}

int Gone(HWND window, DWORD timeout_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (::IsWindow(window)) {
    if (::GetTickCount64() >= deadline) return 1;
    ::Sleep(100);
  }
  return 0;
}

int Main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "list" && argc == 3) {
    for (HWND window : TopLevelWindowsOf(Wide(argv[2]))) Print(DescribeTopLevel(window));
    return 0;
  }
  if (command == "wait" && (argc == 6 || argc == 7)) {
    return Wait(Wide(argv[2]), Wide(argv[3]), Wide(argv[4]),
                static_cast<DWORD>(std::strtoul(argv[5], nullptr, 0)),
                argc == 7 && std::string(argv[6]) == "hidden");
  }
  if (command == "gone" && argc == 4) {
    return Gone(HandleArgument(argv[2]), static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)));
  }
  if (command == "click" && argc == 3) {
    return ::PostMessageW(HandleArgument(argv[2]), BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (command == "settext" && argc == 4) {
    const std::wstring text = Wide(argv[3]);
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(HandleArgument(argv[2]), WM_SETTEXT, 0,
                                 reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                                 &result)
               ? 0
               : 1;
  }
  if (command == "post" && argc == 6) {
    return ::PostMessageW(HandleArgument(argv[2]),
                          static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                          static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 0)),
                          static_cast<LPARAM>(std::strtoll(argv[5], nullptr, 0)))
               ? 0
               : 1;
  }
  if (command == "messagewindows" && argc == 3) {
    for (HWND window : MessageWindowsOf(Wide(argv[2])))
      Print(std::string("{") + Describe(window) + "}");
    return 0;
  }
  if (command == "atom" && argc == 3) {
    const ATOM atom = ::GlobalFindAtomW(Wide(argv[2]).c_str());
    if (atom == 0) return 1;
    Print("{\"atom\": " + std::to_string(atom) + "}");
    return 0;
  }
  std::fprintf(stderr, "usage: see the comment at the top of window_probe_win32.cpp\n");
  return 2;
}

}  // namespace

// The arguments as UTF-16, so texts to type keep every character whatever the code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 0; index < argc; ++index) arguments.push_back(Utf8(argv[index]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  return Main(argc, pointers.data());
}
