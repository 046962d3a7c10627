#include "self_check.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "app_info.h"
#include "displays.h"
#include "durable.h"
#include "layered_overlay.h"
#include "monitors.h"
#include "posted_bridge.h"
#include "self_check_report.h"
#include "web_rules.h"
#include "wide_text.h"
#include "win32_durable_files.h"

namespace qorvane::win32 {

namespace {

using Microsoft::WRL::ComPtr;

constexpr char kWebCheck[] = "웹 화면 (비공개 출처)";
constexpr char kVersionCheck[] = "웹 화면 버전";
constexpr char kBridgeCheck[] = "브리지 명령 get_displays";
constexpr char kDurableCheck[] = "저장 사본 쓰기와 읽기";
constexpr char kMemoryOpenCheck[] = "프로그램 메모리 (창이 열려 있을 때)";
constexpr char kMemoryTrayCheck[] = "프로그램 메모리 (트레이에 있을 때)";
constexpr auto kPageTimeout = std::chrono::seconds(20);
// How long the page's window stays hidden, its view invisible, before the
// memory is read again: a while in the tray, not the moment it went there.
constexpr auto kHiddenWait = std::chrono::seconds(3);
constexpr auto kClickTimeout = std::chrono::seconds(2);
constexpr auto kOverlaySettle = std::chrono::milliseconds(300);
constexpr auto kTestPageTimeout = std::chrono::seconds(10);
// The part of each monitor captured for the drawing's check and saved beside the
// report, in CSS pixels from the overlay's top-left corner: the test page's boxes
// with a margin.
constexpr std::int32_t kCaptureWidth = 520;
constexpr std::int32_t kCaptureHeight = 200;
// A path of the private origin that serves nothing: the test page is drawn there
// by its start script, without the program's own page.
constexpr char kTestPageUrl[] = "https://app.qorvane.example/self-check-test-page";

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Jobs the engine posts to the main thread, run by the self-check's own pump.
class MainQueue {
 public:
  MainQueue() : thread_(GetCurrentThreadId()) {}
  PostToMain poster() {
    return [this](std::function<void()> job) {
      {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
      }
      PostThreadMessageW(thread_, WM_NULL, 0, 0);  // wakes the pump
      return true;
    };
  }
  void runPending() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

 private:
  DWORD thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
};

// Handles messages and posted jobs until `done` or the time is up; whether done.
template <typename Done>
bool pumpUntil(MainQueue& queue, Done done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    queue.runPending();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                              QS_ALLINPUT);
  }
}

std::string engineFailureKind(EngineStart started) {
  return started == EngineStart::LoaderMissing    ? "WebView2Loader.dll 이 없습니다"
         : started == EngineStart::RuntimeMissing ? "WebView2 런타임이 설치되어 있지 않습니다"
                                                  : "WebView2 를 시작하지 못했습니다";
}

std::string engineFailure(EngineStart started, const std::string& error) {
  std::string why = engineFailureKind(started);
  if (!error.empty()) why += " (" + error + ")";
  return why;
}

struct EngineSession {
  std::unique_ptr<WebEngine> engine;
  bool started = false;
};

// The private working set of a process: the pages of its working set that are
// not shareable (PSAPI_WORKING_SET_BLOCK's Shared bit clear), which is what
// Task Manager shows as "메모리". nullopt where the system does not tell it.
std::optional<std::uint64_t> privateWorkingSet(HANDLE process) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  // The information's first word is the number of entries, then one word per page.
  std::vector<ULONG_PTR> buffer(1 << 16);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const auto bytes = static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR));
    if (QueryWorkingSet(process, buffer.data(), bytes)) {
      const auto* info = reinterpret_cast<const PSAPI_WORKING_SET_INFORMATION*>(buffer.data());
      std::uint64_t pages = 0;
      for (ULONG_PTR i = 0; i < info->NumberOfEntries && i + 1 < buffer.size(); ++i) {
        if (!info->WorkingSetInfo[i].Shared) ++pages;
      }
      return pages * system.dwPageSize;
    }
    if (GetLastError() != ERROR_BAD_LENGTH) return std::nullopt;
    // Too small: the number needed is in the first word; the set may grow meanwhile.
    const ULONG_PTR needed = buffer[0];
    buffer.assign(needed + needed / 4 + 4096, 0);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> creationTime(DWORD id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  if (!ok) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// This process and every process below it (WebView2's browser, renderers, GPU
// and utility processes are), each with its private working set. A process that
// ended meanwhile is left out.
std::vector<ProcessMemory> programMemory() {
  std::vector<ProcessEntry> processes;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, creationTime(entry.th32ProcessID)});
    }
    CloseHandle(snapshot);
  }
  std::vector<ProcessMemory> out;
  for (const std::uint32_t id : processTree(GetCurrentProcessId(), processes)) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process) {
      if (GetLastError() != ERROR_INVALID_PARAMETER) out.push_back({id, std::nullopt});  // else: it has ended
      continue;
    }
    DWORD status = 0;
    if (GetExitCodeProcess(process, &status) && status != STILL_ACTIVE) {
      CloseHandle(process);
      continue;
    }
    out.push_back({id, privateWorkingSet(process)});
    CloseHandle(process);
  }
  return out;
}

