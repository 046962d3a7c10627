#include "self_check.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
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

constexpr char kWebCheck[] = "웹 화면 (비공개 출처)";
constexpr char kBridgeCheck[] = "브리지 명령 get_displays";
constexpr char kDurableCheck[] = "저장 사본 쓰기와 읽기";
constexpr auto kPageTimeout = std::chrono::seconds(20);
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

std::string engineFailure(EngineStart started, const std::string& error) {
  std::string why = started == EngineStart::LoaderMissing    ? "WebView2Loader.dll 이 없습니다"
                    : started == EngineStart::RuntimeMissing ? "WebView2 런타임이 설치되어 있지 않습니다"
                                                             : "WebView2 를 시작하지 못했습니다";
  if (!error.empty()) why += " (" + error + ")";
  return why;
}

struct EngineSession {
  std::unique_ptr<WebEngine> engine;
  bool started = false;
};

void checkWebView(SelfCheckReport& report, MainQueue& queue, EngineSession& session, const std::wstring& folder,
                  const std::string& displaysJson) {
  std::string error;
  const EngineStart started = session.engine ? session.engine->start(folder, error) : EngineStart::Failed;
  if (started != EngineStart::Ok) {
    const std::string why = engineFailure(started, error);
    report.fail(kWebCheck, why);
    report.fail(kBridgeCheck, "웹 화면 없이는 시도할 수 없습니다");
    return;
  }
  session.started = true;

  const HWND host = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Qorvane", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  if (!host) {
    report.fail(kWebCheck, "웹 화면을 담을 창을 만들지 못했습니다");
    report.fail(kBridgeCheck, "웹 화면 없이는 시도할 수 없습니다");
    return;
  }
  bool requested = false;
  bool answered = false;
  std::optional<std::string> verdict;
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
  ViewOptions options;
  options.startScripts.push_back(selfCheckPageScript());
  options.startScripts.push_back(ipcBootstrapScript(kPostedTransport));
  view = session.engine->createView(host, options, std::move(events), error);
  if (!view) {
    report.fail(kWebCheck, "웹 화면을 만들지 못했습니다 (" + error + ")");
    report.fail(kBridgeCheck, "웹 화면 없이는 시도할 수 없습니다");
    DestroyWindow(host);
    return;
  }
  view->setBounds(RECT{0, 0, 800, 600});
  view->navigate(std::string(kWindowsStartUrl));
  pumpUntil(
      queue, [&] { return answered; }, kPageTimeout);

  if (requested) {
    report.pass(kWebCheck);
  } else {
    report.fail(kWebCheck, "페이지가 20초 안에 열리지 않았거나 브리지를 찾지 못했습니다");
  }
  if (!answered) {
    report.fail(kBridgeCheck, "페이지가 명령의 답을 돌려보내지 않았습니다");
  } else if (verdict) {
    report.fail(kBridgeCheck, *verdict);
  } else {
    report.pass(kBridgeCheck);
  }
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

// A capture as a 24-bit BMP file (any image viewer opens it).
bool saveBitmap(const std::wstring& path, const Capture& capture) {
  const std::uint32_t rowBytes = (capture.width * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * capture.height;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + imageBytes;
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(capture.width);
  header.biHeight = -static_cast<LONG>(capture.height);
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = imageBytes;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  std::string row(rowBytes, '\0');
  for (std::uint32_t y = 0; y < capture.height; ++y) {
    for (std::uint32_t x = 0; x < capture.width; ++x) {
      const Rgb p = capture.at(x, y);
      row[x * 3] = static_cast<char>(p.b);
      row[x * 3 + 1] = static_cast<char>(p.g);
      row[x * 3 + 2] = static_cast<char>(p.r);
    }
    bytes += row;
  }
  const HANDLE out =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(out);
  return ok;
}

OverlayFacts inspectOverlay(HWND hwnd, const Monitor& monitor, OverlayHosting hosting) {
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
  const POINT centre{monitor.x + static_cast<LONG>(monitor.width / 2),
                     monitor.y + static_cast<LONG>(monitor.height / 2)};
  const HWND hit = WindowFromPoint(centre);
  facts.hitByPointer = hit == hwnd || (hit && IsChild(hwnd, hit));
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
// `<stem>-monitor<N>-<hosting>-beneath.bmp` and `-over.bmp` beside the report.
void reportDrawing(SelfCheckReport& report, std::size_t index, OverlayHosting hosting, const MonitorEntry& entry,
                   const std::optional<Capture>& beneath, const std::optional<Capture>& over, bool webView,
                   bool pageDrawn, const std::wstring& stem) {
  const std::wstring prefix =
      stem + L"-monitor" + std::to_wstring(index + 1) + L"-" + widen(std::string(overlayHostingName(hosting)));
  if (beneath) saveBitmap(prefix + L"-beneath.bmp", *beneath);
  if (over) saveBitmap(prefix + L"-over.bmp", *over);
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
  const OverlayFacts facts = inspectOverlay(window->handle(), monitor, hosting);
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
