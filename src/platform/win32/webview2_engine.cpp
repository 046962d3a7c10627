// The WebView2 engine: the environment and its views, the private origin's page
// server, the origin lock, the bridge (page requests posted with
// chrome.webview.postMessage, answers posted back with PostWebMessageAsJson),
// the page's message boxes and the backup download's save dialog.
//
// What WebView2 asks of its host, as its documentation says it:
// - every call on the thread that made the environment, and completions come as
//   messages of that thread's loop, later;
// - a script added with AddScriptToExecuteOnDocumentCreated applies once its
//   completion has come (or, added in NavigationStarting, to that navigation): the
//   views wait for theirs before their first navigation;
// - an event handler returns before the event goes on: the save dialog and the
//   page's message boxes are shown after the handler returned, behind the
//   event's deferral, never inside it;
// - after the browser process failed, the view is closed for good and is made
//   anew (in a new environment);
// - each event registration is removed with its own token when the view closes;
// - a view hosted as a visual (the overlay, where the system has DirectComposition)
//   draws into the visual set as its RootVisualTarget, which is the committed root
//   of its window's composition target.
//
// Built with mingw-w64, which has no WRL: the completion and event handlers are
// small COM objects of our own, and the interfaces they answer to are declared
// with their IIDs below. WebView2Loader.dll, shipped beside the program, is
// loaded at run time.
#include <WebView2.h>
#include <dcomp.h>
#include <objbase.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "app_info.h"
#include "assets.h"
#include "page_views.h"
#include "posted_bridge.h"
#include "program_path.h"
#include "shell_texts.h"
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
__CRT_UUID_DECL(ICoreWebView2ScriptDialogOpeningEventHandler, 0xef381bf9, 0xafa8, 0x4e37, 0x91, 0xc4, 0x8a, 0xc4, 0x85,
                0x24, 0xbd, 0xfb)
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)
__CRT_UUID_DECL(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab)
__CRT_UUID_DECL(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02)
__CRT_UUID_DECL(ICoreWebView2DownloadStartingEventHandler, 0xefedc989, 0xc396, 0x41ca, 0x83, 0xf7, 0x07, 0xf8, 0x45,
                0xa5, 0x57, 0x24)
__CRT_UUID_DECL(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba)
__CRT_UUID_DECL(ICoreWebView2Settings4, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2)
__CRT_UUID_DECL(ICoreWebView2Settings5, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39)
__CRT_UUID_DECL(ICoreWebView2Settings6, 0x11cb3acd, 0x9bc8, 0x43b8, 0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87)
__CRT_UUID_DECL(ICoreWebView2Environment3, 0x80a22ae3, 0xbe7c, 0x4ce2, 0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb)
__CRT_UUID_DECL(ICoreWebView2CompositionController, 0x3df9b733, 0xb9ae, 0x4a15, 0x86, 0xb4, 0xeb, 0x9e, 0xe9, 0x82,
                0x64, 0x69)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, 0x02fab84b, 0x1428, 0x4fb7, 0xad,
                0x45, 0x1b, 0x2e, 0x64, 0x73, 0x61, 0x84)
__CRT_UUID_DECL(ICoreWebView2Settings8, 0x9e6b0e8f, 0x86ad, 0x4e81, 0x81, 0x47, 0xa9, 0xb5, 0xed, 0xb6, 0x86, 0x50)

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

// Takes over the one reference a new object (or a call that made one) holds.
// mingw-w64's ComPtr::Attach takes a reference of its own, unlike WRL's, and
// would keep every such object alive for good.
template <typename Interface>
ComPtr<Interface> adopt(Interface* made) {
  ComPtr<Interface> out;
  *out.ReleaseAndGetAddressOf() = made;
  return out;
}

template <typename Interface, typename... Args>
ComPtr<Interface> handler(std::type_identity_t<std::function<HRESULT(Args...)>> fn) {
  return adopt<Interface>(new Handler<Interface, Args...>(std::move(fn)));
}

using EnvironmentDone = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using ControllerDone = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using CompositionControllerDone = ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler;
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

