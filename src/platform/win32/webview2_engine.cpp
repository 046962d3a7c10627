// The WebView2 engine: the environment and its views, the private origin's page
// server, the origin lock, the bridge (page requests posted with
// chrome.webview.postMessage, answers given back by script) and the backup
// download's save dialog.
//
// Built with mingw-w64, which has no WRL: the completion and event handlers are
// small COM objects of our own, and the interfaces they answer to are declared
// with their IIDs below. WebView2Loader.dll, shipped beside the program, is
// loaded at run time.
#include <WebView2.h>
#include <objbase.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>

#include "app_info.h"
#include "assets.h"
#include "web_engine.h"
#include "web_rules.h"
#include "wide_text.h"

// GCC ignores the uuid that the header gives each interface.
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5,
                0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9,
                0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41,
                0xd2, 0x5d, 0x71)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f,
                0xbd, 0x76, 0xe3)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7,
                0xab, 0x56, 0x51)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0,
                0x1e, 0xcb, 0xd2)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b,
                0xc7, 0xf1)
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11, 0x47b5, 0xbc,
                0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12,
                0xf4, 0xc4, 0xcc)
__CRT_UUID_DECL(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab)
__CRT_UUID_DECL(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02)
__CRT_UUID_DECL(ICoreWebView2DownloadStartingEventHandler, 0xefedc989, 0xc396, 0x41ca, 0x83, 0xf7, 0x07, 0xf8, 0x45,
                0xa5, 0x57, 0x24)

namespace qorvane::win32 {

namespace {

using Microsoft::WRL::ComPtr;

// One completion or event handler: answers IUnknown and its own interface only.
template <typename Interface, typename... Args>
class Handler final : public Interface {
 public:
  using Fn = std::function<HRESULT(Args...)>;
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(Interface)) || IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_ ? fn_(args...) : S_OK; }

 private:
  ~Handler() = default;
  std::atomic<ULONG> refs_{1};
  Fn fn_;
};

template <typename Interface, typename... Args>
ComPtr<Interface> handler(std::type_identity_t<std::function<HRESULT(Args...)>> fn) {
  ComPtr<Interface> out;
  out.Attach(new Handler<Interface, Args...>(std::move(fn)));
  return out;
}

using EnvironmentDone = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using ControllerDone = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using ScriptAdded = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
using ScriptRun = ICoreWebView2ExecuteScriptCompletedHandler;

