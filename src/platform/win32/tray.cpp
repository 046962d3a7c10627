#include "tray.h"

#include <windowsx.h>

#include "hidden_window.h"
#include "shell_texts.h"
#include "tray_menu.h"
#include "wide_text.h"

namespace qorvane::win32 {

namespace {

NOTIFYICONDATAW baseData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = Tray::kIconId;
  return data;
}

}  // namespace

std::unique_ptr<Tray> Tray::create(HICON icon, Handlers handlers, std::string& error) {
  std::unique_ptr<Tray> tray(new Tray());
  tray->handlers_ = std::move(handlers);
  tray->icon_ = icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
  tray->taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  Tray* self = tray.get();
  tray->window_ = HiddenWindow::create(L"QorvaneTray",
                                       [self](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                                         if (message == kCallbackMessage) {
                                           self->onIconMessage(wParam, lParam);
                                           return 0;
                                         }
                                         if (message == self->taskbarCreated_ && message != 0) {
                                           // The taskbar came back without the icons it showed before.
                                           self->add();
                                           return 0;
                                         }
                                         return std::nullopt;
                                       });
  if (!tray->window_) {
    error = "the tray's window could not be created";
    return nullptr;
  }
  // Without this an elevated program would not hear the taskbar start again.
  ChangeWindowMessageFilterEx(tray->window_->handle(), tray->taskbarCreated_, MSGFLT_ALLOW, nullptr);
  if (!tray->add()) {
    error = "the tray icon could not be added";
    return nullptr;
  }
  return tray;
}

Tray::~Tray() {
  if (!window_) return;
  NOTIFYICONDATAW data = baseData(window_->handle());
  Shell_NotifyIconW(NIM_DELETE, &data);
}

std::vector<std::string> Tray::menuLabels() {
  std::vector<std::string> labels;
  for (const auto& entry : kTrayMenu) labels.emplace_back(entry.label);
  return labels;
}

HWND Tray::window() const { return window_->handle(); }

bool Tray::add() {
  NOTIFYICONDATAW data = baseData(window_->handle());
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  const std::wstring tip = truncated(widen(kShellTitle), ARRAYSIZE(data.szTip) - 1);
  tip.copy(data.szTip, tip.size());
  // After an Explorer restart the old icon is gone; if it is not (a stray
  // broadcast), adding fails and the icon is simply changed in place.
  if (!Shell_NotifyIconW(NIM_ADD, &data) && !Shell_NotifyIconW(NIM_MODIFY, &data)) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

bool Tray::modify(NOTIFYICONDATAW& data) const {
  data.cbSize = sizeof data;
  data.hWnd = window_->handle();
  data.uID = kIconId;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void Tray::onIconMessage(WPARAM wParam, LPARAM lParam) {
  // Version 4: the event in LOWORD(lParam), the anchor point in wParam.
  // Each handler is called through a copy: it may end this tray.
  switch (LOWORD(lParam)) {
    case WM_LBUTTONUP:
    case NIN_KEYSELECT:  // Enter or Space on the focused icon: as a left click
      if (auto onEvent = handlers_.onEvent) onEvent(TrayEvent::LeftRelease);
      break;
    case WM_CONTEXTMENU: openMenu(GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)); break;
    case NIN_BALLOONUSERCLICK:
      if (auto onClick = handlers_.onBalloonClick) onClick();
      break;
    default: break;
  }
}

void Tray::openMenu(int x, int y) {
  const HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Each entry's command is its number in the menu (never 0, which means none chosen).
  for (const auto& entry : kTrayMenu) {
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.number), widen(entry.label).c_str());
  }
  const HWND hwnd = window_->handle();
  // The menu closes when the user clicks elsewhere only if its window is in front.
  SetForegroundWindow(hwnd);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const int chosen = static_cast<int>(TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr));
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
  const TrayMenuId id = trayMenuIdOf(chosen);
  if (auto onMenu = handlers_.onMenu; onMenu && id != TrayMenuId::Other) onMenu(id);
}

}  // namespace qorvane::win32