// The end of one of the engine's asynchronous calls that makes an object.
template <typename Made>
struct Completion {
  bool done = false;
  HRESULT outcome = E_FAIL;
  ComPtr<Made> made;
};

// Starts such a call (`start` gets the completion handler of interface `Done`)
// and waits for its end, pumping the thread's messages. nullopt when the program
// was asked to end meanwhile. The state is shared with the handler, which may
// still be called after a wait that gave up; what was made is moved out of it,
// so that a handler the engine keeps longer holds nothing of ours.
template <typename Done, typename Made, typename Start>
std::optional<Completion<Made>> awaitCompletion(Start&& start) {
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
  if (!pumpUntil(state->done)) return std::nullopt;
  return Completion<Made>{true, state->outcome, std::move(state->made)};
}

std::string hresultText(HRESULT result) {
  char text[32];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
using CreateCompositionDeviceFn = HRESULT(STDAPICALLTYPE*)(IUnknown*, REFIID, void**);

// The composition tree a view hosted as a visual draws into: the window's target
// and its root visual, kept as long as the view.
struct Composition {
  ComPtr<IDCompositionDesktopDevice> device;
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual2> visual;
  ComPtr<ICoreWebView2CompositionController> controller;
};

// What the engine and its views share: the loader, the environment (made anew
// after its browser process failed), the jobs posted to the main thread, and the
// modal dialog that is open.
struct EngineState {
  PostToMain post;
  CreateEnvironmentFn create = nullptr;
  CreateCompositionDeviceFn createCompositionDevice = nullptr;  // nullptr: no DirectComposition here
  std::wstring userDataFolder;
  ComPtr<ICoreWebView2Environment> environment;
  bool browserGone = false;
  IFileDialog* openSaveDialog = nullptr;  // the backup's save dialog while it is open
  bool ending = false;                    // cancelModalDialogs was asked: no dialog opens any more
};

// A deferral completed exactly once: by the job that took it over, or, when that
// job is destroyed unrun (the program ended first), with `cancel` first.
class DeferredEvent {
 public:
  DeferredEvent(ComPtr<ICoreWebView2Deferral> deferral, std::function<void()> cancel)
      : deferral_(std::move(deferral)), cancel_(std::move(cancel)) {}
  ~DeferredEvent() {
    if (!deferral_) return;
    if (cancel_) cancel_();
    deferral_->Complete();
  }
  DeferredEvent(const DeferredEvent&) = delete;
  DeferredEvent& operator=(const DeferredEvent&) = delete;
  void complete() {
    if (deferral_) deferral_->Complete();
    deferral_.Reset();
  }

 private:
  ComPtr<ICoreWebView2Deferral> deferral_;
  std::function<void()> cancel_;
};

// Asks where the download goes; the chosen file path, or nothing when cancelled.
std::optional<std::wstring> chooseSavePath(EngineState& state, HWND parent, const std::wstring& suggested) {
  if (state.ending) return std::nullopt;
  ComPtr<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              reinterpret_cast<void**>(dialog.GetAddressOf())))) {
    return std::nullopt;
  }
  dialog->SetTitle(widen(kSaveDialogTitle).c_str());
  dialog->SetOkButtonLabel(widen(kSaveDialogAccept).c_str());
  dialog->SetFileName(widen(saveDialogFileName(narrow(suggested))).c_str());
  // The folder the engine picked (the downloads folder) is where the dialog opens.
  const auto slash = suggested.find_last_of(L"\\/");
  ComPtr<IShellItem> folder;
  if (slash != std::wstring::npos &&
      SUCCEEDED(SHCreateItemFromParsingName(suggested.substr(0, slash).c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(folder.GetAddressOf())))) {
    dialog->SetFolder(folder.Get());
  }
  FILEOPENDIALOGOPTIONS flags = 0;
  if (SUCCEEDED(dialog->GetOptions(&flags))) dialog->SetOptions(flags | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
  state.openSaveDialog = dialog.Get();
  const HRESULT shown = dialog->Show(parent);
  state.openSaveDialog = nullptr;
  ComPtr<IShellItem> item;
  LPWSTR path = nullptr;
  if (FAILED(shown) || FAILED(dialog->GetResult(&item)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) ||
      !path) {
    return std::nullopt;
  }
  std::wstring chosen(path);
  CoTaskMemFree(path);
  return chosen;
}

