// The notification-area icon (Shell_NotifyIconW, version 4) with its menu
// "열기" / "종료". A left-button release reports the left click and never opens
// the menu; the right button (or the keyboard's menu key) opens the menu. When
// the taskbar starts again (Explorer restarted) the icon is added again.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell.h"

namespace qorvane::win32 {

class HiddenWindow;

class Tray {
 public:
  struct Handlers {
    std::function<void(TrayEvent)> onEvent;  // a left-button release, a keyboard selection
    std::function<void(TrayMenuId)> onMenu;  // an entry chosen from the menu
    std::function<void()> onBalloonClick;    // the icon's balloon was clicked
  };

  // Adds the icon (`icon` stays the caller's; the system's application icon when
  // null). nullptr with `error` set when the icon cannot be added.
  static std::unique_ptr<Tray> create(HICON icon, Handlers handlers, std::string& error);
  ~Tray();  // removes the icon
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // The menu's texts in order.
  static std::vector<std::string> menuLabels();

  // Changes the icon's data (NIM_MODIFY) with `data`'s flags and fields; the
  // window, id and size are filled in here. For the balloon of notify.h.
  bool modify(NOTIFYICONDATAW& data) const;

  // The window that receives the icon's messages, the icon's id, and the
  // message the icon's events come in (version 4: the event in LOWORD(lParam)).
  HWND window() const;
  static constexpr UINT kIconId = 1;
  static constexpr UINT kCallbackMessage = WM_APP + 1;

 private:
  Tray() = default;
  bool add();
  void onIconMessage(WPARAM wParam, LPARAM lParam);
  void openMenu(int x, int y);

  Handlers handlers_;
  HICON icon_ = nullptr;
  UINT taskbarCreated_ = 0;
  std::unique_ptr<HiddenWindow> window_;
};

}  // namespace qorvane::win32
