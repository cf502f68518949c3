#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <cstddef>

#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "toolkit/win32/theme_colours_win32.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

constexpr int kIconPixels = 256;  // the size asked of the main icon resource
constexpr int kFirstPanelTextId = 20;

// A place inside the panel as a place in the client area.
DesignRect InPanel(const DesignRect& panel, const DesignRect& place) {
  return {panel.x + place.x, panel.y + place.y, place.width, place.height};
}

class AboutBox final : public Win32Dialog {
 public:
  explicit AboutBox(HWND owner, const AboutBoxDescription& about)
      : Win32Dialog(owner, about.window),
        about_(about),
        panel_colour_(ColorRefOf(about.panel_background)),
        panel_brush_(::CreateSolidBrush(panel_colour_)) {
    image_ = AddControl(WC_STATICW, "", SS_BITMAP | SS_CENTERIMAGE, about.icon, 0, nullptr);
    DrawIcon();
    int id = kFirstPanelTextId;
    for (std::size_t row = 0; row < about.captions.size(); ++row) {
      for (const DialogText* text : {&about.captions[row], &about.values[row]}) {
        DialogText placed = *text;
        placed.place = InPanel(about.panel, text->place);
        AddText(placed, SS_NOPREFIX, id++);
      }
    }
    last_panel_text_id_ = id - 1;
    AddControl(WC_BUTTONW, about.close_button.text, WS_TABSTOP | BS_DEFPUSHBUTTON,
               about.close_button.place, IDOK, WindowFont());
  }

  ~AboutBox() override {
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    ::DeleteObject(panel_brush_);
  }
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  void Run() { RunModal(); }

 private:
  // The main icon stretched over a bitmap of the image's size on the dialog's background;
  // without the icon resource the picture stays empty.
  void DrawIcon() {
    auto* icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON",
                                                 IMAGE_ICON, kIconPixels, kIconPixels, LR_SHARED));
    if (icon == nullptr) return;
    const int width = Scale(about_.icon.width);
    const int height = Scale(about_.icon.height);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    bitmap_ = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = ::SelectObject(memory, bitmap_);
    RECT all{0, 0, width, height};
    ::FillRect(memory, &all, BackgroundBrush());
    ::DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::SendMessageW(image_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));
  }

  bool OnCommand(int id, int code, HWND) override {
    if (id == IDOK && code == BN_CLICKED) {
      EndModal();
      return true;
    }
    return id == IDCANCEL;  // no close box: Esc does not close it either
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(hwnd(), &paint);
        const DesignRect& place = about_.panel;
        RECT panel{Scale(place.x), Scale(place.y), Scale(place.Right()), Scale(place.Bottom())};
        ::FillRect(dc, &panel, panel_brush_);
        ::DrawEdge(dc, &panel, BDR_SUNKENINNER, BF_RECT);
        ::EndPaint(hwnd(), &paint);
        return 0;
      }
      case WM_CTLCOLORSTATIC: {
        // The panel's texts in their own colours on the panel; the theme does not paint it.
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (id < kFirstPanelTextId || id > last_panel_text_id_) break;
        Win32Dialog::HandleMessage(message, wparam, lparam);
        ::SetBkColor(reinterpret_cast<HDC>(wparam), panel_colour_);
        return reinterpret_cast<LRESULT>(panel_brush_);
      }
      case WM_CLOSE:
        return 0;  // closed with the button only
      default:
        break;
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  const AboutBoxDescription& about_;
  COLORREF panel_colour_;
  HBRUSH panel_brush_ = nullptr;
  HWND image_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int last_panel_text_id_ = 0;
};

}  // namespace

void RunAboutBox(HWND owner, const AboutBoxDescription& about) {
  AboutBox box(owner, about);
  box.Run();
}

}  // namespace velumbra