// Ends the page's message box of this thread that is open, as cancelled.
void cancelOpenMessageBoxes() {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t name[16];
        if (GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
          PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
      },
      0);
}

// The parts of a view that completions arriving later may still reach: they
// hold it weakly, so a view that has closed is never touched.
struct ViewCore {
  ComPtr<ICoreWebView2> view;
  // The durable copy's scripts in the order they were added; each gets its id
  // when its completion comes, and one replaced before that is removed then.
  struct DurableSlot {
    bool arrived = false;
    bool replaced = false;
    std::wstring id;
  };
  std::vector<std::shared_ptr<DurableSlot>> durable;
  // A load of the page held back while a copy added before has no id yet;
  // made once every copy has one.
  std::optional<std::wstring> heldBack;

  bool durablePending() const {
    return std::any_of(durable.begin(), durable.end(), [](const auto& slot) { return !slot->arrived; });
  }
  void resumeHeldBack() {
    if (!view || !heldBack || durablePending()) return;
    const std::wstring uri = std::move(*heldBack);
    heldBack.reset();
    view->Navigate(uri.c_str());
  }
};

class WebView2View final : public WebView {
 public:
  WebView2View(std::shared_ptr<EngineState> engine, ComPtr<ICoreWebView2Environment> environment,
               ComPtr<ICoreWebView2Controller> controller, ComPtr<ICoreWebView2> view, HWND parent,
               WebViewEvents events, Composition composition)
      : engine_(std::move(engine)),
        environment_(std::move(environment)),
        controller_(std::move(controller)),
        composition_(std::move(composition)),
        core_(std::make_shared<ViewCore>()),
        parent_(parent),
        events_(std::move(events)) {
    core_->view = std::move(view);
  }
  ~WebView2View() override { close(); }

  bool configure(const ViewOptions& options, std::string& error);

