// The testable build's web engine: views without pages, driven by the test seam.
// When QORVANE_TEST_PIPE names a pipe, the program answers on \\.\pipe\<name>
// one JSON request per connection with one JSON answer:
//
//   {"op": "page", "window": "main"|"overlay", "body": <request text>}
//       the page of that window posts the request; the answer is
//       {"ok": true, "settled": true|false, "value": <answer text>}
//   {"op": "view", "window": "main"|"overlay"}
//       {"ok": true, "exists": bool, "url": <last address>, "scripts": [<start scripts>],
//        "durable": <durable copy script>, "visible": bool, "ran": [<scripts run in the page>],
//        "icons": {"large": bool, "small": bool, "stock": bool}, "hosting": "visual"|"windowed"}
//       icons: whether the class of the view's window has a large and a small
//       icon, and whether the large one is the system's stock application icon;
//       hosting: how the view was asked to be hosted (the main view: windowed)
//   {"op": "navigate", "window": "main"|"overlay", "url": <address>, "kind": "load"|"new-window"}
//       the page goes to the address (or asks for a new window there), as a
//       link would take it; {"ok": true, "allowed": bool}
//   {"op": "fail", "window": "main"|"overlay", "process": "renderer"|"browser"}
//       the view's web process (renderer, the default) fails, or the engine's
//       browser process does, which closes the view for good; answered at once
//   {"op": "refuse-visual"}
//       from now on a visual view cannot be made
//
// It offers visual and windowed hosting, as a system with DirectComposition
// does; with QORVANE_TEST_NO_VISUAL_VIEW set (or after "refuse-visual"), a
// visual view cannot be made (the program then falls back to a windowed one).
#ifndef QORVANE_TEST_SEAM
#error "the stand-in engine belongs to the testable build only"
#endif

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pipe_exchange.h"
#include "web_engine.h"

namespace qorvane::win32 {

namespace {

using nlohmann::json;

class StandInEngine;

class StandInView final : public WebView {
 public:
  StandInView(StandInEngine& engine, HWND parent, bool overlay, ViewOptions options, WebViewEvents events);
  ~StandInView() override;

  void navigate(const std::string& url) override {
    std::lock_guard lock(mutex_);
    url_ = url;
  }
  void setDurableScript(const std::string& script) override {
    std::lock_guard lock(mutex_);
    durable_ = script;
  }
  void settle(std::uint64_t id, bool ok, const std::string& text) override {
    std::lock_guard lock(mutex_);
    answers_[id] = std::make_pair(ok, text);
    answered_.notify_all();
  }
  void runScript(const std::string& script) override {
    std::lock_guard lock(mutex_);
    ran_.push_back(script);
  }
  void setBounds(const RECT&) override {}
  void setVisible(bool visible) override {
    std::lock_guard lock(mutex_);
    visible_ = visible;
  }
  void focus() override {}
  void parentMoved() override {}
  bool closed() const override { return closed_; }
  void reload() override {}
  void close() override {}

  // Seam side: the page posts `body`; waits for its answer.
  json request(const PostToMain& post, const std::string& body) {
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      id = ++lastId_;
    }
    WebViewEvents* events = &events_;
    if (!post([events, id, body] {
          if (events->request) events->request(id, body);
        })) {
      return {{"ok", false}, {"error", "the program is ending"}};
    }
    std::unique_lock lock(mutex_);
    const bool got = answered_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_.count(id) > 0; });
    if (!got) return {{"ok", true}, {"settled", false}};
    auto answer = answers_[id];
    answers_.erase(id);
    return {{"ok", true}, {"settled", answer.first}, {"value", answer.second}};
  }
  json describe() {
    std::lock_guard lock(mutex_);
    return {{"ok", true},
            {"exists", true},
            {"url", url_},
            {"scripts", options_.startScripts},
            {"durable", durable_},
            {"visible", visible_},
            {"overlay", overlay_},
            {"ran", ran_},
            {"icons", classIcons()},
            {"hosting", overlayHostingName(options_.hosting)}};
  }
  // Seam side: the view is asked to go to `url`; waits for the program's decision.
  json navigateTo(const PostToMain& post, NavigationKind kind, const std::string& url) {
    auto decided = std::make_shared<std::promise<bool>>();
    std::future<bool> allowed = decided->get_future();
    WebViewEvents* events = &events_;
    if (!post([events, decided, kind, url] {
          decided->set_value(events->navigation && events->navigation(kind, url));
        })) {
      return {{"ok", false}, {"error", "the program is ending"}};
    }
    if (allowed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      return {{"ok", false}, {"error", "no decision"}};
    }
    const bool allow = allowed.get();
    if (allow && kind == NavigationKind::Load) navigate(url);
    return {{"ok", true}, {"allowed", allow}};
  }
  void fail(const PostToMain& post, bool browser) {
    WebViewEvents* events = &events_;
    bool* closed = &closed_;
    post([events, closed, browser] {
      if (browser) *closed = true;  // on the main thread, where the program asks
      if (events->processFailed)
        events->processFailed(browser ? ProcessFailure::BrowserGone : ProcessFailure::RendererGone);
    });
  }

 private:
  json classIcons() const {
    const auto large = GetClassLongPtrW(parent_, GCLP_HICON);
    const auto compact = GetClassLongPtrW(parent_, GCLP_HICONSM);
    const auto stock = reinterpret_cast<LONG_PTR>(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // IDI_APPLICATION
    return {
        {"large", large != 0}, {"small", compact != 0}, {"stock", large != 0 && static_cast<LONG_PTR>(large) == stock}};
  }

  StandInEngine& engine_;
  HWND parent_;
  bool overlay_;
  ViewOptions options_;
  WebViewEvents events_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<std::uint64_t, std::pair<bool, std::string>> answers_;
  std::uint64_t lastId_ = 0;
  std::string url_;
  std::string durable_;
  std::vector<std::string> ran_;
  bool visible_ = true;
  bool closed_ = false;
};

