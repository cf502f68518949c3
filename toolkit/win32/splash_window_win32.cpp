#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>
#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <stdexcept>

#include "platform/win_text.h"
#include "toolkit/win32/dialogs_win32.h"
#include "toolkit/win32/theme_colours_win32.h"
#include "toolkit/win32/win32_frame_rules.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kSplashClass = L"TForm_Preview_Splash";
constexpr UINT kMarqueeIntervalMs = 30;
constexpr UINT_PTR kDetailLabelSubclassId = 1;

// A picture decoded by the system's imaging component (BMP, ICO, GIF, JPEG, PNG, TIFF...),
// as a 32-bit top-down bitmap. Empty data gives no picture; undecodable data throws.
HBITMAP DecodePicture(const Bytes& data) {
  if (data.empty()) return nullptr;
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HBITMAP bitmap = nullptr;
  UINT width = 0;
  UINT height = 0;
  void* bits = nullptr;
  HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&factory));
  if (SUCCEEDED(result)) {
    stream = ::SHCreateMemStream(data.data(), static_cast<UINT>(data.size()));
    result = stream != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  if (SUCCEEDED(result)) {
    result =
        factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  }
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
  if (SUCCEEDED(result)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    result = bitmap != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  if (SUCCEEDED(result)) {
    result =
        converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits));
  }
  for (IUnknown* object :
       std::initializer_list<IUnknown*>{converter, frame, decoder, stream, factory}) {
    if (object != nullptr) object->Release();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (FAILED(result)) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    throw std::runtime_error("The splash picture is not in a format that can be shown");
  }
  return bitmap;
}

