// The stand-in WebView2 runtime, loaded in-process as a program loads
// WebView2Loader.dll: the test plays the host on its own message loop (this
// thread) and the page through the driver (from a second thread, while this one
// pumps). Each rule the stand-in enforces is shown twice: a host that keeps it
// gets no violation, a host that breaks it is caught.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "composition_stand_in.h"
#include "sdk_stubs.h"
#include "stand_in_client.h"

namespace {

using Microsoft::WRL::ComPtr;
using nlohmann::json;
namespace client = qorvane::stand_in::client;
using Clock = std::chrono::steady_clock;

// The build passes the DLL's path as the build machine sees it; under Wine the
// root of that file system is the drive Z:.
std::wstring windowsPath(const std::string& unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return path;
}

std::string narrow(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string readFile(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

std::string take(LPWSTR text) {
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

// One completion or event handler of the host (COM, counts its references).
template <typename Interface, typename... Args>
class Callback final : public Interface {
 public:
  explicit Callback(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(Interface)) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  ~Callback() = default;
  LONG refs_ = 1;
  std::function<HRESULT(Args...)> fn_;
};

// (mingw-w64's ComPtr::Attach takes a reference of its own, unlike WRL's: the
// new object's first reference is given back instead.)
template <typename Interface, typename... Args>
ComPtr<Interface> callback(std::type_identity_t<std::function<HRESULT(Args...)>> fn) {
  auto* made = new Callback<Interface, Args...>(std::move(fn));
  ComPtr<Interface> out = made;
  made->Release();
  return out;
}

// Event handlers of the web view: (sender, args).
template <typename Interface, typename EventArgs>
ComPtr<Interface> on(std::function<void(EventArgs*)> fn) {
  return callback<Interface, ICoreWebView2*, EventArgs*>([fn](ICoreWebView2*, EventArgs* args) {
    fn(args);
    return S_OK;
  });
}

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
using CompareVersionsFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, int*);

// The DLL, loaded once per process with the driver's pipe and the report's path set.
struct Loader {
  std::wstring pipe = L"qorvane-stand-in-test-" + std::to_wstring(GetCurrentProcessId());
  std::wstring reportPath;
  HMODULE module = nullptr;
  CreateEnvironmentFn create = nullptr;
  BrowserVersionFn version = nullptr;
  CompareVersionsFn compare = nullptr;

  Loader() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    reportPath = std::wstring(temp) + L"qorvane-stand-in-report-" + std::to_wstring(GetCurrentProcessId()) + L".json";
    SetEnvironmentVariableW(L"QORVANE_STAND_IN_PIPE", pipe.c_str());
    SetEnvironmentVariableW(L"QORVANE_STAND_IN_REPORT", reportPath.c_str());
    module = LoadLibraryExW(windowsPath(QORVANE_STAND_IN_DLL).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return;
    create = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    version = reinterpret_cast<BrowserVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    compare =
        reinterpret_cast<CompareVersionsFn>(reinterpret_cast<void*>(GetProcAddress(module, "CompareBrowserVersions")));
  }
};

Loader& loader() {
  static Loader* once = new Loader();
  return *once;
}

void pumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs this thread's messages until `ready` (or `limit`).
bool pumpUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    pumpOnce();
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void pumpFor(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

// Runs `job` soon, from this thread's message loop (after the current handler).
void later(std::function<void()> job) {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_APP) return DefWindowProcW(w, message, wParam, lParam);
      std::unique_ptr<std::function<void()>> run(reinterpret_cast<std::function<void()>*>(lParam));
      (*run)();
      return 0;
    };
    wc.lpszClassName = L"StandInTestLater";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"StandInTestLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }();
  PostMessageW(window, WM_APP, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(job))));
}

// One driver op, sent from another thread while this one runs the host's
// messages (the ops run on this thread).
json drive(const json& request) {
  auto answer = std::async(std::launch::async, [request] { return client::call(loader().pipe, request); });
  pumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(40));
  return answer.get();
}

json state() { return drive({{"op", "state"}}); }
std::size_t violationCount() { return state()["violations"].size(); }
std::vector<std::string> violationsSince(std::size_t from) { return client::violationsSince(state(), from); }

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += "\n  " + s;
  return out;
}

ComPtr<ICoreWebView2Environment> makeEnvironment() {
  ComPtr<ICoreWebView2Environment> made;
  bool done = false;
  const HRESULT started =
      loader().create(nullptr, L"C:\\stand-in-test", nullptr,
                      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>([&](HRESULT result, ICoreWebView2Environment* env) {
                        if (SUCCEEDED(result)) made = env;
                        done = true;
                        return S_OK;
                      }).Get());
  if (FAILED(started)) return nullptr;
  pumpUntil([&] { return done; });
  return made;
}

// The page the host serves on its origin.
struct Page {
  int status = 200;
  std::string headers;
  std::string body;
};

constexpr const char* kOrigin = "https://app.test/";
constexpr const char* kIndex = "https://app.test/index.html";

// A host window, its controller and view.
class Host {
 public:
  explicit Host(ComPtr<ICoreWebView2Environment> env = nullptr) : env_(env ? env : makeEnvironment()) {
    parent = CreateWindowExW(0, L"STATIC", L"stand-in host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    if (!env_ || !parent) return;
    bool done = false;
    env_->CreateCoreWebView2Controller(
        parent, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                         ICoreWebView2Controller*>([&](HRESULT result, ICoreWebView2Controller* made) {
                  if (SUCCEEDED(result)) controller = made;
                  done = true;
                  return S_OK;
                }).Get());
    pumpUntil([&] { return done; });
    if (controller) controller->get_CoreWebView2(&view);
    const auto found = client::viewWithParent(state(), parent);
    if (found) id = found->value("id", 0);
  }
  ~Host() {
    if (parent) DestroyWindow(parent);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool ready() const { return controller && view && id > 0; }
  ICoreWebView2Environment* env() const { return env_.Get(); }

  // Serves `pages` on the origin through a filter and WebResourceRequested.
  void serve(std::map<std::string, Page> pages) {
    pages_ = std::move(pages);
    view->AddWebResourceRequestedFilter(widen(std::string(kOrigin) + "*").c_str(),
                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view->add_WebResourceRequested(
        on<ICoreWebView2WebResourceRequestedEventHandler,
           ICoreWebView2WebResourceRequestedEventArgs>([this](ICoreWebView2WebResourceRequestedEventArgs* args) {
          ComPtr<ICoreWebView2WebResourceRequest> request;
          LPWSTR uri = nullptr;
          args->get_Request(&request);
          request->get_Uri(&uri);
          const auto page = pages_.find(take(uri));
          if (page == pages_.end()) return;
          ComPtr<IStream> stream;
          stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(page->second.body.data()),
                                          static_cast<UINT>(page->second.body.size())));
          ComPtr<ICoreWebView2WebResourceResponse> response;
          env_->CreateWebResourceResponse(stream.Get(), page->second.status, L"OK", widen(page->second.headers).c_str(),
                                          &response);
          args->put_Response(response.Get());
        }).Get(),
        &served_);
  }
  void stopServing() { view->remove_WebResourceRequested(served_); }

  // Adds a start script and waits for its completion; its id.
  std::wstring addScript(const std::string& text) {
    std::wstring id_;
    bool done = false;
    view->AddScriptToExecuteOnDocumentCreated(
        widen(text).c_str(),
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>([&](HRESULT,
                                                                                                         LPCWSTR made) {
          id_ = made ? made : L"";
          done = true;
          return S_OK;
        }).Get());
    pumpUntil([&] { return done; });
    return id_;
  }

  json waitCompleted() { return drive({{"op", "wait"}, {"view", id}, {"until", "completed"}, {"timeoutMs", 10000}}); }
  json waitIdle() { return drive({{"op", "wait"}, {"view", id}, {"until", "idle"}, {"timeoutMs", 10000}}); }
  json describe() { return client::viewWithId(state(), id).value_or(json::object()); }
  json document() {
    const json described = describe();
    return described.contains("document") && described["document"].is_object() ? described["document"] : json::object();
  }

  void close() {
    if (controller) controller->Close();
  }

  HWND parent = nullptr;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  int id = 0;

 private:
  ComPtr<ICoreWebView2Environment> env_;
  std::map<std::string, Page> pages_;
  EventRegistrationToken served_{};
};

const std::map<std::string, Page> kSite = {
    {kIndex,
     {200, "Content-Type: text/html\r\nX-Test: index",
      "<html><head><link rel=\"stylesheet\" href=\"./style.css\"><script src=\"sub/../app.js\"></script></head>"
      "<body><a href=\"https://elsewhere.test/\">away</a><img data-src=\"skip.png\"><script "
      "src=\"/app.js\"></script></body></html>"}},
    {"https://app.test/style.css", {200, "Content-Type: text/css", "body{}"}},
    {"https://app.test/app.js", {200, "Content-Type: text/javascript", "void 0;"}},
    {"https://app.test/data.bin", {200, "Content-Type: application/octet-stream", std::string("\x00\xff\x10\x80", 4)}},
    {"https://app.test/missing", {404, "Content-Type: text/plain", "no"}},
};

class StandInRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(loader().module, nullptr) << "the stand-in's WebView2Loader.dll did not load";
    ASSERT_NE(loader().create, nullptr);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
};

