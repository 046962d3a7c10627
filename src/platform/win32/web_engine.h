// The web engine of the Windows program behind a small interface: WebView2 in
// the release program, a stand-in without pages in the testable build, so that
// everything around the engine (windows, single instance, the bridge's routing,
// the durable copy) runs where WebView2 cannot, under Wine. (The release program
// itself runs under Wine beside a stand-in WebView2 runtime of the tests.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay_hosting.h"
#include "page_views.h"

namespace qorvane::win32 {

enum class ProcessFailure { RendererGone, BrowserGone };

// What a view reports to the program, always on the main thread.
struct WebViewEvents {
  // The page posted request number `id` with `body` (the bridge's request text);
  // it came from the private origin (the engine drops every other sender).
  std::function<void(std::uint64_t id, std::string body)> request;
  // The page's web process failed (RendererGone: the view is blank until it loads
  // again), or the engine's browser process did (BrowserGone: the view is closed
  // for good and must be made anew).
  std::function<void(ProcessFailure failure)> processFailed;
  // The view is about to go to `uri` (a load, a reload, a link), or its page
  // asks for a new window there: false refuses it. No new window ever opens.
  std::function<bool(NavigationKind kind, const std::string& uri)> navigation;
};

struct ViewOptions {
  bool overlay = false;  // transparent background, never focused
  // How an overlay view is hosted; its window was made for it (layered_overlay.h).
  OverlayHosting hosting = OverlayHosting::Windowed;
  bool developerTools = false;  // developerToolsAllowed of the build
  // Run at document creation, in order (viewStartScripts, whose IPC object posts
  // its requests as the posted bridge writes them).
  std::vector<std::string> startScripts;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual void navigate(const std::string& url) = 0;
  // Replaces the script that carries the durable copy (run at document creation
  // after the view's other start scripts): the next document runs this one alone.
  // Outside a navigation's start it waits until the engine has it, pumping messages.
  virtual void setDurableScript(const std::string& script) = 0;
  // Answers request `id`: `ok` with the result's JSON text, else an error text.
  virtual void settle(std::uint64_t id, bool ok, const std::string& text) = 0;
  // Runs a script in the page, its result unused.
  virtual void runScript(const std::string& script) = 0;
  virtual void setBounds(const RECT& bounds) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void focus() = 0;
  // The parent window moved: pop-ups of the page (a drop-down list) open at the
  // new place.
  virtual void parentMoved() = 0;
  // Whether the view is closed for good (its browser process failed).
  virtual bool closed() const = 0;
  virtual void reload() = 0;
  virtual void close() = 0;
};

enum class EngineStart { Ok, LoaderMissing, RuntimeMissing, Failed };

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // Creates the engine's environment with its user data folder; waits for it,
  // pumping messages. `error` describes a failure.
  virtual EngineStart start(const std::wstring& userDataFolder, std::string& error) = 0;
  // The hostings an overlay view can have here, best first (overlayHostingsToTry);
  // valid after a successful start.
  virtual std::vector<OverlayHosting> overlayHostings() = 0;
  // A view filling `parent`'s client area, loading nothing yet, its start scripts
  // in place; waits for it, pumping messages. nullptr with `error` on failure.
  // After a failure of the engine's browser process a new environment is made
  // first, with the folder `start` was given.
  virtual std::unique_ptr<WebView> createView(HWND parent, const ViewOptions& options, WebViewEvents events,
                                              std::string& error) = 0;
  // Ends a modal dialog of the engine that is open (the backup's save dialog, a
  // page's message box), as cancelled, so that the main loop can end.
  virtual void cancelModalDialogs() = 0;
  // The web view's version ("131.0.2903.40"): the started environment's, or
  // before a start (and after one that found no runtime) the version a start
  // would find; nullopt when there is none.
  virtual std::optional<std::string> browserVersion() = 0;
};

// The engines; `post` runs a job on the main thread (false once the program ends).
using PostToMain = std::function<bool(std::function<void()>)>;
std::unique_ptr<WebEngine> makeWebView2Engine(PostToMain post);
#ifdef QORVANE_TEST_SEAM
std::unique_ptr<WebEngine> makeStandInEngine(PostToMain post);
#endif

}  // namespace qorvane::win32