void reportMemory(SelfCheckReport& report, const char* check) {
  const MemoryLine line = describeMemory(programMemory());
  if (line.read) {
    report.info(check, line.text);
  } else {
    report.notShown(check, line.text);
  }
}

void checkWebView(SelfCheckReport& report, MainQueue& queue, EngineSession& session, const std::wstring& folder,
                  const std::string& displaysJson) {
  std::string error;
  const EngineStart started = session.engine ? session.engine->start(folder, error) : EngineStart::Failed;
  const std::string engineWhy = started == EngineStart::Ok ? std::string() : engineFailure(started, error);
  const auto reportVersion = [&] {
    const auto version = session.engine ? session.engine->browserVersion() : std::nullopt;
    if (version) {
      report.info(kVersionCheck, *version);
    } else {
      report.notShown(kVersionCheck,
                      "버전을 읽지 못했습니다" +
                          (started == EngineStart::Ok ? std::string() : " (" + engineFailureKind(started) + ")"));
    }
  };
  const auto withoutWebView = [&](const std::string& why) {
    report.fail(kWebCheck, why);
    reportVersion();
    report.fail(kBridgeCheck, "웹 화면 없이는 시도할 수 없습니다");
    for (const char* check : {kMemoryOpenCheck, kMemoryTrayCheck})
      report.notShown(check, "웹 화면 없이는 잴 수 없습니다");
  };
  if (started != EngineStart::Ok) {
    withoutWebView(engineWhy);
    return;
  }
  session.started = true;

  const HWND host = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Qorvane", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  if (!host) {
    withoutWebView("웹 화면을 담을 창을 만들지 못했습니다");
    return;
  }
  bool requested = false;
  bool answered = false;
  BridgeVerdict verdict;
  std::unique_ptr<WebView> view;
  WebViewEvents events;
  events.request = [&](std::uint64_t id, std::string body) {
    requested = true;  // the engine passes on requests of the private origin only
    const auto request = parsePageRequest(body);
    if (!view) return;
    if (request && request->name == kSelfCheckBridgeCommand) {
      view->settle(id, true, displaysJson);
    } else if (request && request->name == kSelfCheckAnswerCommand) {
      verdict = judgeSelfCheckAnswer(request->args.dump(), kWindowsOrigin);
      answered = true;
      view->settle(id, true, "null");
    } else {
      view->settle(id, false, "self-check");  // the page's own commands change nothing here
    }
  };
  // The page is the program's own, followed as the program follows it (a view
  // that is told nothing refuses every navigation, its first one too).
  events.navigation = [](NavigationKind kind, const std::string& uri) {
    return decideNavigation(kWindowsOrigin, uri, kind, PageView::Main).allow;
  };
  ViewOptions options;
  options.startScripts.push_back(selfCheckPageScript());
  options.startScripts.push_back(ipcBootstrapScript(kPostedTransport));
  view = session.engine->createView(host, options, std::move(events), error);
  if (!view) {
    withoutWebView("웹 화면을 만들지 못했습니다 (" + error + ")");
    DestroyWindow(host);
    return;
  }
  // Shown as the main window is, without taking the focus from the player.
  ShowWindow(host, SW_SHOWNOACTIVATE);
  view->setBounds(RECT{0, 0, 800, 600});
  view->navigate(std::string(kWindowsStartUrl));
  pumpUntil(
      queue, [&] { return answered; }, kPageTimeout);

  if (requested) {
    report.pass(kWebCheck);
  } else {
    report.fail(kWebCheck, "페이지가 20초 안에 열리지 않았거나 브리지를 찾지 못했습니다");
  }
  reportVersion();
  if (!answered) {
    report.fail(kBridgeCheck, "페이지가 명령의 답을 돌려보내지 않았습니다");
  } else if (verdict.fault) {
    report.fail(kBridgeCheck, *verdict.fault);
  } else {
    report.pass(kBridgeCheck, roundTripText(*verdict.roundTripMs));
  }
  // The memory with the page's window open, and once it has been hidden with its
  // view made invisible for a while, as the main window in the tray.
  reportMemory(report, kMemoryOpenCheck);
  ShowWindow(host, SW_HIDE);
  view->setVisible(false);
  pumpUntil(
      queue, [] { return false; }, kHiddenWait);
  reportMemory(report, kMemoryTrayCheck);
  view->close();
  view.reset();
  DestroyWindow(host);
}

