// The Windows programs run as a player runs them, under Wine on a private X
// server: the testable build (stand-in engine, driven through its test seam and
// read back through Win32) and the release build, which finds no WebView2
// Runtime here.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app_info.h"
#include "autostart.h"
#include "durable.h"
#include "hand_over.h"
#include "page_views.h"
#include "posted_bridge.h"
#include "program_runs.h"
#include "texts.h"
#include "wide_text.h"

namespace qorvane::win32 {
namespace {

using namespace program_runs;

using nlohmann::json;
using Clock = std::chrono::steady_clock;

json seam(const std::wstring& pipe, const json& request) { return pipeRequest(pipe, request); }

// The durable copy in a data file's content (text and save number), if whole.
std::optional<CopyContent> copyIn(const std::optional<std::string>& content) {
  return content ? parseCopyFile(*content) : std::nullopt;
}
bool copyHolds(const std::optional<std::string>& content, const std::string& text, std::uint64_t save) {
  const auto copy = copyIn(content);
  return copy && copy->text == text && copy->save == save;
}

json pageRequest(const std::wstring& pipe, const std::string& window, const std::string& name, const json& args) {
  return seam(pipe, {{"op", "page"}, {"window", window}, {"body", json{{"name", name}, {"args", args}}.dump()}});
}

class TestableProgram : public ::testing::Test {
 protected:
  std::wstring exe = programUnderTest(QORVANE_TESTABLE_EXE);
  TempFolder folder;
  std::wstring pipe = L"qorvane-seam-" + std::to_wstring(GetCurrentProcessId());
  std::wstring dataFile(const std::wstring& name) const { return folder.path() + L"\\qorvane\\" + name; }
  const std::wstring copyFile = widen(kCopyFile);
  // The window appears a moment before its view is made.
  bool waitView(const std::string& window) {
    return waitFor([&] { return seam(pipe, {{"op", "view"}, {"window", window}}).value("exists", false); });
  }
};

TEST_F(TestableProgram, MainWindowAppearsWithItsTitleAndSize) {
  Program program(exe, folder.path(), pipe);
  ASSERT_TRUE(program.started());
  HWND window = program.waitWindow(L"QorvaneMainWindow");
  ASSERT_NE(window, nullptr) << "no main window";
  EXPECT_EQ(narrow(textOf(window)), std::string(kProductName));
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));
  // 1180 x 860 logical pixels of client area at the window's DPI.
  const UINT dpi = GetDpiForWindow(window);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, MulDiv(kMainWidth, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom - client.top, MulDiv(kMainHeight, static_cast<int>(dpi), 96));
  // The page would be served from the private origin.
  ASSERT_TRUE(waitView("main"));
  const json view = seam(pipe, {{"op", "view"}, {"window", "main"}});
  EXPECT_EQ(view.value("url", ""), std::string(kWindowsStartUrl)) << view.dump();
}

TEST_F(TestableProgram, CloseHidesToTheTrayAndASecondLaunchShowsItAndExitsWithZero) {
  Program first(exe, folder.path(), pipe);
  HWND window = first.waitWindow(L"QorvaneMainWindow");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) == FALSE; })) << "the close did not hide the window";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(first.running()) << "closing the window ended the program";
  EXPECT_TRUE(IsWindow(window));

  // The later launch hands over (its own folder argument is ignored) and ends.
  Program second(exe, folder.path(), L"", L"--background");
  ASSERT_TRUE(second.started());
  const auto status = second.waitExit(std::chrono::seconds(40));
  ASSERT_TRUE(status.has_value()) << "the second launch kept running";
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; })) << "the hand-over did not show the window";
  EXPECT_TRUE(first.running());
}