// Strings the engine hands out belong to the caller (CoTaskMemFree).
std::string takeString(LPWSTR text) {
  if (!text) return {};
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

// Pumps the thread's messages until `done`; false when the loop was asked to end
// meanwhile (the quit message is put back for the main loop).
bool pumpUntil(const bool& done) {
  MSG msg;
  while (!done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// The backup's save dialog while it is open (main thread only): the end of the
// program closes it.
IFileDialog* openSaveDialog = nullptr;

// The end of one of the engine's asynchronous calls that makes an object.
template <typename Made>
struct Completion {
  bool done = false;
  HRESULT outcome = E_FAIL;
  ComPtr<Made> made;
};

// Starts such a call (`start` gets the completion handler of interface `Done`)
// and waits for its end, pumping the thread's messages. nullptr when the program
// was asked to end meanwhile. The state is shared with the handler, which may
// still be called after a wait that gave up.
template <typename Done, typename Made, typename Start>
std::shared_ptr<Completion<Made>> awaitCompletion(Start&& start) {
  auto state = std::make_shared<Completion<Made>>();
  const HRESULT started = start(handler<Done, HRESULT, Made*>([state](HRESULT result, Made* made) {
                                  state->outcome = result;
                                  if (SUCCEEDED(result)) state->made = made;
                                  state->done = true;
                                  return S_OK;
                                }).Get());
  if (FAILED(started)) {
    state->outcome = started;
    state->done = true;
  }
  if (!pumpUntil(state->done)) return nullptr;
  return state;
}

std::string hresultText(HRESULT result) {
  char text[32];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// The page's transport for the bridge: each request goes out as "<id> <text>"
// with chrome.webview.postMessage, and its answer comes back as a call of
// __qorvaneSettle(id, ok, text) run by the program.
constexpr const char* kTransport = R"JS((function () {
  var w = window.chrome && window.chrome.webview;
  if (!w || typeof w.postMessage !== 'function') return null;
  var waiting = new Map();
  var next = 0;
  Object.defineProperty(window, '__qorvaneSettle', {
    value: function (id, ok, text) {
      var entry = waiting.get(id);
      if (!entry) return;
      waiting.delete(id);
      if (ok) entry.resolve(text);
      else entry.reject(new Error(text));
    },
    writable: false, configurable: false, enumerable: false
  });
  return function (body) {
    return new Promise(function (resolve, reject) {
      next += 1;
      waiting.set(next, { resolve: resolve, reject: reject });
      w.postMessage(next + ' ' + body);
    });
  };
})())JS";

// "<id> <text>" as the transport posts it.
std::optional<std::pair<std::uint64_t, std::string>> splitMessage(const std::string& message) {
  const auto space = message.find(' ');
  if (space == 0 || space == std::string::npos || space > 15) return std::nullopt;
  std::uint64_t id = 0;
  for (std::size_t i = 0; i < space; ++i) {
    if (message[i] < '0' || message[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(message[i] - '0');
  }
  return std::make_pair(id, message.substr(space + 1));
}

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

class WebView2View final : public WebView {
 public:
  WebView2View(ComPtr<ICoreWebView2Environment> environment, ComPtr<ICoreWebView2Controller> controller,
               ComPtr<ICoreWebView2> view, HWND parent, WebViewEvents events)
      : environment_(std::move(environment)),
        controller_(std::move(controller)),
        view_(std::move(view)),
        parent_(parent),
        events_(std::move(events)) {}
  ~WebView2View() override { close(); }

  bool configure(const ViewOptions& options, std::string& error);

  void navigate(const std::string& url) override {
    if (view_) view_->Navigate(widen(url).c_str());
  }
  void setDurableScript(const std::string& script) override {
    if (!view_) return;
    if (!durableScriptId_.empty()) view_->RemoveScriptToExecuteOnDocumentCreated(durableScriptId_.c_str());
    durableScriptId_.clear();
    std::wstring* slot = &durableScriptId_;
    view_->AddScriptToExecuteOnDocumentCreated(
        widen(script).c_str(), handler<ScriptAdded, HRESULT, LPCWSTR>([slot](HRESULT result, LPCWSTR id) {
                                 if (SUCCEEDED(result) && id) *slot = id;
                                 return S_OK;
                               }).Get());
  }
  void settle(std::uint64_t id, bool ok, const std::string& text) override {
    if (!view_) return;
    const std::string literal = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    runScript("window.__qorvaneSettle && window.__qorvaneSettle(" + std::to_string(id) + "," + (ok ? "true" : "false") +
              "," + literal + ");");
  }
  void runScript(const std::string& script) override {
    if (!view_) return;
    view_->ExecuteScript(widen(script).c_str(),
                         handler<ScriptRun, HRESULT, LPCWSTR>([](HRESULT, LPCWSTR) { return S_OK; }).Get());
  }
  void setBounds(const RECT& bounds) override {
    if (controller_) controller_->put_Bounds(bounds);
  }
  void setVisible(bool visible) override {
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
  }
  void focus() override {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void reload() override {
    if (view_) view_->Reload();
  }
  void close() override {
    if (controller_) controller_->Close();
    controller_.Reset();
    view_.Reset();
  }

 private:
  HRESULT onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT onMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onDownload(ICoreWebView2DownloadStartingEventArgs* args);

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  HWND parent_;
  WebViewEvents events_;
  std::wstring durableScriptId_;
};

bool WebView2View::configure(const ViewOptions& options, std::string& error) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view_->get_Settings(&settings)) || !settings) {
    error = "the web view's settings could not be read";
    return false;
  }
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_AreDevToolsEnabled(options.developerTools ? TRUE : FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);

  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller_.As(&controller2))) {
    // Never white before the page paints; the overlay shows what lies beneath.
    const COREWEBVIEW2_COLOR colour =
        options.overlay ? COREWEBVIEW2_COLOR{0, 0, 0, 0}
                        : COREWEBVIEW2_COLOR{255, kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]};
    controller2->put_DefaultBackgroundColor(colour);
  }

  const std::wstring filter = widen(kWindowsOrigin) + L"*";
  EventRegistrationToken token{};
  if (FAILED(view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)) ||
      FAILED(view_->add_WebResourceRequested(
          handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                  ICoreWebView2WebResourceRequestedEventArgs*>([this](
                                                                   ICoreWebView2*,
                                                                   ICoreWebView2WebResourceRequestedEventArgs* args) {
            return onResourceRequested(args);
          }).Get(),
          &token))) {
    error = "the page server could not be installed";
    return false;
  }
  view_->add_NavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR raw = nullptr;
            const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
            if (!events_.navigation || !events_.navigation(NavigationKind::Load, uri)) args->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &token);
  view_->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            LPWSTR raw = nullptr;
            const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
            if (events_.navigation) events_.navigation(NavigationKind::NewWindow, uri);
            // Handled without a new view: no window opens, whatever was decided
            // (as WebKit opens none without a handler that makes one).
            args->put_Handled(TRUE);
            return S_OK;
          })
          .Get(),
      &token);
  view_->add_WebMessageReceived(
      handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return onMessage(args); })
          .Get(),
      &token);
  view_->add_ProcessFailed(
      handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
              ICoreWebView2ProcessFailedEventArgs*>([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (SUCCEEDED(args->get_ProcessFailedKind(&kind)) &&
            (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
             kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE ||
             kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) &&
            events_.processFailed) {
          events_.processFailed();
        }
        return S_OK;
      }).Get(),
      &token);
  ComPtr<ICoreWebView2_4> view4;
  if (SUCCEEDED(view_.As(&view4))) {
    view4->add_DownloadStarting(
        handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) { return onDownload(args); })
            .Get(),
        &token);
  }

  std::vector<std::string> scripts = options.startScripts;
  scripts.push_back(ipcBootstrapScript(kTransport));
  for (const auto& script : scripts) {
    view_->AddScriptToExecuteOnDocumentCreated(
        widen(script).c_str(), handler<ScriptAdded, HRESULT, LPCWSTR>([](HRESULT, LPCWSTR) { return S_OK; }).Get());
  }
  return true;
}