// ---------------------------------------------------------------------------

TEST_F(StandInRuntime, LoaderAnswersItsVersionAndComparesVersions) {
  LPWSTR version = nullptr;
  ASSERT_EQ(loader().version(nullptr, &version), S_OK);
  EXPECT_EQ(take(version), "131.0.2903.40");
  EXPECT_EQ(loader().version(nullptr, nullptr), E_POINTER);
  // A started environment tells the same version in the same form.
  const ComPtr<ICoreWebView2Environment> env = makeEnvironment();
  ASSERT_NE(env, nullptr);
  LPWSTR running = nullptr;
  ASSERT_EQ(env->get_BrowserVersionString(&running), S_OK);
  EXPECT_EQ(take(running), "131.0.2903.40");
  EXPECT_EQ(env->get_BrowserVersionString(nullptr), E_POINTER);
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {{L"131.0.2903.40", L"131.0.2903.40", 0},
               {L"130.0.1.2", L"131.0.2903.40", -1},
               {L"131.0.2903.100", L"131.0.2903.40", 1}};
  for (const auto& c : cases) {
    int result = 7;
    ASSERT_EQ(loader().compare(c.a, c.b, &result), S_OK);
    EXPECT_EQ(result, c.expected) << narrow(c.a) << " vs " << narrow(c.b);
  }
}

TEST_F(StandInRuntime, WellBehavedHostGetsNoViolation) {
  const std::size_t before = violationCount();
  Host host;
  ASSERT_TRUE(host.ready());
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(host.view->get_Settings(&settings), S_OK);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  ComPtr<ICoreWebView2Controller2> controller2;
  ASSERT_EQ(host.controller.As(&controller2), S_OK);
  controller2->put_DefaultBackgroundColor({255, 14, 17, 23});
  host.controller->put_Bounds({0, 0, 640, 480});
  host.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  host.controller->NotifyParentWindowPositionChanged();
  host.serve(kSite);

  std::vector<std::string> received;
  EventRegistrationToken messages{};
  host.view->add_WebMessageReceived(
      on<ICoreWebView2WebMessageReceivedEventHandler,
         ICoreWebView2WebMessageReceivedEventArgs>([&](ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr;
        LPWSTR text = nullptr;
        args->get_Source(&source);
        received.push_back(take(source));
        if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) received.push_back(take(text));
        host.view->PostWebMessageAsString(L"answer");
      }).Get(),
      &messages);
  bool completed = false;
  BOOL success = FALSE;
  EventRegistrationToken navigation{};
  host.view->add_NavigationCompleted(
      on<ICoreWebView2NavigationCompletedEventHandler,
         ICoreWebView2NavigationCompletedEventArgs>([&](ICoreWebView2NavigationCompletedEventArgs* args) {
        args->get_IsSuccess(&success);
        completed = true;
      }).Get(),
      &navigation);

  host.addScript("window.started = 1;");
  ASSERT_EQ(host.view->Navigate(widen(kIndex).c_str()), S_OK);
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  pumpUntil([&] { return completed; });
  EXPECT_TRUE(success);

  const json page = drive({{"op", "message"}, {"view", host.id}, {"text", "hello"}});
  EXPECT_EQ(page.value("delivered", false), true) << page.dump();
  EXPECT_EQ(received, (std::vector<std::string>{kIndex, "hello"}));
  host.view->ExecuteScript(L"settle(1)", nullptr);
  ASSERT_TRUE(host.waitIdle().value("ok", false));

  const json view = host.describe();
  const json& doc = view["document"];
  EXPECT_EQ(doc["startScripts"], json::array({"window.started = 1;"}));
  EXPECT_EQ(doc["messages"], json::array({"answer"}));
  EXPECT_EQ(doc["executed"], json::array({"settle(1)"}));
  EXPECT_TRUE(doc["success"].get<bool>());
  // The page's own assets, resolved as a browser resolves them, once each, in order; the link
  // elsewhere and data-src are not fetched.
  ASSERT_EQ(doc["assets"].size(), 2u) << doc.dump();
  EXPECT_EQ(doc["assets"][0]["url"], "https://app.test/style.css");
  EXPECT_EQ(doc["assets"][0]["status"], 200);
  EXPECT_EQ(doc["assets"][0]["headers"]["Content-Type"], "text/css");
  EXPECT_EQ(doc["assets"][1]["url"], "https://app.test/app.js");
  EXPECT_EQ(doc["assets"][1]["bytes"], 7);
  EXPECT_EQ(view["settings"]["IsZoomControlEnabled"], false);
  EXPECT_EQ(view["settings"]["IsWebMessageEnabled"], true);
  EXPECT_EQ(view["background"], json::array({255, 14, 17, 23}));
  EXPECT_EQ(view["bounds"], json::array({0, 0, 640, 480}));
  EXPECT_EQ(view["focusMoves"], json::array({"programmatic"}));
  EXPECT_EQ(view["positionNotices"], 1);

  host.view->remove_WebMessageReceived(messages);
  host.view->remove_NavigationCompleted(navigation);
  host.stopServing();
  host.close();
  settings.Reset();
  controller2.Reset();
  host.view.Reset();
  host.controller.Reset();

  const json report = drive({{"op", "report"}});
  for (const auto& leak : report["leaks"]) EXPECT_NE(leak.value("view", 0), host.id) << leak.dump();
  const auto closed = client::viewWithId(state(), host.id);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ((*closed)["handlersAtClose"], json::array());
  EXPECT_EQ((*closed)["unknownTokens"], json::array());
  EXPECT_EQ(violationsSince(before), std::vector<std::string>{});
  // The report file was written at the close.
  const auto written = client::reportFile(loader().reportPath);
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->contains("leaks") && written->contains("openControllers") && written->contains("views"));
}

TEST_F(StandInRuntime, CompletionsAndEventsNeverArriveInsideTheCall) {
  bool envDone = false;
  ComPtr<ICoreWebView2Environment> env;
  ASSERT_EQ(loader().create(nullptr, nullptr, nullptr,
                            callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                     ICoreWebView2Environment*>([&](HRESULT, ICoreWebView2Environment* made) {
                              env = made;
                              envDone = true;
                              return S_OK;
                            }).Get()),
            S_OK);
  EXPECT_FALSE(envDone) << "the environment's completion ran inside its call";
  ASSERT_TRUE(pumpUntil([&] { return envDone; }));
  Host host(env);
  ASSERT_TRUE(host.ready());
  host.serve(kSite);

  bool* started = nullptr;
  EventRegistrationToken token{};
  host.view->add_NavigationStarting(
      on<ICoreWebView2NavigationStartingEventHandler,
         ICoreWebView2NavigationStartingEventArgs>([&](ICoreWebView2NavigationStartingEventArgs*) {
        if (started) *started = true;
      }).Get(),
      &token);
  struct Case {
    const char* what;
    std::function<void(bool&)> call;
  } cases[] = {
      {"CreateCoreWebView2Controller",
       [&](bool& ran) {
         env->CreateCoreWebView2Controller(
             host.parent, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                   ICoreWebView2Controller*>([&ran](HRESULT, ICoreWebView2Controller* made) {
                            ran = true;
                            made->Close();
                            return S_OK;
                          }).Get());
       }},
      {"AddScriptToExecuteOnDocumentCreated",
       [&](bool& ran) {
         host.view->AddScriptToExecuteOnDocumentCreated(
             L"1",
             callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>([&ran](
                                                                                                              HRESULT,
                                                                                                              LPCWSTR) {
               ran = true;
               return S_OK;
             }).Get());
       }},
      {"ExecuteScript",
       [&](bool& ran) {
         host.view->ExecuteScript(
             L"2", callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>([&ran](HRESULT result,
                                                                                                 LPCWSTR answer) {
                     EXPECT_EQ(result, S_OK);
                     EXPECT_STREQ(answer, L"null");
                     ran = true;
                     return S_OK;
                   }).Get());
       }},
      {"Navigate (its NavigationStarting)",
       [&](bool& ran) {
         started = &ran;
         host.view->Navigate(widen(kIndex).c_str());
       }},
  };
  for (auto& c : cases) {
    bool ran = false;
    c.call(ran);
    EXPECT_FALSE(ran) << c.what << " ran inside the call";
    EXPECT_TRUE(pumpUntil([&] { return ran; })) << c.what << " never came";
    started = nullptr;
  }
  host.view->remove_NavigationStarting(token);
  host.close();
}