// Under Wine, the first program on a new desktop may be given a hidden top-level
// window where it asked for a message-only one. A later launch finds the running
// copy's window there too, hands over to it and ends with its answer.
TEST_F(TestableProgram, ALaterLaunchHandsOverToARunningCopyWhoseWindowIsTopLevel) {
  // The running copy, played by this test: its mutex and its window.
  const std::wstring key = widen(kAppId);
  HANDLE mutex = nullptr;
  ASSERT_TRUE(waitFor([&] {
    mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + key).c_str());
    if (mutex && GetLastError() != ERROR_ALREADY_EXISTS) return true;
    if (mutex) CloseHandle(mutex);
    mutex = nullptr;
    return false;
  })) << "another copy still runs";
  struct HandOver {
    int count = 0;
    std::vector<std::wstring> parts;  // the working directory, then the arguments
  } received;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = key.c_str();
  type.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    auto* into = reinterpret_cast<HandOver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (message != WM_COPYDATA || !into || !data || data->dwData != kHandOverTag) {
      return DefWindowProcW(window, message, wParam, lParam);
    }
    ++into->count;
    const auto* text = static_cast<const wchar_t*>(data->lpData);
    into->parts.clear();
    for (std::wstring part; const wchar_t c : std::wstring_view(text, data->cbData / sizeof(wchar_t))) {
      if (c) {
        part.push_back(c);
      } else {
        into->parts.push_back(std::exchange(part, {}));
      }
    }
    return kAnswerBase + 0;  // shown: the later launch ends with 0
  };
  ASSERT_TRUE(RegisterClassExW(&type));
  HWND window = CreateWindowExW(0, key.c_str(), L"", 0, 0, 0, 0, 0, nullptr, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));

  Program later(exe, folder.path(), L"", L"--background");
  ASSERT_TRUE(later.started());
  // Its message is answered here while it runs.
  std::optional<DWORD> status;
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (!status && Clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    status = later.waitExit(std::chrono::milliseconds(20));
  }
  DestroyWindow(window);
  UnregisterClassW(key.c_str(), type.hInstance);
  CloseHandle(mutex);
  ASSERT_TRUE(status.has_value()) << "the later launch started as a copy of its own";
  EXPECT_EQ(received.count, 1);
  EXPECT_EQ(*status, 0u);
  ASSERT_EQ(received.parts.size(), 3u);
  EXPECT_EQ(received.parts[2], L"--background");
}

TEST_F(TestableProgram, QuitFromThePageEndsWithZero) {
  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  // The answer may not come: the program is ending.
  seam(pipe,
       {{"op", "page"}, {"window", "main"}, {"body", json{{"name", "app_quit"}, {"args", json::object()}}.dump()}});
  const auto status = program.waitExit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "still running after app_quit";
  EXPECT_EQ(*status, 0u);
}

TEST_F(TestableProgram, DurableCopySurvivesAHardKillAndTheNewestSaveWinsAtTheNextStart) {
  const std::string older = R"({"characters":[],"n":5})";
  const std::string stale = R"({"characters":[],"n":4})";
  {
    Program program(exe, folder.path(), pipe);
    ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
    ASSERT_TRUE(waitView("main"));
    json answer = pageRequest(pipe, "main", "save_document", {{"text", older}, {"save", 5}});
    ASSERT_EQ(answer.value("settled", false), true) << answer.dump();
    // An older save number never overwrites a newer copy.
    answer = pageRequest(pipe, "main", "save_document", {{"text", stale}, {"save", 4}});
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    // The write is off the main thread: wait for the text and its number, then kill.
    ASSERT_TRUE(waitFor([&] { return copyHolds(readFile(dataFile(copyFile)), older, 5); }));
    program.kill();
  }
  EXPECT_TRUE(copyHolds(readFile(dataFile(copyFile)), older, 5));

  Program again(exe, folder.path(), pipe);
  ASSERT_NE(again.waitWindow(L"QorvaneMainWindow"), nullptr);
  // The view exists a moment before it is given its start-up script.
  std::string script;
  waitFor([&] {
    script = seam(pipe, {{"op", "view"}, {"window", "main"}}).value("durable", "");
    return !script.empty();
  });
  EXPECT_NE(script.find(json(older).dump()), std::string::npos) << script;
  EXPECT_EQ(script.find(json(stale).dump()), std::string::npos) << script;
}

