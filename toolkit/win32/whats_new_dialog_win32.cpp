#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <algorithm>

#include "platform/win_text.h"
#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "toolkit/win32/theme_colours_win32.h"

namespace velumbra {

namespace {

constexpr int kNotesId = 45;

// Edit controls break lines at CR LF only.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) out += '\r';
    out += text[at];
  }
  return out;
}

// The update pictures are not shipped; the system's information icon stands in for the
// large glyph and the button's.
HICON UpdateGlyph(int pixels) {
  return static_cast<HICON>(
      ::LoadImageW(nullptr, IDI_INFORMATION, IMAGE_ICON, pixels, pixels, LR_SHARED));
}

class WhatsNewDialog final : public Win32Dialog {
 public:
  explicit WhatsNewDialog(HWND owner, const WhatsNewDescription& dialog)
      : Win32Dialog(owner, dialog.window),
        picture_place_(dialog.picture),
        notes_colour_(ColorRefOf(dialog.notes.colour.value_or(RgbColour{}))),
        notes_background_(ColorRefOf(dialog.notes_background)),
        notes_brush_(::CreateSolidBrush(notes_background_)) {
    AddVersions(dialog);
    AddText(dialog.notes_label, SS_NOPREFIX, 0);
    notes_ = AddControl(WC_EDITW, WithCrLf(dialog.notes.text),
                        WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                        dialog.notes.place, kNotesId, WindowFont());
    AddText(dialog.restart_hint, SS_NOPREFIX, 0);
    button_ = AddControl(WC_BUTTONW, dialog.start_button.text, WS_TABSTOP | BS_DEFPUSHBUTTON,
                         dialog.start_button.place, IDOK, WindowFont());
    button_glyph_ = UpdateGlyph(Scale(dialog.start_glyph.side));
    ::SendMessageW(button_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(button_glyph_));
    picture_ = UpdateGlyph(Scale(picture_place_.width));
  }

  ~WhatsNewDialog() override { ::DeleteObject(notes_brush_); }
  WhatsNewDialog(const WhatsNewDialog&) = delete;
  WhatsNewDialog& operator=(const WhatsNewDialog&) = delete;

  void Run() {
    ::SetFocus(button_);
    RunModal();
  }

 private:
  // Label1 and Label2 with the version texts after them. A caption wider than its room (the
  // English ones in a wide font) pushes both version texts to the right instead of being cut
  // or wrapped.
  void AddVersions(const WhatsNewDescription& dialog) {
    const int widest =
        std::max(TextWidth(dialog.current_label.text), TextWidth(dialog.latest_label.text));
    const int version_left = dialog.VersionLeft(widest);
    for (const DialogText* caption : {&dialog.current_label, &dialog.latest_label}) {
      DialogText placed = *caption;
      placed.place.width = version_left - caption->place.x;
      AddText(placed, SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0);
    }
    for (const DialogText* version : {&dialog.current_version, &dialog.latest_version}) {
      DialogText placed = *version;
      placed.place.x = version_left;
      AddText(placed, SS_NOPREFIX, 0);
    }
  }

  // The width of `text` in the window's font, in design units.
  int TextWidth(const std::string& text) const {
    const std::wstring wide = platform::Utf8ToWide(text);
    HDC dc = ::GetDC(hwnd());
    HGDIOBJ previous = ::SelectObject(dc, WindowFont());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(hwnd(), dc);
    constexpr int kProbe = 1000;  // design units per Scale(kProbe) pixels
    return static_cast<int>(static_cast<long long>(size.cx) * kProbe / Scale(kProbe)) + 1;
  }

  // The button, Enter, Esc and WM_CLOSE all close it: every way out starts the update.
  bool OnCommand(int id, int code, HWND) override {
    if (id == IDOK && code == BN_CLICKED) {
      EndModal();
      return true;
    }
    return false;
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(hwnd(), &paint);
        if (picture_ != nullptr) {
          ::DrawIconEx(dc, Scale(picture_place_.x), Scale(picture_place_.y), picture_,
                       Scale(picture_place_.width), Scale(picture_place_.height), 0, nullptr,
                       DI_NORMAL);
        }
        ::EndPaint(hwnd(), &paint);
        return 0;
      }
      // The read-only memo asks as a static control does.
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT: {
        if (reinterpret_cast<HWND>(lparam) != notes_) break;
        HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, notes_colour_);
        ::SetBkColor(dc, notes_background_);
        return reinterpret_cast<LRESULT>(notes_brush_);
      }
      default:
        break;
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  DesignRect picture_place_;
  COLORREF notes_colour_;
  COLORREF notes_background_;
  HBRUSH notes_brush_ = nullptr;
  HWND notes_ = nullptr;
  HWND button_ = nullptr;
  HICON button_glyph_ = nullptr;  // shared system icons: not destroyed
  HICON picture_ = nullptr;
};

}  // namespace

void RunWhatsNewDialog(HWND owner, const WhatsNewDescription& dialog) {
  WhatsNewDialog window(owner, dialog);
  window.Run();
}

}  // namespace velumbra