TEST_F(StandInRuntime, ANavigationThatDoesNotAwaitItsScriptGetsADocumentWithoutIt) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  // Not awaited: the navigation's document comes before the script is registered.
  host.view->AddScriptToExecuteOnDocumentCreated(L"window.bridge = 1;", nullptr);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  EXPECT_EQ(host.document()["startScripts"], json::array()) << host.document().dump();
  // Once its completion came, the next document has it.
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  host.view->Reload();
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  EXPECT_EQ(host.document()["startScripts"], json::array({"window.bridge = 1;"}));

  // Added inside NavigationStarting, a script runs in that navigation's document.
  EventRegistrationToken token{};
  host.view->add_NavigationStarting(
      on<ICoreWebView2NavigationStartingEventHandler,
         ICoreWebView2NavigationStartingEventArgs>([&](ICoreWebView2NavigationStartingEventArgs*) {
        host.view->AddScriptToExecuteOnDocumentCreated(L"window.early = 1;", nullptr);
      }).Get(),
      &token);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  EXPECT_EQ(host.document()["startScripts"], json::array({"window.bridge = 1;", "window.early = 1;"}));
  host.view->remove_NavigationStarting(token);

  // Removing an id that is not registered is a no-op, recorded.
  const std::wstring id = host.addScript("window.later = 1;");
  EXPECT_EQ(host.view->RemoveScriptToExecuteOnDocumentCreated(id.c_str()), S_OK);
  EXPECT_EQ(host.view->RemoveScriptToExecuteOnDocumentCreated(id.c_str()), S_OK);
  EXPECT_EQ(host.view->RemoveScriptToExecuteOnDocumentCreated(L"no-such-id"), S_OK);
  EXPECT_EQ(host.describe()["removedUnknownScriptIds"], json::array({narrow(id.c_str()), "no-such-id"}));
  host.close();
}

TEST_F(StandInRuntime, NavigationFollowsTheDocumentedOrder) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  std::vector<std::string> order;
  std::vector<EventRegistrationToken> tokens(5);
  host.view->add_NavigationStarting(
      on<ICoreWebView2NavigationStartingEventHandler,
         ICoreWebView2NavigationStartingEventArgs>([&](ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        const std::string address = take(uri);
        order.push_back("starting " + address);
        if (address.find("blocked") != std::string::npos) args->put_Cancel(TRUE);
      }).Get(),
      &tokens[0]);
  host.view->add_SourceChanged(on<ICoreWebView2SourceChangedEventHandler, ICoreWebView2SourceChangedEventArgs>(
                                   [&](ICoreWebView2SourceChangedEventArgs*) { order.push_back("source"); })
                                   .Get(),
                               &tokens[1]);
  host.view->add_ContentLoading(on<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2ContentLoadingEventArgs>(
                                    [&](ICoreWebView2ContentLoadingEventArgs*) { order.push_back("content"); })
                                    .Get(),
                                &tokens[2]);
  host.view->add_NavigationCompleted(
      on<ICoreWebView2NavigationCompletedEventHandler,
         ICoreWebView2NavigationCompletedEventArgs>([&](ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL ok = FALSE;
        args->get_IsSuccess(&ok);
        int status = 0;
        ComPtr<ICoreWebView2NavigationCompletedEventArgs2> args2;
        if (SUCCEEDED(args->QueryInterface(IID_PPV_ARGS(&args2)))) args2->get_HttpStatusCode(&status);
        order.push_back(std::string("completed ") + (ok ? "ok " : "failed ") + std::to_string(status));
      }).Get(),
      &tokens[3]);

  struct Case {
    const char* uri;
    std::vector<std::string> events;
    bool newDocument;
    bool success;
  } cases[] = {
      {kIndex, {"starting https://app.test/index.html", "source", "content", "completed ok 200"}, true, true},
      {"https://app.test/missing",
       {"starting https://app.test/missing", "source", "content", "completed failed 404"},
       true,
       false},
      // No filter matches: a network error, an error document.
      {"https://elsewhere.test/",
       {"starting https://elsewhere.test/", "source", "content", "completed failed 0"},
       true,
       false},
      // Cancelled: nothing else, the document stays.
      {"https://app.test/blocked", {"starting https://app.test/blocked"}, false, false},
  };
  for (const auto& c : cases) {
    order.clear();
    const int serial = host.document().value("serial", 0);
    host.view->Navigate(widen(c.uri).c_str());
    ASSERT_TRUE(host.waitIdle().value("ok", false)) << c.uri;
    EXPECT_EQ(order, c.events) << c.uri;
    const json doc = host.document();
    EXPECT_EQ(doc.value("serial", 0), serial + (c.newDocument ? 1 : 0)) << c.uri;
    if (c.newDocument) {
      EXPECT_EQ(doc["url"], c.uri);
      EXPECT_EQ(doc["success"], c.success) << c.uri;
    }
  }

  // A page-initiated navigation: cancellable by the handler, answered once it returned.
  EXPECT_EQ(drive({{"op", "navigate"}, {"view", host.id}, {"uri", "https://app.test/blocked"}})["cancelled"], true);
  EXPECT_EQ(drive({{"op", "navigate"}, {"view", host.id}, {"uri", kIndex}})["cancelled"], false);
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  EXPECT_EQ(host.document()["url"], kIndex);

  // A navigation started while one is in progress abandons it.
  order.clear();
  host.view->Navigate(widen(kIndex).c_str());
  host.view->Navigate(L"https://app.test/missing");
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  EXPECT_EQ(order,
            (std::vector<std::string>{"starting https://app.test/index.html", "starting https://app.test/missing",
                                      "source", "content", "completed failed 404"}));
  host.view->remove_NavigationStarting(tokens[0]);
  host.view->remove_SourceChanged(tokens[1]);
  host.view->remove_ContentLoading(tokens[2]);
  host.view->remove_NavigationCompleted(tokens[3]);
  host.close();
}

TEST_F(StandInRuntime, AMessagePostedBeforeANavigationIsDropped) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  const int first = host.document()["serial"];

  // The answer to the old page, then a reload: the old page never gets it.
  host.view->PostWebMessageAsString(L"late answer");
  host.view->Reload();
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  const json s = state();
  const json docs = client::viewWithId(s, host.id)->at("documents");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0]["serial"], first);
  EXPECT_EQ(docs[0]["dropped"], 1);
  EXPECT_EQ(docs[0]["messages"], json::array());
  EXPECT_EQ(docs[1]["messages"], json::array());

  // Posted after the navigation: delivered; JSON must be JSON.
  host.view->PostWebMessageAsJson(L"{\"a\":1}");
  EXPECT_EQ(host.view->PostWebMessageAsJson(L"{not json"), E_INVALIDARG);
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  EXPECT_EQ(host.document()["messages"], json::array({"{\"a\":1}"}));

  // With web messages off, nothing goes either way.
  ComPtr<ICoreWebView2Settings> settings;
  host.view->get_Settings(&settings);
  settings->put_IsWebMessageEnabled(FALSE);
  host.view->PostWebMessageAsString(L"refused");
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  EXPECT_EQ(host.document()["refused"], 1);
  EXPECT_EQ(drive({{"op", "message"}, {"view", host.id}, {"text", "x"}})["delivered"], false);
  host.close();
}

TEST_F(StandInRuntime, WebMessageArgumentsTellStringsFromOtherJson) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  struct Seen {
    std::string source, asJson, asString;
    HRESULT stringResult = S_OK;
  } seen;
  EventRegistrationToken token{};
  host.view->add_WebMessageReceived(
      on<ICoreWebView2WebMessageReceivedEventHandler,
         ICoreWebView2WebMessageReceivedEventArgs>([&](ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        args->get_Source(&text);
        seen.source = take(text);
        args->get_WebMessageAsJson(&text);
        seen.asJson = take(text);
        text = nullptr;
        seen.stringResult = args->TryGetWebMessageAsString(&text);
        seen.asString = take(text);
      }).Get(),
      &token);
  drive({{"op", "message"}, {"view", host.id}, {"text", "1 {\"name\":\"x\"}"}});
  EXPECT_EQ(seen.source, kIndex);
  EXPECT_EQ(seen.asJson, "\"1 {\\\"name\\\":\\\"x\\\"}\"");
  EXPECT_EQ(seen.asString, "1 {\"name\":\"x\"}");
  drive({{"op", "message"}, {"view", host.id}, {"json", {{"a", 1}}}, {"source", "https://evil.test/"}});
  EXPECT_EQ(seen.source, "https://evil.test/");
  EXPECT_EQ(seen.asJson, "{\"a\":1}");
  EXPECT_EQ(seen.stringResult, E_INVALIDARG);
  host.view->remove_WebMessageReceived(token);
  host.close();
}