// The screen's pixels in `rect` (desktop coordinates, physical pixels), as the
// compositor shows them; nullopt when the screen cannot be read.
std::optional<Capture> captureScreen(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return std::nullopt;
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::optional<Capture> capture;
  if (memory && bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT: layered windows are part of what is read.
    if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT)) {
      GdiFlush();
      Capture out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
      out.pixels.resize(static_cast<std::size_t>(width) * height);
      const auto* bgra = static_cast<const std::uint8_t*>(bits);
      for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        out.pixels[i] = Rgb{bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]};
      }
      capture = std::move(out);
    }
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return capture;
}

// A capture as a PNG file, encoded by the system's imaging component (WIC).
bool savePng(const std::wstring& path, const Capture& capture) {
  if (capture.width == 0 || capture.height == 0) return false;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.GetAddressOf())))) {
    return false;
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(capture.width, capture.height))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The encoder may answer with another format it would rather take: the rows
  // below are in this one only.
  if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) return false;
  const std::uint32_t stride = (capture.width * 3 + 3) & ~3u;
  std::vector<BYTE> rows(static_cast<std::size_t>(stride) * capture.height);
  for (std::uint32_t y = 0; y < capture.height; ++y) {
    BYTE* row = rows.data() + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < capture.width; ++x) {
      const Rgb p = capture.at(x, y);
      row[x * 3] = p.b;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.r;
    }
  }
  return SUCCEEDED(frame->WritePixels(capture.height, stride, static_cast<UINT>(rows.size()), rows.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// A window of the self-check's own beneath the overlay, over the place of the
// test page's clear area: a real click there must reach it. It never takes the
// focus, and is painted in one colour (part of the screen captured beneath).
constexpr wchar_t kProbeClass[] = L"QorvaneSelfCheckProbe";
constexpr COLORREF kProbeColour = RGB(0x80, 0xA0, 0x40);

struct ProbeClicks {
  bool down = false;
  bool up = false;
};

struct WindowCloser {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using OwnedWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

LRESULT CALLBACK probeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* clicks = reinterpret_cast<ProbeClicks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
      if (clicks) clicks->down = true;
      return 0;
    case WM_LBUTTONUP:
      if (clicks) clicks->up = true;
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND createProbe(const RECT& place, ProbeClicks& clicks) {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = probeProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = CreateSolidBrush(kProbeColour);
    type.lpszClassName = kProbeClass;
    return RegisterClassExW(&type) != 0;
  }();
  if (!registered) return nullptr;
  const HWND probe = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kProbeClass, L"Qorvane self-check", WS_POPUP,
                                     place.left, place.top, place.right - place.left, place.bottom - place.top, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!probe) return nullptr;
  SetWindowLongPtrW(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&clicks));
  // Above the other ordinary windows, below every topmost one (the overlay).
  SetWindowPos(probe, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(probe);
  return probe;
}

// A real left click at `at` (desktop coordinates, physical pixels), as the
// mouse makes it, then the pointer back where it was.
OverlayFacts::Click clickAt(POINT at, const ProbeClicks& clicks, MainQueue& queue) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width < 2 || height < 2) return OverlayFacts::Click::NotSent;
  // With the buttons swapped (a left-handed mouse) the right button is the one
  // that makes a left click.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  INPUT input[3]{};
  for (INPUT& i : input) i.type = INPUT_MOUSE;
  // The whole virtual desktop is 0 … 65535 on both axes.
  input[0].mi.dx = static_cast<LONG>((static_cast<long long>(at.x - left) * 65535 + (width - 1) / 2) / (width - 1));
  input[0].mi.dy = static_cast<LONG>((static_cast<long long>(at.y - top) * 65535 + (height - 1) / 2) / (height - 1));
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  input[1].mi.dwFlags = swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  POINT was{};
  const bool known = GetCursorPos(&was) != FALSE;
  const UINT sent = SendInput(3, input, sizeof(INPUT));
  if (sent == 3) {
    pumpUntil(
        queue, [&] { return clicks.up; }, kClickTimeout);
  }
  if (known) SetCursorPos(was.x, was.y);
  if (sent != 3) return OverlayFacts::Click::NotSent;
  return clicks.down && clicks.up ? OverlayFacts::Click::Reached : OverlayFacts::Click::Missed;
}