// The overlay's window is made for the best hosting the engine offers (visual,
// where there is DirectComposition); when a visual view cannot be made, the
// window is made anew for windowed hosting. Either way it is layered with a
// constant alpha and no colour key, and click-through.
TEST_F(TestableProgram, OverlayWindowIsMadeForItsHostingAndItsPageIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::wstring> environment;
    const char* hosting;
    bool noRedirectionBitmap;
  };
  for (const Case& c : {Case{"composition offered", {}, "visual", true},
                        Case{"no visual view", {L"QORVANE_TEST_NO_VISUAL_VIEW=1"}, "windowed", false}}) {
    SCOPED_TRACE(c.what);
    Program program(exe, folder.path(), pipe, L"", RunExtras{c.environment});
    ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
    ASSERT_TRUE(waitView("main"));
    const json answer = pageRequest(pipe, "main", "set_overlay_enabled", {{"enabled", true}});
    ASSERT_EQ(answer.value("settled", false), true) << answer.dump();
    HWND overlay = program.waitWindow(L"QorvaneOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlayWindowFault(overlay, c.noRedirectionBitmap), std::nullopt);

    const json view = seam(pipe, {{"op", "view"}, {"window", "overlay"}});
    ASSERT_TRUE(view.value("exists", false)) << view.dump();
    EXPECT_EQ(view.value("hosting", ""), c.hosting);
    // The overlay switch first, then the IPC object (on the overlay page it refuses every command).
    EXPECT_EQ(view["scripts"], json(viewStartScripts(PageView::Overlay, kPostedTransport).fixed));
    EXPECT_EQ(view["scripts"][0], std::string(kOverlayScript));
    // The overlay page may not call the program.
    const json refused = pageRequest(pipe, "overlay", "get_displays", json::object());
    EXPECT_EQ(refused.value("settled", true), false) << refused.dump();
  }
}

// After the engine's browser process failed, the overlay's view is made anew in
// its window; when its hosting cannot be had any more, the window is made anew
// for the one that works, at the same place and shown as it was.
TEST_F(TestableProgram, AnOverlayThatCannotBeHostedAsBeforeAfterABrowserFailureComesBackInTheFallback) {
  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  const json answer = pageRequest(pipe, "main", "set_overlay_enabled", {{"enabled", true}});
  ASSERT_EQ(answer.value("settled", false), true) << answer.dump();
  HWND before = program.waitWindow(L"QorvaneOverlay");
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(before) != FALSE; }));
  RECT place{};
  ASSERT_TRUE(GetWindowRect(before, &place));
  EXPECT_EQ(seam(pipe, {{"op", "view"}, {"window", "overlay"}}).value("hosting", ""), "visual");

  ASSERT_TRUE(seam(pipe, {{"op", "refuse-visual"}}).value("ok", false));
  ASSERT_TRUE(seam(pipe, {{"op", "fail"}, {"window", "overlay"}, {"process", "browser"}}).value("ok", false));
  HWND after = nullptr;
  const bool back = waitFor([&] {
    after = findWindow(program.id(), L"QorvaneOverlay");
    return after && after != before && IsWindowVisible(after) &&
           seam(pipe, {{"op", "view"}, {"window", "overlay"}}).value("hosting", "") == "windowed";
  });
  ASSERT_TRUE(back) << "the overlay did not come back hosted windowed: "
                    << seam(pipe, {{"op", "view"}, {"window", "overlay"}}).dump();
  EXPECT_EQ(overlayWindowFault(after, false), std::nullopt);
  RECT now{};
  ASSERT_TRUE(GetWindowRect(after, &now));
  EXPECT_EQ(std::vector<LONG>({now.left, now.top, now.right, now.bottom}),
            std::vector<LONG>({place.left, place.top, place.right, place.bottom}));
}

