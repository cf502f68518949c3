#include "toolkit/win32/ui_wait_win32.h"

#include <windows.h>

#include <memory>
#include <utility>

namespace velumbra {

namespace {

constexpr UINT kRunTaskMessage = WM_APP + 0x51;
constexpr wchar_t kTaskWindowClass[] = L"VelumbraUiTasks";

LRESULT CALLBACK TaskWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kRunTaskMessage) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(l));
    (*task)();
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

// One message-only window per UI thread carries the tasks: posted messages to it are handled
// by whatever loop runs, the shell's or a dialog's.
HWND TaskWindow() {
  thread_local HWND window = nullptr;
  if (window != nullptr && ::IsWindow(window)) return window;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = TaskWindowProcedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTaskWindowClass;
  ::RegisterClassW(&window_class);  // fails harmlessly when already registered
  window = ::CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             window_class.hInstance, nullptr);
  return window;
}

}  // namespace

void PostUiTask(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!::PostMessageW(TaskWindow(), kRunTaskMessage, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;
  }
}

bool HandleMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace velumbra