// A handler that shows a message box (a nested message loop) inside the event,
// and one that takes a deferral and answers later.
TEST_F(StandInRuntime, AMessageLoopInsideADownloadOrDialogHandlerIsReported) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  ComPtr<ICoreWebView2_4> view4;
  ASSERT_EQ(host.view.As(&view4), S_OK);

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string chosen = narrow(temp) + "stand-in-download-" + std::to_string(GetCurrentProcessId()) + ".json";
  ComPtr<ICoreWebView2DownloadStartingEventArgs> kept;
  ComPtr<ICoreWebView2Deferral> deferral;
  bool useMessageBox = true;
  json seenWhileOpen = json::array();
  EventRegistrationToken token{};
  view4->add_DownloadStarting(on<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2DownloadStartingEventArgs>(
                                  [&](ICoreWebView2DownloadStartingEventArgs* args) {
                                    args->put_Handled(TRUE);
                                    if (useMessageBox) {
                                      // Closed by another thread as a player would close it, once
                                      // it read the state while the box is up.
                                      std::thread closer([&seenWhileOpen] {
                                        for (int i = 0; i < 200; ++i) {
                                          if (HWND box = FindWindowW(nullptr, L"stand-in download")) {
                                            seenWhileOpen = client::state(loader().pipe)["violations"];
                                            PostMessageW(box, WM_CLOSE, 0, 0);
                                            return;
                                          }
                                          Sleep(25);
                                        }
                                      });
                                      MessageBoxW(nullptr, L"where to?", L"stand-in download", MB_OK);
                                      closer.join();
                                      args->put_ResultFilePath(widen(chosen).c_str());
                                    } else {
                                      kept = args;
                                      args->GetDeferral(&deferral);
                                    }
                                  })
                                  .Get(),
                              &token);

  std::size_t before = violationCount();
  json answer = drive({{"op", "download"}, {"view", host.id}, {"suggested", "backup.json"}, {"content", "{}"}});
  EXPECT_EQ(answer["deferred"], false);
  EXPECT_TRUE(contains(violationsSince(before), "a message loop ran inside the DownloadStarting handler"))
      << joined(violationsSince(before));
  // Recorded while the box was still open (a test of a program whose dialog stays up sees it).
  EXPECT_TRUE(contains(client::violationsSince({{"violations", seenWhileOpen}}, before),
                       "a message loop ran inside the DownloadStarting handler"))
      << seenWhileOpen.dump();

  useMessageBox = false;
  before = violationCount();
  answer = drive({{"op", "download"}, {"view", host.id}, {"suggested", "backup.json"}, {"content", "{\"b\":2}"}});
  EXPECT_EQ(answer["deferred"], true);
  LPWSTR suggested = nullptr;
  kept->get_ResultFilePath(&suggested);
  EXPECT_NE(take(suggested).find("\\backup.json"), std::string::npos);
  // The outcome is read at Complete: what was put before it counts, after it is refused.
  kept->put_ResultFilePath(widen(chosen).c_str());
  deferral->Complete();
  kept->put_Cancel(TRUE);
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  const auto after = violationsSince(before);
  EXPECT_FALSE(contains(after, "a message loop ran inside the DownloadStarting handler")) << joined(after);
  EXPECT_TRUE(contains(after, "ICoreWebView2DownloadStartingEventArgs::put_Cancel called after its deferral completed"))
      << joined(after);
  const json downloads = host.document()["downloads"];
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[1]["path"], chosen);
  EXPECT_EQ(downloads[1]["cancelled"], false);
  EXPECT_EQ(downloads[1]["browserUi"], false);
  EXPECT_EQ(downloads[1]["written"], true);
  EXPECT_EQ(readFile(widen(chosen)), "{\"b\":2}");
  DeleteFileW(widen(chosen).c_str());
  view4->remove_DownloadStarting(token);
  kept.Reset();
  deferral.Reset();

  host.close();
}

// Each event whose handler must return promptly: a nested message loop in it is
// caught, a deferral completed later is not.
TEST_F(StandInRuntime, EveryProbedEventCatchesANestedLoopAndAcceptsADeferral) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  ComPtr<ICoreWebView2Settings> settings;
  host.view->get_Settings(&settings);
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  ComPtr<ICoreWebView2_4> view4;
  ASSERT_EQ(host.view.As(&view4), S_OK);
  host.stopServing();

  enum class Mode { NestedLoop, Deferral };
  Mode mode = Mode::NestedLoop;
  // What each handler does: runs the thread's messages, or defers and completes later.
  auto respond = [&mode](const std::function<HRESULT(ICoreWebView2Deferral**)>& getDeferral) {
    if (mode == Mode::NestedLoop) {
      pumpFor(std::chrono::milliseconds(50));
      return;
    }
    ComPtr<ICoreWebView2Deferral> deferral;
    ASSERT_EQ(getDeferral(&deferral), S_OK);
    later([deferral] { deferral->Complete(); });
  };
  struct Case {
    const char* event;
    json op;
    std::function<std::function<void()>()> install;  // answers its removal
  } cases[] = {
      {"DownloadStarting",
       {{"op", "download"}, {"view", host.id}, {"suggested", "probe.txt"}, {"content", ""}},
       [&] {
         EventRegistrationToken token{};
         view4->add_DownloadStarting(
             on<ICoreWebView2DownloadStartingEventHandler,
                ICoreWebView2DownloadStartingEventArgs>([&](ICoreWebView2DownloadStartingEventArgs* args) {
               args->put_Cancel(TRUE);
               respond([args](ICoreWebView2Deferral** d) { return args->GetDeferral(d); });
             }).Get(),
             &token);
         return std::function<void()>([&, token] { view4->remove_DownloadStarting(token); });
       }},
      {"ScriptDialogOpening",
       {{"op", "dialog"}, {"view", host.id}, {"kind", "confirm"}, {"message", "sure?"}},
       [&] {
         EventRegistrationToken token{};
         host.view->add_ScriptDialogOpening(
             on<ICoreWebView2ScriptDialogOpeningEventHandler,
                ICoreWebView2ScriptDialogOpeningEventArgs>([&](ICoreWebView2ScriptDialogOpeningEventArgs* args) {
               respond([args](ICoreWebView2Deferral** d) { return args->GetDeferral(d); });
             }).Get(),
             &token);
         return std::function<void()>([&, token] { host.view->remove_ScriptDialogOpening(token); });
       }},
      {"NewWindowRequested",
       {{"op", "new-window"}, {"view", host.id}, {"uri", kIndex}},
       [&] {
         EventRegistrationToken token{};
         host.view->add_NewWindowRequested(
             on<ICoreWebView2NewWindowRequestedEventHandler,
                ICoreWebView2NewWindowRequestedEventArgs>([&](ICoreWebView2NewWindowRequestedEventArgs* args) {
               args->put_Handled(TRUE);
               respond([args](ICoreWebView2Deferral** d) { return args->GetDeferral(d); });
             }).Get(),
             &token);
         return std::function<void()>([&, token] { host.view->remove_NewWindowRequested(token); });
       }},
      {"WebResourceRequested",
       {{"op", "request"}, {"view", host.id}, {"uri", kIndex}},
       [&] {
         EventRegistrationToken token{};
         host.view->add_WebResourceRequested(
             on<ICoreWebView2WebResourceRequestedEventHandler,
                ICoreWebView2WebResourceRequestedEventArgs>([&](ICoreWebView2WebResourceRequestedEventArgs* args) {
               respond([args](ICoreWebView2Deferral** d) { return args->GetDeferral(d); });
             }).Get(),
             &token);
         return std::function<void()>([&, token] { host.view->remove_WebResourceRequested(token); });
       }},
  };
  for (const auto& c : cases) {
    const std::string caught = std::string("a message loop ran inside the ") + c.event + " handler";
    for (Mode m : {Mode::NestedLoop, Mode::Deferral}) {
      mode = m;
      const auto remove = c.install();
      const std::size_t before = violationCount();
      EXPECT_TRUE(drive(c.op).value("ok", false)) << c.event;
      EXPECT_TRUE(host.waitIdle().value("ok", false)) << c.event;
      remove();
      const auto after = violationsSince(before);
      EXPECT_EQ(contains(after, caught), m == Mode::NestedLoop)
          << c.event << (m == Mode::NestedLoop ? " with a nested loop" : " with a deferral") << joined(after);
    }
  }
  host.close();
}

// A response given through a deferral: the navigation waits for it.
TEST_F(StandInRuntime, ADeferredResponseServesTheDocumentWhenCompleted) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.view->AddWebResourceRequestedFilter(L"https://app.test/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> kept;
  ComPtr<ICoreWebView2Deferral> deferral;
  EventRegistrationToken token{};
  host.view->add_WebResourceRequested(
      on<ICoreWebView2WebResourceRequestedEventHandler,
         ICoreWebView2WebResourceRequestedEventArgs>([&](ICoreWebView2WebResourceRequestedEventArgs* args) {
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context{};
        args->get_ResourceContext(&context);
        EXPECT_EQ(context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
        kept = args;
        args->GetDeferral(&deferral);
      }).Get(),
      &token);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(pumpUntil([&] { return deferral != nullptr; }));
  const json waiting = drive({{"op", "wait"}, {"view", host.id}, {"until", "idle"}, {"timeoutMs", 300}});
  EXPECT_EQ(waiting.value("error", ""), "timeout") << "idle while a deferral is open";
  EXPECT_EQ(host.describe()["documents"], json::array());

  ComPtr<IStream> body;
  body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>("<p>late</p>"), 11));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  host.env()->CreateWebResourceResponse(body.Get(), 200, L"OK", L"Content-Type: text/html", &response);
  kept->put_Response(response.Get());
  const std::size_t before = violationCount();
  deferral->Complete();
  kept->put_Response(nullptr);
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  EXPECT_EQ(host.document()["success"], true);
  EXPECT_TRUE(contains(violationsSince(before),
                       "ICoreWebView2WebResourceRequestedEventArgs::put_Response called after its deferral completed"));
  host.view->remove_WebResourceRequested(token);
  kept.Reset();
  deferral.Reset();
  host.close();
}

