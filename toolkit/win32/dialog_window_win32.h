// A fixed-layout modal dialog on Windows, drawn from its description: controls placed in
// design units at 192 dpi and scaled to the owner's monitor, the description's fonts, colours
// and theme, a modal loop that keeps the owner disabled, the dialog centred over its owner.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_description.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

class Win32Dialog : protected Win32Window {
 public:
  ~Win32Dialog() override;

 protected:
  // The described window: caption, client size, caption-bar buttons, font and theme.
  Win32Dialog(HWND owner, const DialogWindow& window);

  int Scale(int design_units) const;
  // The dialog owns the fonts.
  HFONT Font(const DialogFont& font);
  HFONT WindowFont() const { return window_font_; }
  HWND AddControl(const wchar_t* window_class, const std::string& text, DWORD style,
                  const DesignRect& place, int id, HFONT font);
  // A static text as described: place, alignment, font and colour. `style` adds to the
  // alignment's.
  HWND AddText(const DialogText& text, DWORD style, int id);
  std::wstring TextOf(HWND control) const;

  // The client area's colour: the theme's, else the button face.
  COLORREF Background() const { return background_; }
  HBRUSH BackgroundBrush() const { return background_brush_; }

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
  LRESULT ColourText(HDC dc, HWND control);

  HWND owner_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::vector<HFONT> fonts_;
  HFONT window_font_ = nullptr;
  COLORREF background_ = 0;
  HBRUSH background_brush_ = nullptr;  // owned unless the system's
  bool own_background_brush_ = false;
  std::optional<COLORREF> theme_text_;
  std::map<HWND, COLORREF> text_colours_;
  bool ended_ = false;
};

}  // namespace velumbra