// The engine asks the program before every navigation: only the program's own
// origin (and its blob: downloads) is followed, a new window never opens a page
// elsewhere, and a load of the main page gets the newest durable copy.
TEST_F(TestableProgram, NavigationFollowsOnlyTheOriginAndAMainLoadTakesTheNewestCopy) {
  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  const std::string text = R"({"characters":[],"n":7})";
  const json saved = pageRequest(pipe, "main", "save_document", {{"text", text}, {"save", 7}});
  ASSERT_EQ(saved.value("settled", false), true) << saved.dump();
  ASSERT_TRUE(waitFor([&] { return copyHolds(readFile(dataFile(copyFile)), text, 7); }));
  ASSERT_EQ(seam(pipe, {{"op", "view"}, {"window", "main"}}).value("durable", "").find(json(text).dump()),
            std::string::npos)
      << "the copy of the program's start already held the save";

  const std::string origin(kWindowsOrigin);
  struct Row {
    const char* window;
    std::string url;
    const char* kind;
    bool allowed;
  } rows[] = {
      {"main", "https://example.com/", "load", false},
      {"main", "qorvane://app/index.html", "load", false},
      {"main", "http://app.qorvane.example/index.html", "load", false},
      {"overlay", "file:///C:/windows/win.ini", "load", false},
      {"main", "https://example.com/", "new-window", false},
      {"main", "blob:" + origin + "5f1c", "new-window", true},
      {"overlay", origin + "index.html", "load", true},
      {"main", origin + "index.html?again", "load", true},
  };
  ASSERT_TRUE(pageRequest(pipe, "main", "set_overlay_enabled", {{"enabled", true}}).value("settled", false));
  ASSERT_NE(program.waitWindow(L"QorvaneOverlay"), nullptr);
  ASSERT_TRUE(waitView("overlay"));
  bool mainLoaded = false;
  for (const Row& r : rows) {
    const json before = seam(pipe, {{"op", "view"}, {"window", r.window}});
    const json answer = seam(pipe, {{"op", "navigate"}, {"window", r.window}, {"url", r.url}, {"kind", r.kind}});
    ASSERT_TRUE(answer.value("ok", false)) << r.url << " -> " << answer.dump();
    EXPECT_EQ(answer.value("allowed", !r.allowed), r.allowed) << r.window << " " << r.kind << " " << r.url;
    const json after = seam(pipe, {{"op", "view"}, {"window", r.window}});
    const bool loads = r.allowed && std::string(r.kind) == "load";
    EXPECT_EQ(after.value("url", ""), loads ? r.url : before.value("url", "")) << r.url;
    // Only a load of the main page makes its start-up script afresh.
    mainLoaded = mainLoaded || (loads && std::string(r.window) == "main");
    const std::string script = seam(pipe, {{"op", "view"}, {"window", "main"}}).value("durable", "");
    EXPECT_EQ(script.find(json(text).dump()) != std::string::npos, mainLoaded) << r.window << " " << r.url;
  }
  EXPECT_TRUE(mainLoaded);
  EXPECT_EQ(seam(pipe, {{"op", "view"}, {"window", "overlay"}}).value("durable", ""), "");
}

TEST_F(TestableProgram, MalformedPageRequestsAreAnsweredWithAnError) {
  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  for (const char* body : {"", "not json", R"({"args":{}})", R"({"name":7})"}) {
    const json answer = seam(pipe, {{"op", "page"}, {"window", "main"}, {"body", body}});
    EXPECT_EQ(answer.value("settled", true), false) << body << " -> " << answer.dump();
  }
  EXPECT_TRUE(program.running());
}

// The program's own icon: in both programs' files, where Explorer, the taskbar
// and the installer find it, and on the main window's class, large and small.
TEST(ProgramFiles, CarryTheProgramsIcon) {
  for (const char* exe : {QORVANE_TESTABLE_EXE, QORVANE_RELEASE_EXE}) {
    const std::wstring path = windowsPath(exe);
    EXPECT_GE(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u) << exe;
    HICON large = nullptr;
    HICON compact = nullptr;
    EXPECT_GE(ExtractIconExW(path.c_str(), 0, &large, &compact, 1), 1u) << exe;
    EXPECT_NE(large, nullptr) << exe;
    EXPECT_NE(compact, nullptr) << exe;
    if (large) DestroyIcon(large);
    if (compact) DestroyIcon(compact);
  }
}

