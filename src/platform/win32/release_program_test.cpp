// The release program, Qorvane.exe as it ships, run under Wine beside the
// stand-in WebView2 runtime of tests/win32/webview2_stand_in (a WebView2Loader.dll
// whose objects keep WebView2's documented contract and report what a program
// broke of it). The test plays the page through the stand-in's driver: it asks
// for the page's files, posts the page's requests, navigates, opens dialogs,
// starts the backup's download and makes the engine's processes fail; it reads
// the program's windows through Win32 and, once the program has ended, the
// stand-in's report of objects left or released too often.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app_info.h"
#include "page_requests.h"
#include "page_views.h"
#include "posted_bridge.h"
#include "program_runs.h"
#include "stand_in_client.h"
#include "web_rules.h"
#include "wide_text.h"

namespace qorvane::win32 {
namespace {

using namespace program_runs;
namespace stand_in = qorvane::stand_in::client;

constexpr char kNonceA[] = "0123456789abcdef0123456789abcdef";
constexpr char kNonceB[] = "fedcba9876543210fedcba9876543210";

// The release program's data folder: %LOCALAPPDATA%\qorvane of the Wine prefix's
// user (it never follows LOCALAPPDATA), emptied before and after each test. The
// prefix is the tests' own.
std::wstring releaseDataFolder() {
  PWSTR known = nullptr;
  std::wstring base;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) base = known;
  CoTaskMemFree(known);
  return base + L"\\" + widen(kDataDirName);
}

void removeTree(const std::wstring& path) {
  std::wstring from = path;
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

class ReleaseWithStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    removeTree(data);
    programFolder = folder.path() + L"\\program";
    CreateDirectoryW(programFolder.c_str(), nullptr);
    // The program with the stand-in in place of the SDK's loader.
    ASSERT_TRUE(
        CopyFileW(programUnderTest(QORVANE_RELEASE_EXE).c_str(), (programFolder + L"\\Qorvane.exe").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW(windowsPath(QORVANE_STAND_IN_DLL).c_str(), (programFolder + L"\\WebView2Loader.dll").c_str(), FALSE));
  }
  void TearDown() override {
    program.reset();
    removeTree(data);
  }

  // `environment`: "NAME=value" lines of the program's besides the stand-in's.
  void start(const std::wstring& args = L"", std::vector<std::wstring> environment = {}) {
    environment.push_back(L"QORVANE_STAND_IN_PIPE=" + pipe);
    environment.push_back(L"QORVANE_STAND_IN_REPORT=" + reportFile);
    program = std::make_unique<Program>(programFolder + L"\\Qorvane.exe", folder.path(), L"", args,
                                        RunExtras{std::move(environment)});
    ASSERT_TRUE(program->started());
    mainWindow = program->waitWindow(L"QorvaneMainWindow");
    ASSERT_NE(mainWindow, nullptr) << "no main window";
  }

  json op(json request) {
    const json answer = stand_in::call(pipe, request);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  // The newest view of `parent` once its page has loaded (navigation completed).
  json loadedView(HWND parent) {
    const auto [held, state] = stand_in::waitUntil(pipe, [&](const json& s) {
      const auto view = stand_in::viewWithParent(s, parent);
      return view && !(*view)["closed"].get<bool>() && (*view)["document"].is_object() &&
             (*view)["document"].value("completed", false) &&
             (*view)["document"].value("url", "") == std::string(kWindowsStartUrl);
    });
    EXPECT_TRUE(held) << "the page did not load: " << state.dump();
    return stand_in::viewWithParent(state, parent).value_or(json::object());
  }
  // The page of view `id` posts a request framed as its transport frames it,
  // with the nonce of its document.
  void postRequest(int id, const char* nonce, int number, const std::string& name, const json& args) {
    const std::string body = json{{"name", name}, {"args", args}}.dump();
    op({{"op", "message"}, {"view", id}, {"text", std::string(nonce) + " " + std::to_string(number) + " " + body}});
  }
  // The answers posted into the current document of view `id` so far.
  std::vector<json> answersIn(const json& view) {
    std::vector<json> out;
    for (const auto& text : view["document"]["messages"])
      out.push_back(json::parse(text.get<std::string>(), nullptr, false));
    return out;
  }
  std::optional<json> waitAnswer(int id, const char* nonce, int number) {
    std::optional<json> found;
    stand_in::waitUntil(pipe, [&](const json& s) {
      const auto view = stand_in::viewWithId(s, id);
      if (!view || !(*view)["document"].is_object()) return false;
      for (const auto& answer : answersIn(*view)) {
        if (answer.is_object() && answer.value("n", "") == nonce && answer.value("id", 0) == number) found = answer;
      }
      return found.has_value();
    });
    return found;
  }
  // Ends the program from the page and reads the stand-in's report it wrote at
  // its end.
  json quitAndReport(int mainId) {
    postRequest(mainId, kNonceA, 99, "app_quit", json::object());
    const auto status = program->waitExit(std::chrono::seconds(30));
    EXPECT_TRUE(status.has_value()) << "still running after app_quit";
    if (status) {
      EXPECT_EQ(*status, 0u);
    }
    const auto text = readFile(reportFile);
    EXPECT_TRUE(text.has_value()) << "the stand-in wrote no report";
    return text ? json::parse(*text, nullptr, false) : json::object();
  }

  TempFolder folder;
  std::wstring data = releaseDataFolder();
  std::wstring programFolder;
  std::wstring pipe = L"qorvane-stand-in-" + std::to_wstring(GetCurrentProcessId());
  std::wstring reportFile = folder.path() + L"\\stand-in-report.json";
  std::unique_ptr<Program> program;
  HWND mainWindow = nullptr;
};

std::vector<std::string> texts(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return out;
}

// Each view's start scripts are in place before its first document: the main
// page gets its IPC object and the durable copy, the overlay boots as the
// overlay; the engine's settings are the program's; nothing of the contract was
// broken on the way.
TEST_F(ReleaseWithStandIn, StartScriptsRunBeforeThePageInBothViewsAndTheSettingsAreThePrograms) {
  start();
  const json main = loadedView(mainWindow);
  const auto& first = main["documents"].back();
  std::vector<std::string> expected = viewStartScripts(PageView::Main, kPostedTransport).fixed;
  const auto ran = texts(first["startScripts"]);
  EXPECT_EQ(ran.size(), expected.size() + 1) << first.dump();
  for (std::size_t i = 0; i < expected.size() && i < ran.size(); ++i) EXPECT_EQ(ran[i], expected[i]) << "script " << i;
  EXPECT_TRUE(!ran.empty() && ran.back().find("__QORVANE_DURABLE__") != std::string::npos)
      << "the durable copy runs last";

  const json settings = main["settings"];
  for (const char* off : {"AreDefaultScriptDialogsEnabled", "AreDefaultContextMenusEnabled", "IsStatusBarEnabled",
                          "AreDevToolsEnabled", "IsZoomControlEnabled", "AreBrowserAcceleratorKeysEnabled",
                          "IsPinchZoomEnabled", "IsSwipeNavigationEnabled", "IsGeneralAutofillEnabled",
                          "IsPasswordAutosaveEnabled", "IsReputationCheckingRequired", "AreHostObjectsAllowed"}) {
    EXPECT_EQ(settings.value(off, true), false) << off << " is on";
  }
  EXPECT_EQ(settings.value("IsWebMessageEnabled", false), true);
  EXPECT_EQ(main["background"], json::array({255, kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]}));

  // Loaded again, the page runs one durable copy, the newest: a second would
  // throw on the first one's property.
  const int firstPage = main["document"]["serial"];
  op({{"op", "navigate"}, {"view", main["id"]}, {"uri", std::string(kWindowsStartUrl)}});
  const auto [reloaded, afterReload] = stand_in::waitUntil(pipe, [&](const json& s) {
    const auto v = stand_in::viewWithId(s, main["id"]);
    return v && (*v)["document"]["serial"].get<int>() > firstPage && (*v)["document"].value("completed", false);
  });
  ASSERT_TRUE(reloaded) << afterReload.dump();
  const json reloadedView = stand_in::viewWithId(afterReload, main["id"]).value_or(json::object());
  ASSERT_GE(reloadedView["documents"].size(), 2u) << afterReload.dump();
  for (const auto& page : reloadedView["documents"]) {
    if (page.value("error", false)) continue;
    int copies = 0;
    for (const auto& script : texts(page["startScripts"])) {
      copies += script.find("__QORVANE_DURABLE__") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(copies, 1) << "page " << page["serial"] << " runs " << copies << " durable copies";
  }

  postRequest(main["id"], kNonceA, 1, "set_overlay_enabled", {{"enabled", true}});
  HWND overlayWindow = program->waitWindow(L"QorvaneOverlay");
  ASSERT_NE(overlayWindow, nullptr);
  const json overlay = loadedView(overlayWindow);
  EXPECT_EQ(texts(overlay["documents"].back()["startScripts"]),
            viewStartScripts(PageView::Overlay, kPostedTransport).fixed)
      << "the overlay's first page did not boot as the overlay";
  EXPECT_EQ(overlay["background"], json::array({0, 0, 0, 0}));
  const json state = stand_in::state(pipe);
  EXPECT_EQ(state["violations"], json::array()) << state["violations"].dump();
  EXPECT_EQ(state["unimplemented"], json::array()) << state["unimplemented"].dump();
}

// A request of the page is answered with the nonce and number it came with; a
// message from another origin or not framed as a request is never answered; a
// text that is no request is answered with an error.
TEST_F(ReleaseWithStandIn, TheBridgeAnswersTheRequestOfItsOwnPageOnly) {
  start();
  const int id = loadedView(mainWindow)["id"];
  postRequest(id, kNonceA, 1, "get_autostart", json::object());
  const auto answer = waitAnswer(id, kNonceA, 1);
  ASSERT_TRUE(answer) << "no answer";
  EXPECT_EQ((*answer)["ok"], true);
  EXPECT_EQ((*answer)["text"], "false");

  op({{"op", "message"},
      {"view", id},
      {"text", std::string(kNonceA) + " 2 {\"name\":\"app_quit\",\"args\":{}}"},
      {"source", "https://evil.example/"}});
  op({{"op", "message"}, {"view", id}, {"text", "3 {\"name\":\"app_quit\",\"args\":{}}"}});
  op({{"op", "message"}, {"view", id}, {"text", std::string(kNonceA) + " 4 not json"}});
  const auto refused = waitAnswer(id, kNonceA, 4);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["ok"], false);
  EXPECT_EQ((*refused)["text"], std::string(kMalformedRequest));
  EXPECT_TRUE(program->running()) << "a message from elsewhere ended the program";
  for (const auto& posted : answersIn(*stand_in::viewWithId(stand_in::state(pipe), id))) {
    EXPECT_NE(posted.value("id", 0), 2) << "answered another origin";
  }
}

// An answer that comes after the page was loaded again never settles a request
// of the new page: it carries the old page's nonce (which the new page's
// transport ignores), and no script settles anything in the new page.
TEST_F(ReleaseWithStandIn, NoAnswerReachesThePageLoadedAfterItsRequest) {
  start();
  const json first = loadedView(mainWindow);
  const int id = first["id"];
  const int firstPage = first["document"]["serial"];
  // Turning the overlay on is answered once its window and view are made, which
  // takes the engine a while: by then the page has gone.
  postRequest(id, kNonceA, 1, "set_overlay_enabled", {{"enabled", true}});
  op({{"op", "navigate"}, {"view", id}, {"uri", std::string(kWindowsStartUrl)}});
  const auto [loaded, state] = stand_in::waitUntil(pipe, [&](const json& s) {
    const auto v = stand_in::viewWithId(s, id);
    return v && (*v)["document"]["serial"].get<int>() > firstPage && (*v)["document"].value("completed", false);
  });
  ASSERT_TRUE(loaded) << "the page did not load again: " << state.dump();
  postRequest(id, kNonceB, 1, "get_autostart", json::object());
  ASSERT_TRUE(waitAnswer(id, kNonceB, 1)) << "the new page got no answer of its own";
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the old page's answers have had their time
  const json view = *stand_in::viewWithId(stand_in::state(pipe), id);
  int own = 0;
  int stale = 0;
  for (const auto& answer : answersIn(view)) {
    ASSERT_TRUE(answer.is_object()) << "not an answer: " << answer.dump();
    const std::string nonce = answer.value("n", "");
    own += nonce == kNonceB ? 1 : 0;
    stale += nonce == kNonceA ? 1 : 0;
    EXPECT_TRUE(nonce == kNonceB || nonce == kNonceA) << answer.dump();
  }
  EXPECT_EQ(own, 1) << "the new page would take " << own << " answers as its own";
  // The case stands only if the old page's answer did come after it had gone.
  EXPECT_GE(stale + view["document"].value("dropped", 0), 1) << "the old page was answered before it went";
  for (const auto& script : texts(view["document"]["executed"])) {
    EXPECT_EQ(script.find("__qorvaneSettle"), std::string::npos) << "a script settles a request in the new page";
  }
}

// Only the program's origin is followed; a new window never opens; the page's
// files come with their type, policy and no sniffing; nothing of another origin
// is answered.
TEST_F(ReleaseWithStandIn, OnlyTheOriginIsShownAndItsFilesCarryThePolicy) {
  start();
  const json view = loadedView(mainWindow);
  const int id = view["id"];
  for (const char* away : {"https://example.com/", "http://app.qorvane.example/", "qorvane://app/index.html",
                           "file:///C:/windows/win.ini"}) {
    EXPECT_EQ(op({{"op", "navigate"}, {"view", id}, {"uri", away}}).value("cancelled", false), true) << away;
  }
  const json opened = op({{"op", "new-window"}, {"view", id}, {"uri", "https://example.com/"}});
  EXPECT_EQ(opened.value("opened", true), false);
  EXPECT_EQ(opened.value("handled", false), true);

  const json assets = view["document"]["assets"];
  ASSERT_FALSE(assets.empty()) << "the page asked for no files";
  for (const auto& asset : assets) {
    EXPECT_EQ(asset.value("status", 0), 200) << asset.dump();
    EXPECT_EQ(asset["headers"].value("Content-Security-Policy", ""), std::string(kContentSecurityPolicy))
        << asset.dump();
    EXPECT_EQ(asset["headers"].value("X-Content-Type-Options", ""), "nosniff") << asset.dump();
  }
  const json page = op({{"op", "request"}, {"view", id}, {"uri", std::string(kWindowsStartUrl)}});
  EXPECT_EQ(page.value("status", 0), 200);
  EXPECT_EQ(page["headers"].value("Content-Type", "").rfind("text/html", 0), 0u) << page.dump();
  // Nothing answers for another origin: the request goes nowhere.
  const json elsewhere = op({{"op", "request"}, {"view", id}, {"uri", "https://example.com/x.js"}});
  EXPECT_EQ(elsewhere.value("network", false), true) << elsewhere.dump();
}

// A renderer that died gets its page back; a browser process that died takes
// the view with it, and a new one (in a new environment) shows the page, for
// the main window and the overlay alike.
TEST_F(ReleaseWithStandIn, AFailedRendererReloadsAndAFailedBrowserMakesTheViewsAnew) {
  start();
  const json first = loadedView(mainWindow);
  const int id = first["id"];
  const std::size_t before = first["documents"].size();
  op({{"op", "fail"}, {"view", id}, {"kind", "render-process-exited"}});
  const auto [reloaded, afterRender] = stand_in::waitUntil(pipe, [&](const json& s) {
    const auto v = stand_in::viewWithId(s, id);
    return v && (*v)["documents"].size() >= before + 2 && (*v)["document"].value("completed", false) &&
           (*v)["document"].value("url", "") == std::string(kWindowsStartUrl);
  });
  EXPECT_TRUE(reloaded) << "the page did not come back after the renderer died: " << afterRender.dump();

  // The browser process dies: the main page comes back in a new view.
  op({{"op", "fail"}, {"view", id}, {"kind", "browser-process-exited"}});
  const auto remade = [&](HWND parent, int old) {
    return [&, parent, old](const json& s) {
      const auto v = stand_in::viewWithParent(s, parent);
      return v && (*v)["id"] != old && !(*v)["closed"].get<bool>() && (*v)["document"].is_object() &&
             (*v)["document"].value("completed", false) &&
             (*v)["document"].value("url", "") == std::string(kWindowsStartUrl);
    };
  };
  const auto [mainBack, afterFirst] = stand_in::waitUntil(pipe, remade(mainWindow, id), std::chrono::seconds(40));
  ASSERT_TRUE(mainBack) << "no new main view after the browser process died: " << afterFirst.dump();
  const json second = *stand_in::viewWithParent(afterFirst, mainWindow);
  EXPECT_NE(second["environment"], first["environment"]) << "made in the environment whose browser is gone";

  // And again with the overlay on: both come back.
  postRequest(second["id"], kNonceA, 1, "set_overlay_enabled", {{"enabled", true}});
  HWND overlayWindow = program->waitWindow(L"QorvaneOverlay");
  ASSERT_NE(overlayWindow, nullptr);
  const int overlayId = loadedView(overlayWindow)["id"];
  op({{"op", "fail"}, {"view", second["id"]}, {"kind", "browser-process-exited"}});
  const auto [bothBack, afterBrowser] = stand_in::waitUntil(
      pipe, [&](const json& s) { return remade(mainWindow, second["id"])(s) && remade(overlayWindow, overlayId)(s); },
      std::chrono::seconds(70));
  ASSERT_TRUE(bothBack) << "no new views after the browser process died again: " << afterBrowser.dump();
  const auto main = *stand_in::viewWithParent(afterBrowser, mainWindow);
  EXPECT_EQ(texts(main["documents"].back()["startScripts"]).size(),
            viewStartScripts(PageView::Main, kPostedTransport).fixed.size() + 1);
  EXPECT_EQ(afterBrowser["violations"], json::array()) << afterBrowser["violations"].dump();
}

// The backup's save dialog opens after the download's handler has returned
// (behind its deferral): the page is answered while the dialog is open, and
// cancelling it cancels the download.
TEST_F(ReleaseWithStandIn, TheSaveDialogOpensOutsideTheDownloadsHandler) {
  start();
  const int id = loadedView(mainWindow)["id"];
  const json started = op({{"op", "download"},
                           {"view", id},
                           {"uri", "blob:https://app.qorvane.example/6f1c2f1e-0000-4000-8000-000000000000"},
                           {"suggested", "Qorvane_백업_2027-01-03.json"},
                           {"content", "{}"}});
  EXPECT_EQ(started.value("deferred", false), true) << "the dialog ran inside the handler";
  HWND dialog = program->waitWindow(L"#32770");
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  postRequest(id, kNonceA, 1, "get_autostart", json::object());
  EXPECT_TRUE(waitAnswer(id, kNonceA, 1)) << "the page waits while the dialog is open";
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  const auto [cancelled, state] = stand_in::waitUntil(pipe, [&](const json& s) {
    const auto v = stand_in::viewWithId(s, id);
    return v && !(*v)["document"]["downloads"].empty();
  });
  ASSERT_TRUE(cancelled) << state.dump();
  EXPECT_EQ(stand_in::viewWithId(state, id).value()["document"]["downloads"][0].value("cancelled", false), true);
  EXPECT_EQ(state["violations"], json::array()) << state["violations"].dump();
}

// The page's alert and confirm are the program's own message boxes titled
// "Qorvane", shown after the event's handler returned; the answer reaches the page.
TEST_F(ReleaseWithStandIn, ThePagesMessageBoxesAreTitledWithTheProgramsName) {
  start();
  const int id = loadedView(mainWindow)["id"];
  const struct {
    const char* kind;
    const char* message;
    int button;
    bool accepted;
  } rows[] = {{"alert", "복원했습니다.", IDOK, true},
              {"confirm", "정말 삭제할까요?", IDOK, true},
              {"confirm", "정말 초기화할까요?", IDCANCEL, false}};
  std::size_t seen = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    const json shown = op({{"op", "dialog"}, {"view", id}, {"kind", row.kind}, {"message", row.message}});
    ASSERT_EQ(shown.value("shown", ""), "event") << "the browser showed its own box, titled " << shown.dump();
    EXPECT_EQ(shown.value("deferred", false), true);
    HWND box = program->waitWindow(L"#32770");
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(narrow(textOf(box)), std::string(kProductName));
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(row.button), 0);
    const auto [answered, state] = stand_in::waitUntil(pipe, [&](const json& s) {
      const auto v = stand_in::viewWithId(s, id);
      return v && (*v)["document"]["dialogs"].size() > seen;
    });
    ASSERT_TRUE(answered) << state.dump();
    const json outcome = stand_in::viewWithId(state, id).value()["document"]["dialogs"][seen];
    EXPECT_EQ(outcome.value("accepted", !row.accepted), row.accepted) << outcome.dump();
    ++seen;
    ASSERT_TRUE(waitFor([&] { return !IsWindow(box); }));
  }
  EXPECT_EQ(stand_in::state(pipe)["violations"], json::array());
}