// What the window's styles, layered attributes, visibility, focus and place say
// of it, made for `hosting`; the click's fact is the caller's.
OverlayFacts inspectOverlay(HWND hwnd, OverlayHosting hosting) {
  OverlayFacts facts;
  facts.hosting = hosting;
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  facts.noRedirectionBitmap = (ex & WS_EX_NOREDIRECTIONBITMAP) != 0;
  facts.layered = (ex & WS_EX_LAYERED) != 0;
  facts.transparent = (ex & WS_EX_TRANSPARENT) != 0;
  facts.topmost = (ex & WS_EX_TOPMOST) != 0;
  facts.noActivate = (ex & WS_EX_NOACTIVATE) != 0;
  facts.toolWindow = (ex & WS_EX_TOOLWINDOW) != 0;
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags)) {
    facts.constantAlpha = (flags & LWA_ALPHA) != 0 && alpha == kOverlayWindowAlpha;
    facts.colourKey = (flags & LWA_COLORKEY) != 0;
  }
  facts.visible = IsWindowVisible(hwnd) != FALSE;
  facts.focused = GetForegroundWindow() == hwnd;
  RECT rect{};
  if (GetWindowRect(hwnd, &rect)) {
    facts.x = rect.left;
    facts.y = rect.top;
    facts.width = static_cast<std::uint32_t>(rect.right - rect.left);
    facts.height = static_cast<std::uint32_t>(rect.bottom - rect.top);
  }
  return facts;
}

// The drawing's lines of one monitor in one hosting from its captures (both there
// when the page was drawn), and the captures saved as
// `<stem>-monitor<N>-<hosting>-beneath.png` and `-over.png` beside the report.
void reportDrawing(SelfCheckReport& report, std::size_t index, OverlayHosting hosting, const MonitorEntry& entry,
                   const std::optional<Capture>& beneath, const std::optional<Capture>& over, bool webView,
                   bool pageDrawn, const std::wstring& stem) {
  const std::wstring prefix =
      stem + L"-monitor" + std::to_wstring(index + 1) + L"-" + widen(std::string(overlayHostingName(hosting)));
  if (beneath) savePng(prefix + L"-beneath.png", *beneath);
  if (over) savePng(prefix + L"-over.png", *over);
  const char* parts[] = {"불투명 블록", "50 % 블록", "투명한 곳"};
  std::optional<std::string> why;
  if (!beneath || !over) why = "화면을 읽지 못했습니다";
  if (webView && !pageDrawn) why = "시험 페이지가 10초 안에 그려지지 않았습니다";
  if (!webView) {
    for (const char* part : parts) {
      report.notShown(drawingCheckName(index, hosting, part),
                      "이 PC에는 웹 화면이 없어 시험 페이지를 그리지 못했습니다");
    }
    return;
  }
  if (why) {
    for (const char* part : parts) report.fail(drawingCheckName(index, hosting, part), *why);
    return;
  }
  const DrawingVerdict verdict = judgeDrawing(*beneath, *over, entry.scale);
  const std::optional<std::string>* results[] = {&verdict.opaque, &verdict.half, &verdict.clear};
  for (std::size_t i = 0; i < 3; ++i) {
    if (*results[i]) {
      report.fail(drawingCheckName(index, hosting, parts[i]), **results[i]);
    } else {
      report.pass(drawingCheckName(index, hosting, parts[i]));
    }
  }
}

