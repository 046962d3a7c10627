#include "hidden_window.h"

namespace qorvane::win32 {

std::unique_ptr<HiddenWindow> HiddenWindow::create(const wchar_t* className, Handler handler) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &HiddenWindow::windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  std::unique_ptr<HiddenWindow> window(new HiddenWindow(std::move(handler)));
  // WS_EX_TOOLWINDOW: no taskbar button should it ever be shown.
  const HWND hwnd =
      CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, window.get());
  if (!hwnd) return nullptr;
  window->hwnd_ = hwnd;
  return window;
}

HiddenWindow::~HiddenWindow() {
  if (!hwnd_) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK HiddenWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->handler_) {
    // A copy: the handler may end the object that owns this window.
    const Handler handler = self->handler_;
    if (auto answer = handler(message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace qorvane::win32
