// A fixed-layout modal dialog on Windows: controls placed in design units at 192 dpi and
// scaled to the owner's monitor, a modal loop that keeps the owner disabled, the dialog
// centred over its owner.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

class Win32Dialog : protected Win32Window {
 public:
  ~Win32Dialog() override;

 protected:
  // `style` is the frame (WS_CAPTION, WS_SYSMENU...); the client area is given in design
  // units.
  Win32Dialog(HWND owner, const std::string& caption, DWORD style, int client_width,
              int client_height);

  int Scale(int design_units) const;
  // A font of `design_height` units of character height; the dialog owns it.
  HFONT Font(const wchar_t* face, int design_height, bool bold = false);
  HWND AddControl(const wchar_t* window_class, const std::string& text, DWORD style, int x, int y,
                  int width, int height, int id, HFONT font);
  std::wstring TextOf(HWND control) const;

  void RunModal();
  // Centred over the owner and shown, the owner left enabled; returns at once.
  void ShowModeless();
  void EndModal() { ended_ = true; }
  bool Ended() const { return ended_; }

  // WM_COMMAND from a control; true when handled.
  virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  HWND owner() const { return owner_; }

 private:
  void CentreOverOwner();

  HWND owner_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::vector<HFONT> fonts_;
  bool ended_ = false;
};

}  // namespace velumbra