  void navigate(const std::string& url) override {
    if (core_->view) core_->view->Navigate(widen(url).c_str());
  }
  void setDurableScript(const std::string& script) override;
  void settle(std::uint64_t id, bool ok, const std::string& text) override {
    const auto found = requests_.find(id);
    if (found == requests_.end()) return;  // from a page of a view that has closed since
    const PostedRequest request = std::move(found->second);
    requests_.erase(found);
    // WebView2 drops the message when a navigation started meanwhile, and a page
    // loaded since takes no answer of another page's nonce.
    if (core_->view) core_->view->PostWebMessageAsJson(widen(postedAnswer(request, ok, text)).c_str());
  }
  void runScript(const std::string& script) override {
    if (!core_->view) return;
    core_->view->ExecuteScript(widen(script).c_str(),
                               handler<ScriptRun, HRESULT, LPCWSTR>([](HRESULT, LPCWSTR) { return S_OK; }).Get());
  }
  void setBounds(const RECT& bounds) override {
    if (controller_) controller_->put_Bounds(bounds);
  }
  void setVisible(bool visible) override {
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
  }
  void focus() override {
    if (controller_ && !overlay_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void parentMoved() override {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
  }
  bool closed() const override { return closed_ || !controller_; }
  void reload() override {
    if (core_->view) core_->view->Reload();
  }
  void close() override {
    // Each registration goes with its own token, before the controller closes.
    for (auto& remove : removals_) remove();
    removals_.clear();
    if (controller_) controller_->Close();
    controller_.Reset();
    // The window's composition target goes with the view: a view made anew for the
    // window makes its own.
    composition_ = Composition{};
    core_->view.Reset();
    core_->durable.clear();
    environment_.Reset();
    requests_.clear();
  }

 private:
  // Adds a handler with `add` and keeps its removal with the token it was given.
  template <typename Add, typename Remove>
  bool subscribe(Add add, Remove remove) {
    EventRegistrationToken token{};
    if (FAILED(add(&token))) return false;
    removals_.push_back([remove, token] { remove(token); });
    return true;
  }
  HRESULT onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT onMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT onDownload(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT onScriptDialog(ICoreWebView2ScriptDialogOpeningEventArgs* args);
  bool addStartScript(const std::string& script);

  std::shared_ptr<EngineState> engine_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  Composition composition_;
  std::shared_ptr<ViewCore> core_;
  HWND parent_;
  WebViewEvents events_;
  bool overlay_ = false;
  bool closed_ = false;
  bool inNavigationStarting_ = false;
  std::vector<std::function<void()>> removals_;
  // The page requests waiting for their answer, by the number the engine gave them.
  std::map<std::uint64_t, PostedRequest> requests_;
  std::uint64_t lastRequest_ = 0;
};

// Settings the program turns off, each on the interface that has it (an older
// runtime may lack the newer ones: then that setting stays as the runtime has it).
void configureSettings(ICoreWebView2Settings* settings, bool developerTools) {
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreDevToolsEnabled(developerTools ? TRUE : FALSE);
  // The page's alert and confirm are the program's own message boxes, titled
  // with its name (ScriptDialogOpening), not the browser's headed by the host.
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  // No Reload, Save as or Print menu, no status bar, no zoom: the page is an
  // application, not a web site.
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  ComPtr<ICoreWebView2Settings> base(settings);
  ComPtr<ICoreWebView2Settings3> settings3;
  // Ctrl+F, Ctrl+P, F5, Ctrl+R and the like; editing keys stay.
  if (SUCCEEDED(base.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  ComPtr<ICoreWebView2Settings4> settings4;
  if (SUCCEEDED(base.As(&settings4))) {
    settings4->put_IsPasswordAutosaveEnabled(FALSE);
    settings4->put_IsGeneralAutofillEnabled(FALSE);
  }
  ComPtr<ICoreWebView2Settings5> settings5;
  if (SUCCEEDED(base.As(&settings5))) settings5->put_IsPinchZoomEnabled(FALSE);
  ComPtr<ICoreWebView2Settings6> settings6;
  if (SUCCEEDED(base.As(&settings6))) settings6->put_IsSwipeNavigationEnabled(FALSE);
  // Nothing is to be sent over a network: no addresses to a reputation service.
  ComPtr<ICoreWebView2Settings8> settings8;
  if (SUCCEEDED(base.As(&settings8))) settings8->put_IsReputationCheckingRequired(FALSE);
}

bool WebView2View::configure(const ViewOptions& options, std::string& error) {
  overlay_ = options.overlay;
  ICoreWebView2* view = core_->view.Get();
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(&settings)) || !settings) {
    error = "the web view's settings could not be read";
    return false;
  }
  configureSettings(settings.Get(), options.developerTools);

  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller_.As(&controller2))) {
    // Never white before the page paints; the overlay shows what lies beneath.
    const COREWEBVIEW2_COLOR colour =
        options.overlay ? COREWEBVIEW2_COLOR{0, 0, 0, 0}
                        : COREWEBVIEW2_COLOR{255, kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]};
    controller2->put_DefaultBackgroundColor(colour);
  }