TEST_F(StandInRuntime, DownloadOutcomes) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  ComPtr<ICoreWebView2_4> view4;
  ASSERT_EQ(host.view.As(&view4), S_OK);
  struct Case {
    const char* what;
    bool cancel;
    bool handled;
    json expected;
  } cases[] = {
      {"cancelled", true, true, {{"cancelled", true}}},
      {"not handled: the browser's own UI", false, false, {{"cancelled", false}, {"browserUi", true}}},
      {"handled", false, true, {{"cancelled", false}, {"browserUi", false}}},
  };
  for (const auto& c : cases) {
    EventRegistrationToken token{};
    view4->add_DownloadStarting(on<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2DownloadStartingEventArgs>(
                                    [&](ICoreWebView2DownloadStartingEventArgs* args) {
                                      args->put_Cancel(c.cancel);
                                      args->put_Handled(c.handled);
                                      ComPtr<ICoreWebView2DownloadOperation> operation;
                                      ASSERT_EQ(args->get_DownloadOperation(&operation), S_OK);
                                      INT64 size = 0;
                                      operation->get_TotalBytesToReceive(&size);
                                      EXPECT_EQ(size, 3);
                                    })
                                    .Get(),
                                &token);
    drive({{"op", "download"}, {"view", host.id}, {"suggested", "stand-in-outcome.txt"}, {"content", "abc"}});
    view4->remove_DownloadStarting(token);
    const json last = host.document()["downloads"].back();
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(last[key], value) << c.what << ": " << key;
    if (!c.cancel) {
      EXPECT_EQ(last["written"], true) << c.what;
      DeleteFileW(widen(last["path"].get<std::string>()).c_str());
    }
  }
  host.close();
}

TEST_F(StandInRuntime, ScriptDialogsShowTheHostOrRaiseTheEvent) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  // Default dialogs: the browser shows them, titled with the page's host.
  json answer = drive({{"op", "dialog"}, {"view", host.id}, {"kind", "alert"}, {"message", "hi"}});
  EXPECT_EQ(answer["shown"], "browser");
  EXPECT_EQ(answer["title"], "app.test");

  ComPtr<ICoreWebView2Settings> settings;
  host.view->get_Settings(&settings);
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> kept;
  ComPtr<ICoreWebView2Deferral> deferral;
  std::string message;
  EventRegistrationToken token{};
  host.view->add_ScriptDialogOpening(
      on<ICoreWebView2ScriptDialogOpeningEventHandler,
         ICoreWebView2ScriptDialogOpeningEventArgs>([&](ICoreWebView2ScriptDialogOpeningEventArgs* args) {
        LPWSTR text = nullptr;
        args->get_Message(&text);
        message = take(text);
        kept = args;
        args->GetDeferral(&deferral);
      }).Get(),
      &token);
  answer = drive({{"op", "dialog"}, {"view", host.id}, {"kind", "prompt"}, {"message", "name?"}});
  EXPECT_EQ(answer["shown"], "event");
  EXPECT_EQ(answer["deferred"], true);
  EXPECT_EQ(message, "name?");
  EXPECT_EQ(host.document()["dialogs"].size(), 1u) << "recorded before the deferral completed";
  kept->put_ResultText(L"Ari");
  kept->Accept();
  deferral->Complete();
  ASSERT_TRUE(host.waitIdle().value("ok", false));
  const json dialog = host.document()["dialogs"].back();
  EXPECT_EQ(dialog["shown"], "event");
  EXPECT_EQ(dialog["accepted"], true);
  EXPECT_EQ(dialog["resultText"], "Ari");
  host.view->remove_ScriptDialogOpening(token);
  kept.Reset();
  deferral.Reset();
  host.close();
}

TEST_F(StandInRuntime, AnUnhandledNewWindowOpensAPopup) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  Host other(host.env());
  ASSERT_TRUE(other.ready());
  other.serve(kSite);
  struct Case {
    const char* what;
    std::function<void(ICoreWebView2NewWindowRequestedEventArgs*)> handle;
    bool handled;
    bool opened;
  } cases[] = {
      {"no decision", [](ICoreWebView2NewWindowRequestedEventArgs*) {}, false, true},
      {"handled", [](ICoreWebView2NewWindowRequestedEventArgs* args) { args->put_Handled(TRUE); }, true, false},
      {"into another view",
       [&](ICoreWebView2NewWindowRequestedEventArgs* args) { args->put_NewWindow(other.view.Get()); }, false, false},
  };
  for (const auto& c : cases) {
    EventRegistrationToken token{};
    host.view->add_NewWindowRequested(
        on<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(c.handle).Get(),
        &token);
    const json answer = drive({{"op", "new-window"}, {"view", host.id}, {"uri", kIndex}});
    host.view->remove_NewWindowRequested(token);
    EXPECT_EQ(answer["handled"], c.handled) << c.what;
    EXPECT_EQ(answer["opened"], c.opened) << c.what;
  }
  // The view given as the new window loads the address.
  ASSERT_TRUE(other.waitCompleted().value("ok", false));
  EXPECT_EQ(other.document()["url"], kIndex);
  other.close();
  host.close();
}

TEST_F(StandInRuntime, TheRequestOpReturnsWhatTheHostServed) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  json answer = drive({{"op", "request"}, {"view", host.id}, {"uri", kIndex}, {"context", "fetch"}});
  EXPECT_EQ(answer["network"], false);
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(answer["headers"]["Content-Type"], "text/html");
  EXPECT_EQ(answer["headers"]["X-Test"], "index");
  EXPECT_EQ(answer["body"], kSite.at(kIndex).body);
  answer = drive({{"op", "request"}, {"view", host.id}, {"uri", "https://app.test/data.bin"}});
  EXPECT_EQ(answer["encoding"], "base64");
  EXPECT_EQ(answer["body"], "AP8QgA==");
  answer = drive({{"op", "request"}, {"view", host.id}, {"uri", "https://app.test/missing"}});
  EXPECT_EQ(answer["status"], 404);
  // No response set, and no filter: network errors.
  EXPECT_EQ(drive({{"op", "request"}, {"view", host.id}, {"uri", "https://app.test/none"}})["network"], true);
  EXPECT_EQ(drive({{"op", "request"}, {"view", host.id}, {"uri", "https://other.test/"}})["network"], true);
  host.close();
}

TEST_F(StandInRuntime, ReferenceCountingMisuseIsReported) {
  Host host;
  ASSERT_TRUE(host.ready());
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(host.view->get_Settings(&settings), S_OK);
  ICoreWebView2Settings* raw = settings.Detach();
  std::size_t before = violationCount();
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(violationsSince(before), std::vector<std::string>{});
  // Used after its last release, then released once too often: reported, no crash.
  BOOL enabled = FALSE;
  raw->get_IsScriptEnabled(&enabled);
  raw->Release();
  const auto after = violationsSince(before);
  EXPECT_TRUE(contains(after, "CoreWebView2Settings used after its last release")) << joined(after);
  EXPECT_TRUE(contains(after, "CoreWebView2Settings released once too often")) << joined(after);
  host.close();
}

TEST_F(StandInRuntime, WhatIsKeptPastCloseIsALeak) {
  const std::size_t before = violationCount();
  Host host;
  ASSERT_TRUE(host.ready());
  ComPtr<ICoreWebView2Settings> settings;
  host.view->get_Settings(&settings);
  EventRegistrationToken token{};
  host.view->add_ProcessFailed(on<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
                                   [](ICoreWebView2ProcessFailedEventArgs*) {})
                                   .Get(),
                               &token);
  host.view->remove_ContentLoading({token.value + 1000});
  json report = drive({{"op", "report"}});
  EXPECT_NE(std::find(report["openControllers"].begin(), report["openControllers"].end(), json(host.id)),
            report["openControllers"].end());

  host.close();
  host.controller.Reset();
  auto leaksOf = [&](const json& r) {
    std::vector<std::string> out;
    for (const auto& leak : r["leaks"]) {
      if (leak["view"] == host.id) out.push_back(leak["class"]);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  report = drive({{"op", "report"}});
  EXPECT_EQ(leaksOf(report), (std::vector<std::string>{"CoreWebView2", "CoreWebView2Settings"}));
  const json view = *client::viewWithId(report, host.id);
  EXPECT_EQ(view["handlersAtClose"], json::array({"ProcessFailed"}));
  EXPECT_EQ(view["unknownTokens"].size(), 1u);
  EXPECT_EQ(view["unknownTokens"][0]["event"], "ContentLoading");
  // The file written at Close: the controller was still held then.
  EXPECT_EQ(leaksOf(client::reportFile(loader().reportPath).value_or(json::object())),
            (std::vector<std::string>{"CoreWebView2", "CoreWebView2Controller", "CoreWebView2Settings"}));

  host.view.Reset();
  settings.Reset();
  EXPECT_EQ(leaksOf(drive({{"op", "report"}})), std::vector<std::string>{});
  EXPECT_EQ(violationsSince(before), std::vector<std::string>{});
}

// After Close no handler of the view runs, and the runtime lets go of every one
// it held: event handlers and completions still on their way alike.
TEST_F(StandInRuntime, CloseLetsGoOfEveryHandler) {
  Host host;
  ASSERT_TRUE(host.ready());
  struct Watched {
    bool ran = false;
    bool gone = false;
  } event, script, run;
  // A handler whose end is seen: its function's captures die with it.
  auto watch = [](Watched& w) {
    auto flag = std::shared_ptr<Watched>(&w, [](Watched* seen) { seen->gone = true; });
    return flag;
  };
  {
    auto e = watch(event);
    EventRegistrationToken token{};
    host.view->add_NavigationStarting(
        on<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
            [e](ICoreWebView2NavigationStartingEventArgs*) { e->ran = true; })
            .Get(),
        &token);
    auto s = watch(script);
    host.view->AddScriptToExecuteOnDocumentCreated(
        L"1",
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>([s](HRESULT,
                                                                                                         LPCWSTR) {
          s->ran = true;
          return S_OK;
        }).Get());
    auto r = watch(run);
    host.view->ExecuteScript(
        L"2", callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>([r](HRESULT, LPCWSTR) {
                r->ran = true;
                return S_OK;
              }).Get());
    host.view->Navigate(widen(kIndex).c_str());
  }
  host.close();
  pumpFor(std::chrono::milliseconds(400));
  for (const auto* w : {&event, &script, &run}) {
    EXPECT_FALSE(w->ran);
    EXPECT_TRUE(w->gone);
  }
}