// The overlay on one monitor in one hosting: its window's lines and its drawing's.
void checkOverlayOn(SelfCheckReport& report, MainQueue& queue, EngineSession& session, std::size_t i,
                    const MonitorEntry& entry, OverlayHosting hosting, const std::wstring& stem) {
  const Monitor& monitor = entry.monitor;
  const std::string name = overlayCheckName(i, monitor, hosting);
  std::string error;
  auto window = OverlayWindow::create(
      hosting, [](std::uint32_t, std::uint32_t) {}, error);
  if (!window) {
    report.fail(name, "창을 만들지 못했습니다 (" + error + ")");
    return;
  }
  // The window the click must reach lies over the clear area's place, and is
  // the one found there before the overlay comes (no other window covers it).
  const auto physical = [&](std::int32_t css) { return static_cast<LONG>(std::lround(css * entry.scale)); };
  const RECT clearPlace{monitor.x + physical(kTestClearBox.x), monitor.y + physical(kTestClearBox.y),
                        monitor.x + physical(kTestClearBox.x + kTestClearBox.width),
                        monitor.y + physical(kTestClearBox.y + kTestClearBox.height)};
  const POINT clickPoint{(clearPlace.left + clearPlace.right) / 2, (clearPlace.top + clearPlace.bottom) / 2};
  ProbeClicks clicks;
  OwnedWindow probe(createProbe(clearPlace, clicks));
  pumpUntil(
      queue, [] { return false; }, std::chrono::milliseconds(100));
  const bool covered = !probe || WindowFromPoint(clickPoint) != probe.get();
  // The screen beneath, before the overlay is there.
  const RECT captured{
      monitor.x, monitor.y,
      monitor.x + std::min<LONG>(static_cast<LONG>(monitor.width), static_cast<LONG>(kCaptureWidth * entry.scale)),
      monitor.y + std::min<LONG>(static_cast<LONG>(monitor.height), static_cast<LONG>(kCaptureHeight * entry.scale))};
  const std::optional<Capture> beneath = captureScreen(captured);
  // With the engine, the overlay's transparent view is in the window as in the
  // program, showing the test page.
  std::unique_ptr<WebView> view;
  bool pageDrawn = false;
  if (session.started) {
    ViewOptions options;
    options.overlay = true;
    options.hosting = hosting;
    options.startScripts.push_back(selfCheckTestPageScript());
    options.startScripts.push_back(ipcBootstrapScript(kPostedTransport));
    WebViewEvents events;
    events.request = [&](std::uint64_t id, std::string body) {
      const auto request = parsePageRequest(body);
      if (request && request->name == kSelfCheckPageReadyCommand) pageDrawn = true;
      if (view) view->settle(id, true, "null");
    };
    events.navigation = [](NavigationKind kind, const std::string& uri) {
      return kind == NavigationKind::Load && uri == kTestPageUrl;
    };
    view = session.engine->createView(window->handle(), options, std::move(events), error);
    if (!view) {
      report.fail(name, "투명한 웹 화면을 만들지 못했습니다 (" + error + ")");
      return;
    }
  }
  window->move(monitor.x, monitor.y);
  window->resize(monitor.width, monitor.height);
  window->makeClickThrough();
  window->show();
  if (view) {
    view->setBounds(RECT{0, 0, static_cast<LONG>(monitor.width), static_cast<LONG>(monitor.height)});
    view->setVisible(true);
    view->navigate(kTestPageUrl);
    pumpUntil(
        queue, [&] { return pageDrawn; }, kTestPageTimeout);
  }
  pumpUntil(
      queue, [] { return false; }, kOverlaySettle);
  const std::optional<Capture> over = captureScreen(captured);
  OverlayFacts facts = inspectOverlay(window->handle(), hosting);
  // A click at the clear area goes through to the window beneath and leaves
  // the overlay without the focus.
  facts.click = covered ? OverlayFacts::Click::Covered : clickAt(clickPoint, clicks, queue);
  facts.focused = facts.focused || GetForegroundWindow() == window->handle();
  probe.reset();
  if (auto fault = judgeOverlay(facts, monitor)) {
    report.fail(name, *fault);
  } else {
    report.pass(name);
  }
  reportDrawing(report, i, hosting, entry, beneath, over, session.started, pageDrawn, stem);
  if (view) view->close();
  view.reset();
  window.reset();
  pumpUntil(
      queue, [] { return false; }, std::chrono::milliseconds(50));
}