  const std::wstring filter = widen(kWindowsOrigin) + L"*";
  if (FAILED(view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)) ||
      !subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_WebResourceRequested(
                handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2WebResourceRequestedEventArgs*>(
                    [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                      return onResourceRequested(args);
                    })
                    .Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_WebResourceRequested(token); })) {
    error = "the page server could not be installed";
    return false;
  }
  const bool subscribed =
      subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_NavigationStarting(
                handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                        ICoreWebView2NavigationStartingEventArgs*>([this](
                                                                       ICoreWebView2*,
                                                                       ICoreWebView2NavigationStartingEventArgs* args) {
                  return onNavigationStarting(args);
                }).Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_NavigationStarting(token); }) &&
      subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_NewWindowRequested(
                handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2NewWindowRequestedEventArgs*>([this](
                                                                       ICoreWebView2*,
                                                                       ICoreWebView2NewWindowRequestedEventArgs* args) {
                  LPWSTR raw = nullptr;
                  const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
                  if (events_.navigation) events_.navigation(NavigationKind::NewWindow, uri);
                  // Handled without a new view: no window opens, whatever was
                  // decided (as WebKit opens none without a handler that makes one).
                  args->put_Handled(TRUE);
                  return S_OK;
                }).Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_NewWindowRequested(token); }) &&
      subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_WebMessageReceived(
                handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                        ICoreWebView2WebMessageReceivedEventArgs*>([this](
                                                                       ICoreWebView2*,
                                                                       ICoreWebView2WebMessageReceivedEventArgs* args) {
                  return onMessage(args);
                }).Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_WebMessageReceived(token); }) &&
      subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_ProcessFailed(
                handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
                    [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) { return onProcessFailed(args); })
                    .Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_ProcessFailed(token); }) &&
      subscribe(
          [&](EventRegistrationToken* token) {
            return view->add_ScriptDialogOpening(
                handler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*,
                        ICoreWebView2ScriptDialogOpeningEventArgs*>(
                    [this](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
                      return onScriptDialog(args);
                    })
                    .Get(),
                token);
          },
          [view](EventRegistrationToken token) { view->remove_ScriptDialogOpening(token); });
  if (!subscribed) {
    error = "the web view's events could not be subscribed to";
    return false;
  }
  ComPtr<ICoreWebView2_4> view4;
  if (SUCCEEDED(core_->view.As(&view4))) {
    ICoreWebView2_4* raw4 = view4.Get();
    subscribe(
        [&](EventRegistrationToken* token) {
          return raw4->add_DownloadStarting(
              handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                      ICoreWebView2DownloadStartingEventArgs*>([this](ICoreWebView2*,
                                                                      ICoreWebView2DownloadStartingEventArgs* args) {
                return onDownload(args);
              }).Get(),
              token);
        },
        // The view holds the interface as long as the registration lasts.
        [view4](EventRegistrationToken token) { view4->remove_DownloadStarting(token); });
  }

  // In place before the first navigation: a script whose completion has not
  // come would miss the first document (the overlay would boot as the main
  // page, the main page without its bridge).
  for (const auto& script : options.startScripts) {
    if (!addStartScript(script)) {
      error = "a start script could not be added to the web view";
      return false;
    }
  }
  return true;
}

bool WebView2View::addStartScript(const std::string& script) {
  auto done = std::make_shared<bool>(false);
  auto outcome = std::make_shared<HRESULT>(E_FAIL);
  const HRESULT started = core_->view->AddScriptToExecuteOnDocumentCreated(
      widen(script).c_str(), handler<ScriptAdded, HRESULT, LPCWSTR>([done, outcome](HRESULT result, LPCWSTR) {
                               *outcome = result;
                               *done = true;
                               return S_OK;
                             }).Get());
  if (FAILED(started)) return false;
  return pumpUntil(*done) && SUCCEEDED(*outcome);
}

void WebView2View::setDurableScript(const std::string& script) {
  if (!core_->view) return;
  // Every copy added before goes: at once where its id is known, when its
  // completion comes otherwise. A document never runs two of them.
  for (const auto& slot : core_->durable) {
    slot->replaced = true;
    if (slot->arrived && !slot->id.empty()) core_->view->RemoveScriptToExecuteOnDocumentCreated(slot->id.c_str());
  }
  std::erase_if(core_->durable, [](const auto& slot) { return slot->arrived; });
  auto slot = std::make_shared<ViewCore::DurableSlot>();
  core_->durable.push_back(slot);
  std::weak_ptr<ViewCore> weak = core_;
  const HRESULT started = core_->view->AddScriptToExecuteOnDocumentCreated(
      widen(script).c_str(), handler<ScriptAdded, HRESULT, LPCWSTR>([slot, weak](HRESULT result, LPCWSTR id) {
                               slot->arrived = true;
                               if (SUCCEEDED(result) && id) slot->id = id;
                               const auto core = weak.lock();
                               if (!core) return S_OK;
                               if (slot->replaced) {
                                 if (core->view && !slot->id.empty())
                                   core->view->RemoveScriptToExecuteOnDocumentCreated(slot->id.c_str());
                                 std::erase(core->durable, slot);
                               }
                               core->resumeHeldBack();
                               return S_OK;
                             }).Get());
  if (FAILED(started)) {
    slot->arrived = true;
    return;
  }
  // Added during a navigation's start it applies to that navigation; otherwise
  // the next navigation may begin only once the engine has it.
  if (!inNavigationStarting_) pumpUntil(slot->arrived);
}

