#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "app/about_box_rules.h"
#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

// TForm_About_Reward, in design units at 192 dpi.
constexpr int kClientWidth = 966;
constexpr int kClientHeight = 602;
constexpr RECT kImage{43, 110, 43 + 140, 110 + 140};
constexpr int kPanelLeft = 209;
constexpr int kPanelTop = 38;
constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 302;
constexpr int kCaptionLeft = 31;
constexpr int kValueLeft = 187;
constexpr int kLabelWidth = 440;
constexpr int kLabelHeight = 40;
constexpr int kCaptionTops[] = {30, 95, 161, 227};
constexpr int kValueTops[] = {34, 99, 164, 230};
constexpr int kLabelFontHeight = 28;
constexpr RECT kCloseButton{368, 464, 368 + 274, 464 + 97};
constexpr int kDialogFontHeight = 24;
constexpr int kIconPixels = 256;
constexpr COLORREF kCaptionGrey = 6710886;  // RGB 102, 102, 102
constexpr COLORREF kValueTeal = RGB(0, 128, 128);
constexpr int kFirstCaptionId = 20;
constexpr int kFirstValueId = 30;

class AboutBox final : public Win32Dialog {
 public:
  AboutBox(HWND owner, const AboutBoxTexts& texts)
      : Win32Dialog(owner, texts.caption, WS_CAPTION, kClientWidth, kClientHeight),
        panel_brush_(::CreateSolidBrush(RGB(255, 255, 255))) {
    HFONT dialog_font = Font(L"Segoe UI", kDialogFontHeight);
    HFONT caption_font = Font(L"微软雅黑", kLabelFontHeight);
    HFONT value_font = Font(L"Segoe UI", kLabelFontHeight);
    image_ = AddControl(WC_STATICW, "", SS_BITMAP | SS_CENTERIMAGE, kImage.left, kImage.top,
                        kImage.right - kImage.left, kImage.bottom - kImage.top, 0, nullptr);
    DrawIcon();
    const std::string captions[] = {texts.version_label, texts.build_time_label,
                                    texts.soft_name_label, texts.company_label};
    const std::string values[] = {texts.version, texts.build_time, texts.soft_name, texts.company};
    for (int row = 0; row < 4; ++row) {
      AddControl(WC_STATICW, captions[row], SS_NOPREFIX, kPanelLeft + kCaptionLeft,
                 kPanelTop + kCaptionTops[row], kValueLeft - kCaptionLeft, kLabelHeight,
                 kFirstCaptionId + row, caption_font);
      AddControl(WC_STATICW, values[row], SS_NOPREFIX, kPanelLeft + kValueLeft,
                 kPanelTop + kValueTops[row], kLabelWidth, kLabelHeight, kFirstValueId + row,
                 value_font);
    }
    AddControl(WC_BUTTONW, texts.close_button, WS_TABSTOP | BS_DEFPUSHBUTTON, kCloseButton.left,
               kCloseButton.top, kCloseButton.right - kCloseButton.left,
               kCloseButton.bottom - kCloseButton.top, IDOK, dialog_font);
  }

  ~AboutBox() override {
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    ::DeleteObject(panel_brush_);
  }

  void Run() { RunModal(); }

 private:
  // The main icon stretched over a bitmap of the image's size on the button face; without
  // the icon resource the picture stays empty.
  void DrawIcon() {
    auto* icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON",
                                                 IMAGE_ICON, kIconPixels, kIconPixels, LR_SHARED));
    if (icon == nullptr) return;
    const int width = Scale(kImage.right - kImage.left);
    const int height = Scale(kImage.bottom - kImage.top);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    bitmap_ = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = ::SelectObject(memory, bitmap_);
    RECT all{0, 0, width, height};
    ::FillRect(memory, &all, ::GetSysColorBrush(COLOR_BTNFACE));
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
        RECT panel{Scale(kPanelLeft), Scale(kPanelTop), Scale(kPanelLeft + kPanelWidth),
                   Scale(kPanelTop + kPanelHeight)};
        ::FillRect(dc, &panel, panel_brush_);
        ::DrawEdge(dc, &panel, BDR_SUNKENINNER, BF_RECT);
        ::EndPaint(hwnd(), &paint);
        return 0;
      }
      case WM_CTLCOLORSTATIC: {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (id < kFirstCaptionId) break;
        HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, id >= kFirstValueId ? kValueTeal : kCaptionGrey);
        ::SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(panel_brush_);
      }
      case WM_CLOSE:
        return 0;  // closed with the button only
      default:
        break;
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  HWND image_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBRUSH panel_brush_ = nullptr;
};

}  // namespace

void RunAboutBox(HWND owner, const OptionSet& options) {
  AboutBox box(owner, AboutBoxTextsFor(options));
  box.Run();
}

}  // namespace velumbra