TEST_F(StandInRuntime, AfterTheBrowserProcessExitedEveryCallIsRefused) {
  Host first;
  ASSERT_TRUE(first.ready());
  Host second(first.env());
  ASSERT_TRUE(second.ready());
  std::vector<std::string> events;
  EventRegistrationToken tokens[3]{};
  for (auto* host : {&first, &second}) {
    host->view->add_ProcessFailed(on<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
                                      [&events, host](ICoreWebView2ProcessFailedEventArgs* args) {
                                        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                        args->get_ProcessFailedKind(&kind);
                                        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
                                          events.push_back("failed " + std::to_string(host->id));
                                      })
                                      .Get(),
                                  &tokens[host == &first ? 0 : 1]);
  }
  ComPtr<ICoreWebView2Environment5> env5;
  ASSERT_EQ(first.env()->QueryInterface(IID_PPV_ARGS(&env5)), S_OK);
  env5->add_BrowserProcessExited(
      callback<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
               ICoreWebView2BrowserProcessExitedEventArgs*>([&](ICoreWebView2Environment*,
                                                                ICoreWebView2BrowserProcessExitedEventArgs* args) {
        COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind{};
        args->get_BrowserProcessExitKind(&kind);
        events.push_back(kind == COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED ? "exited failed" : "exited");
        return S_OK;
      }).Get(),
      &tokens[2]);
  ComPtr<ICoreWebView2Settings> settings;
  first.view->get_Settings(&settings);

  EXPECT_TRUE(drive({{"op", "fail"}, {"view", first.id}, {"kind", "browser-process-exited"}}).value("ok", false));
  EXPECT_EQ(events, (std::vector<std::string>{"failed " + std::to_string(first.id),
                                              "failed " + std::to_string(second.id), "exited failed"}));

  const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  RECT bounds{0, 0, 10, 10};
  BOOL flag = FALSE;
  ComPtr<ICoreWebView2Settings> again;
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
  } cases[] = {
      {"Navigate", [&] { return first.view->Navigate(widen(kIndex).c_str()); }},
      {"ExecuteScript", [&] { return second.view->ExecuteScript(L"1", nullptr); }},
      {"get_Settings", [&] { return first.view->get_Settings(&again); }},
      {"settings get_IsScriptEnabled", [&] { return settings->get_IsScriptEnabled(&flag); }},
      {"put_Bounds", [&] { return first.controller->put_Bounds(bounds); }},
      {"remove_ProcessFailed", [&] { return first.view->remove_ProcessFailed(tokens[0]); }},
      {"Close", [&] { return second.controller->Close(); }},
      {"CreateCoreWebView2Controller",
       [&] {
         return first.env()->CreateCoreWebView2Controller(
             first.parent,
             callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
                 [](HRESULT, ICoreWebView2Controller*) { return S_OK; })
                 .Get());
       }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), invalid) << c.what;
  const json s = state();
  EXPECT_EQ((*client::viewWithId(s, first.id))["closed"], true);
  EXPECT_EQ((*client::viewWithId(s, first.id))["closedBy"], "browser");

  // A new environment works.
  Host fresh;
  EXPECT_TRUE(fresh.ready());
  EXPECT_EQ(fresh.view->Navigate(L"about:blank"), S_OK);
  env5->remove_BrowserProcessExited(tokens[2]);
  fresh.close();
}

TEST_F(StandInRuntime, ARenderProcessExitLeavesAnErrorDocumentUntilReload) {
  Host host;
  ASSERT_TRUE(host.ready());
  host.serve(kSite);
  host.addScript("window.bridge = 1;");
  host.view->Navigate(widen(kIndex).c_str());
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> kinds;
  EventRegistrationToken token{};
  host.view->add_ProcessFailed(on<ICoreWebView2ProcessFailedEventHandler,
                                  ICoreWebView2ProcessFailedEventArgs>([&](ICoreWebView2ProcessFailedEventArgs* args) {
                                 COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                 args->get_ProcessFailedKind(&kind);
                                 kinds.push_back(kind);
                               }).Get(),
                               &token);
  const int serial = host.document()["serial"];
  drive({{"op", "fail"}, {"view", host.id}, {"kind", "render-process-unresponsive"}});
  EXPECT_EQ(host.document()["serial"], serial) << "an unresponsive page is still the page";
  drive({{"op", "fail"}, {"view", host.id}, {"kind", "render-process-exited"}});
  EXPECT_EQ(kinds,
            (std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND>{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                                           COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED}));
  json doc = host.document();
  EXPECT_EQ(doc["serial"], serial + 1);
  EXPECT_EQ(doc["error"], true);
  EXPECT_EQ(doc["startScripts"], json::array());
  host.view->Reload();
  ASSERT_TRUE(host.waitCompleted().value("ok", false));
  doc = host.document();
  EXPECT_EQ(doc["serial"], serial + 2);
  EXPECT_EQ(doc["startScripts"], json::array({"window.bridge = 1;"}));
  host.view->remove_ProcessFailed(token);
  host.close();
}

TEST_F(StandInRuntime, CallsFromAnotherThreadAreRefused) {
  Host host;
  ASSERT_TRUE(host.ready());
  const std::size_t before = violationCount();
  HRESULT navigate = S_OK;
  HRESULT bounds = S_OK;
  std::thread other([&] {
    navigate = host.view->Navigate(widen(kIndex).c_str());
    bounds = host.controller->put_Bounds({0, 0, 1, 1});
  });
  other.join();
  EXPECT_EQ(navigate, RPC_E_WRONG_THREAD);
  EXPECT_EQ(bounds, RPC_E_WRONG_THREAD);
  const auto after = violationsSince(before);
  EXPECT_TRUE(contains(after, "ICoreWebView2::Navigate called from another thread")) << joined(after);
  EXPECT_TRUE(contains(after, "ICoreWebView2Controller::put_Bounds called from another thread")) << joined(after);
  EXPECT_EQ(host.describe()["documents"], json::array()) << "the refused navigation went ahead";
  host.close();
}

TEST_F(StandInRuntime, InterfacesStopWhereTheRuntimeStops) {
  Host host;
  ASSERT_TRUE(host.ready());
  ComPtr<ICoreWebView2Settings> settings;
  host.view->get_Settings(&settings);
  struct Case {
    const char* what;
    IUnknown* object;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"Environment5", host.env(), __uuidof(ICoreWebView2Environment5), S_OK},
      {"Environment6", host.env(), __uuidof(ICoreWebView2Environment6), E_NOINTERFACE},
      {"Controller2", host.controller.Get(), __uuidof(ICoreWebView2Controller2), S_OK},
      {"Controller3", host.controller.Get(), __uuidof(ICoreWebView2Controller3), E_NOINTERFACE},
      {"ICoreWebView2_4", host.view.Get(), __uuidof(ICoreWebView2_4), S_OK},
      {"ICoreWebView2_5", host.view.Get(), __uuidof(ICoreWebView2_5), E_NOINTERFACE},
      {"Settings8", settings.Get(), __uuidof(ICoreWebView2Settings8), S_OK},
      {"Settings9", settings.Get(), __uuidof(ICoreWebView2Settings9), E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(c.object->QueryInterface(c.iid, reinterpret_cast<void**>(answer.GetAddressOf())), c.expected) << c.what;
  }
  // Documented defaults.
  struct Default {
    const char* name;
    std::function<HRESULT(BOOL*)> get;
    BOOL expected;
  } defaults[] = {
      {"IsScriptEnabled", [&](BOOL* v) { return settings->get_IsScriptEnabled(v); }, TRUE},
      {"AreDevToolsEnabled", [&](BOOL* v) { return settings->get_AreDevToolsEnabled(v); }, TRUE},
      {"IsPasswordAutosaveEnabled",
       [&](BOOL* v) {
         ComPtr<ICoreWebView2Settings4> s4;
         settings.As(&s4);
         return s4->get_IsPasswordAutosaveEnabled(v);
       },
       FALSE},
      {"IsReputationCheckingRequired",
       [&](BOOL* v) {
         ComPtr<ICoreWebView2Settings8> s8;
         settings.As(&s8);
         return s8->get_IsReputationCheckingRequired(v);
       },
       TRUE},
  };
  for (const auto& d : defaults) {
    BOOL value = 2;
    ASSERT_EQ(d.get(&value), S_OK) << d.name;
    EXPECT_EQ(value, d.expected) << d.name;
  }
  EXPECT_EQ(settings->get_IsScriptEnabled(nullptr), E_POINTER);

  // A method the runtime does not model says so.
  EXPECT_EQ(host.view->OpenDevToolsWindow(), E_NOTIMPL);
  const json unimplemented = state()["unimplemented"];
  EXPECT_NE(std::find(unimplemented.begin(), unimplemented.end(), json("ICoreWebView2::OpenDevToolsWindow")),
            unimplemented.end());
  host.close();
}