HRESULT WebView2View::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw = nullptr;
  const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
  if (core_->durablePending() && isOriginRequest(kWindowsOrigin, uri)) {
    // The durable copy added for the page before is still on its way: its id is
    // unknown, so it could not be removed, and the page would run it beside the
    // new one (whose property then throws). The load waits for it.
    args->put_Cancel(TRUE);
    core_->heldBack = widen(uri);
    return S_OK;
  }
  // A script added now applies to this navigation's document.
  inNavigationStarting_ = true;
  const bool allowed = events_.navigation && events_.navigation(NavigationKind::Load, uri);
  inNavigationStarting_ = false;
  if (!allowed) args->put_Cancel(TRUE);
  return S_OK;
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
    const ComPtr<IStream> stream = adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()), static_cast<UINT>(served->body.size())));
    environment_->CreateWebResourceResponse(stream.Get(), 200, L"OK",
                                            widen(assetResponseHeaderLines(served->contentType)).c_str(), &response);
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
  // A message not framed as the transport frames requests cannot be answered:
  // it carries no page to answer to.
  auto request = parsePostedRequest(takeString(raw));
  if (!request || !events_.request) return S_OK;
  const std::uint64_t id = ++lastRequest_;
  std::string body = std::move(request->body);
  request->body.clear();
  requests_.emplace(id, std::move(*request));
  events_.request(id, std::move(body));
  return S_OK;
}

HRESULT WebView2View::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The view is closed for good, and so is every other view of the
      // environment: the next view is made in a new one.
      closed_ = true;
      engine_->browserGone = true;
      if (events_.processFailed) events_.processFailed(ProcessFailure::BrowserGone);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      if (events_.processFailed) events_.processFailed(ProcessFailure::RendererGone);
      break;
    default: break;  // the runtime makes the other processes anew itself
  }
  return S_OK;
}

HRESULT WebView2View::onDownload(ICoreWebView2DownloadStartingEventArgs* args) {
  // The backup export: the player picks where it goes, in a dialog shown once
  // this handler has returned.
  args->put_Handled(TRUE);
  LPWSTR raw = nullptr;
  std::wstring suggested;
  if (SUCCEEDED(args->get_ResultFilePath(&raw)) && raw) {
    suggested = raw;
    CoTaskMemFree(raw);
  }
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  ComPtr<ICoreWebView2DownloadStartingEventArgs> kept(args);
  auto deferred = std::make_shared<DeferredEvent>(deferral, [kept] { kept->put_Cancel(TRUE); });
  const std::shared_ptr<EngineState> engine = engine_;
  const HWND parent = parent_;
  engine_->post([engine, parent, kept, deferred, suggested] {
    if (auto path = chooseSavePath(*engine, parent, suggested)) {
      kept->put_ResultFilePath(path->c_str());
    } else {
      kept->put_Cancel(TRUE);
    }
    deferred->complete();
  });
  return S_OK;
}

HRESULT WebView2View::onScriptDialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
  if (FAILED(args->get_Kind(&kind))) return S_OK;
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) {
    args->Accept();  // the page never asks before it goes; nothing is lost by going
    return S_OK;
  }
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT) return S_OK;  // not used by the page: answered as cancelled
  LPWSTR raw = nullptr;
  const std::string message = SUCCEEDED(args->get_Message(&raw)) ? takeString(raw) : std::string();
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) return S_OK;
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> kept(args);
  auto deferred = std::make_shared<DeferredEvent>(deferral, nullptr);  // unanswered: cancelled
  const std::shared_ptr<EngineState> engine = engine_;
  const HWND parent = parent_;
  const bool confirm = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
  engine_->post([engine, parent, kept, deferred, message, confirm] {
    if (!engine->ending) {
      const UINT type = confirm ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION;
      const int answer = MessageBoxW(parent, widen(message).c_str(), widen(kShellTitle).c_str(), type);
      if (answer == IDOK) kept->Accept();
    }
    deferred->complete();
  });
  return S_OK;
}