TEST_F(TestableProgram, MainWindowClassHasTheProgramsIconNotTheSystems) {
  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  const json view = seam(pipe, {{"op", "view"}, {"window", "main"}});
  ASSERT_TRUE(view.contains("icons")) << view.dump();
  EXPECT_EQ(view["icons"], (json{{"large", true}, {"small", true}, {"stock", false}})) << view.dump();
}

// Windows ends the process soon after WM_ENDSESSION is answered (a sign-out, a
// shutdown): the program answers only once the saves it received are on disk.
TEST_F(TestableProgram, TheEndOfTheWindowsSessionWaitsForTheSavesReceived) {
  Program program(exe, folder.path(), pipe);
  HWND window = program.waitWindow(L"QorvaneMainWindow");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitView("main"));
  // A large document takes a while to write: an end that does not wait loses it.
  const std::string text = R"({"characters":[],"pad":")" + std::string(24u << 20, 'x') + R"("})";
  const json saved = pageRequest(pipe, "main", "save_document", {{"text", text}, {"save", 3}});
  ASSERT_EQ(saved.value("settled", false), true) << saved.value("error", "");
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 20000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the program stood in the way of the session's end";
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 20000, &answer));
  program.kill();  // as Windows does once the message is answered
  const auto written = copyIn(readFile(dataFile(copyFile)));
  EXPECT_TRUE(written && written->text == text && written->save == 3u)
      << "the copy holds " << (written ? std::to_string(written->text.size()) + " bytes" : std::string("nothing whole"))
      << ", not the " << text.size() << " of the save received before the end";
}

// Task Manager's Startup tab turns start with Windows off with a value of its own
// beside the Run value: the program reads it as off, and turning it on again
// makes it run again.
TEST_F(TestableProgram, StartWithWindowsTurnedOffInTaskManagerReadsAsOffUntilTurnedOnAgain) {
  const std::wstring approvedKey = widen(kStartupApprovedKey);
  const std::wstring runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring name = widen(kRunValueName);
  const auto removeBoth = [&] {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey.c_str(), name.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, approvedKey.c_str(), name.c_str());
  };
  const auto turnOffInTaskManager = [&] {
    const BYTE off[12] = {0x03, 0, 0, 0, 0x10, 0x8c, 0x1f, 0x5e, 0x3a, 0x5d, 0xdb, 0x01};
    return RegSetKeyValueW(HKEY_CURRENT_USER, approvedKey.c_str(), name.c_str(), REG_BINARY, off, sizeof off) ==
           ERROR_SUCCESS;
  };
  const auto exists = [](const std::wstring& key, const std::wstring& value) {
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  };
  removeBoth();
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } cleanup{removeBoth};

  Program program(exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  ASSERT_TRUE(waitView("main"));
  const auto call = [&](const std::string& command, const json& args) {
    const json answer = pageRequest(pipe, "main", command, args);
    EXPECT_EQ(answer.value("settled", false), true) << command << ": " << answer.dump();
    return answer.value("value", "");
  };
  EXPECT_EQ(call("set_autostart", {{"enabled", true}}), "true");
  ASSERT_TRUE(turnOffInTaskManager());
  EXPECT_EQ(call("get_autostart", json::object()), "false") << "the Run value is there, but Windows will not run it";
  EXPECT_TRUE(exists(runKey, name));

  EXPECT_EQ(call("set_autostart", {{"enabled", true}}), "true");
  EXPECT_FALSE(exists(approvedKey, name)) << "Task Manager's switch still says off";
  EXPECT_EQ(call("get_autostart", json::object()), "true");

  ASSERT_TRUE(turnOffInTaskManager());
  EXPECT_EQ(call("set_autostart", {{"enabled", false}}), "false");
  EXPECT_FALSE(exists(runKey, name));
  EXPECT_FALSE(exists(approvedKey, name)) << "turned off, the program leaves nothing of its own behind";
}