// The page gets the keys when the window is activated again (Alt+Tab back from
// the game), and hears where its window moved.
TEST_F(ReleaseWithStandIn, ThePageGetsTheFocusWithTheWindowAndHearsItsMoves) {
  start();
  const json view = loadedView(mainWindow);
  const int id = view["id"];
  // Another window takes the foreground, then the player comes back.
  HWND other = CreateWindowExW(0, L"STATIC", L"the game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == other; }));
  const std::size_t focusBefore = stand_in::viewWithId(stand_in::state(pipe), id).value()["focusMoves"].size();
  SetForegroundWindow(mainWindow);
  const auto [focused, state] = stand_in::waitUntil(
      pipe, [&](const json& s) { return stand_in::viewWithId(s, id).value()["focusMoves"].size() > focusBefore; });
  EXPECT_TRUE(focused) << "the page did not get the focus back";
  DestroyWindow(other);

  const int movesBefore = stand_in::viewWithId(stand_in::state(pipe), id).value()["positionNotices"];
  RECT place{};
  GetWindowRect(mainWindow, &place);
  SetWindowPos(mainWindow, nullptr, place.left + 40, place.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const auto [moved, afterMove] = stand_in::waitUntil(pipe, [&](const json& s) {
    return stand_in::viewWithId(s, id).value()["positionNotices"].get<int>() > movesBefore;
  });
  EXPECT_TRUE(moved) << "the page was not told of the move";
}

// The prefix's System32 dcomp.dll: Wine's own, or, while a test holds one of
// these, the stand-in's. A program started with WINEDLLOVERRIDES naming dcomp
// native loads the file there (the program asks for System32's only); every
// other keeps loading Wine's built-in one, whatever file lies there. Wine's own
// file is put back at the end, or by the next test after an interrupted one.
class SystemComposition {
 public:
  SystemComposition() { restore(); }
  ~SystemComposition() { restore(); }
  SystemComposition(const SystemComposition&) = delete;
  SystemComposition& operator=(const SystemComposition&) = delete;

  bool placeStandIn() {
    if (GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !MoveFileExW(path_.c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return false;
    }
    placed_ = CopyFileW(windowsPath(QORVANE_DCOMP_STAND_IN_DLL).c_str(), path_.c_str(), FALSE) != FALSE;
    return placed_;
  }
  // The environment line that makes a program load it.
  static std::wstring overrideLine() {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", value, 1024);
    const std::wstring own = n > 0 && n < 1024 ? std::wstring(value, n) + L";" : L"";
    return L"WINEDLLOVERRIDES=" + own + L"dcomp=n";
  }

 private:
  static std::wstring systemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, n < MAX_PATH ? n : 0);
  }
  void restore() {
    const bool aside = GetFileAttributesW(aside_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (aside || placed_) DeleteFileW(path_.c_str());
    if (aside) MoveFileExW(aside_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
    placed_ = false;
  }

  std::wstring path_ = systemFolder() + L"\\dcomp.dll";
  std::wstring aside_ = path_ + L".wine-own";
  bool placed_ = false;
};

// How the overlay must be hosted with one dcomp.dll or the other.
struct OverlayHostingCase {
  bool standIn;              // the stand-in's DirectComposition in place of Wine's own
  const char* hosting;       // the view's hosting
  bool noRedirectionBitmap;  // WS_EX_NOREDIRECTIONBITMAP on its window
};

class ReleaseOverlayHosting : public ReleaseWithStandIn {
 protected:
  // The overlay's view (hosting, what it is shown through, background) and its
  // window (extended style, layered attributes).
  void expectOverlay(const json& view, HWND window, const OverlayHostingCase& c, const json& state) {
    EXPECT_EQ(view["hosting"], c.hosting) << view.dump();
    EXPECT_EQ(view["shown"], true) << "the overlay shows nothing: " << view["shownThrough"].dump();
    EXPECT_EQ(view["background"], json::array({0, 0, 0, 0}));
    EXPECT_EQ(overlayWindowFault(window, c.noRedirectionBitmap), std::nullopt);
    if (!c.standIn) {
      EXPECT_EQ(state["composition"], nullptr) << "not Wine's own dcomp.dll";
      return;
    }
    // The root committed on the overlay window is the view's root visual target,
    // with the window's style then already what it is now; the window has that
    // one target.
    const json& through = view["shownThrough"];
    ASSERT_TRUE(through.is_object()) << "shown through nothing; its root visual target: "
                                     << view["rootVisualTarget"].dump();
    EXPECT_EQ(through["visual"], view["rootVisualTarget"]["visual"]);
    constexpr DWORD kAtCommit = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE |
                                WS_EX_TOOLWINDOW | WS_EX_NOREDIRECTIONBITMAP;
    EXPECT_EQ(static_cast<DWORD>(through["exStyleAtCommit"].get<LONG_PTR>()) & kAtCommit, kAtCommit);
    const std::string key_ = std::to_string(reinterpret_cast<std::uintptr_t>(window));
    EXPECT_EQ(state["composition"]["windows"][key_], json::array({through["target"]}))
        << state["composition"]["windows"].dump();
  }

  // The newest open view whose window is an overlay's, once its page loaded.
  std::pair<bool, json> overlayViewOtherThan(int old, std::chrono::milliseconds limit) {
    return stand_in::waitUntil(
        pipe,
        [&](const json& s) {
          for (const auto& v : s["views"]) {
            const HWND parent = reinterpret_cast<HWND>(v["parent"].get<std::uintptr_t>());
            if (v["id"] != old && !v["closed"].get<bool>() && classOf(parent) == L"QorvaneOverlay" &&
                v["document"].is_object() && v["document"].value("completed", false) &&
                v["document"].value("url", "") == std::string(kWindowsStartUrl)) {
              return true;
            }
          }
          return false;
        },
        limit);
  }
  json overlayView(const json& state, int old) {
    json found;
    for (const auto& v : state["views"]) {
      const HWND parent = reinterpret_cast<HWND>(v["parent"].get<std::uintptr_t>());
      if (v["id"] != old && !v["closed"].get<bool>() && classOf(parent) == L"QorvaneOverlay") found = v;
    }
    return found;
  }

  // Turns the overlay on, checks it, makes the browser process fail, checks the
  // overlay made anew, ends the program and reads both stand-ins' reports.
  void run(const OverlayHostingCase& c) {
    SystemComposition system;
    std::vector<std::wstring> environment;
    if (c.standIn) {
      ASSERT_TRUE(system.placeStandIn()) << "the stand-in could not be put in System32";
      environment.push_back(SystemComposition::overrideLine());
    }
    start(L"", environment);
    const int mainId = loadedView(mainWindow)["id"];
    postRequest(mainId, kNonceA, 1, "set_overlay_enabled", {{"enabled", true}});
    ASSERT_NE(program->waitWindow(L"QorvaneOverlay"), nullptr) << "no overlay window";
    const auto [loaded, first] = overlayViewOtherThan(0, std::chrono::seconds(20));
    ASSERT_TRUE(loaded) << "the overlay's page did not load: " << first.dump();
    const json overlay = overlayView(first, 0);
    const HWND window = reinterpret_cast<HWND>(overlay["parent"].get<std::uintptr_t>());
    {
      SCOPED_TRACE("the overlay turned on");
      expectOverlay(overlay, window, c, first);
    }

    op({{"op", "fail"}, {"view", mainId}, {"kind", "browser-process-exited"}});
    const auto [back, after] = overlayViewOtherThan(overlay["id"], std::chrono::seconds(60));
    ASSERT_TRUE(back) << "no new overlay view after the browser process failed: " << after.dump();
    const json again = overlayView(after, overlay["id"]);
    {
      SCOPED_TRACE("the overlay made anew after the browser process failed");
      expectOverlay(again, reinterpret_cast<HWND>(again["parent"].get<std::uintptr_t>()), c, after);
    }

    const auto [mainBack, withMain] = stand_in::waitUntil(pipe, [&](const json& s) {
      const auto v = stand_in::viewWithParent(s, mainWindow);
      return v && (*v)["id"] != mainId && !(*v)["closed"].get<bool>() && (*v)["document"].is_object() &&
             (*v)["document"].value("completed", false);
    });
    ASSERT_TRUE(mainBack) << "no new main view: " << withMain.dump();
    const json report = quitAndReport((*stand_in::viewWithParent(withMain, mainWindow))["id"]);
    EXPECT_EQ(report["violations"], json::array()) << report["violations"].dump();
    EXPECT_EQ(report["leaks"], json::array()) << report["leaks"].dump();
    EXPECT_EQ(report["openControllers"], json::array()) << report["openControllers"].dump();
    EXPECT_EQ(report["unimplemented"], json::array()) << report["unimplemented"].dump();
    if (!c.standIn) {
      EXPECT_EQ(report["composition"], nullptr);
      return;
    }
    const json& composition = report["composition"];
    ASSERT_TRUE(composition.is_object()) << "the stand-in's dcomp.dll was not loaded";
    EXPECT_EQ(composition["referenced"], json::array()) << "left at the end: " << composition["referenced"].dump();
    EXPECT_EQ(composition["windows"], json::object()) << "a window still composed";
    EXPECT_EQ(composition["violations"], json::array()) << composition["violations"].dump();
    EXPECT_EQ(composition["unimplemented"], json::array()) << composition["unimplemented"].dump();
    EXPECT_EQ(composition["targets"].size(), 2u) << "one target for each overlay view";
  }
};

// Where the system has DirectComposition (the stand-in's here) the overlay's
// view is a visual committed as its window's root; the window has no
// redirection bitmap.
TEST_F(ReleaseOverlayHosting, WithDirectCompositionTheOverlayIsHostedAsACommittedVisual) {
  run({true, "visual", true});
}

// Wine's own dcomp.dll makes no device: the overlay falls back to windowed
// hosting, in a window made for it.
TEST_F(ReleaseOverlayHosting, WithoutDirectCompositionTheOverlayIsHostedWindowed) { run({false, "windowed", false}); }

// At its end the program has closed every view, removed every registration it
// made, and kept or over-released no object of the engine.
TEST_F(ReleaseWithStandIn, AtTheEndNoObjectIsLeftOrReleasedTooOften) {
  start();
  const int id = loadedView(mainWindow)["id"];
  postRequest(id, kNonceA, 1, "set_overlay_enabled", {{"enabled", true}});
  HWND overlayWindow = program->waitWindow(L"QorvaneOverlay");
  ASSERT_NE(overlayWindow, nullptr);
  loadedView(overlayWindow);
  // A reload and a script run in the page on the way.
  op({{"op", "navigate"}, {"view", id}, {"uri", std::string(kWindowsStartUrl)}});
  loadedView(mainWindow);
  const json report = quitAndReport(id);
  EXPECT_EQ(report["violations"], json::array()) << report["violations"].dump();
  EXPECT_EQ(report["leaks"], json::array()) << report["leaks"].dump();
  EXPECT_EQ(report["openControllers"], json::array()) << report["openControllers"].dump();
  EXPECT_EQ(report["unimplemented"], json::array()) << report["unimplemented"].dump();
  for (const auto& view : report["views"]) {
    EXPECT_EQ(view["handlersAtClose"], json::array()) << "view " << view["id"] << " closed with registrations";
    EXPECT_EQ(view["unknownTokens"], json::array()) << "view " << view["id"];
  }
}

// The self-check beside the runtime: its page loads (its view follows the
// program's own navigation rule), the page is played through the driver, and
// the report's web-view lines are those of a working bridge: the runtime's
// version, the round trip the page measured, and the memory of the program's
// process tree; nothing of the runtime's contract was broken on the way.
TEST_F(ReleaseWithStandIn, TheSelfCheckTellsTheVersionTheRoundTripAndTheMemory) {
  const std::wstring temp = folder.path() + L"\\temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  program =
      std::make_unique<Program>(programFolder + L"\\Qorvane.exe", folder.path(), L"", L"--self-check",
                                RunExtras{{L"QORVANE_STAND_IN_PIPE=" + pipe, L"QORVANE_STAND_IN_REPORT=" + reportFile,
                                           L"TMP=" + temp, L"TEMP=" + temp}});
  ASSERT_TRUE(program->started());
  // The view whose current document is `url`, once loaded.
  const auto viewAt = [&](const std::string& url) {
    std::optional<json> found;
    const auto [held, state] = stand_in::waitUntil(pipe, [&](const json& st) {
      for (const auto& view : st["views"]) {
        if (!view["closed"].get<bool>() && view["document"].is_object() && view["document"].value("completed", false) &&
            view["document"].value("url", "") == url) {
          found = view;
        }
      }
      return found.has_value();
    });
    EXPECT_TRUE(held) << "no view loaded " << url << ": " << state.dump();
    return found.value_or(json::object());
  };
  const int page = viewAt(std::string(kWindowsStartUrl))["id"];
  postRequest(page, kNonceA, 1, "get_displays", json::object());
  const auto displays = waitAnswer(page, kNonceA, 1);
  ASSERT_TRUE(displays) << "get_displays was not answered";
  ASSERT_EQ((*displays)["ok"], true);
  postRequest(page, kNonceA, 2, "self_check_answer",
              {{"origin", "https://app.qorvane.example"}, {"answer", (*displays)["text"]}, {"ms", 4.25}});
  // The overlay's test page says it is drawn (the stand-in draws nothing).
  const int overlay = viewAt("https://app.qorvane.example/self-check-test-page")["id"];
  postRequest(overlay, kNonceB, 1, "self_check_page_ready", json::object());
  const auto status = program->waitExit(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the self-check did not end";
  EXPECT_EQ(*status, 1u) << "the stand-in draws no test page: the drawing's lines fail";

  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((temp + L"\\qorvane-self-check-*.txt").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no report";
  FindClose(search);
  const auto text = readFile(temp + L"\\" + found.cFileName);
  ASSERT_TRUE(text);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text->find('\n', at)) != std::string::npos && end > at; at = end + 1) {
    lines.push_back(text->substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 5u) << *text;
  EXPECT_EQ(lines[0], "통과 웹 화면 (비공개 출처)");
  EXPECT_EQ(lines[1], "정보 웹 화면 버전: 131.0.2903.40");
  EXPECT_EQ(lines[2], "통과 브리지 명령 get_displays: 왕복 4.3 ms");
  // The program's one process (the runtime is inside it), or two where Wine
  // started its desktop process (explorer.exe) from the program, which is then
  // its child; a figure where the system tells the private working set,
  // otherwise a line that says it cannot.
  for (std::size_t i : {3u, 4u}) {
    const std::string check = i == 3 ? "프로그램 메모리 (창이 열려 있을 때)" : "프로그램 메모리 (트레이에 있을 때)";
    const std::string& line = lines[i];
    const std::string info = "정보 " + check + ": ";
    const bool figure = line.starts_with(info) &&
                        std::regex_match(line.substr(info.size()), std::regex("[0-9]+\\.[0-9] MB, 프로세스 [12]개"));
    const bool unread =
        line == "보이지 않음 " + check + ": 이 PC에서는 프로세스의 메모리를 읽을 수 없습니다 (프로세스 1개)" ||
        line == "보이지 않음 " + check + ": 이 PC에서는 프로세스의 메모리를 읽을 수 없습니다 (프로세스 2개)";
    EXPECT_TRUE(figure || unread) << line;
  }
  const auto report = readFile(reportFile);
  ASSERT_TRUE(report) << "the stand-in wrote no report";
  const json ended = json::parse(*report, nullptr, false);
  EXPECT_EQ(ended["violations"], json::array()) << ended["violations"].dump();
  EXPECT_EQ(ended["unimplemented"], json::array()) << ended["unimplemented"].dump();
  EXPECT_EQ(ended["leaks"], json::array()) << ended["leaks"].dump();
  EXPECT_EQ(ended["openControllers"], json::array()) << ended["openControllers"].dump();
}

}  // namespace
}  // namespace qorvane::win32
