/*
 * Implements the fixed-layout dialog base. The constructor sizes a popup so that its client area
 * is the described size scaled to the owner's DPI, then takes its background from the theme or the
 * button face. Subclasses add controls through AddControl and AddText, which scale each place and
 * record each text's own colour. WM_ERASEBKGND and WM_CTLCOLORSTATIC paint from that state.
 * RunModal loops until EndModal sets the ended flag, which WM_CLOSE and IDCANCEL also do. The
 * window is only hidden then, so the caller can still read its controls; the destructor destroys
 * it.
 */
#include "toolkit/win32/dialog_window_win32.h"

// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "platform/win_text.h"
#include "toolkit/win32/theme_colours_win32.h"
#include "toolkit/win32/win32_frame_rules.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kDialogClass = L"VelumbraDialog";

// A null owner, as before the main window exists, falls back to the system DPI.
int MonitorDpi(HWND owner) {
  if (owner != nullptr) return static_cast<int>(::GetDpiForWindow(owner));
  return static_cast<int>(::GetDpiForSystem());
}

// Only the close box: the system menu without minimise and maximise buttons.
DWORD FrameStyle(bool close_box) { return WS_CAPTION | (close_box ? WS_SYSMENU : 0); }

// Left and any value not listed give SS_LEFT.
DWORD AlignmentStyle(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Centre:
      return SS_CENTER;
    case TextAlignment::Right:
      return SS_RIGHT;
    case TextAlignment::Left:
      break;
  }
  return SS_LEFT;
}

}  // namespace

Win32Dialog::Win32Dialog(HWND owner, const DialogWindow& window)
    : owner_(owner), dpi_(MonitorDpi(owner)) {
  RegisterWindowClass(kDialogClass, 0, ::GetSysColorBrush(COLOR_BTNFACE));
  const DWORD style = FrameStyle(window.close_box);
  // The client size in scaled units; AdjustWindowRectEx then grows it to the outer size for this
  // frame style.
  RECT outer{0, 0, Scale(window.client.width), Scale(window.client.height)};
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  // Created at 0,0; RunModal and ShowModeless move it over the owner before showing it.
  Create(kDialogClass, ex_style, style | WS_POPUP | WS_CLIPCHILDREN,
         platform::Utf8ToWide(window.caption), owner, 0, 0, outer.right - outer.left,
         outer.bottom - outer.top);
  // No icon in the caption of a dialog.
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, 0);
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, 0);
  window_font_ = Font(window.font);
  ApplyCaptionColours(hwnd(), window.theme);
  theme_text_ = ThemeText(window.theme);
  // Only a brush created here is marked as owned, so the destructor never deletes the system's
  // button-face brush.
  if (const auto colour = ThemeBackground(window.theme)) {
    background_ = *colour;
    background_brush_ = ::CreateSolidBrush(*colour);
    own_background_brush_ = true;
  } else {
    background_ = ::GetSysColor(COLOR_BTNFACE);
    background_brush_ = ::GetSysColorBrush(COLOR_BTNFACE);
  }
}

// The window goes first, so its controls are gone before the fonts they were given are deleted.
Win32Dialog::~Win32Dialog() {
  if (hwnd() != nullptr) ::DestroyWindow(hwnd());
  for (HFONT font : fonts_) ::DeleteObject(font);
  if (own_background_brush_) ::DeleteObject(background_brush_);
}

int Win32Dialog::Scale(int design_units) const { return ScaleDesignUnits(design_units, dpi_); }

HFONT Win32Dialog::Font(const DialogFont& font) {
  const std::wstring face = font.families.empty() ? L"" : platform::Utf8ToWide(font.families[0]);
  // The negative height asks GDI for the character height rather than the cell height. With no
  // family the face name is empty and GDI picks a face from the other attributes.
  HFONT handle = ::CreateFontW(-Scale(font.height), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face.c_str());
  fonts_.push_back(handle);
  return handle;
}

