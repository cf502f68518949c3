#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <algorithm>

#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

// TForm_WhatsNew, in design units at 192 dpi.
constexpr int kClientWidth = 920;
constexpr int kClientHeight = 726;
constexpr int kFontHeight = 24;
constexpr int kLabelHeight = 36;
constexpr int kCaptionLeft = 28;
constexpr int kValueLeft = 198;
constexpr int kValueWidth = 540;  // up to the picture
constexpr int kCurrentTop = 28;
constexpr int kLatestTop = 72;
constexpr RECT kNotesLabel{54, 116, 54 + 400, 116 + kLabelHeight};
constexpr RECT kNotes{46, 160, 46 + 828, 160 + 402};
constexpr RECT kRestartHint{54, 574, 54 + 812, 574 + kLabelHeight};
constexpr RECT kStartButton{336, 620, 336 + 258, 620 + 82};
constexpr RECT kPicture{752, 12, 752 + 106, 12 + 106};
constexpr int kButtonGlyph = 40;

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kCream = RGB(255, 251, 240);

enum ControlId : int {
  kLabel1 = 40,
  kLabelOldVersion,
  kLabel2,
  kLabelNewVersion,
  kLabel3,
  kMemoWhatsNew,
  kLabel4,
};

COLORREF TextColourOf(int id) {
  switch (id) {
    case kLabel1:
    case kLabelOldVersion:
      return kGrey;
    case kLabel3:
    case kMemoWhatsNew:
      return kBlack;
    case kLabel4:
      return kRed;
    default:
      return kGreen;
  }
}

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
  WhatsNewDialog(HWND owner, const WhatsNewTexts& texts)
      // A caption bar without border icons: the button is the way on.
      : Win32Dialog(owner, texts.caption, WS_CAPTION, kClientWidth, kClientHeight),
        cream_brush_(::CreateSolidBrush(kCream)) {
    HFONT font = Font(L"Segoe UI", kFontHeight);
    // A caption wider than its room (the English ones in a wide font) pushes both version
    // texts to the right instead of being cut or wrapped.
    const int caption_width =
        std::max({kValueLeft - kCaptionLeft, TextWidth(font, texts.current_label),
                  TextWidth(font, texts.latest_label)});
    const int value_left = kCaptionLeft + caption_width;
    AddControl(WC_STATICW, texts.current_label, SS_NOPREFIX | SS_LEFTNOWORDWRAP, kCaptionLeft,
               kCurrentTop, caption_width, kLabelHeight, kLabel1, font);
    AddControl(WC_STATICW, texts.current_version, SS_NOPREFIX, value_left, kCurrentTop, kValueWidth,
               kLabelHeight, kLabelOldVersion, font);
    AddControl(WC_STATICW, texts.latest_label, SS_NOPREFIX | SS_LEFTNOWORDWRAP, kCaptionLeft,
               kLatestTop, caption_width, kLabelHeight, kLabel2, font);
    AddControl(WC_STATICW, texts.latest_version, SS_NOPREFIX, value_left, kLatestTop, kValueWidth,
               kLabelHeight, kLabelNewVersion, font);
    Add(WC_STATICW, texts.notes_label, SS_NOPREFIX, kNotesLabel, kLabel3, font);
    Add(WC_EDITW, WithCrLf(texts.notes),
        WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kNotes, kMemoWhatsNew,
        font);
    Add(WC_STATICW, texts.restart_hint, SS_NOPREFIX | SS_CENTER, kRestartHint, kLabel4, font);
    button_ = Add(WC_BUTTONW, texts.start_button, WS_TABSTOP | BS_DEFPUSHBUTTON, kStartButton, IDOK,
                  font);
    button_glyph_ = UpdateGlyph(Scale(kButtonGlyph));
    ::SendMessageW(button_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(button_glyph_));
    picture_ = UpdateGlyph(Scale(kPicture.right - kPicture.left));
  }

  ~WhatsNewDialog() override { ::DeleteObject(cream_brush_); }
  WhatsNewDialog(const WhatsNewDialog&) = delete;
  WhatsNewDialog& operator=(const WhatsNewDialog&) = delete;

  void Run() {
    ::SetFocus(button_);
    RunModal();
  }

 private:
  // The width of `text` in `font`, in design units.
  int TextWidth(HFONT font, const std::string& text) const {
    const std::wstring wide = platform::Utf8ToWide(text);
    HDC dc = ::GetDC(hwnd());
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(hwnd(), dc);
    constexpr int kProbe = 1000;  // design units per Scale(kProbe) pixels
    return static_cast<int>(static_cast<long long>(size.cx) * kProbe / Scale(kProbe)) + 1;
  }

  HWND Add(const wchar_t* window_class, const std::string& text, DWORD style, const RECT& place,
           int id, HFONT font) {
    return AddControl(window_class, text, style, place.left, place.top, place.right - place.left,
                      place.bottom - place.top, id, font);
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
          ::DrawIconEx(dc, Scale(kPicture.left), Scale(kPicture.top), picture_,
                       Scale(kPicture.right - kPicture.left), Scale(kPicture.bottom - kPicture.top),
                       0, nullptr, DI_NORMAL);
        }
        ::EndPaint(hwnd(), &paint);
        return 0;
      }
      // The read-only memo asks as a static control does.
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT: {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (id < kLabel1 || id > kLabel4) break;
        HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, TextColourOf(id));
        if (id == kMemoWhatsNew) {
          ::SetBkColor(dc, kCream);
          return reinterpret_cast<LRESULT>(cream_brush_);
        }
        ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
      }
      default:
        break;
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  HBRUSH cream_brush_ = nullptr;
  HWND button_ = nullptr;
  HICON button_glyph_ = nullptr;  // shared system icons: not destroyed
  HICON picture_ = nullptr;
};

}  // namespace

void RunWhatsNewDialog(HWND owner, const OptionSet&, const WhatsNewTexts& texts) {
  WhatsNewDialog dialog(owner, texts);
  dialog.Run();
}

}  // namespace velumbra