class WebView2Engine final : public WebEngine {
 public:
  explicit WebView2Engine(PostToMain post) : state_(std::make_shared<EngineState>()) { state_->post = std::move(post); }

  EngineStart start(const std::wstring& userDataFolder, std::string& error) override {
    // The loader is looked for beside the program only.
    const auto folder = ownFolder();
    loader_ = folder ? LoadLibraryExW((*folder + L"WebView2Loader.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                     : nullptr;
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
    state_->create = create;
    // DirectComposition from the system's own folder only, never from beside the
    // program (a folder a portable copy's user can write to).
    composition_ = LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    state_->createCompositionDevice =
        composition_ ? reinterpret_cast<CreateCompositionDeviceFn>(
                           reinterpret_cast<void*>(GetProcAddress(composition_, "DCompositionCreateDevice2")))
                     : nullptr;
    // Offered only where a device can be made (Wine exports the function and
    // refuses every device).
    if (state_->createCompositionDevice) {
      ComPtr<IDCompositionDesktopDevice> device;
      if (FAILED(state_->createCompositionDevice(nullptr, __uuidof(IDCompositionDesktopDevice),
                                                 reinterpret_cast<void**>(device.ReleaseAndGetAddressOf()))) ||
          !device) {
        state_->createCompositionDevice = nullptr;
      }
    }
    state_->userDataFolder = userDataFolder;
    const HRESULT made = makeEnvironment(error);
    if (FAILED(made)) {
      return made == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? EngineStart::RuntimeMissing : EngineStart::Failed;
    }
    return EngineStart::Ok;
  }

  std::vector<OverlayHosting> overlayHostings() override {
    ComPtr<ICoreWebView2Environment3> composing;
    const bool controllerOffered = state_->environment && SUCCEEDED(state_->environment.As(&composing));
    return overlayHostingsToTry(controllerOffered, state_->createCompositionDevice != nullptr);
  }

  std::unique_ptr<WebView> createView(HWND parent, const ViewOptions& options, WebViewEvents events,
                                      std::string& error) override {
    if (!state_->create) {
      error = "the web engine is not running";
      return nullptr;
    }
    if ((state_->browserGone || !state_->environment) && FAILED(makeEnvironment(error))) return nullptr;
    const ComPtr<ICoreWebView2Environment> environment = state_->environment;
    Composition composition;
    ComPtr<ICoreWebView2Controller> controller;
    if (options.overlay && options.hosting == OverlayHosting::Visual) {
      if (!composeView(environment, parent, composition, error)) return nullptr;
      composition.controller.As(&controller);
    } else {
      const auto created = awaitCompletion<ControllerDone, ICoreWebView2Controller>(
          [&](ControllerDone* done) { return environment->CreateCoreWebView2Controller(parent, done); });
      if (!created || FAILED(created->outcome) || !created->made) {
        error = "the web view could not be created (" + hresultText(created ? created->outcome : E_ABORT) + ")";
        return nullptr;
      }
      controller = created->made;
    }
    if (!controller) {
      error = "the web view has no controller";
      return nullptr;
    }
    ComPtr<ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(&view)) || !view) {
      controller->Close();
      error = "the web view has no page";
      return nullptr;
    }
    auto made = std::make_unique<WebView2View>(state_, environment, controller, view, parent, std::move(events),
                                               std::move(composition));
    if (!made->configure(options, error)) return nullptr;  // closed by its destructor
    RECT bounds{};
    GetClientRect(parent, &bounds);
    made->setBounds(bounds);
    return made;
  }

  void cancelModalDialogs() override {
    state_->ending = true;
    if (state_->openSaveDialog) state_->openSaveDialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
    cancelOpenMessageBoxes();
  }

