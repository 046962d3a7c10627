// The overlay's top-level window: borderless, layered, click-through, always on
// top, never activated and without a taskbar button. It hosts the overlay's web
// view (as a composition visual or as the engine's child window: overlay_hosting.h)
// and is placed in physical pixels on a monitor's rectangle. It never paints.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "overlay_hosting.h"

namespace qorvane::win32 {

class OverlayWindow {
 public:
  // Hidden until show(), made for `hosting` (which cannot change afterwards).
  // `onResize` gets the new client size (for the web view's bounds). nullptr with
  // `error` set when the window cannot be made.
  static std::unique_ptr<OverlayWindow> create(OverlayHosting hosting,
                                               std::function<void(std::uint32_t width, std::uint32_t height)> onResize,
                                               std::string& error);
  ~OverlayWindow();  // destroys the window
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  HWND handle() const { return hwnd_; }
  OverlayHosting hosting() const { return hosting_; }

  void move(std::int32_t x, std::int32_t y);
  void resize(std::uint32_t width, std::uint32_t height);  // 0 in either is ignored
  // Mouse input passes through to the window beneath (made so, and kept so).
  void makeClickThrough();
  void show();  // without taking the focus
  void hide();
  bool visible() const;

 private:
  OverlayWindow() = default;
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  OverlayHosting hosting_ = OverlayHosting::Windowed;
  std::function<void(std::uint32_t, std::uint32_t)> onResize_;
};

}  // namespace qorvane::win32
