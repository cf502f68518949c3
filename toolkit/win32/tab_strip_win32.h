// The main window's tab pages on Windows: a tab control over the window's client area, made
// when the tabs are first shown, whose pages each hold a browser; the active tab's caption
// in teal; on the active tab a push button with the close picture and a tooltip with its
// hint. The controls are children of the main window, which passes on what they send it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_view.h"
#include "app/tab_strip_view.h"
#include "toolkit/win32/tab_page_win32.h"
#include "toolkit/win32/web_view_win32.h"

namespace velumbra {

class Win32TabStrip final : public TabStripView {
 public:
  // `parent` is the main window, `font` its font and `dpi` its monitor's; `events` are the
  // window's own, read at each double click and close click.
  Win32TabStrip(HWND parent, HFONT font, int dpi, WebView2Engine engine,
                const MainWindowEvents& events);
  // The pages' browsers go first, then the controls.
  ~Win32TabStrip() override;
  Win32TabStrip(const Win32TabStrip&) = delete;
  Win32TabStrip& operator=(const Win32TabStrip&) = delete;

  void ShowTabs() override;
  BrowserControl& AddTabPage() override;
  int TabCount() const override { return static_cast<int>(pages_.size()); }
  BrowserControl& TabBrowser(int index) override;
  int TabIndexOf(const BrowserControl& browser) const override;
  int ActiveTabIndex() const override;
  void SelectTab(int index) override;
  void RemoveTab(int index) override;
  void SetTabCaption(int index, const std::string& caption) override;
  void SetCloseButton(bool visible, int size_pixels, int image_pixels,
                      const std::string& hint) override;

  // A message the main window received: the strip's controls report a tab to draw, a new
  // selection and a click of the close button this way. True when the message is answered,
  // with `result` its answer.
  bool HandleParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  // Fills the parent's client area with the tab control and shows the active page only, the
  // close button at the active tab's right edge.
  void LayOut();

  // What the main window passes on to the pages' browsers: keyboard focus into the active
  // page, its own move, whether it is shown at all, and its end (every engine closes while
  // the page windows still exist).
  void FocusActivePage();
  void NotifyParentMoved();
  void SetWindowShown(bool shown);
  void CloseBrowsers();

 private:
  static LRESULT CALLBACK TabControlProc(HWND tab_control, UINT message, WPARAM wparam,
                                         LPARAM lparam, UINT_PTR, DWORD_PTR self_data);
  void DrawTab(const DRAWITEMSTRUCT& item);
  RECT PageRect() const;
  void LoadClosePicture(int size_pixels);
  void CreateCloseHint();
  TTTOOLINFOW CloseHintTool();

  HWND parent_;
  HFONT font_;
  WebView2Engine engine_;
  const MainWindowEvents& events_;
  HWND tab_control_ = nullptr;
  HWND close_button_ = nullptr;
  HWND close_hint_window_ = nullptr;
  HICON close_picture_ = nullptr;
  int close_picture_size_ = 0;
  std::vector<std::unique_ptr<Win32TabPage>> pages_;
  bool close_visible_ = false;
  bool window_shown_ = true;
  int close_size_ = 0;
  std::wstring close_hint_;
};

}  // namespace velumbra