class Win32Splash final : public SplashWindow, private Win32Window {
 public:
  Win32Splash(HWND owner, const SplashDescription& splash)
      : owner_(owner),
        picture_(DecodePicture(splash.picture)),
        band_colour_(ColorRefOf(splash.band_colour)),
        text_colour_(ColorRefOf(splash.text_colour)),
        band_brush_(::CreateSolidBrush(band_colour_)) {
    RegisterWindowClass(kSplashClass, 0, ::GetSysColorBrush(COLOR_WINDOW));
    const SplashWindowSize size =
        splash.WindowSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // A caption bar without buttons or system menu: nothing closes it but the countdown.
    Create(kSplashClass, WS_EX_DLGMODALFRAME, WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN,
           platform::Utf8ToWide(splash.caption), owner, 0, 0, std::max(size.width, 1),
           std::max(size.height, 1));
    ApplyCaptionColours(hwnd(), splash.theme);
    const int dpi = owner != nullptr ? static_cast<int>(::GetDpiForWindow(owner))
                                     : static_cast<int>(::GetDpiForSystem());
    const auto scale = [dpi](int units) { return ScaleDesignUnits(units, dpi); };
    const std::wstring face =
        splash.font.families.empty() ? L"" : platform::Utf8ToWide(splash.font.families[0]);
    const auto make_font = [&](int weight) {
      return ::CreateFontW(-scale(splash.font.height), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH, face.c_str());
    };
    font_ = make_font(splash.font.bold ? FW_BOLD : FW_NORMAL);
    hot_font_ = make_font(FW_BOLD);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    band_top_ = std::max(0L, client.bottom - scale(splash.band_height));
    AddMarquee(splash, client.right, scale(splash.marquee_height));
    const int margin = scale(splash.text_margin);
    const int label_width = client.right / 2 - margin;
    const int label_top = band_top_ + scale(splash.text_top);
    // The detail label takes the mouse itself (SS_NOTIFY) for its hand cursor and bold text.
    HWND detail = AddLabel(splash.detail, SS_LEFT | SS_NOTIFY, margin, label_top, label_width,
                           scale(splash.text_height));
    ::SetWindowSubclass(detail, DetailLabelProc, kDetailLabelSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
    AddLabel(splash.version, SS_RIGHT, client.right / 2, label_top, label_width,
             scale(splash.text_height));
    CentreOverScreen();
    if (owner_ != nullptr && ::IsWindowEnabled(owner_)) {
      ::EnableWindow(owner_, FALSE);
      owner_disabled_ = true;
    }
    ::ShowWindow(hwnd(), SW_SHOW);
    ::SetForegroundWindow(hwnd());
  }

  ~Win32Splash() override {
    Close();
    if (picture_ != nullptr) ::DeleteObject(picture_);
    if (font_ != nullptr) ::DeleteObject(font_);
    if (hot_font_ != nullptr) ::DeleteObject(hot_font_);
    ::DeleteObject(band_brush_);
  }

  void Close() override {
    if (owner_disabled_) {
      ::EnableWindow(owner_, TRUE);
      owner_disabled_ = false;
      if (::IsWindowVisible(owner_)) ::SetForegroundWindow(owner_);
    }
    if (hwnd() != nullptr) ::DestroyWindow(hwnd());
  }

 private:
  // The marquee's colours count where the bar is drawn without a visual style (the classic
  // look, Wine); a visual style draws it in its own.
  void AddMarquee(const SplashDescription& splash, int width, int height) {
    progress_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 0,
                                  band_top_, width, height, hwnd(), nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(progress_, PBM_SETBARCOLOR, 0,
                   static_cast<LPARAM>(ColorRefOf(splash.marquee_colour)));
    ::SendMessageW(progress_, PBM_SETBKCOLOR, 0,
                   static_cast<LPARAM>(ColorRefOf(splash.marquee_background)));
    ::SendMessageW(progress_, PBM_SETMARQUEE, TRUE, kMarqueeIntervalMs);
  }

  HWND AddLabel(const std::string& text, DWORD style, int x, int y, int width, int height) {
    HWND label = ::CreateWindowExW(0, WC_STATICW, platform::Utf8ToWide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_NOPREFIX | style, x, y, width, height,
                                   hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return label;
  }

  // Under the mouse the detail label shows a hand and turns bold until the mouse leaves it;
  // a press on it drags the splash like the rest of the window.
  static LRESULT CALLBACK DetailLabelProc(HWND label, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR, DWORD_PTR self_data) {
    auto* self = reinterpret_cast<Win32Splash*>(self_data);
    switch (message) {
      case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      case WM_MOUSEMOVE:
        if (!self->detail_hot_) {
          self->detail_hot_ = true;
          TRACKMOUSEEVENT leave{sizeof(leave), TME_LEAVE, label, 0};
          ::TrackMouseEvent(&leave);
          ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(self->hot_font_), TRUE);
        }
        break;
      case WM_MOUSELEAVE:
        self->detail_hot_ = false;
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(self->font_), TRUE);
        return 0;
      case WM_LBUTTONDOWN:
        ::ReleaseCapture();
        ::SendMessageW(self->hwnd(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return 0;
      case WM_NCDESTROY:
        ::RemoveWindowSubclass(label, DetailLabelProc, kDetailLabelSubclassId);
        break;
      default:
        break;
    }
    return ::DefSubclassProc(label, message, wparam, lparam);
  }

  void CentreOverScreen() {
    RECT rect{};
    ::GetWindowRect(hwnd(), &rect);
    ::SetWindowPos(hwnd(), nullptr,
                   (::GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(hwnd(), &paint);
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        RECT band{0, band_top_, client.right, client.bottom};
        ::FillRect(dc, &band, band_brush_);
        if (picture_ != nullptr) DrawPicture(dc, client.right, band_top_);
        ::EndPaint(hwnd(), &paint);
        return 0;
      }
      // The picture, the band and the labels drag the window: the whole client area acts as
      // its caption.
      case WM_NCHITTEST: {
        const LRESULT hit = Win32Window::HandleMessage(message, wparam, lparam);
        return hit == HTCLIENT ? HTCAPTION : hit;
      }
      // The band's texts on the band.
      case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        ::SetTextColor(dc, text_colour_);
        ::SetBkColor(dc, band_colour_);
        return reinterpret_cast<LRESULT>(band_brush_);
      }
      case WM_CLOSE:
        return 0;
      default:
        break;
    }
    return Win32Window::HandleMessage(message, wparam, lparam);
  }

  // Stretched over the area above the band.
  void DrawPicture(HDC dc, int width, int height) {
    BITMAP info{};
    ::GetObjectW(picture_, sizeof(info), &info);
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ previous = ::SelectObject(memory, picture_);
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, 0, 0, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
  }

  HWND owner_ = nullptr;
  bool owner_disabled_ = false;
  HBITMAP picture_ = nullptr;
  COLORREF band_colour_;
  COLORREF text_colour_;
  HBRUSH band_brush_ = nullptr;
  HFONT font_ = nullptr;
  HFONT hot_font_ = nullptr;  // the detail label's under the mouse
  bool detail_hot_ = false;
  HWND progress_ = nullptr;
  LONG band_top_ = 0;
};

}  // namespace

std::unique_ptr<SplashWindow> ShowWin32Splash(HWND owner, const SplashDescription& splash) {
  return std::make_unique<Win32Splash>(owner, splash);
}

}  // namespace velumbra