 private:
  // A new environment on the user data folder; the failure's HRESULT, with `error`.
  HRESULT makeEnvironment(std::string& error) {
    state_->environment.Reset();
    const auto made = awaitCompletion<EnvironmentDone, ICoreWebView2Environment>(
        [&](EnvironmentDone* done) { return state_->create(nullptr, state_->userDataFolder.c_str(), nullptr, done); });
    if (!made) {
      error = "the program was ended while the web engine started";
      return E_ABORT;
    }
    if (FAILED(made->outcome) || !made->made) {
      error = "the web engine could not be started (" + hresultText(made->outcome) + ")";
      return FAILED(made->outcome) ? made->outcome : E_FAIL;
    }
    state_->environment = made->made;
    state_->browserGone = false;
    return S_OK;
  }

  // The composition tree of a view hosted as a visual in `parent`, and its
  // composition controller drawing into it; false with `error` when either cannot
  // be made (the caller then hosts the view in its own child window).
  bool composeView(const ComPtr<ICoreWebView2Environment>& environment, HWND parent, Composition& out,
                   std::string& error) {
    if (!state_->createCompositionDevice) {
      error = "there is no DirectComposition here";
      return false;
    }
    ComPtr<ICoreWebView2Environment3> composing;
    if (FAILED(environment.As(&composing))) {
      error = "the web engine cannot host a view as a visual";
      return false;
    }
    Composition made;
    HRESULT step = state_->createCompositionDevice(nullptr, __uuidof(IDCompositionDesktopDevice),
                                                   reinterpret_cast<void**>(made.device.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(step) && made.device) step = made.device->CreateTargetForHwnd(parent, TRUE, &made.target);
    if (SUCCEEDED(step) && made.target) step = made.device->CreateVisual(&made.visual);
    if (SUCCEEDED(step) && made.visual) step = made.target->SetRoot(made.visual.Get());
    if (FAILED(step) || !made.device || !made.target || !made.visual) {
      error = "the overlay's composition tree could not be made (" + hresultText(FAILED(step) ? step : E_FAIL) + ")";
      return false;
    }
    const auto created = awaitCompletion<CompositionControllerDone, ICoreWebView2CompositionController>(
        [&](CompositionControllerDone* done) {
          return composing->CreateCoreWebView2CompositionController(parent, done);
        });
    if (!created || FAILED(created->outcome) || !created->made) {
      error =
          "the web view could not be created as a visual (" + hresultText(created ? created->outcome : E_ABORT) + ")";
      return false;
    }
    made.controller = created->made;
    step = made.controller->put_RootVisualTarget(made.visual.Get());
    if (SUCCEEDED(step)) step = made.device->Commit();
    if (FAILED(step)) {
      ComPtr<ICoreWebView2Controller> controller;
      if (SUCCEEDED(made.controller.As(&controller))) controller->Close();
      error = "the web view could not be shown as a visual (" + hresultText(step) + ")";
      return false;
    }
    out = std::move(made);
    return true;
  }

  std::shared_ptr<EngineState> state_;
  HMODULE loader_ = nullptr;
  HMODULE composition_ = nullptr;

 public:
  std::optional<std::string> browserVersion() override {
    LPWSTR text = nullptr;
    if (state_->environment) {
      if (FAILED(state_->environment->get_BrowserVersionString(&text)) || !text) return std::nullopt;
      std::string version = takeString(text);
      return version.empty() ? std::nullopt : std::optional<std::string>(std::move(version));
    }
    // Not started: the loader beside the program (kept loaded, as a start keeps it)
    // names the runtime it would start.
    HMODULE loader = loader_;
    if (!loader) {
      const auto folder = ownFolder();
      if (folder)
        loader = LoadLibraryExW((*folder + L"WebView2Loader.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    const auto available = loader ? reinterpret_cast<BrowserVersionFn>(reinterpret_cast<void*>(
                                        GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")))
                                  : nullptr;
    if (!available || FAILED(available(nullptr, &text)) || !text) return std::nullopt;
    std::string version = takeString(text);
    return version.empty() ? std::nullopt : std::optional<std::string>(std::move(version));
  }
};

}  // namespace

std::unique_ptr<WebEngine> makeWebView2Engine(PostToMain post) {
  return std::make_unique<WebView2Engine>(std::move(post));
}

}  // namespace qorvane::win32
