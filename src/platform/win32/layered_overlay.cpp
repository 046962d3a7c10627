#include "layered_overlay.h"

#include <dwmapi.h>

#include "app_info.h"
#include "wide_text.h"

namespace qorvane::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QorvaneOverlay";
constexpr DWORD kExStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
constexpr DWORD kStyle = WS_POPUP;

// The redirection surface is composed with its alpha: an empty blur region blurs
// nothing, and the surface, never painted, stays clear where the engine's child
// window does not draw.
void composeWithAlpha(HWND hwnd) {
  const HRGN nowhere = CreateRectRgn(0, 0, -1, -1);
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = nowhere;
  DwmEnableBlurBehindWindow(hwnd, &blur);  // without a compositor nothing is see-through anyway
  if (nowhere) DeleteObject(nowhere);
}

}  // namespace

std::unique_ptr<OverlayWindow> OverlayWindow::create(OverlayHosting hosting,
                                                     std::function<void(std::uint32_t, std::uint32_t)> onResize,
                                                     std::string& error) {
  std::unique_ptr<OverlayWindow> window(new OverlayWindow());
  window->onResize_ = std::move(onResize);
  window->hosting_ = hosting;
  const OverlayWindowRecipe recipe = overlayWindowRecipe(hosting);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &OverlayWindow::windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  // No background brush: the window never paints (WM_ERASEBKGND, WM_PAINT).
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = "the overlay window class could not be registered";
    return nullptr;
  }
  const std::wstring title = widen(kProductName);
  const DWORD exStyle = kExStyle | (recipe.noRedirectionBitmap ? WS_EX_NOREDIRECTIONBITMAP : 0);
  const HWND hwnd =
      CreateWindowExW(exStyle, kClassName, title.c_str(), kStyle, 0, 0, 1, 1, nullptr, nullptr, instance, window.get());
  if (!hwnd) {
    error = "the overlay window could not be created";
    return nullptr;
  }
  window->hwnd_ = hwnd;
  // A layered window shows nothing until its attributes are set. A constant alpha
  // of 255 leaves the pixels' own alpha to the compositor; with WS_EX_TRANSPARENT
  // every pixel is see-through to the mouse.
  if (!SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(kOverlayWindowAlpha), LWA_ALPHA)) {
    error = "the overlay window could not be made transparent";
    return nullptr;
  }
  if (recipe.blurBehindEmpty) composeWithAlpha(hwnd);
  return window;
}

OverlayWindow::~OverlayWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void OverlayWindow::move(std::int32_t x, std::int32_t y) {
  SetWindowPos(hwnd_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void OverlayWindow::resize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OverlayWindow::makeClickThrough() {
  const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  const LONG_PTR wanted = style | WS_EX_LAYERED | WS_EX_TRANSPARENT;
  if (wanted != style) {
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, wanted);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

void OverlayWindow::show() {
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void OverlayWindow::hide() { ShowWindow(hwnd_, SW_HIDE); }

bool OverlayWindow::visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

LRESULT CALLBACK OverlayWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a click never activates it
    case WM_NCHITTEST: return HTTRANSPARENT;      // nor is it ever the target of one
    case WM_ERASEBKGND: return 1;                 // erased: nothing is painted, the surface stays clear
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SIZE:
      if (self && self->onResize_ && wParam != SIZE_MINIMIZED) {
        self->onResize_(LOWORD(lParam), HIWORD(lParam));
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace qorvane::win32