// ---------------------------------------------------------------------------
// Visual hosting, with the stand-in dcomp.dll loaded in this process as the
// program loads DirectComposition.

using CreateDeviceFn = HRESULT(STDAPICALLTYPE*)(IUnknown*, REFIID, void**);

HMODULE compositionModule() {
  static HMODULE module = LoadLibraryExW(windowsPath(QORVANE_DCOMP_STAND_IN_DLL).c_str(), nullptr, 0);
  return module;
}

ComPtr<IDCompositionDesktopDevice> makeDevice() {
  ComPtr<IDCompositionDesktopDevice> device;
  const auto create = reinterpret_cast<CreateDeviceFn>(
      reinterpret_cast<void*>(GetProcAddress(compositionModule(), "DCompositionCreateDevice2")));
  if (create) create(nullptr, __uuidof(IDCompositionDesktopDevice), reinterpret_cast<void**>(device.GetAddressOf()));
  return device;
}

// The stand-in dcomp.dll's id of the newest visual it made.
int newestVisualId() {
  const json visuals = state()["composition"]["visuals"];
  return visuals.empty() ? 0 : visuals.back()["id"].get<int>();
}

json compositionObject(const char* list, int id) {
  const json all = state()["composition"][list];
  for (const auto& item : all) {
    if (item["id"] == id) return item;
  }
  return nullptr;
}

// A host window with a composition controller (the view's content goes to a
// visual of the host's).
class VisualHost {
 public:
  explicit VisualHost(ComPtr<ICoreWebView2Environment> env = nullptr) : env_(env ? env : makeEnvironment()) {
    parent =
        CreateWindowExW(0, L"STATIC", L"visual host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ComPtr<ICoreWebView2Environment3> env3;
    if (!env_ || !parent || FAILED(env_.As(&env3))) return;
    bool done = false;
    env3->CreateCoreWebView2CompositionController(
        parent,
        callback<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, HRESULT,
                 ICoreWebView2CompositionController*>([&](HRESULT result, ICoreWebView2CompositionController* made) {
          if (SUCCEEDED(result)) composition = made;
          done = true;
          return S_OK;
        }).Get());
    pumpUntil([&] { return done; });
    if (composition) composition.As(&controller);
    const auto found = client::viewWithParent(state(), parent);
    if (found) id = found->value("id", 0);
  }
  ~VisualHost() {
    if (parent) DestroyWindow(parent);
  }
  VisualHost(const VisualHost&) = delete;
  VisualHost& operator=(const VisualHost&) = delete;

  bool ready() const { return composition && controller && id > 0; }
  json describe() { return client::viewWithId(state(), id).value_or(json::object()); }

  HWND parent = nullptr;
  ComPtr<ICoreWebView2CompositionController> composition;
  ComPtr<ICoreWebView2Controller> controller;
  int id = 0;

 private:
  ComPtr<ICoreWebView2Environment> env_;
};

class StandInVisualHosting : public StandInRuntime {
 protected:
  void SetUp() override {
    StandInRuntime::SetUp();
    ASSERT_NE(compositionModule(), nullptr) << "the stand-in's dcomp.dll did not load";
    ASSERT_NE(GetProcAddress(compositionModule(), qorvane::composition_stand_in::kStateExport), nullptr)
        << "the dcomp.dll loaded is not the stand-in (is WINEDLLOVERRIDES=dcomp=n set for this process?)";
  }
};

// What the host does, in order, with its device, its window's target, a
// visual and the composition controller.
struct Composed {
  ComPtr<IDCompositionDesktopDevice> device;
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual2> visual;
  VisualHost* host = nullptr;
  HWND elsewhere = nullptr;
};

TEST_F(StandInVisualHosting, TheViewShowsOnlyWhatItsHostCommittedAfterSettingTheRootVisualTarget) {
  using Step = std::function<void(Composed&)>;
  const Step root = [](Composed& c) { c.target->SetRoot(c.visual.Get()); };
  const Step put = [](Composed& c) { ASSERT_EQ(c.host->composition->put_RootVisualTarget(c.visual.Get()), S_OK); };
  const Step commit = [](Composed& c) { c.device->Commit(); };
  const Step rootElsewhere = [](Composed& c) {
    ComPtr<IDCompositionTarget> other;
    ASSERT_EQ(c.device->CreateTargetForHwnd(c.elsewhere, TRUE, &other), S_OK);
    other->SetRoot(c.visual.Get());
    c.target = other;  // the host's own window keeps no target
  };
  const struct {
    const char* host;
    std::vector<Step> steps;
    bool shown;
  } hosts[] = {
      {"sets the root, the root visual target, then commits", {root, put, commit}, true},
      {"sets the root visual target before the root", {put, root, commit}, true},
      {"never sets the root visual target", {root, commit}, false},
      {"never commits", {root, put}, false},
      {"commits before it sets the root visual target", {root, commit, put}, false},
      {"never makes the visual a target's root", {put, commit}, false},
      {"composes the visual on another window", {rootElsewhere, put, commit}, false},
  };
  const std::size_t before = violationCount();
  for (const auto& h : hosts) {
    SCOPED_TRACE(h.host);
    VisualHost host;
    ASSERT_TRUE(host.ready());
    Composed c;
    c.host = &host;
    c.elsewhere = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    c.device = makeDevice();
    ASSERT_TRUE(c.device);
    ASSERT_EQ(c.device->CreateTargetForHwnd(host.parent, TRUE, &c.target), S_OK);
    ASSERT_EQ(c.device->CreateVisual(&c.visual), S_OK);
    const int visualId = newestVisualId();
    for (const auto& step : h.steps) step(c);
    const json view = host.describe();
    EXPECT_EQ(view["hosting"], "visual");
    EXPECT_EQ(view["shown"], h.shown) << view["shownThrough"].dump();
    if (h.shown) {
      EXPECT_EQ(view["shownThrough"]["visual"], visualId);
      EXPECT_NE(view["shownThrough"]["target"], nullptr);
    } else {
      EXPECT_EQ(view["shownThrough"], nullptr);
    }
    host.controller->Close();
    EXPECT_EQ(host.describe()["shown"], false) << "shown after Close";
    // The runtime let go of the visual it held: the host's own reference is
    // the one left.
    EXPECT_EQ(compositionObject("visuals", visualId)["references"], 1);
    EXPECT_EQ(compositionObject("visuals", visualId)["webView"], nullptr);
    DestroyWindow(c.elsewhere);
    c = Composed{};
  }
  EXPECT_EQ(violationsSince(before), std::vector<std::string>{});
}

TEST_F(StandInVisualHosting, TheRootVisualTargetIsAVisualAndNothingElse) {
  VisualHost host;
  ASSERT_TRUE(host.ready());
  ComPtr<IDCompositionDesktopDevice> device = makeDevice();
  ASSERT_TRUE(device);
  ComPtr<IDCompositionTarget> target;
  ASSERT_EQ(device->CreateTargetForHwnd(host.parent, TRUE, &target), S_OK);
  EXPECT_EQ(host.composition->put_RootVisualTarget(target.Get()), E_INVALIDARG) << "a target is no visual";
  EXPECT_EQ(host.describe()["rootVisualTarget"], nullptr);
  ComPtr<IDCompositionVisual2> visual;
  ASSERT_EQ(device->CreateVisual(&visual), S_OK);
  ASSERT_EQ(host.composition->put_RootVisualTarget(visual.Get()), S_OK);
  ComPtr<IUnknown> given;
  ASSERT_EQ(host.composition->get_RootVisualTarget(&given), S_OK);
  ComPtr<IUnknown> identity;
  visual.As(&identity);
  EXPECT_EQ(given.Get(), identity.Get());
  EXPECT_EQ(host.describe()["rootVisualTarget"]["visual"], newestVisualId());
  // Set to nothing, the view is disconnected and the visual let go.
  given.Reset();
  identity.Reset();
  ASSERT_EQ(host.composition->put_RootVisualTarget(nullptr), S_OK);
  EXPECT_EQ(host.describe()["rootVisualTarget"], nullptr);
  EXPECT_EQ(compositionObject("visuals", newestVisualId())["references"], 1);
  host.controller->Close();
}

TEST_F(StandInVisualHosting, TheCompositionControllerIsAlsoTheControllerAndStopsWhereTheRuntimeStops) {
  VisualHost visual;
  ASSERT_TRUE(visual.ready());
  Host windowed(nullptr);
  ASSERT_TRUE(windowed.ready());
  struct Case {
    const char* what;
    IUnknown* object;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"Controller", visual.composition.Get(), __uuidof(ICoreWebView2Controller), S_OK},
      {"Controller2", visual.composition.Get(), __uuidof(ICoreWebView2Controller2), S_OK},
      {"Controller3", visual.composition.Get(), __uuidof(ICoreWebView2Controller3), E_NOINTERFACE},
      {"CompositionController2", visual.composition.Get(), __uuidof(ICoreWebView2CompositionController2), S_OK},
      {"CompositionController3", visual.composition.Get(), __uuidof(ICoreWebView2CompositionController3),
       E_NOINTERFACE},
      {"CompositionController from a windowed controller", windowed.controller.Get(),
       __uuidof(ICoreWebView2CompositionController), E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(c.object->QueryInterface(c.iid, reinterpret_cast<void**>(answer.GetAddressOf())), c.expected) << c.what;
  }
  // One object: its IUnknown is the same whichever interface it is asked from.
  ComPtr<IUnknown> fromComposition;
  ComPtr<IUnknown> fromController;
  visual.composition.As(&fromComposition);
  visual.controller.As(&fromController);
  EXPECT_EQ(fromComposition.Get(), fromController.Get());
  // Bounds, visibility and the view as the windowed controller.
  ASSERT_EQ(visual.controller->put_Bounds({0, 0, 320, 200}), S_OK);
  ASSERT_EQ(visual.controller->put_IsVisible(FALSE), S_OK);
  ComPtr<ICoreWebView2> view;
  EXPECT_EQ(visual.controller->get_CoreWebView2(&view), S_OK);
  const json described = visual.describe();
  EXPECT_EQ(described["bounds"], json::array({0, 0, 320, 200}));
  EXPECT_EQ(described["visible"], false);
  const json windowedView = windowed.describe();
  EXPECT_EQ(windowedView["hosting"], "windowed");
  EXPECT_EQ(windowedView["shown"], true);
  view.Reset();
  visual.controller->Close();
  RECT bounds{};
  EXPECT_EQ(visual.controller->get_Bounds(&bounds), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  windowed.close();
}

// The host forwards the mouse to the view as documented, and hears the page's
// cursor.
TEST_F(StandInVisualHosting, MouseInputAsDocumentedAndTheCursorOfThePage) {
  VisualHost host;
  ASSERT_TRUE(host.ready());
  const struct {
    COREWEBVIEW2_MOUSE_EVENT_KIND kind;
    COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS keys;
    UINT32 data;
    POINT point;
    const char* violation;  // nullptr: kept
  } inputs[] = {
      {COREWEBVIEW2_MOUSE_EVENT_KIND_MOVE, COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE, 0, {10, 20}, nullptr},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_WHEEL, COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE, 120, {10, 20}, nullptr},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_DOWN,
       COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE,
       XBUTTON1,
       {1, 1},
       nullptr},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_LEAVE, COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE, 0, {0, 0}, nullptr},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_LEFT_BUTTON_DOWN,
       COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_LEFT_BUTTON,
       120,
       {1, 1},
       "SendMouseInput: a left-down event carries mouseData"},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_UP,
       COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE,
       0,
       {1, 1},
       "SendMouseInput: a x-up event names no X button in mouseData"},
      {COREWEBVIEW2_MOUSE_EVENT_KIND_LEAVE,
       COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE,
       0,
       {5, 5},
       "SendMouseInput: a leave event carries keys, mouseData or a point"},
  };
  for (const auto& input : inputs) {
    const std::size_t before = violationCount();
    EXPECT_EQ(host.composition->SendMouseInput(input.kind, input.keys, input.data, input.point), S_OK);
    const auto after = violationsSince(before);
    if (input.violation) {
      EXPECT_EQ(after, std::vector<std::string>{input.violation});
    } else {
      EXPECT_EQ(after, std::vector<std::string>{}) << static_cast<int>(input.kind);
    }
  }
  EXPECT_EQ(host.describe()["mouseInputs"].size(), std::size(inputs));
  EXPECT_EQ(host.composition->SendMouseInput(static_cast<COREWEBVIEW2_MOUSE_EVENT_KIND>(1),
                                             COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE, 0, {0, 0}),
            E_INVALIDARG);
  EXPECT_EQ(host.composition->SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND_DOWN, nullptr), E_INVALIDARG);

  int changes = 0;
  EventRegistrationToken token{};
  ASSERT_EQ(host.composition->add_CursorChanged(
                callback<ICoreWebView2CursorChangedEventHandler, ICoreWebView2CompositionController*,
                         IUnknown*>([&](ICoreWebView2CompositionController*, IUnknown*) {
                  ++changes;
                  return S_OK;
                }).Get(),
                &token),
            S_OK);
  UINT32 cursor = 0;
  ASSERT_EQ(host.composition->get_SystemCursorId(&cursor), S_OK);
  EXPECT_EQ(cursor, 32512u) << "the arrow before the page sets another";
  EXPECT_TRUE(drive({{"op", "cursor"}, {"view", host.id}, {"cursor", "hand"}}).value("changed", false));
  EXPECT_FALSE(drive({{"op", "cursor"}, {"view", host.id}, {"cursor", "hand"}}).value("changed", true));
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(host.composition->get_SystemCursorId(&cursor), S_OK);
  EXPECT_EQ(cursor, 32649u);
  HCURSOR shown = nullptr;
  ASSERT_EQ(host.composition->get_Cursor(&shown), S_OK);
  EXPECT_EQ(shown, LoadCursorW(nullptr, IDC_HAND));
  host.composition->remove_CursorChanged(token);
  host.controller->Close();
  EXPECT_EQ(client::viewWithId(state(), host.id).value()["handlersAtClose"], json::array());
}