HWND Win32Dialog::AddControl(const wchar_t* window_class, const std::string& text, DWORD style,
                             const DesignRect& place, int id, HFONT font) {
  // The id is passed in the menu slot, which for a child window is its control id, seen later in
  // WM_COMMAND and by GetDlgCtrlID.
  HWND control = ::CreateWindowExW(
      0, window_class, platform::Utf8ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
      Scale(place.x), Scale(place.y), Scale(place.width), Scale(place.height), hwnd(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  // Without a font the control keeps its class's default font.
  if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

HWND Win32Dialog::AddText(const DialogText& text, DWORD style, int id) {
  // A text with its own font gets a new font owned by the dialog; otherwise it shares the window
  // font.
  HFONT font = text.font ? Font(*text.font) : window_font_;
  HWND control = AddControl(WC_STATICW, text.text, AlignmentStyle(text.alignment) | style,
                            text.place, id, font);
  // Keyed by the control's handle, so ColourText can find it during WM_CTLCOLORSTATIC.
  if (text.colour) text_colours_[control] = ColorRefOf(*text.colour);
  return control;
}

std::wstring Win32Dialog::TextOf(HWND control) const {
  // One extra character for the terminator; the resize then trims the string to the count actually
  // copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Win32Dialog::CentreOverOwner() {
  RECT dialog{};
  ::GetWindowRect(hwnd(), &dialog);
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::GetWindowRect(owner_, &area);
  const int width = dialog.right - dialog.left;
  // Example: an owner at left 100 and 800 wide with a dialog 400 wide puts the dialog at 100 +
  // (800 - 400) / 2 = 300. A hidden or absent owner centres it on the primary screen.
  const int height = dialog.bottom - dialog.top;
  ::SetWindowPos(hwnd(), nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A WM_QUIT that arrives meanwhile ends this loop and is posted again for the outer one.
void Win32Dialog::RunModal() {
  CentreOverOwner();
  // The owner is re-enabled below only if it was enabled here, so an owner already disabled by an
  // outer modal stays disabled.
  const bool owner_was_enabled = owner_ != nullptr && ::IsWindowEnabled(owner_);
  if (owner_was_enabled) ::EnableWindow(owner_, FALSE);
  ::ShowWindow(hwnd(), SW_SHOW);
  ::SetForegroundWindow(hwnd());
  MSG message{};
  // The loop also stops if the window has been destroyed while it ran.
  while (!ended_ && hwnd() != nullptr) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // A return of -1 is an error and just ends the loop; only a real WM_QUIT is posted again
      // with its exit code.
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!::IsDialogMessageW(hwnd(), &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  if (owner_was_enabled) ::EnableWindow(owner_, TRUE);
  // Hidden, not destroyed, so the subclass can read its controls after RunModal returns.
  if (hwnd() != nullptr) ::ShowWindow(hwnd(), SW_HIDE);
  // Hands activation back to the owner, which otherwise may not become active again once the
  // dialog is hidden.
  if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::SetActiveWindow(owner_);
}

void Win32Dialog::ShowModeless() {
  CentreOverOwner();
  ::ShowWindow(hwnd(), SW_SHOW);
}

// A text in its own colour, else the theme's, on the dialog's background.
LRESULT Win32Dialog::ColourText(HDC dc, HWND control) {
  const auto own = text_colours_.find(control);
  // A text's own colour wins over the theme's; with neither, the text colour is left as it is.
  const std::optional<COLORREF> colour =
      own != text_colours_.end() ? std::optional<COLORREF>(own->second) : theme_text_;
  if (colour) ::SetTextColor(dc, *colour);
  ::SetBkColor(dc, background_);
  // The returned brush paints the static control's background in the same colour as the dialog.
  return reinterpret_cast<LRESULT>(background_brush_);
}

LRESULT Win32Dialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(hwnd(), &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_brush_);
      // A non-zero return tells Windows the background is already erased.
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      return ColourText(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CLOSE:
      // Closing only ends the loop; the window stays until the destructor.
      EndModal();
      return 0;
    case WM_COMMAND:
      // The subclass sees the command first, so it can claim IDCANCEL and keep the dialog open.
      if (OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam))) return 0;
      // Esc in IsDialogMessage arrives as IDCANCEL: the same as the close box.
      if (LOWORD(wparam) == IDCANCEL) {
        EndModal();
        return 0;
      }
      break;
    default:
      break;
  }
  return Win32Window::HandleMessage(message, wparam, lparam);
}

}  // namespace velumbra
