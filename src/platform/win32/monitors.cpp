#include "monitors.h"

#include <windows.h>

#include "hidden_window.h"
#include "wide_text.h"

namespace qorvane::win32 {

namespace {

// shcore's MONITOR_DPI_TYPE and PROCESS_DPI_AWARENESS values.
constexpr int kEffectiveDpi = 0;
constexpr int kProcessPerMonitorAware = 2;
constexpr double kBaseDpi = 96.0;

template <typename Fn>
Fn lookUp(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) handle = LoadLibraryW(module);
  if (!handle) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using GetThreadContextFn = HANDLE(WINAPI*)();
using AwarenessFromContextFn = int(WINAPI*)(HANDLE);
using ContextsEqualFn = BOOL(WINAPI*)(HANDLE, HANDLE);
using SetProcessAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessAwareFn = BOOL(WINAPI*)();
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
const HANDLE kContextPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
const HANDLE kContextPerMonitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));

}  // namespace

DpiAwareness currentDpiAwareness() {
  const auto getContext = lookUp<GetThreadContextFn>(L"user32.dll", "GetThreadDpiAwarenessContext");
  const auto awarenessOf = lookUp<AwarenessFromContextFn>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  const auto equal = lookUp<ContextsEqualFn>(L"user32.dll", "AreDpiAwarenessContextsEqual");
  if (getContext && awarenessOf) {
    const HANDLE context = getContext();
    if (equal && equal(context, kContextPerMonitorV2)) return DpiAwareness::PerMonitorV2;
    switch (awarenessOf(context)) {
      case 2: return DpiAwareness::PerMonitor;
      case 1: return DpiAwareness::System;
      default: return DpiAwareness::Unaware;
    }
  }
  return DpiAwareness::Unaware;
}

namespace {

double scaleOf(HMONITOR monitor) {
  static const auto dpiForMonitor = lookUp<DpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (dpiForMonitor && SUCCEEDED(dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && x > 0) return x / kBaseDpi;
  // Before Windows 8.1: one DPI for the whole system.
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / kBaseDpi : 1.0;
}

BOOL CALLBACK addMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
  auto& entries = *reinterpret_cast<std::optional<std::vector<MonitorEntry>>*>(data);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) {
    entries.reset();
    return FALSE;
  }
  MonitorEntry entry;
  const RECT& r = info.rcMonitor;
  entry.monitor.x = r.left;
  entry.monitor.y = r.top;
  entry.monitor.width = static_cast<std::uint32_t>(r.right > r.left ? r.right - r.left : 0);
  entry.monitor.height = static_cast<std::uint32_t>(r.bottom > r.top ? r.bottom - r.top : 0);
  entry.monitor.name = narrow(info.szDevice);
  entry.scale = scaleOf(handle);
  entry.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  entries->push_back(std::move(entry));
  return TRUE;
}

}  // namespace

DpiAwareness enablePerMonitorDpiAwareness() {
  const auto setContext = lookUp<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
  if (setContext && setContext(kContextPerMonitorV2)) return DpiAwareness::PerMonitorV2;
  // Older systems, in turn, until one call takes or says the awareness is set
  // already (by the manifest, or by the system for this program).
  const auto done = [](bool ok) { return ok || GetLastError() == ERROR_ACCESS_DENIED; };
  const auto setAwareness = lookUp<SetProcessAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness");
  const auto setAware = lookUp<SetProcessAwareFn>(L"user32.dll", "SetProcessDPIAware");
  if (!(setContext && done(setContext(kContextPerMonitor) != FALSE)) &&
      !(setAwareness && SUCCEEDED(setAwareness(kProcessPerMonitorAware))) && setAware) {
    setAware();
  }
  return currentDpiAwareness();
}

std::optional<std::vector<MonitorEntry>> enumerateMonitors() {
  std::optional<std::vector<MonitorEntry>> entries(std::in_place);
  if (!EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&entries))) return std::nullopt;
  return entries;
}

std::vector<Monitor> monitorsOf(const std::vector<MonitorEntry>& entries) {
  std::vector<Monitor> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) out.push_back(entry.monitor);
  return out;
}

std::optional<Monitor> primaryOf(const std::vector<MonitorEntry>& entries) {
  for (const auto& entry : entries) {
    if (entry.primary) return entry.monitor;
  }
  return std::nullopt;
}

std::unique_ptr<DisplayChangeWatcher> DisplayChangeWatcher::create(std::function<void()> onChange) {
  std::unique_ptr<DisplayChangeWatcher> watcher(new DisplayChangeWatcher());
  watcher->window_ =
      HiddenWindow::create(L"QorvaneDisplayWatcher",
                           [onChange = std::move(onChange)](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                             if (message != WM_DISPLAYCHANGE) return std::nullopt;
                             if (onChange) onChange();
                             return 0;
                           });
  if (!watcher->window_) return nullptr;
  return watcher;
}

DisplayChangeWatcher::~DisplayChangeWatcher() = default;

}  // namespace qorvane::win32
