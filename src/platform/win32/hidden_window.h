// A hidden top-level window that hands its messages to a function: the receiver
// of the tray's callbacks, the overlay key's presses and the display changes.
// Top-level (not message-only), so that broadcast messages such as
// "TaskbarCreated" and WM_DISPLAYCHANGE reach it. Never shown.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

namespace qorvane::win32 {

class HiddenWindow {
 public:
  // Answers a message, or nullopt to leave it to DefWindowProcW.
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

  // nullptr when the window cannot be made (GetLastError says why).
  static std::unique_ptr<HiddenWindow> create(const wchar_t* className, Handler handler);
  ~HiddenWindow();
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;

  HWND handle() const { return hwnd_; }

 private:
  explicit HiddenWindow(Handler handler) : handler_(std::move(handler)) {}
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  HWND hwnd_ = nullptr;
};

}  // namespace qorvane::win32