// Runs this test program again for the one test `name`, with `variable` set to
// `value` (read by the stand-in at load, or telling the test it is the child);
// the child's exit status and process id.
std::pair<DWORD, DWORD> runSelf(const char* name, const wchar_t* variable, const wchar_t* value) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=StandInRuntime." + widen(name);
  SetEnvironmentVariableW(variable, value);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup, &info);
  SetEnvironmentVariableW(variable, nullptr);
  if (!started) return {~DWORD{0}, 0};
  DWORD status = ~DWORD{0};
  if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {status, info.dwProcessId};
}

bool isChild(const wchar_t* variable) {
  wchar_t value[16];
  return GetEnvironmentVariableW(variable, value, 16) > 0;
}

// The report a program leaves when it ends: written at DLL detach.
TEST_F(StandInRuntime, TheReportWrittenAtExitListsLeaksAndOpenControllers) {
  if (isChild(L"QORVANE_STAND_IN_TEST_CHILD")) {
    Host closed;
    Host open(closed.env());
    ASSERT_TRUE(closed.ready() && open.ready());
    closed.close();
    closed.view.Detach();  // kept past Close, never released
    return;
  }
  const auto [status, child] =
      runSelf("TheReportWrittenAtExitListsLeaksAndOpenControllers", L"QORVANE_STAND_IN_TEST_CHILD", L"1");
  ASSERT_EQ(status, 0u);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"qorvane-stand-in-report-" + std::to_wstring(child) + L".json";
  const auto written = client::reportFile(path);
  DeleteFileW(path.c_str());
  ASSERT_TRUE(written.has_value()) << "no report at " << narrow(path.c_str());
  const json& report = *written;
  EXPECT_EQ(report["leaks"], json::array({{{"class", "CoreWebView2"}, {"view", 1}, {"references", 1}}}));
  EXPECT_EQ(report["openControllers"], json::array({2}));
  EXPECT_EQ(report["violations"], json::array());
}

// Without a runtime (QORVANE_STAND_IN_RUNTIME=absent at load), in a process of
// its own: the test program runs itself for that one case.
TEST_F(StandInRuntime, AnAbsentRuntimeIsNotFound) {
  if (isChild(L"QORVANE_STAND_IN_RUNTIME")) {
    LPWSTR version = nullptr;
    EXPECT_EQ(loader().version(nullptr, &version), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(version, nullptr);
    EXPECT_EQ(loader().create(nullptr, nullptr, nullptr,
                              callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                       ICoreWebView2Environment*>([](HRESULT, ICoreWebView2Environment*) {
                                return S_OK;
                              }).Get()),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    return;
  }
  EXPECT_EQ(runSelf("AnAbsentRuntimeIsNotFound", L"QORVANE_STAND_IN_RUNTIME", L"absent").first, 0u);
}

}  // namespace