// A copy of the testable program in a folder of its own, with the portable
// marker (and, for an installed copy, the uninstaller) beside it.
struct CopiedProgram {
  TempFolder folder;
  std::wstring exe = folder.path() + L"\\Qorvane.exe";
  CopiedProgram(const std::wstring& from, bool marker, bool uninstaller) {
    CopyFileW(from.c_str(), exe.c_str(), FALSE);
    const auto touch = [&](const wchar_t* name) {
      HANDLE file = CreateFileW((folder.path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    };
    if (marker) touch(L"portable.txt");
    if (uninstaller) touch(L"Uninstall.exe");
  }
  std::wstring dataFile(const std::wstring& name) const { return folder.path() + L"\\data\\" + name; }
};

bool saveThrough(const std::wstring& pipe, const std::string& text, int save) {
  const auto seen = [&] {
    return waitFor([&] { return seam(pipe, {{"op", "view"}, {"window", "main"}}).value("exists", false); });
  };
  if (!seen()) return false;
  return pageRequest(pipe, "main", "save_document", {{"text", text}, {"save", save}}).value("settled", false);
}

// A portable copy keeps its data beside itself, runs beside an installed copy
// (another data folder: another instance), and a second launch of the same
// portable copy hands over to it. An installed copy with the marker in its
// folder still keeps its data in LOCALAPPDATA.
TEST_F(TestableProgram, APortableCopyKeepsItsDataBesideItselfAndIsAnInstanceOfItsOwn) {
  CopiedProgram portable(exe, true, false);
  const std::wstring portablePipe = pipe + L"-portable";
  Program carried(portable.exe, folder.path(), portablePipe);
  ASSERT_NE(carried.waitWindow(L"QorvaneMainWindow"), nullptr);
  const std::string carriedText = R"({"characters":[],"where":"portable"})";
  ASSERT_TRUE(saveThrough(portablePipe, carriedText, 1));
  EXPECT_TRUE(waitFor([&] { return copyHolds(readFile(portable.dataFile(copyFile)), carriedText, 1); }))
      << "the portable copy's save is not beside it";
  EXPECT_FALSE(readFile(dataFile(copyFile)).has_value()) << "the portable copy wrote into LOCALAPPDATA";

  // The installed program (the built one, no marker) on LOCALAPPDATA's data runs
  // at the same time, as an instance of its own.
  Program installed(exe, folder.path(), pipe);
  ASSERT_NE(installed.waitWindow(L"QorvaneMainWindow"), nullptr)
      << "the installed copy handed over to the portable one";
  const std::string installedText = R"({"characters":[],"where":"installed"})";
  ASSERT_TRUE(saveThrough(pipe, installedText, 1));
  EXPECT_TRUE(waitFor([&] { return copyHolds(readFile(dataFile(copyFile)), installedText, 1); }));
  EXPECT_TRUE(copyHolds(readFile(portable.dataFile(copyFile)), carriedText, 1));

  // The same portable copy launched again hands over and ends with 0.
  Program again(portable.exe, folder.path(), L"");
  const auto status = again.waitExit(std::chrono::seconds(40));
  ASSERT_TRUE(status.has_value()) << "the second launch of the portable copy kept running";
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(carried.running());
  EXPECT_TRUE(installed.running());
}

TEST_F(TestableProgram, AnInstalledCopyIgnoresThePortableMarker) {
  CopiedProgram copy(exe, true, true);
  Program program(copy.exe, folder.path(), pipe);
  ASSERT_NE(program.waitWindow(L"QorvaneMainWindow"), nullptr);
  const std::string text = R"({"characters":[],"where":"installed with marker"})";
  ASSERT_TRUE(saveThrough(pipe, text, 1));
  EXPECT_TRUE(waitFor([&] { return copyHolds(readFile(dataFile(copyFile)), text, 1); }));
  EXPECT_EQ(GetFileAttributesW((copy.folder.path() + L"\\data").c_str()), INVALID_FILE_ATTRIBUTES)
      << "an installed copy made a data folder beside itself";
}

// A control of a dialog, as Win32 reads it back.
struct Control {
  std::wstring className;
  std::wstring text;
  int id;
  HWND window;
};

std::vector<Control> controlsOf(HWND dialog) {
  std::vector<Control> controls;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<Control>*>(data)->push_back(
            {classOf(child), textOf(child), GetDlgCtrlID(child), child});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

const Control* controlWithText(const std::vector<Control>& controls, const std::string& text) {
  for (const auto& control : controls) {
    if (narrow(control.text) == text) return &control;
  }
  return nullptr;
}

std::string describe(const std::vector<Control>& controls) {
  std::string out;
  for (const auto& control : controls) {
    out += narrow(control.className) + " #" + std::to_string(control.id) + " \"" + narrow(control.text) + "\"\n";
  }
  return out;
}

// What the shell opens an https address with, for this test: a command that
// writes the address it was given into a file, in place of the browser (Wine's
// shell reads the machine's association only). The association is put back
// afterwards.
class HttpsOpenedInto {
 public:
  explicit HttpsOpenedInto(std::wstring file) : file_(std::move(file)) {
    DeleteFileW(file_.c_str());
    wchar_t before[1024];
    DWORD size = sizeof before;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, RRF_RT_REG_SZ, nullptr, before, &size) == ERROR_SUCCESS) {
      before_ = before;
    }
    const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1>\"" + file_ + L"\"";
    set_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, command.c_str(),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~HttpsOpenedInto() {
    if (before_) {
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, before_->c_str(),
                      static_cast<DWORD>((before_->size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, nullptr);
    }
  }
  HttpsOpenedInto(const HttpsOpenedInto&) = delete;
  HttpsOpenedInto& operator=(const HttpsOpenedInto&) = delete;
  bool set() const { return set_; }
  // The address opened, once there is one.
  std::string opened() const {
    std::string text = readFile(file_).value_or("");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Classes\\https\\shell\\open\\command";
  std::wstring file_;
  std::optional<std::wstring> before_;
  bool set_ = false;
};

// The release program where no WebView2 Runtime is installed: a task dialog
// titled "Qorvane" says what is missing and what to do, its download button
// opens the Evergreen Bootstrapper's address and leaves the dialog up, its close
// button ends the program, and the status is 101.
TEST(ReleaseProgram, WithoutTheRuntimeShowsTheTaskDialogAndExitsWith101) {
  TempFolder folder;
  HttpsOpenedInto browser(folder.path() + L"\\opened.txt");
  ASSERT_TRUE(browser.set()) << "the https association could not be replaced";
  Program program(programUnderTest(QORVANE_RELEASE_EXE), folder.path(), L"");
  ASSERT_TRUE(program.started());
  HWND box = program.waitWindow(L"#32770");
  ASSERT_NE(box, nullptr) << "no dialog";
  // The texts are read through Win32 (the dialog font draws no Hangul here),
  // once the dialog has made its controls.
  std::vector<Control> controls;
  const auto complete = [&] {
    controls = controlsOf(box);
    return IsWindowVisible(box) && controlWithText(controls, kRuntimeCloseButton) &&
           controlWithText(controls, kRuntimeMissingText);
  };
  ASSERT_TRUE(waitFor(complete)) << describe(controls);
  EXPECT_EQ(narrow(textOf(box)), std::string(kProductName));
  EXPECT_NE(controlWithText(controls, kRuntimeMissingHeading), nullptr) << describe(controls);
  const Control* download = controlWithText(controls, kRuntimeDownloadButton);
  const Control* close = controlWithText(controls, kRuntimeCloseButton);
  ASSERT_NE(download, nullptr) << describe(controls);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(download->className, L"Button");
  EXPECT_EQ(close->className, L"Button");
  // Only these two buttons: no OK beside them.
  int buttons = 0;
  for (const auto& control : controls) buttons += control.className == L"Button" && IsWindowVisible(control.window);
  EXPECT_EQ(buttons, 2) << describe(controls);

  PostMessageW(download->window, BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !browser.opened().empty(); })) << "nothing was opened";
  EXPECT_EQ(browser.opened(), std::string(kRuntimeDownloadUrl));
  EXPECT_FALSE(program.waitExit(std::chrono::milliseconds(500)).has_value()) << "the dialog went with the download";
  EXPECT_TRUE(IsWindowVisible(box));

  PostMessageW(close->window, BM_CLICK, 0, 0);
  const auto status = program.waitExit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "still running after the dialog was closed";
  EXPECT_EQ(*status, static_cast<DWORD>(kStartupFailureStatus));
}

// A Windows image's headers, read from its file: its COFF symbol table and its
// sections' names (a name of more than eight characters, such as the debugging
// sections', is "/" and an offset into the symbol table's strings).
struct ImageHeaders {
  IMAGE_FILE_HEADER file{};
  DWORD entryPoint = 0;
  std::vector<std::string> sections;
};

std::optional<ImageHeaders> readImageHeaders(const std::wstring& path) {
  const auto bytes = readFile(path);
  if (!bytes || bytes->size() < sizeof(IMAGE_DOS_HEADER)) return std::nullopt;
  IMAGE_DOS_HEADER dos{};
  std::memcpy(&dos, bytes->data(), sizeof dos);
  const auto at = static_cast<std::size_t>(dos.e_lfanew);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || bytes->size() < at + sizeof(IMAGE_NT_HEADERS64)) return std::nullopt;
  IMAGE_NT_HEADERS64 nt{};
  std::memcpy(&nt, bytes->data() + at, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
  ImageHeaders headers;
  headers.file = nt.FileHeader;
  headers.entryPoint = nt.OptionalHeader.AddressOfEntryPoint;
  std::size_t section = at + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i, section += sizeof(IMAGE_SECTION_HEADER)) {
    if (bytes->size() < section + sizeof(IMAGE_SECTION_HEADER)) return std::nullopt;
    IMAGE_SECTION_HEADER header{};
    std::memcpy(&header, bytes->data() + section, sizeof header);
    const char* name = reinterpret_cast<const char*>(header.Name);
    headers.sections.emplace_back(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
  }
  return headers;
}

// The release program is shipped stripped: no symbol table, no debugging
// sections. Its symbols are kept apart, in a file that names the program's own
// functions at the same addresses. (That it still runs is the test above.)
TEST(ReleaseProgram, IsStrippedWithItsSymbolsKeptApart) {
  const std::wstring exe = programUnderTest(QORVANE_RELEASE_EXE);
  const auto shipped = readImageHeaders(exe);
  ASSERT_TRUE(shipped.has_value()) << narrow(exe) << " is no Windows image";
  EXPECT_EQ(shipped->file.PointerToSymbolTable, 0u);
  EXPECT_EQ(shipped->file.NumberOfSymbols, 0u);
  for (const auto& name : shipped->sections) {
    EXPECT_FALSE(name.rfind(".debug", 0) == 0 || name.rfind('/', 0) == 0) << "section " << name << " is shipped";
  }
  EXPECT_EQ(shipped->file.Characteristics & IMAGE_FILE_DEBUG_STRIPPED, IMAGE_FILE_DEBUG_STRIPPED);

  const std::wstring symbolsPath = windowsPath(QORVANE_RELEASE_SYMBOLS);
  const auto symbols = readImageHeaders(symbolsPath);
  ASSERT_TRUE(symbols.has_value()) << "no symbols beside the build: " << narrow(symbolsPath);
  EXPECT_GT(symbols->file.NumberOfSymbols, 1000u);
  EXPECT_EQ(symbols->entryPoint, shipped->entryPoint) << "the symbols are not those of this program";
  const auto text = readFile(symbolsPath);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("runDesktopApplication"), std::string::npos) << "the program's own functions are not named";
}

}  // namespace
}  // namespace qorvane::win32