HRESULT WebView2View::onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw = nullptr;
  if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(&raw))) return S_OK;
  const std::string uri = takeString(raw);
  std::optional<ServedAsset> served;
  if (auto path = originRequestPath(kWindowsOrigin, uri)) served = serveAsset(*path, builtinAssets());
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (!served) {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
  } else {
    ComPtr<IStream> stream;
    stream.Attach(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()), static_cast<UINT>(served->body.size())));
    const std::string headers = "Content-Type: " + served->contentType +
                                "\r\nContent-Security-Policy: " + std::string(kContentSecurityPolicy) +
                                "\r\nX-Content-Type-Options: nosniff";
    environment_->CreateWebResourceResponse(stream.Get(), 200, L"OK", widen(headers).c_str(), &response);
  }
  if (response) args->put_Response(response.Get());
  return S_OK;
}

HRESULT WebView2View::onMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw = nullptr;
  // Only the private origin may call the program.
  if (FAILED(args->get_Source(&raw)) || !isOriginRequest(kWindowsOrigin, takeString(raw))) return S_OK;
  raw = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;
  auto message = splitMessage(takeString(raw));
  if (message && events_.request) events_.request(message->first, std::move(message->second));
  return S_OK;
}

HRESULT WebView2View::onDownload(ICoreWebView2DownloadStartingEventArgs* args) {
  // The backup export: the player picks where it goes.
  args->put_Handled(TRUE);
  LPWSTR raw = nullptr;
  std::wstring suggested;
  if (SUCCEEDED(args->get_ResultFilePath(&raw)) && raw) {
    suggested = raw;
    CoTaskMemFree(raw);
  }
  const auto slash = suggested.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? suggested : suggested.substr(slash + 1);

  ComPtr<IFileSaveDialog> dialog;
  bool chosen = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                 reinterpret_cast<void**>(dialog.GetAddressOf())))) {
    dialog->SetFileName(name.empty() ? L"download" : name.c_str());
    FILEOPENDIALOGOPTIONS flags = 0;
    if (SUCCEEDED(dialog->GetOptions(&flags))) dialog->SetOptions(flags | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    ComPtr<IShellItem> item;
    LPWSTR path = nullptr;
    openSaveDialog = dialog.Get();
    const HRESULT shown = dialog->Show(parent_);
    openSaveDialog = nullptr;
    if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(&item)) &&
        SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
      args->put_ResultFilePath(path);
      CoTaskMemFree(path);
      chosen = true;
    }
  }
  if (!chosen) args->put_Cancel(TRUE);
  return S_OK;
}