class StandInEngine final : public WebEngine {
 public:
  explicit StandInEngine(PostToMain post) : post_(std::move(post)) {}

  EngineStart start(const std::wstring&, std::string&) override {
    wchar_t name[256];
    const DWORD n = GetEnvironmentVariableW(L"QORVANE_TEST_PIPE", name, 256);
    if (n > 0 && n < 256) {
      pipe_ = L"\\\\.\\pipe\\" + std::wstring(name, n);
      std::thread([this] { serve(); }).detach();  // lives as long as the process
    }
    return EngineStart::Ok;
  }
  std::vector<OverlayHosting> overlayHostings() override { return overlayHostingsToTry(true, true); }
  std::unique_ptr<WebView> createView(HWND parent, const ViewOptions& options, WebViewEvents events,
                                      std::string& error) override {
    if (options.overlay && options.hosting == OverlayHosting::Visual &&
        (refuseVisual_ || GetEnvironmentVariableW(L"QORVANE_TEST_NO_VISUAL_VIEW", nullptr, 0) > 0)) {
      error = "no composition here";
      return nullptr;
    }
    return std::make_unique<StandInView>(*this, parent, options.overlay, options, std::move(events));
  }
  void cancelModalDialogs() override {}
  // No WebView2 runs here: the version names the stand-in.
  std::optional<std::string> browserVersion() override { return "stand-in"; }

  void attach(bool overlay, StandInView* view) {
    std::lock_guard lock(mutex_);
    (overlay ? overlay_ : main_) = view;
  }
  void detach(StandInView* view) {
    std::lock_guard lock(mutex_);
    if (main_ == view) main_ = nullptr;
    if (overlay_ == view) overlay_ = nullptr;
  }

 private:
  json handle(const json& request) {
    const std::string op = request.value("op", "");
    const bool overlay = request.value("window", "main") == "overlay";
    // The views are looked up under the lock; a page request waits for its answer
    // without it (the tests never close a window while one is pending).
    if (op == "refuse-visual") {
      refuseVisual_ = true;
      return {{"ok", true}};
    }
    std::unique_lock lock(mutex_);
    StandInView* view = overlay ? overlay_ : main_;
    if (op == "view") return view ? view->describe() : json{{"ok", true}, {"exists", false}};
    if (!view) return {{"ok", false}, {"error", "no such window"}};
    if (op == "page") {
      lock.unlock();
      return view->request(post_, request.value("body", ""));
    }
    if (op == "navigate") {
      lock.unlock();
      const NavigationKind kind =
          request.value("kind", "load") == "new-window" ? NavigationKind::NewWindow : NavigationKind::Load;
      return view->navigateTo(post_, kind, request.value("url", ""));
    }
    if (op == "fail") {
      view->fail(post_, request.value("process", "renderer") == "browser");
      return {{"ok", true}};
    }
    return {{"ok", false}, {"error", "unknown op"}};
  }

  // One pipe instance serves every request: after an answer it is disconnected and
  // waits for the next client, so the pipe's name never goes away between two
  // requests (a client that came while a closed instance was being made anew was
  // told the pipe did not exist).
  void serve() {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
      if (pipe == INVALID_HANDLE_VALUE) {
        pipe = CreateNamedPipeW(pipe_.c_str(), PIPE_ACCESS_DUPLEX,
                                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return;
      }
      if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        CloseHandle(pipe);
        pipe = INVALID_HANDLE_VALUE;
        continue;
      }
      answerPipeRequest(pipe, [this](const json& request) { return handle(request); });
    }
  }

  PostToMain post_;
  std::wstring pipe_;
  std::mutex mutex_;
  StandInView* main_ = nullptr;
  StandInView* overlay_ = nullptr;
  std::atomic<bool> refuseVisual_{false};
};

StandInView::StandInView(StandInEngine& engine, HWND parent, bool overlay, ViewOptions options, WebViewEvents events)
    : engine_(engine), parent_(parent), overlay_(overlay), options_(std::move(options)), events_(std::move(events)) {
  engine_.attach(overlay_, this);
}

StandInView::~StandInView() { engine_.detach(this); }

}  // namespace

std::unique_ptr<WebEngine> makeStandInEngine(PostToMain post) {
  return std::make_unique<StandInEngine>(std::move(post));
}

}  // namespace qorvane::win32
