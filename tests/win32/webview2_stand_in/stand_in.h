// The stand-in WebView2 runtime's shared state: environments, views and their
// documents, the bookkeeping every COM object carries, and the posted steps that
// carry every completion and event. Everything but the violation lists and the
// registries is touched on the thread that created the environment only.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk_stubs.h"

namespace qorvane::stand_in {

using nlohmann::json;

std::string narrow(const wchar_t* text);
std::wstring widen(const std::string& text);
// A CoTaskMemAlloc'd copy for an LPWSTR out-parameter (the caller frees it).
HRESULT giveString(const std::string& text, LPWSTR* out);

struct EnvState;
struct ViewState;

// Violations are kept for the report; "unimplemented" names methods the stand-in
// does not model (once each).
void violation(const std::string& text);
void unimplementedMethod(const std::string& method);
// Writes the report file now when called on an environment's thread (or at
// detach), otherwise on that thread soon.
void reportChanged();
void writeReportNow();

// The bookkeeping of one COM object. Objects are never freed: one released once
// too often or used after its last release stays readable, so the misuse is
// reported instead of crashing the run.
class Tracked {
 public:
  Tracked(const char* className, EnvState* env, ViewState* view);
  virtual ~Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  ULONG addRef();
  ULONG release();
  // Every method starts here: the calling thread, use after the last release,
  // and (for the objects of a closed view) ERROR_INVALID_STATE.
  HRESULT enter(const char* method);
  HRESULT unimplemented(const char* method);
  // Answers QueryInterface for `iids`, all of them bases of one chain whose most
  // derived interface is `self`.
  HRESULT query(REFIID iid, void** out, void* self, std::initializer_list<IID> iids);

  const char* className() const { return className_; }
  LONG references() const { return refs_; }
  ViewState* view() const { return view_; }
  EnvState* env() const { return env_; }

 protected:
  // Whether the object's view is closed (its methods then fail).
  virtual bool closable() const { return false; }

 private:
  const char* className_;
  EnvState* env_;
  ViewState* view_;
  LONG refs_ = 0;
  bool everHeld_ = false;
};

// One document of a view, as recorded.
struct Document {
  int serial = 0;
  std::string url;
  bool error = false;
  json startScripts = json::array();
  json executed = json::array();
  json messages = json::array();
  int dropped = 0;
  int refused = 0;
  json assets = json::array();
  json dialogs = json::array();
  json downloads = json::array();
  json newWindows = json::array();
  bool completed = false;
  bool success = false;
  json describe() const;
};

class Environment;
class Controller;
class WebView;
class Settings;

// One registered event handler (held with a reference until removed or closed).
struct Registration {
  std::int64_t token;
  IUnknown* handler;
};

struct ViewState {
  int id = 0;
  EnvState* env = nullptr;
  HWND parent = nullptr;
  Controller* controller = nullptr;
  WebView* view = nullptr;
  Settings* settings = nullptr;
  bool closed = false;
  std::string closedBy;  // "app" or "browser"
  // Visual hosting: made by CreateCoreWebView2CompositionController, the view
  // shows what its root visual target shows (see composition below).
  ICoreWebView2CompositionController* composition = nullptr;
  IUnknown* rootVisual = nullptr;  // held until replaced or the view closes
  int rootVisualId = 0;            // the stand-in dcomp.dll's id of it, 0: none of its own
  json mouseInputs = json::array();
  json pointerInputs = json::array();
  UINT32 cursorId = 32512;  // IDC_ARROW

  // Settings, by property name.
  json settingValues = json::object();
  json settingsPut = json::array();
  // Controller.
  std::array<int, 4> background{255, 255, 255, 255};
  RECT bounds{};
  bool visible = true;
  double zoom = 1.0;
  json focusMoves = json::array();
  int positionNotices = 0;

  // Filters (uri pattern, context).
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  // Start scripts registered (id, text), in order; adds not yet completed.
  std::vector<std::pair<std::string, std::string>> scripts;
  int pendingScripts = 0;
  json removedUnknownScriptIds = json::array();

  std::map<std::string, std::vector<Registration>> handlers;
  json handlersAtClose = json::array();
  json unknownTokens = json::array();

  std::vector<Document> documents;
  // Navigation: the one in progress (0: none), navigations asked for but not
  // started yet, and the count of navigations started (a web message posted
  // before one started is dropped).
  std::uint64_t currentNavigation = 0;
  int queuedNavigations = 0;
  std::uint64_t navigationsStarted = 0;
  bool inNavigationStarting = false;
  // Web messages on their way to the page, with the navigations started and
  // the document when each was posted.
  struct Outgoing {
    std::string text;
    std::uint64_t navigationsStarted;
    int serial;
  };
  std::vector<Outgoing> outbox;
  // Posted steps and deferrals not done yet.
  int pending = 0;
  // Objects the runtime holds for a pending deferral (released at Close).
  std::vector<Tracked*> held;

  Document* current() { return documents.empty() ? nullptr : &documents.back(); }
  // `dcomp`: the stand-in dcomp.dll's state (null when it is not loaded).
  json describe(const json& dcomp) const;
};

struct EnvState {
  int id = 0;
  DWORD thread = 0;
  HWND window = nullptr;
  std::string userDataFolder;
  bool browserExited = false;
  Environment* object = nullptr;
  std::map<std::string, std::vector<Registration>> handlers;
  json unknownTokens = json::array();
  std::map<UINT_PTR, std::pair<ViewState*, std::function<void()>>> steps;
};

// Posts `step` to the environment's window (after `delayMs` when given); it is
// counted as pending on `view` until it runs, and skipped when the view closed.
void post(EnvState& env, ViewState* view, std::function<void()> step, UINT delayMs = 0);

// Registries (under registryMutex()): every environment, view and object made.
std::recursive_timed_mutex& registryMutex();
std::vector<EnvState*>& environments();
std::vector<ViewState*>& views();
ViewState* findView(int id);

// The driver's part, run on the view's thread. `reply` gets the answer (at once
// or later, for ops that wait for a handler's deferral).
void driverAction(const json& request, std::function<void(json)> reply);
// Whether the view's navigation has completed / nothing of it is pending.
bool viewCompleted(int viewId);
bool viewIdle(int viewId);
json stateJson();
json reportJson();
// The stand-in dcomp.dll's state, when it is this process's dcomp.dll; null otherwise.
json compositionState();

// Starts the driver's thread when QORVANE_STAND_IN_PIPE names a pipe.
void startDriver();
// Posts `action` to the window of the environment `env` (or of any) and waits
// for its reply, ~20 s at most.
json runOnWindow(HWND window, std::function<void(std::function<void(json)>)> action, DWORD timeoutMs = 20000);

}  // namespace qorvane::stand_in