class WebView2Engine final : public WebEngine {
 public:
  explicit WebView2Engine(PostToMain post) : post_(std::move(post)) {}

  EngineStart start(const std::wstring& userDataFolder, std::string& error) override {
    // The loader is looked for beside the program only.
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    loader_ = LoadLibraryExW((folder + L"WebView2Loader.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader_) {
      error = "WebView2Loader.dll is missing beside the program";
      return EngineStart::LoaderMissing;
    }
    auto create = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(loader_, "CreateCoreWebView2EnvironmentWithOptions")));
    auto version = reinterpret_cast<BrowserVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(loader_, "GetAvailableCoreWebView2BrowserVersionString")));
    if (!create || !version) {
      error = "WebView2Loader.dll lacks its functions";
      return EngineStart::LoaderMissing;
    }
    LPWSTR found = nullptr;
    const HRESULT probe = version(nullptr, &found);
    if (FAILED(probe) || !found) {
      error = "no WebView2 Runtime is installed (" + hresultText(probe) + ")";
      return EngineStart::RuntimeMissing;
    }
    CoTaskMemFree(found);

    const auto made = awaitCompletion<EnvironmentDone, ICoreWebView2Environment>(
        [&](EnvironmentDone* done) { return create(nullptr, userDataFolder.c_str(), nullptr, done); });
    if (!made) {
      error = "the program was ended while the web engine started";
      return EngineStart::Failed;
    }
    environment_ = made->made;
    if (FAILED(made->outcome) || !environment_) {
      error = "the web engine could not be started (" + hresultText(made->outcome) + ")";
      return made->outcome == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? EngineStart::RuntimeMissing
                                                                       : EngineStart::Failed;
    }
    return EngineStart::Ok;
  }

  std::unique_ptr<WebView> createView(HWND parent, const ViewOptions& options, WebViewEvents events,
                                      std::string& error) override {
    if (!environment_) {
      error = "the web engine is not running";
      return nullptr;
    }
    const auto created = awaitCompletion<ControllerDone, ICoreWebView2Controller>(
        [&](ControllerDone* done) { return environment_->CreateCoreWebView2Controller(parent, done); });
    if (!created || FAILED(created->outcome) || !created->made) {
      error = "the web view could not be created (" + hresultText(created ? created->outcome : E_ABORT) + ")";
      return nullptr;
    }
    const ComPtr<ICoreWebView2Controller> controller = created->made;
    ComPtr<ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(&view)) || !view) {
      error = "the web view has no page";
      return nullptr;
    }
    auto made = std::make_unique<WebView2View>(environment_, controller, view, parent, std::move(events));
    if (!made->configure(options, error)) return nullptr;
    RECT bounds{};
    GetClientRect(parent, &bounds);
    made->setBounds(bounds);
    return made;
  }

  void cancelModalDialogs() override {
    if (openSaveDialog) openSaveDialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
  }

 private:
  PostToMain post_;
  HMODULE loader_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
};

}  // namespace

std::unique_ptr<WebEngine> makeWebView2Engine(PostToMain post) {
  return std::make_unique<WebView2Engine>(std::move(post));
}

}  // namespace qorvane::win32