void checkOverlays(SelfCheckReport& report, MainQueue& queue, EngineSession& session,
                   const std::optional<std::vector<MonitorEntry>>& entries, const std::wstring& stem) {
  if (!entries || entries->empty()) {
    report.fail("오버레이", "모니터 목록을 얻지 못했습니다");
    return;
  }
  // Without the engine only the window can be checked, as windowed hosting makes it.
  const std::vector<OverlayHosting> hostings =
      session.started ? session.engine->overlayHostings() : overlayHostingsToTry(false, false);
  for (std::size_t i = 0; i < entries->size(); ++i) {
    for (const OverlayHosting hosting : hostings)
      checkOverlayOn(report, queue, session, i, (*entries)[i], hosting, stem);
  }
}

void checkDurable(SelfCheckReport& report, const std::wstring& folder) {
  Win32DurableFiles files(narrow(folder));
  if (auto fault = checkDurableCopy(files)) {
    report.fail(kDurableCheck, *fault);
  } else {
    report.pass(kDurableCheck);
  }
}

std::wstring temporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring folder = n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring(L".\\");
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool writeFile(const std::wstring& path, const std::string& text) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

// The report's path to the console the program was started from; a message box
// when it has none (started from Explorer).
void tellWhere(const std::wstring& path, bool written, bool passed) {
  const std::wstring line =
      written ? L"self-check report: " + path + L"\n" : L"self-check report could not be written: " + path + L"\n";
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    const std::string text = narrow(line);
    DWORD n = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      DWORD n = 0;
      WriteConsoleW(console, line.c_str(), static_cast<DWORD>(line.size()), &n, nullptr);
      CloseHandle(console);
      return;
    }
  }
  const std::wstring text = (passed ? L"모든 점검을 통과했습니다.\n\n" : L"통과하지 못한 점검이 있습니다.\n\n") +
                            std::wstring(written ? L"결과: " : L"결과 파일을 쓰지 못했습니다: ") + path;
  MessageBoxW(nullptr, text.c_str(), widen(kProductName).c_str(),
              MB_OK | (passed ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace

int runSelfCheck(const EngineFactory& makeEngine) {
  const std::int64_t started = nowMs();
  const std::wstring temp = temporaryFolder();
  // Everything the checks write goes below this folder, removed at the end.
  const std::wstring work = temp + widen("qorvane-self-check-" + compactUtc(started));
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(work), ignored);

  SelfCheckReport report;
  MainQueue queue;
  EngineSession session;
  session.engine = makeEngine(queue.poster());

  const auto entries = enumerateMonitors();
  const std::string displays =
      entries ? displaysToJson(listDisplays(monitorsOf(*entries), primaryOf(*entries))) : std::string("[]");
  checkWebView(report, queue, session, work + L"\\web", displays);
  const std::wstring reportName = widen(selfCheckReportName(started));
  const std::wstring stem = temp + reportName.substr(0, reportName.size() - 4);  // without ".txt"
  checkOverlays(report, queue, session, entries, stem);
  checkDurable(report, work + L"\\data");

  session.engine.reset();
  pumpUntil(
      queue, [] { return false; }, std::chrono::milliseconds(100));
  std::filesystem::remove_all(std::filesystem::path(work), ignored);

  const std::wstring path = temp + reportName;
  const bool written = writeFile(path, report.text() + "\n" + selfCheckReadingGuide());
  tellWhere(path, written, report.allPassed());
  return written ? report.exitStatus() : kSelfCheckFailedStatus;
}

}  // namespace qorvane::win32
