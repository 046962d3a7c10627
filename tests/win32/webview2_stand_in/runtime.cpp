// The stand-in WebView2 runtime: the environment, controller, web view and
// settings objects, their event arguments, and the page they pretend to show.
//
// Every completion and event is a step posted to a message-only window the
// runtime owns on the environment's thread, never run inside the call that
// caused it. What the program did (settings put, scripts added, documents, the
// messages each got, what its handlers decided) is recorded for the driver's
// "state" op and the report; each broken rule of WebView2's contract is a
// violation there.
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "composition_stand_in.h"
#include "stand_in.h"

namespace qorvane::stand_in {

// The runtime's version: what the loader finds installed and what a started
// environment tells (the same text, as WebView2's own two answers are).
constexpr char kBrowserVersion[] = "131.0.2903.40";

// ---------------------------------------------------------------------------
// Text.

std::string narrow(const wchar_t* text) {
  // Null and empty input give the same empty string, so optional COM strings such as a response's
  // reason, its headers or the user data folder can be passed in unchecked. A caller that must
  // refuse null has to test the pointer first, as Navigate does.
  if (!text || !*text) return {};
  // A length of -1 makes the count include the terminating null: "abc" gives n = 4 and a string of
  // 3 bytes. A failed conversion gives 0 and ends as an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  // The call writes all n bytes, so its null lands on the position of the string's own terminator,
  // one past the n - 1 characters.
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& text) {
  // MultiByteToWideChar fails for a length of zero, so the empty string has to leave before the
  // calls.
  if (text.empty()) return {};
  // The explicit length means that no terminator is counted, and a null inside the text is
  // converted like any other character. No error flag is passed, so malformed UTF-8 is not refused
  // here; validUtf8 is the strict test.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Hands a string out the COM way: the copy comes from CoTaskMemAlloc, and the caller frees it with
// CoTaskMemFree. It refuses a null `out` itself, which is why the string getters below call it
// without STAND_IN_OUT.
HRESULT giveString(const std::string& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  const std::wstring wide = widen(text);
  // One character more than the text, for the terminator: "ab" takes 3 wide characters, 6 bytes on
  // Windows.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  // `out` is nulled on this path too, so the caller never reads or frees a pointer that was not
  // set.
  if (!copy) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  std::copy(wide.begin(), wide.end(), copy);
  copy[wide.size()] = L'\0';
  *out = copy;
  return S_OK;
}

namespace {

bool equalNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many characters from `b`
  // as `a` has. The bytes go through unsigned char because tolower is undefined for negative
  // values, which UTF-8 bytes from 0x80 up are where char is signed.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// `*` any run of characters, `?` exactly one, as WebView2's filters match.
bool wildcardMatch(const char* pattern, const char* text) {
  // A used-up pattern matches only when the text is used up as well, so a filter has to cover the
  // whole address and not just its start.
  if (!*pattern) return !*text;
  // The star first stands for nothing, then swallows one character and is tried again. "*.js" on
  // "x.js" compares ".js" with "x.js", fails, swallows the x and then matches. This comes before
  // the test for the text's end, so that "a*" also matches "a".
  if (*pattern == '*') return wildcardMatch(pattern + 1, text) || (*text && wildcardMatch(pattern, text + 1));
  if (!*text) return false;
  return (*pattern == '?' || *pattern == *text) && wildcardMatch(pattern + 1, text + 1);
}

bool validUtf8(const std::string& text) {
  // With MB_ERR_INVALID_CHARS the call returns 0 for malformed input. It returns 0 for an empty
  // string as well, so that case is let through separately below.
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  return text.empty() || n > 0;
}

// Standard base64 with padding. It carries bodies that are not valid UTF-8, which could not stand
// in a JSON answer as text.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, because the size is unsigned and would wrap
  // around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes become one 24-bit number that is cut into four 6-bit digits: "Man" is 0x4D616E,
    // the digits 19, 22, 5 and 46, so "TWFu". Without the unsigned char casts a byte from 0x80 up
    // would be sign-extended over its neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {digits[(v >> 18) & 63], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  // One byte is left over: its 8 bits fill two digits, the rest being zero bits, and two signs pad
  // the group. "M" gives "TQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {digits[(v >> 18) & 63], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    // Two bytes are left over: 16 bits fill three digits and one sign pads the group. "Ma" gives
    // "TWE=".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {digits[(v >> 18) & 63], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

// "https://host:port" of an absolute address, empty when it has none.
std::string originOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end);
}

std::string hostOf(const std::string& url) {
  const std::string origin = originOf(url);
  if (origin.empty()) return {};
  std::string host = origin.substr(origin.find("://") + 3);
  const auto at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  const auto colon = host.find(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

// `origin` + `path` with its "." and ".." segments resolved, as a browser
// resolves them before it requests the address; a fragment is dropped.
std::string normalized(const std::string& origin, const std::string& pathAndQuery) {
  // The query is set aside before the path is split, so dots and slashes inside it are left as
  // they are. "/x/../y?z=1#t" loses "#t", keeps "?z=1" apart, and resolves to "/y?z=1".
  std::string rest = pathAndQuery.substr(0, pathAndQuery.find('#'));
  const auto queryAt = rest.find('?');
  const std::string query = queryAt == std::string::npos ? "" : rest.substr(queryAt);
  const std::string path = rest.substr(0, queryAt);
  std::vector<std::string> segments;
  std::size_t at = 1;  // after the leading slash
  // The bound includes the size itself, so that a path ending in a slash yields a last, empty
  // segment: "/a/" gives "a" and "", which are joined to "/a/" again.
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(at, end - at);
    const bool last = end == path.size();
    // A ".." at the root has nothing to remove and is ignored. As the last segment it leaves an
    // empty one behind, so the result names a folder: "/a/b/.." becomes "/a/".
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::string out = origin;
  for (const auto& segment : segments) out += "/" + segment;
  if (segments.empty()) out += "/";
  return out + query;
}

// The address `ref` in a page at `base` names, when it is on the page's origin.
std::optional<std::string> sameOriginAddress(const std::string& base, const std::string& ref) {
  // A reference that is only a fragment points into the page itself and causes no request.
  if (ref.empty() || ref[0] == '#') return std::nullopt;
  const std::string origin = originOf(base);
  if (origin.empty()) return std::nullopt;
  std::string absolute;
  const auto colon = ref.find(':');
  const auto slash = ref.find('/');
  // A reference with "//" takes the scheme of the base, up to and including its colon. It has to
  // be tested before the single slash below, which it would match too.
  if (ref.rfind("//", 0) == 0) {
    absolute = base.substr(0, base.find("://") + 1) + ref;
  } else if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
    // A colon that comes before any slash ends a scheme. In "a/b:c" the slash comes first, so that
    // one is a relative path.
    absolute = ref;  // another scheme, or an absolute address
  } else if (ref[0] == '/') {
    absolute = origin + ref;
  } else {
    std::string folder = base.substr(origin.size());
    folder = folder.substr(0, folder.find_first_of("?#"));
    folder = folder.substr(0, folder.rfind('/') + 1);
    if (folder.empty()) folder = "/";
    absolute = origin + folder + ref;
  }
  // The origins are compared as text, so another letter case or a spelled-out default port counts
  // as another origin. An address such as "data:…" has an empty origin and drops out here too.
  if (originOf(absolute) != origin) return std::nullopt;
  return normalized(origin, absolute.substr(origin.size()));
}

// Guesses the context a browser would request an asset under from the extension before the query:
// "app.js?v=2" is a script. Extensions are compared in lower case only. An address without one
// yields the text after the last dot of its host, such as "test/page", which matches nothing and
// ends as "other".
COREWEBVIEW2_WEB_RESOURCE_CONTEXT contextOfAsset(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const auto dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (ext == "js" || ext == "mjs") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
  if (ext == "css") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET;
  if (ext == "png" || ext == "svg" || ext == "ico" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "webp")
    return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
  if (ext == "woff" || ext == "woff2" || ext == "ttf" || ext == "otf") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT;
  if (ext == "webmanifest") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// Every src="…" and href="…" of a served page on its own origin, once each, in
// the order they appear.
std::vector<std::string> assetsOf(const std::string& base, const std::string& html) {
  // A plain text scan and not an HTML parser: the href of a link counts as an asset just as that
  // of a stylesheet does, and only double-quoted values are seen.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < html.size()) {
    const auto src = html.find("src=\"", at);
    const auto href = html.find("href=\"", at);
    // find answers npos, the greatest value, for an attribute that does not occur again, so the
    // minimum is the nearer of the two and is npos only when neither is left.
    const auto found = std::min(src, href);
    if (found == std::string::npos) break;
    // Skips the attribute's name, the equals sign and the quote: 5 characters for src, 6 for href.
    const auto start = found + (found == src ? 5 : 6);
    const auto end = html.find('"', start);
    if (end == std::string::npos) break;
    // The position moves on before the checks below, so that a skipped attribute still takes the
    // scan forward.
    at = end + 1;
    // Only whole attribute names (not data-src="…").
    if (found > 0) {
      const char before = html[found - 1];
      if (std::isalnum(static_cast<unsigned char>(before)) || before == '-' || before == '_') continue;
    }
    if (auto address = sameOriginAddress(base, html.substr(start, end - start))) {
      // Compared after resolving, so "app.js" and "./app.js" in the same page are one request.
      if (std::find(out.begin(), out.end(), *address) == out.end()) out.push_back(*address);
    }
  }
  return out;
}

// The names used in the state and in the driver's "request" op. contextNamed inverts this
// function, so each name has to stay different from the others.
const char* contextName(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  switch (context) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL: return "all";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT: return "document";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET: return "stylesheet";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE: return "image";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA: return "media";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT: return "font";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT: return "script";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST: return "xhr";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH: return "fetch";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK: return "text-track";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE: return "event-source";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET: return "websocket";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST: return "manifest";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE: return "signed-exchange";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING: return "ping";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT: return "csp-violation-report";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER: return "other";
  }
  // Reached for a number that is not one of the enumerators, which the program can pass to
  // AddWebResourceRequestedFilter.
  return "other";
}

std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> contextNamed(const std::string& name) {
  // Walks the enumeration from its first to its last value and compares names, so the two
  // directions cannot drift apart. It counts on the values lying between ALL and OTHER. An unknown
  // name gives no value, which the driver answers with an error.
  for (int c = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL; c <= COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER; ++c) {
    const auto context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(c);
    if (name == contextName(context)) return context;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The runtime's globals: made once, never destroyed (the report is written at
// DLL detach, after which nothing may be torn down under a late call).

struct Globals {
  // Guards the lists and counters that other threads may touch. It is recursive, so a thread may
  // lock it again while holding it, and timed, because Guard waits for a limited time at detach.
  std::recursive_timed_mutex mutex;
  // Environments and views are added and not taken out again. Their ids are the list's size plus
  // one, so removing an entry would give an id out twice, and findView's callers keep the
  // pointers.
  std::vector<EnvState*> environments;
  std::vector<ViewState*> views;
  // Each Tracked object enters itself here. The leak report walks this list, and put_Response
  // searches it to recognise a response of this runtime.
  std::vector<Tracked*> objects;
  json violations = json::array();
  json unimplemented = json::array();
  std::wstring reportPath;
  bool runtimeAbsent = false;
  // These counters are raised before they are read, so the first value is 1 and 0 stays free to
  // mean "none", as currentNavigation uses it. They are shared by all views, so a token of one
  // view is unknown to another.
  std::atomic<std::int64_t> nextToken{0};
  std::atomic<std::uint64_t> nextNavigation{0};
  std::atomic<int> nextScript{0};
  // One sequence numbers both steps and probes. The number travels as a message's wParam or as a
  // timer's id, and is the key under which the step or probe is found again.
  std::atomic<UINT_PTR> nextStep{0};
  // Probes posted before a handler runs: id -> the event, while its handler runs.
  std::map<UINT_PTR, const char*> probes;
  HMODULE module = nullptr;
  // Set once, at process detach. From then on Guard no longer waits without limit.
  bool detaching = false;
};

Globals& globals() {
  static Globals* g = new Globals();
  return *g;
}

// Holds the globals' lock. At DLL detach, other threads were ended wherever
// they were (one may have died holding it): the report is then written after a
// second's try without it.
class Guard {
 public:
  Guard() {
    if (!globals().detaching) {
      globals().mutex.lock();
      held_ = true;
    } else {
      held_ = globals().mutex.try_lock_for(std::chrono::seconds(1));
    }
  }
  ~Guard() {
    // After a try that timed out the mutex belongs to another thread, so only a lock that was
    // really taken is given back.
    if (held_) globals().mutex.unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool held_ = false;
};

// Private messages of the runtime's window. A step or probe message carries its id in wParam, the
// driver's carries a heap-allocated function in lParam that the receiver deletes, and the report's
// carries nothing.
constexpr UINT kStepMessage = WM_APP + 1;
constexpr UINT kProbeMessage = WM_APP + 2;
constexpr UINT kDriverMessage = WM_APP + 3;
constexpr UINT kReportMessage = WM_APP + 4;
constexpr const wchar_t* kWindowClass = L"QorvaneStandInWebView2Runtime";

// The first environment made on the calling thread, or null on a thread without one. reportChanged
// uses it to decide whether the caller may write the report itself.
EnvState* envOfThread() {
  Guard lock;
  for (auto* env : globals().environments) {
    if (env->thread == GetCurrentThreadId()) return env;
  }
  return nullptr;
}

void runStep(EnvState& env, UINT_PTR id) {
  auto it = env.steps.find(id);
  if (it == env.steps.end()) return;
  // The step is taken out of the table before it runs, because a step may post others and so
  // change the table. An id that is not found any more does nothing.
  auto [view, step] = std::move(it->second);
  env.steps.erase(it);
  if (view) {
    // Returning here destroys the step unrun, and with it its hold on the program's completion
    // handler.
    if (view->closed) return;  // its count went with the close
    // Lowered before the step runs; whatever the step posts in turn counts itself again.
    --view->pending;
  }
  step();
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until makeWindow has stored it, which is the case for the messages sent while the window
  // is being created. The step cases test for that.
  auto* env = reinterpret_cast<EnvState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kStepMessage:
      if (env) runStep(*env, static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_TIMER:
      // A timer repeats until it is killed, so it is killed first and each delayed step runs once.
      // The timer's id is the step's id.
      KillTimer(window, wParam);
      if (env) runStep(*env, static_cast<UINT_PTR>(wParam));
      return 0;
    case kProbeMessage: {
      // Dispatched while the handler still runs: a nested message loop.
      const char* event = nullptr;
      {
        Guard lock;
        // Normally the handler has returned by now and ~Probe removed the entry, so nothing is
        // found. An entry that is still there means that this message was dispatched inside the
        // handler; removing it keeps the breach from being recorded twice.
        auto found = globals().probes.find(static_cast<UINT_PTR>(wParam));
        if (found != globals().probes.end()) {
          event = found->second;
          globals().probes.erase(found);
        }
      }
      // Outside the lock's scope, because recording a violation may write the whole report file.
      if (event) violation(std::string("a message loop ran inside the ") + event + " handler");
      return 0;
    }
    case kDriverMessage: {
      // Takes ownership of the function that the sender allocated, so it is deleted once it has
      // run.
      std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lParam));
      (*action)();
      return 0;
    }
    case kReportMessage: writeReportNow(); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Must run on the environment's thread: Windows delivers a window's messages to the thread that
// created it, and that is what brings each step back to it. Null when creation failed, which
// createEnvironment turns into an error.
HWND makeWindow(EnvState* env) {
  static std::once_flag registered;
  // The class is shared by all environments of the process and registered for the first one.
  std::call_once(registered, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = globals().module;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
  });
  // HWND_MESSAGE makes it a message-only window: it is never shown and receives no broadcasts.
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, globals().module, nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(env));
  return window;
}

// Posts a probe before a handler runs: dispatched before the handler returned,
// the thread ran a nested message loop (a modal dialog, a message box), which is
// recorded at once, while the loop still runs.
class Probe {
 public:
  Probe(EnvState& env, const char* event) {
    // The entry is made before the message is posted and lives as long as this object. The message
    // itself is not taken back; when it arrives after the handler returned, it finds no entry and
    // has no effect.
    id_ = ++globals().nextStep;
    {
      Guard lock;
      globals().probes[id_] = event;
    }
    PostMessageW(env.window, kProbeMessage, id_, 0);
  }
  ~Probe() {
    Guard lock;
    globals().probes.erase(id_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

 private:
  UINT_PTR id_;
};

}  // namespace

// Queues a step on the environment's thread. With a `view` the step counts as pending and is
// dropped if the view closes first; with null it runs regardless, as the handover of a new
// environment or controller does. The table has no lock of its own, so this belongs on the
// environment's thread.
void post(EnvState& env, ViewState* view, std::function<void()> step, UINT delayMs) {
  const UINT_PTR id = ++globals().nextStep;
  // Stored before the message goes out, since the message carries nothing but the id.
  env.steps[id] = {view, std::move(step)};
  if (view) ++view->pending;
  // Without a delay the steps keep the order in which they were posted. A delayed one comes by
  // WM_TIMER, which Windows delivers only when no posted message is waiting, so it cannot overtake
  // steps already queued.
  const bool posted =
      delayMs ? SetTimer(env.window, id, delayMs, nullptr) != 0 : PostMessageW(env.window, kStepMessage, id, 0) != 0;
  // When Windows takes neither the message nor the timer, the step would never run, so the entry
  // and its count are undone and viewIdle does not wait for it.
  if (!posted) {
    env.steps.erase(id);
    if (view) --view->pending;
  }
}

// These hand out the bare lists; registryMutex is the lock that belongs to them.
std::recursive_timed_mutex& registryMutex() { return globals().mutex; }
std::vector<EnvState*>& environments() { return globals().environments; }
std::vector<ViewState*>& views() { return globals().views; }

// Finds closed views too, so callers test `closed` themselves. An id that was never given out, 0
// included, gives null.
ViewState* findView(int id) {
  Guard lock;
  for (auto* v : globals().views) {
    if (v->id == id) return v;
  }
  return nullptr;
}

void violation(const std::string& text) {
  {
    // The lock ends before reportChanged, so other threads are not kept waiting while the file is
    // written.
    Guard lock;
    globals().violations.push_back(text);
  }
  reportChanged();
}

void unimplementedMethod(const std::string& method) {
  {
    Guard lock;
    auto& list = globals().unimplemented;
    // A method is listed once however often it is called, in the order of the first calls.
    if (std::find(list.begin(), list.end(), json(method)) == list.end()) list.push_back(method);
  }
  reportChanged();
}

void reportChanged() {
  if (globals().reportPath.empty()) return;
  // A thread that has an environment writes the report itself. Any other thread asks the newest
  // environment's window to do it, and before there is an environment it does nothing, so the
  // change is written with the next one or at the process's end.
  if (envOfThread()) {
    writeReportNow();
    return;
  }
  Guard lock;
  if (!globals().environments.empty()) PostMessageW(globals().environments.back()->window, kReportMessage, 0, 0);
}

void writeReportNow() {
  if (globals().reportPath.empty()) return;
  if (globals().detaching) {
    // A process that never used the runtime (one that only asked for its
    // version, say) leaves another's report alone.
    Guard lock;
    if (globals().environments.empty() && globals().violations.empty() && globals().unimplemented.empty()) return;
  }
  std::string text;
  try {
    // The replace handler turns bytes that are not UTF-8 into a replacement character where dump
    // would otherwise throw. If it fails all the same, the report on disk stays as it was.
    text = reportJson().dump(2, ' ', false, json::error_handler_t::replace);
  } catch (...) {
    return;
  }
  // Written beside the report and then moved over it, so that a reader finds either the old report
  // or the new one and not a half-written file.
  const std::wstring temp = globals().reportPath + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
  // Only a complete file takes the report's place. After a short or failed write the temporary
  // file is removed and the previous report stays.
  if (ok && written == text.size()) {
    MoveFileExW(temp.c_str(), globals().reportPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  } else {
    DeleteFileW(temp.c_str());
  }
}

// ---------------------------------------------------------------------------
// Tracked.

Tracked::Tracked(const char* className, EnvState* env, ViewState* view)
    : className_(className), env_(env), view_(view) {
  // Construction registers the object but takes no reference: whoever makes one calls AddRef for
  // the holder it is given to.
  Guard lock;
  globals().objects.push_back(this);
}

ULONG Tracked::addRef() {
  if (env_ && GetCurrentThreadId() != env_->thread) {
    violation(std::string(className_) + "::AddRef called from another thread");
  }
  // A count of zero is normal for an object that was just made, so everHeld_ tells a first
  // reference from one taken after the last was given up.
  if (refs_ == 0 && everHeld_) violation(std::string(className_) + " used after its last release");
  everHeld_ = true;
  return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG Tracked::release() {
  if (env_ && GetCurrentThreadId() != env_->thread) {
    violation(std::string(className_) + "::Release called from another thread");
  }
  // The count is not lowered below zero, so one release too many is recorded without upsetting the
  // references taken afterwards.
  if (refs_ <= 0) {
    violation(std::string(className_) + " released once too often");
    return 0;
  }
  // Reaching zero does not delete the object. A program that uses it later still finds a live
  // object, and the use becomes a recorded violation instead of a crash.
  return static_cast<ULONG>(InterlockedDecrement(&refs_));
}

// The check at the start of the interface methods. A call from another thread is recorded and
// refused; a use after the last release is recorded but still answered; a method of a closable
// object whose view was closed is refused with ERROR_INVALID_STATE and not recorded.
HRESULT Tracked::enter(const char* method) {
  if (env_ && GetCurrentThreadId() != env_->thread) {
    violation(std::string(method) + " called from another thread");
    return RPC_E_WRONG_THREAD;
  }
  if (refs_ == 0 && everHeld_) violation(std::string(className_) + " used after its last release");
  if (closable() && view_ && view_->closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  return S_OK;
}

HRESULT Tracked::unimplemented(const char* method) {
  // The check comes first, so a call that would have been refused anyway is not listed as an
  // unimplemented method.
  const HRESULT entered = enter(method);
  if (FAILED(entered)) return entered;
  unimplementedMethod(method);
  return E_NOTIMPL;
}

// The one QueryInterface behind all classes. The same `self` answers each of the listed ids, so
// they must all belong to one chain of interfaces inheriting from each other; a class with two
// chains calls this once for each.
HRESULT Tracked::query(REFIID iid, void** out, void* self, std::initializer_list<IID> iids) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (env_ && GetCurrentThreadId() != env_->thread) {
    violation(std::string(className_) + "::QueryInterface called from another thread");
    return RPC_E_WRONG_THREAD;
  }
  // IUnknown is answered without being listed. The reference is counted only on a match, and on a
  // refusal `out` has already been nulled.
  if (IsEqualIID(iid, IID_IUnknown) ||
      std::any_of(iids.begin(), iids.end(), [&](const IID& i) { return IsEqualIID(i, iid); })) {
    *out = self;
    addRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Sends the reference methods of the COM interface to Tracked's counter. Each concrete class needs
// it, since the interface declares the two as pure virtual.
#define STAND_IN_REFS                                                  \
  ULONG STDMETHODCALLTYPE AddRef() override { return this->addRef(); } \
  ULONG STDMETHODCALLTYPE Release() override { return this->release(); }

// Belongs at the top of a method, ahead of any use of the view's state, because it returns from
// that method when the call is refused. The do-while lets it stand as one statement with a
// semicolon.
#define STAND_IN_ENTER(name)                    \
  do {                                          \
    const HRESULT entered_ = this->enter(name); \
    if (FAILED(entered_)) return entered_;      \
  } while (0)

// Also takes a condition over more than one pointer, as in `name && value`, hence the inner
// parentheses.
#define STAND_IN_OUT(p)         \
  do {                          \
    if (!(p)) return E_POINTER; \
  } while (0)

namespace {

// E_BOUNDS, which mingw-w64's headers lack.
constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000BL);

// The program's completion handler, held until its step ran or was dropped (a
// closed view's steps never run; their handlers are let go all the same).
template <typename T>
std::shared_ptr<T> hold(T* handler) {
  // A missing handler gives an empty pointer, which the steps test before they invoke it. A shared
  // pointer is used because a step is a std::function and its captures must be copyable; the one
  // reference goes when the last copy does.
  if (!handler) return nullptr;
  handler->AddRef();
  return std::shared_ptr<T>(handler, [](T* held) { held->Release(); });
}

// Hands an object out with a reference for the caller. A null object is a valid answer, null with
// S_OK, as for a response that nobody set. Callers name T where the object's class has to become
// its interface.
template <typename T>
HRESULT giveObject(T* object, T** out) {
  if (!out) return E_POINTER;
  *out = object;
  if (object) object->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Headers.

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Reads "Name: value" lines ended by "\r\n" or "\n": "Content-Type: text/html\r\n" gives the pair
// "Content-Type" and "text/html". Order and repeated names are kept.
HeaderList parseHeaders(const std::string& text) {
  HeaderList out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    // An empty line, a line without a colon and one with no name before the colon are left out
    // without an error.
    if (colon == std::string::npos || colon == 0) continue;
    std::string value = line.substr(colon + 1);
    // For a value of blanks only, nothing is found and npos makes erase remove it all, leaving an
    // empty value.
    value.erase(0, value.find_first_not_of(" \t"));
    out.emplace_back(line.substr(0, colon), value);
  }
  return out;
}

json headersJson(const HeaderList& list) {
  json out = json::object();
  for (const auto& [name, value] : list) {
    // Repeated headers are joined with a comma: two "Vary" lines "a" and "b" give "a, b". Keys are
    // compared with their letter case here, so "Vary" and "vary" stay separate entries, unlike in
    // the COM objects' lookups.
    if (out.contains(name)) {
      out[name] = out[name].get<std::string>() + ", " + value;
    } else {
      out[name] = value;
    }
  }
  return out;
}

class HeaderIterator final : public ICoreWebView2HttpHeadersCollectionIteratorStubs<Tracked> {
 public:
  // Works on its own copy of the list, so headers changed after the iterator was taken do not
  // disturb it.
  HeaderIterator(EnvState* env, ViewState* view, HeaderList list)
      : ICoreWebView2HttpHeadersCollectionIteratorStubs("CoreWebView2HttpHeadersCollectionIterator", env, view),
        list_(std::move(list)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2HttpHeadersCollectionIterator*>(this),
                 {__uuidof(ICoreWebView2HttpHeadersCollectionIterator)});
  }
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    STAND_IN_ENTER("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
    STAND_IN_OUT(name && value);
    // Past the last header, or for an empty list, there is no current one and the answer is
    // E_BOUNDS.
    if (at_ >= list_.size()) return kBounds;
    giveString(list_[at_].first, name);
    return giveString(list_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    STAND_IN_ENTER("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
    STAND_IN_OUT(has);
    *has = at_ < list_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) override {
    STAND_IN_ENTER("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
    STAND_IN_OUT(hasNext);
    // The position stops at the list's size, so further calls stay at the end. With one header the
    // first MoveNext already answers FALSE.
    if (at_ < list_.size()) ++at_;
    *hasNext = at_ < list_.size();
    return S_OK;
  }

 private:
  HeaderList list_;
  std::size_t at_ = 0;
};

// The entries of a name whatever its letter case, in their order. GetHeader takes the first of
// them and GetHeaders iterates over them all.
HeaderList matching(const HeaderList& list, const std::string& name) {
  HeaderList out;
  for (const auto& h : list) {
    if (equalNoCase(h.first, name)) out.push_back(h);
  }
  return out;
}

// Headers of a request, which the program may change. `list` is public so that the runtime's own
// code can reach it without going through the COM methods.
class RequestHeaders final : public ICoreWebView2HttpRequestHeadersStubs<Tracked> {
 public:
  RequestHeaders(EnvState* env, ViewState* view, HeaderList list_)
      : ICoreWebView2HttpRequestHeadersStubs("CoreWebView2HttpRequestHeaders", env, view), list(std::move(list_)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2HttpRequestHeaders*>(this),
                 {__uuidof(ICoreWebView2HttpRequestHeaders)});
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::GetHeader");
    STAND_IN_OUT(value);
    const auto found = matching(list, narrow(name));
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return giveString(found.front().second, value);
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::GetHeaders");
    STAND_IN_OUT(out);
    *out = new HeaderIterator(env(), view(), matching(list, narrow(name)));
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::Contains");
    STAND_IN_OUT(value);
    *value = !matching(list, narrow(name)).empty();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::SetHeader");
    const std::string n = narrow(name);
    // Replaces: the entries of that name go, whatever their letter case, and a single new one is
    // added at the end.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& h) { return equalNoCase(h.first, n); }),
               list.end());
    list.emplace_back(n, narrow(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::RemoveHeader");
    const std::string n = narrow(name);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& h) { return equalNoCase(h.first, n); }),
               list.end());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
    STAND_IN_ENTER("ICoreWebView2HttpRequestHeaders::GetIterator");
    STAND_IN_OUT(out);
    *out = new HeaderIterator(env(), view(), list);
    (*out)->AddRef();
    return S_OK;
  }

  HeaderList list;
};

class ResponseHeaders final : public ICoreWebView2HttpResponseHeadersStubs<Tracked> {
 public:
  // Belongs to no view, since a response is made by the environment before it is given to a
  // request. reportJson counts references per closed view, so these objects do not appear among
  // the leaks.
  ResponseHeaders(EnvState* env, HeaderList list_)
      : ICoreWebView2HttpResponseHeadersStubs("CoreWebView2HttpResponseHeaders", env, nullptr),
        list(std::move(list_)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2HttpResponseHeaders*>(this),
                 {__uuidof(ICoreWebView2HttpResponseHeaders)});
  }
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2HttpResponseHeaders::AppendHeader");
    // Appends without looking for the same name, unlike a request's SetHeader, so a header can
    // occur more than once.
    list.emplace_back(narrow(name), narrow(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    STAND_IN_ENTER("ICoreWebView2HttpResponseHeaders::Contains");
    STAND_IN_OUT(value);
    *value = !matching(list, narrow(name)).empty();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    STAND_IN_ENTER("ICoreWebView2HttpResponseHeaders::GetHeader");
    STAND_IN_OUT(value);
    const auto found = matching(list, narrow(name));
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return giveString(found.front().second, value);
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) override {
    STAND_IN_ENTER("ICoreWebView2HttpResponseHeaders::GetHeaders");
    STAND_IN_OUT(out);
    *out = new HeaderIterator(env(), nullptr, matching(list, narrow(name)));
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
    STAND_IN_ENTER("ICoreWebView2HttpResponseHeaders::GetIterator");
    STAND_IN_OUT(out);
    *out = new HeaderIterator(env(), nullptr, list);
    (*out)->AddRef();
    return S_OK;
  }

  HeaderList list;
};

// ---------------------------------------------------------------------------
// Requests and responses.

class Request final : public ICoreWebView2WebResourceRequestStubs<Tracked> {
 public:
  Request(EnvState* env, ViewState* view, std::string uri_, std::string method_)
      : ICoreWebView2WebResourceRequestStubs("CoreWebView2WebResourceRequest", env, view),
        uri(std::move(uri_)),
        method(std::move(method_)),
        headers(new RequestHeaders(env, view, {{"Accept", "*/*"}})) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2WebResourceRequest*>(this),
                 {__uuidof(ICoreWebView2WebResourceRequest)});
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::get_Uri");
    return giveString(uri, out);
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::put_Uri");
    // Changes what the getter answers afterwards. The request itself is not sent anywhere: its
    // outcome is read from the event's response alone.
    uri = narrow(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::get_Method");
    return giveString(method, out);
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::put_Method");
    method = narrow(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::get_Content");
    STAND_IN_OUT(out);
    *out = nullptr;  // the stand-in's page sends no bodies
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override {
    // Accepts a body and keeps nothing of it.
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::put_Content");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequest::get_Headers");
    return giveObject<ICoreWebView2HttpRequestHeaders>(headers, out);
  }

  std::string uri;
  std::string method;
  RequestHeaders* headers;
};

class Response final : public ICoreWebView2WebResourceResponseStubs<Tracked> {
 public:
  Response(EnvState* env, IStream* content_, int status_, std::string reason_, HeaderList list)
      : ICoreWebView2WebResourceResponseStubs("CoreWebView2WebResourceResponse", env, nullptr),
        content(content_),
        status(status_),
        reason(std::move(reason_)),
        headers(new ResponseHeaders(env, std::move(list))) {
    // The stream stays the program's object; the response holds a reference so that the body can
    // still be read after the program has let go of it.
    if (content) content->AddRef();
  }
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2WebResourceResponse*>(this),
                 {__uuidof(ICoreWebView2WebResourceResponse)});
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::get_Content");
    return giveObject(content, out);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::put_Content");
    // The new stream is taken before the old one is released, so putting the stream already held
    // does not end its last reference.
    if (value) value->AddRef();
    if (content) content->Release();
    content = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::get_Headers");
    return giveObject<ICoreWebView2HttpResponseHeaders>(headers, out);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::get_StatusCode");
    STAND_IN_OUT(out);
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::put_StatusCode");
    status = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
    return giveString(reason, out);
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceResponse::put_ReasonPhrase");
    reason = narrow(value);
    return S_OK;
  }

  // The body, read from the stream's current position as the browser reads it.
  std::string readBody() {
    // The stream is not rewound, neither before nor after. A program that left it at its end
    // serves an empty body, and a second call continues where the first one stopped.
    std::string body;
    if (!content) return body;
    char buffer[8192];
    for (;;) {
      ULONG got = 0;
      const HRESULT read = content->Read(buffer, sizeof buffer, &got);
      // The bytes are kept before the result is looked at, because a stream may return its last
      // bytes together with S_FALSE.
      if (got > 0) body.append(buffer, got);
      if (FAILED(read) || read == S_FALSE || got == 0) break;
    }
    return body;
  }

  IStream* content;
  int status;
  std::string reason;
  ResponseHeaders* headers;
};

// ---------------------------------------------------------------------------
// Deferrals: an event's outcome is read when its handlers returned, or, when one
// took a deferral, when the last deferral completed.

struct Outcome {
  // One Outcome is shared by an event's arguments, the deferrals taken from them and the step that
  // finishes the event, so it lives until the last of these is gone.
  const char* event = "";
  // Taken and completed deferrals are counted separately; the event is still open while fewer were
  // completed than taken.
  int deferrals = 0;
  int completed = 0;
  // Until this is set, completing a deferral does not finish the event. A handler may take one and
  // complete it before it returns, and raiseDeferrable then finishes the event itself.
  bool handlersReturned = false;
  // From here on the puts on the arguments are refused and recorded by Settled::open.
  bool settled = false;
  bool abandoned = false;
  // Set only when a deferral was still open after the handlers returned; otherwise the outcome is
  // read on the spot and this stays empty.
  std::function<void()> finish;
};

class Deferral final : public ICoreWebView2DeferralStubs<Tracked> {
 public:
  Deferral(EnvState* env, ViewState* view, std::shared_ptr<Outcome> outcome)
      : ICoreWebView2DeferralStubs("CoreWebView2Deferral", env, view), outcome_(std::move(outcome)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2Deferral*>(this), {__uuidof(ICoreWebView2Deferral)});
  }
  HRESULT STDMETHODCALLTYPE Complete() override {
    STAND_IN_ENTER("ICoreWebView2Deferral::Complete");
    // Kept per deferral, so that completing one twice cannot stand in for another that is still
    // open.
    if (done_) {
      violation("the deferral of a " + std::string(outcome_->event) + " event was completed twice");
      return S_OK;
    }
    done_ = true;
    ++outcome_->completed;
    // The last of the deferrals settles the event. With two taken, the first Complete leaves 1 of
    // 2 and does nothing more; the second makes it 2 of 2 and posts the finish.
    if (outcome_->handlersReturned && outcome_->completed == outcome_->deferrals && !outcome_->abandoned) {
      outcome_->settled = true;
      // Read after the call returned, as a posted step.
      auto outcome = outcome_;
      // Posted without a view: raiseDeferrable already counts the open event as pending, and the
      // finish it stores checks itself whether the view was closed.
      post(*env(), nullptr, [outcome] {
        if (!outcome->abandoned && outcome->finish) outcome->finish();
      });
    }
    return S_OK;
  }

 private:
  std::shared_ptr<Outcome> outcome_;
  bool done_ = false;
};

// The part of a deferrable event's arguments that takes the deferral and
// refuses changes once the outcome was read.
class Settled {
 public:
  explicit Settled(std::shared_ptr<Outcome> outcome_) : outcome(std::move(outcome_)) {}
  // Whether a put may still change the outcome; a violation otherwise.
  bool open(const char* method) const {
    // When this answers false the callers still return S_OK and leave the value as it was, so a
    // late put shows up in the violations and not as a failed call.
    if (!outcome->settled) return true;
    violation(std::string(method) +
              (outcome->deferrals ? " called after its deferral completed" : " called after its handler returned"));
    return false;
  }
  HRESULT deferral(EnvState* env, ViewState* view, ICoreWebView2Deferral** out) const {
    STAND_IN_OUT(out);
    // Once settled, no deferral can be taken. While another one is pending it still can, and the
    // event then waits for both.
    if (outcome->settled) {
      *out = nullptr;
      violation(std::string("a deferral of a ") + outcome->event + " event was taken after its handler returned");
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // Counted before the handler returns, which is how raiseDeferrable learns that it must wait.
    ++outcome->deferrals;
    *out = new Deferral(env, view, outcome);
    (*out)->AddRef();
    return S_OK;
  }

  std::shared_ptr<Outcome> outcome;
};

}  // namespace

// ---------------------------------------------------------------------------
// Settings.

class Settings final : public ICoreWebView2Settings8Stubs<Tracked> {
 public:
  // Holds no values of its own. They live in the view's settingValues under the setting's name, so
  // the state and the rest of the runtime read the same ones.
  Settings(EnvState* env, ViewState* view) : ICoreWebView2Settings8Stubs("CoreWebView2Settings", env, view) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2Settings8*>(this),
                 {__uuidof(ICoreWebView2Settings), __uuidof(ICoreWebView2Settings2), __uuidof(ICoreWebView2Settings3),
                  __uuidof(ICoreWebView2Settings4), __uuidof(ICoreWebView2Settings5), __uuidof(ICoreWebView2Settings6),
                  __uuidof(ICoreWebView2Settings7), __uuidof(ICoreWebView2Settings8)});
  }

// Makes the getter and setter of one BOOL setting, with its name as the key. The key must be in
// defaultSettings with a boolean value, or get<bool> throws. Each put is also logged in
// settingsPut in call order, even when it changes nothing.
#define STAND_IN_BOOL_SETTING(Interface, Name)                                   \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {                   \
    STAND_IN_ENTER(#Interface "::get_" #Name);                                   \
    STAND_IN_OUT(value);                                                         \
    *value = view()->settingValues[#Name].get<bool>() ? TRUE : FALSE;            \
    return S_OK;                                                                 \
  }                                                                              \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                    \
    STAND_IN_ENTER(#Interface "::put_" #Name);                                   \
    view()->settingValues[#Name] = value != FALSE;                               \
    view()->settingsPut.push_back({{"name", #Name}, {"value", value != FALSE}}); \
    return S_OK;                                                                 \
  }

  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, IsScriptEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, IsWebMessageEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, AreDefaultScriptDialogsEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, IsStatusBarEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, AreDevToolsEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, AreDefaultContextMenusEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, AreHostObjectsAllowed)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, IsZoomControlEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings, IsBuiltInErrorPageEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings3, AreBrowserAcceleratorKeysEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings4, IsPasswordAutosaveEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings4, IsGeneralAutofillEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings5, IsPinchZoomEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings6, IsSwipeNavigationEnabled)
  STAND_IN_BOOL_SETTING(ICoreWebView2Settings8, IsReputationCheckingRequired)
#undef STAND_IN_BOOL_SETTING

  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    STAND_IN_ENTER("ICoreWebView2Settings2::get_UserAgent");
    // An absent default here would make get throw as well, so the key has to stay in
    // defaultSettings. A put of null stores an empty text.
    return giveString(view()->settingValues["UserAgent"].get<std::string>(), value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2Settings2::put_UserAgent");
    view()->settingValues["UserAgent"] = narrow(value);
    view()->settingsPut.push_back({{"name", "UserAgent"}, {"value", narrow(value)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) override {
    STAND_IN_ENTER("ICoreWebView2Settings7::get_HiddenPdfToolbarItems");
    STAND_IN_OUT(value);
    *value = static_cast<COREWEBVIEW2_PDF_TOOLBAR_ITEMS>(view()->settingValues["HiddenPdfToolbarItems"].get<int>());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) override {
    STAND_IN_ENTER("ICoreWebView2Settings7::put_HiddenPdfToolbarItems");
    view()->settingValues["HiddenPdfToolbarItems"] = static_cast<int>(value);
    view()->settingsPut.push_back({{"name", "HiddenPdfToolbarItems"}, {"value", static_cast<int>(value)}});
    return S_OK;
  }

 protected:
  // After the view's close each of these getters and setters answers ERROR_INVALID_STATE, by way
  // of enter.
  bool closable() const override { return true; }
};

namespace {

// The starting values of each view. Each key is spelled as in the getter that reads it and holds
// the type which that getter asks for.
json defaultSettings() {
  return {{"IsScriptEnabled", true},
          {"IsWebMessageEnabled", true},
          {"AreDefaultScriptDialogsEnabled", true},
          {"IsStatusBarEnabled", true},
          {"AreDevToolsEnabled", true},
          {"AreDefaultContextMenusEnabled", true},
          {"AreHostObjectsAllowed", true},
          {"IsZoomControlEnabled", true},
          {"IsBuiltInErrorPageEnabled", true},
          {"UserAgent",
           "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
           "Safari/537.36 Edg/131.0.2903.40"},
          {"AreBrowserAcceleratorKeysEnabled", true},
          {"IsPasswordAutosaveEnabled", false},
          {"IsGeneralAutofillEnabled", true},
          {"IsPinchZoomEnabled", true},
          {"IsSwipeNavigationEnabled", true},
          {"HiddenPdfToolbarItems", 0},
          {"IsReputationCheckingRequired", true}};
}

// ---------------------------------------------------------------------------
// Handler registrations.

HRESULT addHandler(std::map<std::string, std::vector<Registration>>& table, const char* event, IUnknown* handler,
                   EventRegistrationToken* token) {
  // Registers a handler under the event's name. The name is also what decides, when the event is
  // raised, which interface the stored IUnknown is cast back to, so it must go with one handler
  // type.
  if (!token) return E_POINTER;
  if (!handler) return E_INVALIDARG;
  // This reference is held until removeHandler or closeView gives it back.
  handler->AddRef();
  const std::int64_t value = ++globals().nextToken;
  table[event].push_back({value, handler});
  token->value = value;
  return S_OK;
}

HRESULT removeHandler(std::map<std::string, std::vector<Registration>>& table, json& unknownTokens, const char* event,
                      EventRegistrationToken token) {
  auto& list = table[event];
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const Registration& r) { return r.token == token.value; });
  if (found == list.end()) {
    // A token that is unknown, already removed or from another view is noted for the state and
    // still answered with S_OK, so the program does not see it fail.
    unknownTokens.push_back({{"event", event}, {"token", token.value}});
    return S_OK;
  }
  IUnknown* handler = found->handler;
  // The entry leaves the table before the reference is released, because the last Release may run
  // the program's destructor, which must not find the handler registered any more.
  list.erase(found);
  handler->Release();
  return S_OK;
}

// Calls each handler registered for `event` (those removed meanwhile are
// skipped; the view's closing stops the round).
template <typename Handler, typename Sender, typename Args>
void invokeHandlers(std::map<std::string, std::vector<Registration>>& table, const char* event, Sender* sender,
                    Args* args, const bool* closed) {
  const auto found = table.find(event);
  if (found == table.end()) return;
  // A copy, since a handler may add or remove handlers while the round runs. One added meanwhile
  // is not called before the next event.
  const std::vector<Registration> list = found->second;
  for (const auto& r : list) {
    // A null `closed` is for the environment's events, which have no view that could be closed.
    if (closed && *closed) return;
    // Looked up again for each handler, because an earlier one may have changed the table; the
    // copy alone would still call a handler that was removed.
    const auto& now = table[event];
    if (std::none_of(now.begin(), now.end(), [&](const Registration& n) { return n.token == r.token; })) continue;
    // The round's own reference keeps the handler alive if it removes itself from inside Invoke.
    r.handler->AddRef();
    static_cast<Handler*>(r.handler)->Invoke(sender, args);
    r.handler->Release();
  }
}

}  // namespace

// Makes the add and remove methods of one event. The class supplies state(), whose result must
// have `handlers` and `unknownTokens`, as the view's and the environment's both do. The event's
// name becomes the key, so raising it takes exactly the same spelling.
#define STAND_IN_EVENT(Interface, Name, Handler)                                                   \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    STAND_IN_ENTER(#Interface "::add_" #Name);                                                     \
    return addHandler(state()->handlers, #Name, handler, token);                                   \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    STAND_IN_ENTER(#Interface "::remove_" #Name);                                                  \
    return removeHandler(state()->handlers, state()->unknownTokens, #Name, token);                 \
  }

// ---------------------------------------------------------------------------
// The web view.

class WebView final : public ICoreWebView2_4Stubs<Tracked> {
 public:
  WebView(EnvState* env, ViewState* view) : ICoreWebView2_4Stubs("CoreWebView2", env, view) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(
        iid, out, static_cast<ICoreWebView2_4*>(this),
        {__uuidof(ICoreWebView2), __uuidof(ICoreWebView2_2), __uuidof(ICoreWebView2_3), __uuidof(ICoreWebView2_4)});
  }
  // The name under which STAND_IN_EVENT expects the owner of the handler table.
  ViewState* state() const { return view(); }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_Source");
    // The address of the committed document and not of a navigation on its way. Before the first
    // document it is "about:blank".
    const Document* d = state()->current();
    return giveString(d ? d->url : "about:blank", out);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE Stop() override {
    STAND_IN_ENTER("ICoreWebView2::Stop");
    // Each stage compares its navigation's number with this one, so zero drops the stages still to
    // come, and no NavigationCompleted follows. A navigation that is only queued has no number yet
    // and still starts.
    state()->currentNavigation = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GoBack() override {
    STAND_IN_ENTER("ICoreWebView2::GoBack");
    return S_OK;  // no history
  }
  HRESULT STDMETHODCALLTYPE GoForward() override {
    STAND_IN_ENTER("ICoreWebView2::GoForward");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_CanGoBack");
    STAND_IN_OUT(out);
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_CanGoForward");
    STAND_IN_OUT(out);
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_DocumentTitle");
    return giveString("", out);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_ContainsFullScreenElement");
    STAND_IN_OUT(out);
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) override {
    STAND_IN_ENTER("ICoreWebView2::get_BrowserProcessId");
    // There is no separate browser process here, so the program is told its own.
    STAND_IN_OUT(out);
    *out = GetCurrentProcessId();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    STAND_IN_ENTER("ICoreWebView2::AddWebResourceRequestedFilter");
    if (!uri) return E_INVALIDARG;
    // Filters are kept in order and may repeat; one match is enough for a request to raise the
    // event.
    state()->filters.emplace_back(narrow(uri), context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                             const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    STAND_IN_ENTER("ICoreWebView2::RemoveWebResourceRequestedFilter");
    if (!uri) return E_INVALIDARG;
    auto& filters = state()->filters;
    // Text and context must both be the ones that were added. Of a filter added twice, one call
    // takes away one.
    const auto found = std::find(filters.begin(), filters.end(), std::make_pair(narrow(uri), context));
    if (found == filters.end()) return E_INVALIDARG;
    filters.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** out) override;

  // Each line defines an add and remove pair. A registration shows up in the state's handler
  // counts whether or not the event ever comes.
  STAND_IN_EVENT(ICoreWebView2, NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STAND_IN_EVENT(ICoreWebView2, ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  STAND_IN_EVENT(ICoreWebView2, SourceChanged, ICoreWebView2SourceChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STAND_IN_EVENT(ICoreWebView2, FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  STAND_IN_EVENT(ICoreWebView2, PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, ContainsFullScreenElementChanged,
                 ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  STAND_IN_EVENT(ICoreWebView2, WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
  STAND_IN_EVENT(ICoreWebView2_2, WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler)
  STAND_IN_EVENT(ICoreWebView2_2, DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  STAND_IN_EVENT(ICoreWebView2_4, FrameCreated, ICoreWebView2FrameCreatedEventHandler)
  STAND_IN_EVENT(ICoreWebView2_4, DownloadStarting, ICoreWebView2DownloadStartingEventHandler)

 protected:
  bool closable() const override { return true; }
};

// ---------------------------------------------------------------------------
// The controller.

namespace {
// Declared ahead because the controllers' Close needs it, while its body needs the events and
// visuals defined further down.
void closeView(ViewState& v, const char* by);
}

// What both controllers (windowed, and visual hosting's composition controller)
// do alike.
template <typename Base>
class ControllerParts : public Base {
 public:
  using Base::Base;
  // Shared by both controllers, so each reads and writes the same ViewState fields through it.
  ViewState* state() const { return this->view(); }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2Controller::get_IsVisible");
    STAND_IN_OUT(out);
    *out = state()->visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    STAND_IN_ENTER("ICoreWebView2Controller::put_IsVisible");
    // Visibility, bounds, zoom and parent are recorded for the state and have no further effect on
    // the page.
    state()->visible = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    STAND_IN_ENTER("ICoreWebView2Controller::get_Bounds");
    STAND_IN_OUT(out);
    *out = state()->bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    STAND_IN_ENTER("ICoreWebView2Controller::put_Bounds");
    state()->bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override {
    STAND_IN_ENTER("ICoreWebView2Controller::get_ZoomFactor");
    STAND_IN_OUT(out);
    *out = state()->zoom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override {
    STAND_IN_ENTER("ICoreWebView2Controller::put_ZoomFactor");
    state()->zoom = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override {
    STAND_IN_ENTER("ICoreWebView2Controller::SetBoundsAndZoomFactor");
    state()->bounds = bounds;
    state()->zoom = zoom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    STAND_IN_ENTER("ICoreWebView2Controller::MoveFocus");
    const char* name = reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ? "programmatic"
                       : reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT       ? "next"
                       : reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS   ? "previous"
                                                                             : nullptr;
    // A reason outside the three known ones is refused and not recorded.
    if (!name) return E_INVALIDARG;
    state()->focusMoves.push_back(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override {
    STAND_IN_ENTER("ICoreWebView2Controller::get_ParentWindow");
    STAND_IN_OUT(out);
    *out = state()->parent;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND value) override {
    STAND_IN_ENTER("ICoreWebView2Controller::put_ParentWindow");
    state()->parent = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    STAND_IN_ENTER("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
    ++state()->positionNotices;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    STAND_IN_ENTER("ICoreWebView2Controller::Close");
    // "app" marks a close the program asked for; closeView then also notes which handlers were
    // still registered. Afterwards the other methods of this controller are refused.
    closeView(*state(), "app");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    STAND_IN_ENTER("ICoreWebView2Controller::get_CoreWebView2");
    // The same web view object each time, with a new reference for the caller. After Close this
    // getter is refused, but a web view taken earlier is still there to be released.
    return giveObject<ICoreWebView2>(state()->view, out);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) override {
    STAND_IN_ENTER("ICoreWebView2Controller2::get_DefaultBackgroundColor");
    STAND_IN_OUT(out);
    // The four numbers are kept in the order alpha, red, green, blue, the order of the structure's
    // own fields; the put below stores them the same way.
    const auto& c = state()->background;
    *out = {static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]), static_cast<BYTE>(c[2]), static_cast<BYTE>(c[3])};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    STAND_IN_ENTER("ICoreWebView2Controller2::put_DefaultBackgroundColor");
    // Documented: only fully opaque or fully transparent colours.
    if (value.A != 0 && value.A != 255) return E_INVALIDARG;
    state()->background = {value.A, value.R, value.G, value.B};
    return S_OK;
  }

  STAND_IN_EVENT(ICoreWebView2Controller, ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2Controller, MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  STAND_IN_EVENT(ICoreWebView2Controller, GotFocus, ICoreWebView2FocusChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2Controller, LostFocus, ICoreWebView2FocusChangedEventHandler)
  STAND_IN_EVENT(ICoreWebView2Controller, AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)

 protected:
  bool closable() const override { return true; }
};

using ControllerBase = ControllerParts<ICoreWebView2Controller2Stubs<Tracked>>;

// The controller of a windowed view. All of its behaviour comes from ControllerParts; only its
// identity is added here.
class Controller final : public ControllerBase {
 public:
  Controller(EnvState* env, ViewState* view) : ControllerBase("CoreWebView2Controller", env, view) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2Controller2*>(this),
                 {__uuidof(ICoreWebView2Controller), __uuidof(ICoreWebView2Controller2)});
  }
};

// ---------------------------------------------------------------------------
// Visual hosting: the composition controller. Its view shows nothing until its
// root visual target is a visual that the host committed, after setting it, as
// the root of a target of the view's window (the stand-in dcomp.dll tells).

namespace {

template <typename Fn>
Fn compositionExport(const char* name) {
  // Finds the module only if the program has loaded it already and does not load it. The result is
  // null without the module, and also when the dcomp.dll in the process has no such export.
  HMODULE module = GetModuleHandleW(L"dcomp.dll");
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Connects the view's content to `visual` (view 0: disconnects it); the
// stand-in dcomp.dll's id of the visual, 0 when it is none of its own.
int connectVisual(IUnknown* visual, int view) {
  const auto connect = compositionExport<composition_stand_in::ConnectFn>(composition_stand_in::kConnectExport);
  return connect ? connect(visual, view) : 0;
}

// Does nothing without a root visual, so put_RootVisualTarget and closeView can both call it
// freely. The content is disconnected while the view's reference still keeps the visual alive.
void disconnectVisual(ViewState& v) {
  if (!v.rootVisual) return;
  connectVisual(v.rootVisual, 0);
  v.rootVisual->Release();
  v.rootVisual = nullptr;
  v.rootVisualId = 0;
}

// The names under which mouse inputs are recorded. An unknown kind gives null, which makes
// SendMouseInput refuse the call.
const char* mouseKindName(COREWEBVIEW2_MOUSE_EVENT_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_MOUSE_EVENT_KIND_HORIZONTAL_WHEEL: return "horizontal-wheel";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_LEFT_BUTTON_DOUBLE_CLICK: return "left-double-click";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_LEFT_BUTTON_DOWN: return "left-down";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_LEFT_BUTTON_UP: return "left-up";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_LEAVE: return "leave";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_MIDDLE_BUTTON_DOUBLE_CLICK: return "middle-double-click";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_MIDDLE_BUTTON_DOWN: return "middle-down";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_MIDDLE_BUTTON_UP: return "middle-up";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_MOVE: return "move";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_RIGHT_BUTTON_DOUBLE_CLICK: return "right-double-click";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_RIGHT_BUTTON_DOWN: return "right-down";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_RIGHT_BUTTON_UP: return "right-up";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_WHEEL: return "wheel";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_DOUBLE_CLICK: return "x-double-click";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_DOWN: return "x-down";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_UP: return "x-up";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_NON_CLIENT_RIGHT_BUTTON_DOWN: return "non-client-right-down";
    case COREWEBVIEW2_MOUSE_EVENT_KIND_NON_CLIENT_RIGHT_BUTTON_UP: return "non-client-right-up";
  }
  return nullptr;
}

}  // namespace

using CompositionBase = ICoreWebView2CompositionController2Stubs<ControllerBase>;

class CompositionController final : public CompositionBase {
 public:
  CompositionController(EnvState* env, ViewState* view)
      : CompositionBase("CoreWebView2CompositionController", env, view) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The class has two chains of interfaces, the controller's and the composition controller's,
    // each with its own pointer, hence one query for each. IUnknown is answered by the first, so
    // the object has a single identity whichever interface is asked.
    const HRESULT controller = query(iid, out, static_cast<ICoreWebView2Controller2*>(this),
                                     {__uuidof(ICoreWebView2Controller), __uuidof(ICoreWebView2Controller2)});
    // Success ends the search, and so do a null `out` and a wrong thread; going on after the
    // latter would record the same violation a second time.
    if (controller != E_NOINTERFACE) return controller;
    return query(iid, out, static_cast<ICoreWebView2CompositionController2*>(this),
                 {__uuidof(ICoreWebView2CompositionController), __uuidof(ICoreWebView2CompositionController2)});
  }

  HRESULT STDMETHODCALLTYPE get_RootVisualTarget(IUnknown** out) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::get_RootVisualTarget");
    return giveObject<IUnknown>(state()->rootVisual, out);
  }
  // Documented: a DirectComposition visual (or a Windows.UI.Composition
  // ContainerVisual, which the stand-in does not model), connected before the
  // setter returns and shown once the host commits its device; nullptr
  // disconnects the view.
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown* target) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::put_RootVisualTarget");
    IDCompositionVisual* visual = nullptr;
    // Asked before anything is changed, so a target that is not a DirectComposition visual leaves
    // the view connected as it was.
    if (target && FAILED(target->QueryInterface(__uuidof(IDCompositionVisual), reinterpret_cast<void**>(&visual)))) {
      return E_INVALIDARG;
    }
    ViewState* v = state();
    // The new reference is already held here, so putting the same visual again disconnects and
    // reconnects it without its last reference ending.
    disconnectVisual(*v);
    v->rootVisual = visual;  // the reference its QueryInterface gave
    v->rootVisualId = visual ? connectVisual(visual, v->id) : 0;
    return S_OK;
  }
  // Documented: the wheel kinds carry the wheel's movement in mouseData, the X
  // button kinds which X buttons, every other kind 0; a leave carries no keys,
  // data or point.
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND kind,
                                           COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS keys, UINT32 data,
                                           POINT point) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::SendMouseInput");
    const char* name = mouseKindName(kind);
    if (!name) return E_INVALIDARG;
    const bool wheel =
        kind == COREWEBVIEW2_MOUSE_EVENT_KIND_WHEEL || kind == COREWEBVIEW2_MOUSE_EVENT_KIND_HORIZONTAL_WHEEL;
    const bool xButton = kind == COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_DOWN ||
                         kind == COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_UP ||
                         kind == COREWEBVIEW2_MOUSE_EVENT_KIND_X_BUTTON_DOUBLE_CLICK;
    // The two button flags are 1 and 2, so 1, 2 and 3 pass, while 0 or any other bit, such as 4,
    // is a violation.
    if (xButton && (data == 0 || (data & ~static_cast<UINT32>(XBUTTON1 | XBUTTON2)) != 0)) {
      violation(std::string("SendMouseInput: a ") + name + " event names no X button in mouseData");
    } else if (kind == COREWEBVIEW2_MOUSE_EVENT_KIND_LEAVE &&
               (keys != 0 || data != 0 || point.x != 0 || point.y != 0)) {
      violation("SendMouseInput: a leave event carries keys, mouseData or a point");
    } else if (!wheel && !xButton && data != 0) {
      violation(std::string("SendMouseInput: a ") + name + " event carries mouseData");
    }
    // Recorded whether or not a rule was broken: the violation goes into the report, and the call
    // still succeeds.
    state()->mouseInputs.push_back(
        {{"kind", name}, {"keys", static_cast<int>(keys)}, {"data", data}, {"point", {point.x, point.y}}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND kind,
                                             ICoreWebView2PointerInfo* info) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::SendPointerInput");
    if (!info) return E_INVALIDARG;
    // Only the kind is kept; nothing is read from the pointer information.
    state()->pointerInputs.push_back({{"kind", static_cast<int>(kind)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR* out) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::get_Cursor");
    // The id is one of the system's cursor resources, which LoadCursorW takes with a null
    // instance. The driver's "cursor" op changes it.
    STAND_IN_OUT(out);
    *out = LoadCursorW(nullptr, MAKEINTRESOURCEW(state()->cursorId));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* out) override {
    STAND_IN_ENTER("ICoreWebView2CompositionController::get_SystemCursorId");
    STAND_IN_OUT(out);
    *out = state()->cursorId;
    return S_OK;
  }
  STAND_IN_EVENT(ICoreWebView2CompositionController, CursorChanged, ICoreWebView2CursorChangedEventHandler)
};

HRESULT WebView::get_Settings(ICoreWebView2Settings** out) {
  STAND_IN_ENTER("ICoreWebView2::get_Settings");
  // One settings object per view, so repeated calls give the same pointer.
  return giveObject<ICoreWebView2Settings>(state()->settings, out);
}

// ---------------------------------------------------------------------------
// The environment.

class Environment final : public ICoreWebView2Environment5Stubs<Tracked> {
 public:
  explicit Environment(EnvState* env) : ICoreWebView2Environment5Stubs("CoreWebView2Environment", env, nullptr) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(
        iid, out, static_cast<ICoreWebView2Environment5*>(this),
        {__uuidof(ICoreWebView2Environment), __uuidof(ICoreWebView2Environment2), __uuidof(ICoreWebView2Environment3),
         __uuidof(ICoreWebView2Environment4), __uuidof(ICoreWebView2Environment5)});
  }
  // Gives STAND_IN_EVENT the environment's own handler table, which is separate from those of the
  // views.
  EnvState* state() const { return env(); }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) override {
    STAND_IN_ENTER("ICoreWebView2Environment::CreateWebResourceResponse");
    STAND_IN_OUT(out);
    // The header text is parsed once, here; later changes go through the response's headers
    // object. The new response has no reference until giveObject takes the caller's.
    auto* response = new Response(env(), content, status, narrow(reason), parseHeaders(narrow(headers)));
    return giveObject<ICoreWebView2WebResourceResponse>(response, out);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2Environment::get_BrowserVersionString");
    return giveString(kBrowserVersion, out);
  }
  STAND_IN_EVENT(ICoreWebView2Environment, NewBrowserVersionAvailable,
                 ICoreWebView2NewBrowserVersionAvailableEventHandler)
  STAND_IN_EVENT(ICoreWebView2Environment5, BrowserProcessExited, ICoreWebView2BrowserProcessExitedEventHandler)
};

HRESULT WebView::get_Environment(ICoreWebView2Environment** out) {
  STAND_IN_ENTER("ICoreWebView2_2::get_Environment");
  return giveObject<ICoreWebView2Environment>(env()->object, out);
}

// ---------------------------------------------------------------------------
// Event arguments.

namespace {

// Arguments of NavigationStarting. There is no deferral to take, so the decision has to be made
// before the handler returns; Settled serves to catch a late put_Cancel.
class NavigationStartingArgs final : public ICoreWebView2NavigationStartingEventArgsStubs<Tracked>, public Settled {
 public:
  NavigationStartingArgs(EnvState* env, ViewState* view, std::shared_ptr<Outcome> o, std::string uri_, bool user_,
                         std::uint64_t id_)
      : ICoreWebView2NavigationStartingEventArgsStubs("CoreWebView2NavigationStartingEventArgs", env, view),
        Settled(std::move(o)),
        uri(std::move(uri_)),
        user(user_),
        id(id_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2NavigationStartingEventArgs*>(this),
                 {__uuidof(ICoreWebView2NavigationStartingEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_Uri");
    return giveString(uri, out);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated");
    STAND_IN_OUT(out);
    *out = user;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected");
    STAND_IN_OUT(out);
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders");
    STAND_IN_OUT(out);
    // Made at the first call and then kept, so changes that one handler makes to the headers are
    // seen by the next.
    if (!headers) headers = new RequestHeaders(env(), view(), {});
    return giveObject<ICoreWebView2HttpRequestHeaders>(headers, out);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
    STAND_IN_OUT(out);
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
    // The flag is read by startNavigation as soon as the handlers have returned. A put after that
    // is recorded and changes nothing.
    if (open("ICoreWebView2NavigationStartingEventArgs::put_Cancel")) cancel = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
    STAND_IN_OUT(out);
    *out = id;
    return S_OK;
  }

  std::string uri;
  bool user;
  std::uint64_t id;
  bool cancel = false;
  RequestHeaders* headers = nullptr;
};

// Arguments of NavigationCompleted. A page answered with 404 has success false and the status code
// 404; with a network error the code is 0.
class NavigationCompletedArgs final : public ICoreWebView2NavigationCompletedEventArgs2Stubs<Tracked> {
 public:
  NavigationCompletedArgs(EnvState* env, ViewState* view, bool success_, COREWEBVIEW2_WEB_ERROR_STATUS status_,
                          std::uint64_t id_, int http_)
      : ICoreWebView2NavigationCompletedEventArgs2Stubs("CoreWebView2NavigationCompletedEventArgs", env, view),
        success(success_),
        status(status_),
        id(id_),
        http(http_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(
        iid, out, static_cast<ICoreWebView2NavigationCompletedEventArgs2*>(this),
        {__uuidof(ICoreWebView2NavigationCompletedEventArgs), __uuidof(ICoreWebView2NavigationCompletedEventArgs2)});
  }
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
    STAND_IN_OUT(out);
    *out = success;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
    STAND_IN_OUT(out);
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
    STAND_IN_OUT(out);
    *out = id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* out) override {
    STAND_IN_ENTER("ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode");
    STAND_IN_OUT(out);
    *out = http;
    return S_OK;
  }

  bool success;
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  std::uint64_t id;
  int http;
};

class ContentLoadingArgs final : public ICoreWebView2ContentLoadingEventArgsStubs<Tracked> {
 public:
  ContentLoadingArgs(EnvState* env, ViewState* view, bool error_, std::uint64_t id_)
      : ICoreWebView2ContentLoadingEventArgsStubs("CoreWebView2ContentLoadingEventArgs", env, view),
        error(error_),
        id(id_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2ContentLoadingEventArgs*>(this),
                 {__uuidof(ICoreWebView2ContentLoadingEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage");
    STAND_IN_OUT(out);
    *out = error;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    STAND_IN_ENTER("ICoreWebView2ContentLoadingEventArgs::get_NavigationId");
    STAND_IN_OUT(out);
    *out = id;
    return S_OK;
  }
  bool error;
  std::uint64_t id;
};

class SourceChangedArgs final : public ICoreWebView2SourceChangedEventArgsStubs<Tracked> {
 public:
  SourceChangedArgs(EnvState* env, ViewState* view)
      : ICoreWebView2SourceChangedEventArgsStubs("CoreWebView2SourceChangedEventArgs", env, view) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2SourceChangedEventArgs*>(this),
                 {__uuidof(ICoreWebView2SourceChangedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2SourceChangedEventArgs::get_IsNewDocument");
    // SourceChanged is raised here only when a new document was committed, so the answer is fixed.
    STAND_IN_OUT(out);
    *out = TRUE;
    return S_OK;
  }
};

class DomContentLoadedArgs final : public ICoreWebView2DOMContentLoadedEventArgsStubs<Tracked> {
 public:
  DomContentLoadedArgs(EnvState* env, ViewState* view, std::uint64_t id_)
      : ICoreWebView2DOMContentLoadedEventArgsStubs("CoreWebView2DOMContentLoadedEventArgs", env, view), id(id_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2DOMContentLoadedEventArgs*>(this),
                 {__uuidof(ICoreWebView2DOMContentLoadedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    STAND_IN_ENTER("ICoreWebView2DOMContentLoadedEventArgs::get_NavigationId");
    STAND_IN_OUT(out);
    *out = id;
    return S_OK;
  }
  std::uint64_t id;
};

// Arguments of a page's request. The handlers may leave a response in them, at once or under a
// deferral; with none left, the request ends as a network error.
class WebResourceRequestedArgs final : public ICoreWebView2WebResourceRequestedEventArgsStubs<Tracked>, public Settled {
 public:
  WebResourceRequestedArgs(EnvState* env, ViewState* view, std::shared_ptr<Outcome> o, Request* request_,
                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_)
      : ICoreWebView2WebResourceRequestedEventArgsStubs("CoreWebView2WebResourceRequestedEventArgs", env, view),
        Settled(std::move(o)),
        request(request_),
        context(context_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(this),
                 {__uuidof(ICoreWebView2WebResourceRequestedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
    return giveObject<ICoreWebView2WebResourceRequest>(request, out);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
    return giveObject<ICoreWebView2WebResourceResponse>(response, out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
    if (!open("ICoreWebView2WebResourceRequestedEventArgs::put_Response")) return S_OK;
    Response* made = nullptr;
    if (value) {
      // Only responses of CreateWebResourceResponse are understood.
      Guard lock;
      // Finds the object by comparing interface pointers, so a pointer of some other
      // implementation is never cast to Response. Objects of other classes give a null pointer,
      // which cannot equal the non-null `value`.
      for (auto* o : globals().objects) {
        if (static_cast<ICoreWebView2WebResourceResponse*>(dynamic_cast<Response*>(o)) == value) {
          made = dynamic_cast<Response*>(o);
        }
      }
      if (!made) return E_INVALIDARG;
      made->AddRef();
    }
    // The new response already has its reference, so putting the same one again leaves it alive. A
    // null `value` takes the response away.
    if (response) response->Release();
    response = made;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
    return deferral(env(), view(), out);
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    STAND_IN_ENTER("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
    STAND_IN_OUT(out);
    *out = context;
    return S_OK;
  }

  Request* request;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  Response* response = nullptr;
};

class WebMessageArgs final : public ICoreWebView2WebMessageReceivedEventArgsStubs<Tracked> {
 public:
  WebMessageArgs(EnvState* env, ViewState* view, std::string source_, json message_)
      : ICoreWebView2WebMessageReceivedEventArgsStubs("CoreWebView2WebMessageReceivedEventArgs", env, view),
        source(std::move(source_)),
        message(std::move(message_)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(this),
                 {__uuidof(ICoreWebView2WebMessageReceivedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
    return giveString(source, out);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
    // The message is kept as a JSON value and written out anew, so its spacing may differ from
    // what the driver sent. Text that is not UTF-8 is replaced and does not make the call throw.
    return giveString(message.dump(-1, ' ', false, json::error_handler_t::replace), out);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
    STAND_IN_OUT(out);
    // Only a message that is a JSON string can be read this way; an object or a number gives
    // E_INVALIDARG and a null `out`.
    if (!message.is_string()) {
      *out = nullptr;
      return E_INVALIDARG;
    }
    return giveString(message.get<std::string>(), out);
  }
  std::string source;
  json message;
};

class ProcessFailedArgs final : public ICoreWebView2ProcessFailedEventArgsStubs<Tracked> {
 public:
  ProcessFailedArgs(EnvState* env, ViewState* view, COREWEBVIEW2_PROCESS_FAILED_KIND kind_)
      : ICoreWebView2ProcessFailedEventArgsStubs("CoreWebView2ProcessFailedEventArgs", env, view), kind(kind_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2ProcessFailedEventArgs*>(this),
                 {__uuidof(ICoreWebView2ProcessFailedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    STAND_IN_ENTER("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
    STAND_IN_OUT(out);
    *out = kind;
    return S_OK;
  }
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// Belongs to the environment and to no view, since by the time it is raised the environment's
// views have been closed.
class BrowserExitedArgs final : public ICoreWebView2BrowserProcessExitedEventArgsStubs<Tracked> {
 public:
  explicit BrowserExitedArgs(EnvState* env)
      : ICoreWebView2BrowserProcessExitedEventArgsStubs("CoreWebView2BrowserProcessExitedEventArgs", env, nullptr) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(this),
                 {__uuidof(ICoreWebView2BrowserProcessExitedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* out) override {
    STAND_IN_ENTER("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessExitKind");
    STAND_IN_OUT(out);
    *out = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) override {
    STAND_IN_ENTER("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessId");
    STAND_IN_OUT(out);
    *out = GetCurrentProcessId();
    return S_OK;
  }
};

class NewWindowArgs final : public ICoreWebView2NewWindowRequestedEventArgsStubs<Tracked>, public Settled {
 public:
  NewWindowArgs(EnvState* env, ViewState* view, std::shared_ptr<Outcome> o, std::string uri_)
      : ICoreWebView2NewWindowRequestedEventArgsStubs("CoreWebView2NewWindowRequestedEventArgs", env, view),
        Settled(std::move(o)),
        uri(std::move(uri_)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(this),
                 {__uuidof(ICoreWebView2NewWindowRequestedEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
    return giveString(uri, out);
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* value) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow");
    if (!open("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow")) return S_OK;
    WebView* made = nullptr;
    if (value) {
      Guard lock;
      // Looks the web view up among the runtime's own, as a pointer from elsewhere has no
      // ViewState to navigate. When none matches, the call is refused and an earlier choice stays.
      for (auto* v : globals().views) {
        if (static_cast<ICoreWebView2*>(v->view) == value) made = v->view;
      }
      if (!made) return E_INVALIDARG;
      made->AddRef();
    }
    if (newWindow) newWindow->Release();
    // A window set here takes the place of a popup: the "new-window" op navigates it to the
    // requested address.
    newWindow = made;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
    return giveObject<ICoreWebView2>(newWindow, out);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::put_Handled");
    if (open("ICoreWebView2NewWindowRequestedEventArgs::put_Handled")) handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::get_Handled");
    STAND_IN_OUT(out);
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated");
    STAND_IN_OUT(out);
    *out = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    STAND_IN_ENTER("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral");
    return deferral(env(), view(), out);
  }

  std::string uri;
  WebView* newWindow = nullptr;
  bool handled = false;
};

// Arguments of a script dialog, raised only when the browser's own dialogs are switched off. A
// dialog that no handler accepts counts as dismissed.
class ScriptDialogArgs final : public ICoreWebView2ScriptDialogOpeningEventArgsStubs<Tracked>, public Settled {
 public:
  ScriptDialogArgs(EnvState* env, ViewState* view, std::shared_ptr<Outcome> o, std::string uri_,
                   COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_, std::string message_, std::string defaultText_)
      : ICoreWebView2ScriptDialogOpeningEventArgsStubs("CoreWebView2ScriptDialogOpeningEventArgs", env, view),
        Settled(std::move(o)),
        uri(std::move(uri_)),
        kind(kind_),
        message(std::move(message_)),
        defaultText(std::move(defaultText_)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2ScriptDialogOpeningEventArgs*>(this),
                 {__uuidof(ICoreWebView2ScriptDialogOpeningEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::get_Uri");
    return giveString(uri, out);
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::get_Kind");
    STAND_IN_OUT(out);
    *out = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::get_Message");
    return giveString(message, out);
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::Accept");
    if (open("ICoreWebView2ScriptDialogOpeningEventArgs::Accept")) accepted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::get_DefaultText");
    return giveString(defaultText, out);
  }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::get_ResultText");
    return giveString(resultText, out);
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::put_ResultText");
    if (open("ICoreWebView2ScriptDialogOpeningEventArgs::put_ResultText")) resultText = narrow(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    STAND_IN_ENTER("ICoreWebView2ScriptDialogOpeningEventArgs::GetDeferral");
    return deferral(env(), view(), out);
  }

  std::string uri;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
  std::string message;
  std::string defaultText;
  std::string resultText;
  bool accepted = false;
};

// Declared ahead because the two classes point at each other: the arguments create the operation,
// and the operation reads its path from them.
class DownloadStartingArgs;

// A download as the program sees it while DownloadStarting runs: what it is and
// where it goes; it never progresses (the file is written once the event's
// outcome is known).
class DownloadOperation final : public ICoreWebView2DownloadOperationStubs<Tracked> {
 public:
  // `args` is a plain pointer without a reference. It stays valid because tracked objects are not
  // deleted when their count reaches zero.
  DownloadOperation(EnvState* env, ViewState* view, DownloadStartingArgs* args_, std::string uri_, std::int64_t size_)
      : ICoreWebView2DownloadOperationStubs("CoreWebView2DownloadOperation", env, view),
        args(args_),
        uri(std::move(uri_)),
        size(size_) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2DownloadOperation*>(this),
                 {__uuidof(ICoreWebView2DownloadOperation)});
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_Uri");
    return giveString(uri, out);
  }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_ContentDisposition");
    return giveString("attachment", out);
  }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_MimeType");
    return giveString("application/octet-stream", out);
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_TotalBytesToReceive");
    STAND_IN_OUT(out);
    *out = size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_BytesReceived");
    STAND_IN_OUT(out);
    *out = 0;
    return S_OK;
  }
  // Its body follows after DownloadStartingArgs, whose path it reads.
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_State");
    STAND_IN_OUT(out);
    *out = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_InterruptReason");
    STAND_IN_OUT(out);
    *out = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_CanResume");
    STAND_IN_OUT(out);
    *out = FALSE;
    return S_OK;
  }

  DownloadStartingArgs* args;
  std::string uri;
  std::int64_t size;
};

// Arguments of DownloadStarting. The path starts as the suggested one; the file is written to
// whatever it holds when the outcome is read.
class DownloadStartingArgs final : public ICoreWebView2DownloadStartingEventArgsStubs<Tracked>, public Settled {
 public:
  DownloadStartingArgs(EnvState* env, ViewState* view, std::shared_ptr<Outcome> o, std::string uri, std::string path_,
                       std::int64_t size)
      : ICoreWebView2DownloadStartingEventArgsStubs("CoreWebView2DownloadStartingEventArgs", env, view),
        Settled(std::move(o)),
        path(std::move(path_)),
        operation(new DownloadOperation(env, view, this, std::move(uri), size)) {}
  STAND_IN_REFS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query(iid, out, static_cast<ICoreWebView2DownloadStartingEventArgs*>(this),
                 {__uuidof(ICoreWebView2DownloadStartingEventArgs)});
  }
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::get_DownloadOperation");
    return giveObject<ICoreWebView2DownloadOperation>(operation, out);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::get_Cancel");
    STAND_IN_OUT(out);
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::put_Cancel");
    if (open("ICoreWebView2DownloadStartingEventArgs::put_Cancel")) cancel = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::get_ResultFilePath");
    return giveString(path, out);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath");
    // Null is refused outright, while a put after the event was settled is recorded, ignored and
    // answered with S_OK.
    if (!value) return E_INVALIDARG;
    if (open("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath")) path = narrow(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::get_Handled");
    STAND_IN_OUT(out);
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::put_Handled");
    if (open("ICoreWebView2DownloadStartingEventArgs::put_Handled")) handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    STAND_IN_ENTER("ICoreWebView2DownloadStartingEventArgs::GetDeferral");
    return deferral(env(), view(), out);
  }

  std::string path;
  bool cancel = false;
  bool handled = false;
  DownloadOperation* operation;
};

}  // namespace

HRESULT DownloadOperation::get_ResultFilePath(LPWSTR* out) {
  STAND_IN_ENTER("ICoreWebView2DownloadOperation::get_ResultFilePath");
  // Read from the arguments at each call, so the operation tells the new path as soon as a handler
  // has put one.
  return giveString(args->path, out);
}

// ---------------------------------------------------------------------------
// Raising events.

namespace {

template <typename Handler, typename Args>
void raise(ViewState& v, const char* event, Args* args) {
  // The arguments have a reference only while the round runs. A handler that keeps the pointer
  // without an AddRef of its own then uses an object whose count is zero, which is recorded.
  // HistoryChanged has no arguments and passes null.
  if (args) args->AddRef();
  invokeHandlers<Handler>(v.handlers, event, static_cast<ICoreWebView2*>(v.view), args, &v.closed);
  if (args) args->Release();
}

// Raises a deferrable event: `finish` reads its outcome once the handlers
// returned, or when the last deferral taken completed. `probe` watches for a
// nested message loop inside the handlers. Answers whether a deferral is pending.
template <typename Handler, typename Args>
bool raiseDeferrable(ViewState& v, const char* event, Args* args, const std::shared_ptr<Outcome>& outcome,
                     std::function<void()> finish) {
  args->AddRef();  // the runtime's own hold while the event is open
  outcome->event = event;
  {
    // The block ends the probe when the handlers have returned, so a message loop that runs later
    // is not blamed on them.
    Probe probe(*v.env, event);
    invokeHandlers<Handler>(v.handlers, event, static_cast<ICoreWebView2*>(v.view), static_cast<Args*>(args),
                            &v.closed);
  }
  // From here on the last Complete finishes the event. If all deferrals were completed inside the
  // handlers, the counts are equal and the direct path below is taken.
  outcome->handlersReturned = true;
  if (outcome->deferrals > outcome->completed && !v.closed) {
    // The open event counts as pending, which keeps viewIdle false until it is finished.
    ++v.pending;
    // Lets closeView give up the runtime's reference if the view closes while the deferral is
    // open.
    v.held.push_back(args);
    ViewState* view = &v;
    Tracked* held = args;
    outcome->finish = [view, held, finish = std::move(finish)] {
      // The close has already released the arguments and set the pending count to zero, so doing
      // either again here would upset both.
      if (view->closed) return;  // the close let go of the event
      --view->pending;
      view->held.erase(std::remove(view->held.begin(), view->held.end(), held), view->held.end());
      // `finish` reads its results from the arguments, so their reference is released after it.
      finish();
      held->release();
    };
    return true;
  }
  // Settled before `finish`, so the outcome being read can no longer be changed by a put. If a
  // handler closed the view, `finish` is not called at all.
  outcome->settled = true;
  if (!v.closed) finish();
  args->Release();
  return false;
}

// What a request was answered with.
struct Served {
  // True stands for "nothing answered", the page's network error, so a default-made Served is a
  // failed request. Where it is true, the other fields mean nothing.
  bool network = true;
  int status = 0;
  std::string reason;
  HeaderList headers;
  std::string body;
};

// A request of the page (document, asset or fetch): WebResourceRequested when a
// filter matches; no filter or no response is a network error (there is no
// network here).
void requestResource(ViewState& v, const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                     std::function<void(Served)> done) {
  // A filter applies when its context is ALL or the request's own and its pattern covers the whole
  // address.
  const bool filtered = std::any_of(v.filters.begin(), v.filters.end(), [&](const auto& f) {
    return (f.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || f.second == context) &&
           wildcardMatch(f.first.c_str(), uri.c_str());
  });
  if (!filtered) {
    // `done` may run before this function returns, here or when the handlers answer at once, or in
    // a later step when one took a deferral. Callers have to cope with both.
    done(Served{});
    return;
  }
  auto outcome = std::make_shared<Outcome>();
  auto* request = new Request(v.env, &v, uri, "GET");
  auto* args = new WebResourceRequestedArgs(v.env, &v, outcome, request, context);
  raiseDeferrable<ICoreWebView2WebResourceRequestedEventHandler>(v, "WebResourceRequested", args, outcome,
                                                                 [args, done] {
                                                                   Served served;
                                                                   // Read when the outcome is known, so changes made to
                                                                   // the response during a deferral still count. The
                                                                   // body is read off the program's stream here and
                                                                   // kept as a copy.
                                                                   if (Response* r = args->response) {
                                                                     served.network = false;
                                                                     served.status = r->status;
                                                                     served.reason = r->reason;
                                                                     served.headers = r->headers->list;
                                                                     served.body = r->readBody();
                                                                   }
                                                                   done(std::move(served));
                                                                 });
}

// Keeps an asset's beginning instead of its whole body: the first 64 bytes as text, or else 48
// bytes in base64, which are 64 characters too. A text whose 64th byte falls inside a multi-byte
// character fails the UTF-8 test and is shown in base64.
json servedJson(const std::string& url, const Served& s) {
  if (s.network) return {{"url", url}, {"network", true}, {"status", 0}};
  return {{"url", url},
          {"status", s.status},
          {"headers", headersJson(s.headers)},
          {"bytes", s.body.size()},
          {"head", validUtf8(s.body.substr(0, 64)) ? s.body.substr(0, 64) : base64(s.body.substr(0, 48))}};
}

// Callbacks that finish later remember a document's serial and look it up again here, because the
// list may have grown by then and the current document may be another. Serial 0, used when there
// was no document, finds nothing.
Document* documentBySerial(ViewState& v, int serial) {
  for (auto& d : v.documents) {
    if (d.serial == serial) return &d;
  }
  return nullptr;
}

// Runs `stages` of navigation `nav` one posted step each; a stage calls its
// continuation when done. A navigation no longer current is dropped.
void runStages(ViewState& v, std::uint64_t nav,
               std::shared_ptr<std::vector<std::function<void(std::function<void()>)>>> stages, std::size_t at) {
  // The end of the chain: the last stage's continuation posts nothing more.
  if (at >= stages->size()) return;
  ViewState* view = &v;
  post(*v.env, &v, [view, nav, stages, at] {
    // Checked when the step runs. In between the program may have stopped the navigation or
    // another may have started, and the remaining stages are then never reached.
    if (view->currentNavigation != nav) return;
    (*stages)[at]([view, nav, stages, at] { runStages(*view, nav, stages, at + 1); });
  });
}

void commitDocument(ViewState& v, std::uint64_t nav, const std::string& url, const Served& served) {
  // Makes the new current document from what was served and raises its events in order:
  // SourceChanged, ContentLoading, HistoryChanged, then the assets one by one, DOMContentLoaded
  // and NavigationCompleted.
  Document made;
  // Serials rise by one from the last document, starting at 1, within each view.
  made.serial = v.documents.empty() ? 1 : v.documents.back().serial + 1;
  made.url = url;
  made.error = served.network;
  // An answer outside 200 to 299 is still committed as a page. A 404 has both `error` and
  // `success` false; only a request nobody answered is an error document.
  made.success = !served.network && served.status >= 200 && served.status < 300;
  if (!served.network) {
    // The scripts as they stand at this moment. One that takes effect later belongs to the next
    // document, and an error document gets none.
    for (const auto& [id, text] : v.scripts) made.startScripts.push_back(text);
  }
  // Added before any event is raised, so a handler that asks for the source already gets the new
  // address.
  v.documents.push_back(std::move(made));
  const int serial = v.documents.back().serial;
  const bool error = served.network;
  const int http = served.status;
  std::vector<std::string> assets;
  if (!served.network) assets = assetsOf(url, served.body);

  ViewState* view = &v;
  auto stages = std::make_shared<std::vector<std::function<void(std::function<void()>)>>>();
  stages->push_back([view](std::function<void()> next) {
    auto* args = new SourceChangedArgs(view->env, view);
    raise<ICoreWebView2SourceChangedEventHandler>(*view, "SourceChanged", args);
    next();
  });
  stages->push_back([view, error, nav](std::function<void()> next) {
    auto* args = new ContentLoadingArgs(view->env, view, error, nav);
    raise<ICoreWebView2ContentLoadingEventHandler>(*view, "ContentLoading", args);
    next();
  });
  stages->push_back([view](std::function<void()> next) {
    raise<ICoreWebView2HistoryChangedEventHandler, IUnknown>(*view, "HistoryChanged", nullptr);
    next();
  });
  for (const auto& asset : assets) {
    stages->push_back([view, asset, serial](std::function<void()> next) {
      // The next stage is posted only when this asset has been answered, so a deferral that is
      // never completed holds back DOMContentLoaded and what follows it.
      requestResource(*view, asset, contextOfAsset(asset), [view, asset, serial, next](Served s) {
        if (Document* d = documentBySerial(*view, serial)) d->assets.push_back(servedJson(asset, s));
        next();
      });
    });
  }
  stages->push_back([view, nav](std::function<void()> next) {
    auto* args = new DomContentLoadedArgs(view->env, view, nav);
    raise<ICoreWebView2DOMContentLoadedEventHandler>(*view, "DOMContentLoaded", args);
    next();
  });
  // The last stage, so it ignores its continuation.
  stages->push_back([view, nav, serial, error, http](std::function<void()>) {
    Document* d = documentBySerial(*view, serial);
    const bool success = d && d->success;
    if (d) d->completed = true;
    // Cleared before the event is raised, so that the navigation already counts as finished while
    // the handlers run.
    view->currentNavigation = 0;
    // Without a network error the status is UNKNOWN, whether the page was a success or not; the
    // two are told apart by IsSuccess and the HTTP code.
    const auto status =
        error ? COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    auto* args = new NavigationCompletedArgs(view->env, view, success, status, nav, error ? 0 : http);
    raise<ICoreWebView2NavigationCompletedEventHandler>(*view, "NavigationCompleted", args);
  });
  runStages(v, nav, stages, 0);
}

// NavigationStarting for a navigation to `uri` (`html`: the page of
// NavigateToString); false when a handler cancelled it. The rest follows in
// posted steps.
bool startNavigation(ViewState& v, const std::string& uri, bool user, std::optional<std::string> html) {
  // Each attempt takes a number, a cancelled one too, so numbers can be skipped.
  const std::uint64_t nav = ++globals().nextNavigation;
  auto outcome = std::make_shared<Outcome>();
  auto* args = new NavigationStartingArgs(v.env, &v, outcome, uri, user, nav);
  args->AddRef();
  outcome->event = "NavigationStarting";
  // While this is set, AddScriptToExecuteOnDocumentCreated adds its script at once, so the script
  // still reaches the document of this navigation.
  v.inNavigationStarting = true;
  invokeHandlers<ICoreWebView2NavigationStartingEventHandler>(v.handlers, "NavigationStarting",
                                                              static_cast<ICoreWebView2*>(v.view), args, &v.closed);
  v.inNavigationStarting = false;
  outcome->handlersReturned = true;
  // The event offers no deferral, so it is settled as soon as the handlers have returned, and a
  // later put_Cancel is a violation.
  outcome->settled = true;
  const bool cancelled = args->cancel;
  args->Release();
  // A cancelled navigation leaves the one in progress running, because its number is not replaced
  // until after this line.
  if (cancelled || v.closed) return false;
  // A navigation in progress is abandoned.
  v.currentNavigation = nav;
  // postMessageToPage compares this count to find messages overtaken by a navigation.
  ++v.navigationsStarted;
  ViewState* view = &v;
  auto stages = std::make_shared<std::vector<std::function<void(std::function<void()>)>>>();
  // A single stage that hands over to commitDocument, which runs its own list of stages; that is
  // why no continuation is called here.
  stages->push_back([view, nav, uri, html](std::function<void()>) {
    // Tested before "about:blank", since a page given as text carries that address as well.
    if (html) {
      Served page;
      page.network = false;
      page.status = 200;
      page.body = *html;
      commitDocument(*view, nav, uri, page);
      return;
    }
    if (uri == "about:blank") {
      Served blank;
      blank.network = false;
      blank.status = 200;
      commitDocument(*view, nav, uri, blank);
      return;
    }
    requestResource(*view, uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [view, nav, uri](Served s) {
      // The request may have waited for a deferral, and another navigation may have started
      // meanwhile. Without this check the old page would be committed over the new one.
      if (view->currentNavigation != nav) return;
      commitDocument(*view, nav, uri, s);
    });
  });
  runStages(v, nav, stages, 0);
  return true;
}

// A navigation the program asked for: NavigationStarting comes in a posted step.
void queueNavigation(ViewState& v, const std::string& uri, std::optional<std::string> html) {
  // Counted until its step runs, so viewCompleted does not take the old document for the finished
  // one between the call and the start.
  ++v.queuedNavigations;
  ViewState* view = &v;
  post(*v.env, &v, [view, uri, html] {
    --view->queuedNavigations;
    startNavigation(*view, uri, false, html);
  });
}

void closeView(ViewState& v, const char* by) {
  // Closing twice does nothing, as when the browser fails after a handler has already closed its
  // view.
  if (v.closed) return;
  if (std::string(by) == "app") {
    // One entry for each handler the program had not removed, so an event with two handlers is
    // listed twice. A close caused by the browser's end leaves the list empty.
    for (const auto& [event, list] : v.handlers) {
      for (std::size_t i = 0; i < list.size(); ++i) v.handlersAtClose.push_back(event);
    }
  }
  // Set before anything is released, because releasing runs the program's code: calls it makes
  // into this view are then refused, and steps still queued are dropped.
  v.closed = true;
  v.closedBy = by;
  v.currentNavigation = 0;
  for (auto& [event, list] : v.handlers) {
    for (auto& r : list) r.handler->Release();
    list.clear();
  }
  // Events whose deferral is still open lose the runtime's reference here. Their finish sees the
  // closed view and does nothing.
  for (auto* held : v.held) held->release();
  v.held.clear();
  // Dropped steps do not lower the count themselves, so it is cleared in one go.
  v.pending = 0;
  disconnectVisual(v);
  reportChanged();
}

}  // namespace

HRESULT WebView::Navigate(LPCWSTR uri) {
  STAND_IN_ENTER("ICoreWebView2::Navigate");
  if (!uri || !*uri) return E_INVALIDARG;
  // Success here means only that the navigation was queued. The address is not checked; one that
  // no filter answers ends in an error document.
  queueNavigation(*state(), narrow(uri), std::nullopt);
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  STAND_IN_ENTER("ICoreWebView2::NavigateToString");
  if (!html) return E_INVALIDARG;
  // The page has the address "about:blank", which has no origin, so none of the assets it names
  // are requested.
  queueNavigation(*state(), "about:blank", narrow(html));
  return S_OK;
}

HRESULT WebView::Reload() {
  STAND_IN_ENTER("ICoreWebView2::Reload");
  const Document* d = state()->current();
  // Only the address is kept, so reloading a page given by NavigateToString gives an empty
  // "about:blank".
  queueNavigation(*state(), d ? d->url : "about:blank", std::nullopt);
  return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  STAND_IN_ENTER("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  if (!script) return E_INVALIDARG;
  ViewState* v = state();
  // Numbered across all views, so an id from one view never names a script of another.
  const std::string id = std::to_string(++globals().nextScript);
  const std::string text = narrow(script);
  // Added inside NavigationStarting, the script runs in that navigation's
  // document; otherwise it takes effect when its completion is delivered, which
  // comes later than the steps of a navigation started right after.
  const bool now = v->inNavigationStarting;
  if (now) v->scripts.emplace_back(id, text);
  ++v->pendingScripts;
  // Held by the step, so the handler is released even if the view closes and the step never runs.
  const auto done = hold(handler);
  post(
      *v->env, v,
      [v, id, text, now, done] {
        --v->pendingScripts;
        // The list is in the order in which scripts took effect: one added inside
        // NavigationStarting can stand before one that was asked for earlier and is still pending.
        if (!now) v->scripts.emplace_back(id, text);
        if (done) done->Invoke(S_OK, widen(id).c_str());
      },
      150);
  return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  STAND_IN_ENTER("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated");
  const std::string key = narrow(id);
  auto& scripts = state()->scripts;
  const auto found = std::find_if(scripts.begin(), scripts.end(), [&](const auto& s) { return s.first == key; });
  if (found == scripts.end()) {
    // An unknown id, one already removed included, is noted for the state while the program is
    // told S_OK.
    state()->removedUnknownScriptIds.push_back(key);
  } else {
    scripts.erase(found);
  }
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  STAND_IN_ENTER("ICoreWebView2::ExecuteScript");
  if (!script) return E_INVALIDARG;
  ViewState* v = state();
  const std::string text = narrow(script);
  const auto done = hold(handler);
  // The script is not run. Its text is noted on the document that is current when the step comes,
  // which may be newer than the one at the call, and the result is the JSON text "null".
  post(*v->env, v, [v, text, done] {
    if (Document* d = v->current()) d->executed.push_back(text);
    if (done) done->Invoke(S_OK, L"null");
  });
  return S_OK;
}

namespace {
// Messages to the page travel to it in order and take a moment (~30 ms): a
// navigation that starts meanwhile (one asked for right after the post, say)
// drops them.
void postMessageToPage(ViewState& v, std::string text) {
  // With web messages off nothing is sent. The message is counted on the page that would have
  // received it, and the program's call still succeeds.
  if (!v.settingValues["IsWebMessageEnabled"].get<bool>()) {
    if (Document* d = v.current()) ++d->refused;
    return;
  }
  const Document* at = v.current();
  // Each message is stamped with the count of navigations and with the serial of the page it was
  // meant for, 0 when there was none.
  v.outbox.push_back({std::move(text), v.navigationsStarted, at ? at->serial : 0});
  // The first message starts the timer and later ones travel with it: posted at 0 and at 20 ms,
  // both arrive at about 30 ms, in order.
  if (v.outbox.size() > 1) return;  // a delivery is on its way
  ViewState* view = &v;
  post(
      *v.env, &v,
      [view] {
        auto messages = std::move(view->outbox);
        // A moved-from vector need not be empty, and the size test above needs a real zero, or the
        // next message would start no delivery.
        view->outbox.clear();
        for (auto& m : messages) {
          // Posted when the count was 3, a message is dropped if a navigation has raised it to 4
          // by now, even though that navigation may not have committed a page yet.
          if (view->navigationsStarted != m.navigationsStarted) {
            // Counted on the page it was meant for.
            Document* meant = documentBySerial(*view, m.serial);
            if (!meant) meant = view->current();
            if (meant) ++meant->dropped;
          } else if (Document* d = view->current()) {
            d->messages.push_back(m.text);
          }
        }
      },
      30);
}
}  // namespace

HRESULT WebView::PostWebMessageAsJson(LPCWSTR message) {
  STAND_IN_ENTER("ICoreWebView2::PostWebMessageAsJson");
  if (!message) return E_INVALIDARG;
  const std::string text = narrow(message);
  // Malformed JSON is refused before anything is queued. What passes is recorded as the program
  // wrote it and is not reformatted.
  if (!json::accept(text)) return E_INVALIDARG;
  postMessageToPage(*state(), text);
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR message) {
  STAND_IN_ENTER("ICoreWebView2::PostWebMessageAsString");
  if (!message) return E_INVALIDARG;
  // Recorded as plain text in the same list as the JSON messages, so the state does not tell which
  // call a message came from.
  postMessageToPage(*state(), narrow(message));
  return S_OK;
}

namespace {

// A new view of `env` in `parent`, its settings the defaults.
ViewState* newView(EnvState* env, HWND parent) {
  auto* v = new ViewState();
  v->env = env;
  v->parent = parent;
  v->settingValues = defaultSettings();
  {
    Guard lock;
    // The size is read and the view added under one lock, so two threads that create views cannot
    // get the same id.
    v->id = static_cast<int>(globals().views.size()) + 1;
    globals().views.push_back(v);
  }
  // Neither object has a reference yet; the first is taken when a getter hands it out.
  v->view = new WebView(env, v);
  v->settings = new Settings(env, v);
  return v;
}

// Hands `controller` to the host's completion handler in a posted step.
template <typename Handler, typename Made>
void complete(EnvState& env, Handler* handler, Made* controller) {
  // The handler must outlive this call, so it is held until the step has invoked it. The step
  // belongs to no view and therefore always delivers its result.
  handler->AddRef();
  post(env, nullptr, [handler, controller] {
    // The controller is held only for the duration of Invoke. A host that wants to keep it takes
    // its own reference there; otherwise the count falls back to zero, and later calls are
    // recorded as uses after the last release.
    controller->AddRef();
    handler->Invoke(S_OK, controller);
    controller->Release();
    handler->Release();
  });
}

}  // namespace

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  STAND_IN_ENTER("ICoreWebView2Environment::CreateCoreWebView2Controller");
  if (!handler) return E_INVALIDARG;
  // Once the browser process has ended, this environment makes no more views, and the program has
  // to create a new environment.
  if (state()->browserExited) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (!IsWindow(parent)) return E_INVALIDARG;
  ViewState* v = newView(state(), parent);
  v->controller = new Controller(state(), v);
  complete(*state(), handler, static_cast<ICoreWebView2Controller*>(v->controller));
  return S_OK;
}

// Documented as the windowed controller's creation, the view's content going
// to a visual of the host's instead of a window of its own in `parent` (which
// still receives the input the host forwards).
HRESULT Environment::CreateCoreWebView2CompositionController(
    HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) {
  STAND_IN_ENTER("ICoreWebView2Environment3::CreateCoreWebView2CompositionController");
  if (!handler) return E_INVALIDARG;
  if (state()->browserExited) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (!IsWindow(parent)) return E_INVALIDARG;
  ViewState* v = newView(state(), parent);
  auto* made = new CompositionController(state(), v);
  // Set instead of `controller`. The state tells visual from windowed hosting by it, and the
  // driver's "cursor" op requires it.
  v->composition = made;
  complete(*state(), handler, static_cast<ICoreWebView2CompositionController*>(made));
  return S_OK;
}

// ---------------------------------------------------------------------------
// State and report.

json Document::describe() const {
  return {{"serial", serial},       {"url", url},           {"error", error},         {"startScripts", startScripts},
          {"executed", executed},   {"messages", messages}, {"dropped", dropped},     {"refused", refused},
          {"assets", assets},       {"dialogs", dialogs},   {"downloads", downloads}, {"newWindows", newWindows},
          {"completed", completed}, {"success", success}};
}

namespace {

// What a visually hosted view is shown through: its root visual target as the
// committed root of a target of its window, with its own content's connection
// committed too; null when nothing of it is shown.
json shownThrough(const ViewState& v, const json& composition) {
  if (v.closed || !v.rootVisualId || !composition.is_object()) return nullptr;
  bool connected = false;
  for (const auto& visual : composition["visuals"]) {
    // Looks at what was committed and not at what was set: a visual connected to the view but not
    // yet committed does not count.
    if (visual["id"] == v.rootVisualId) connected = visual["committedWebView"] == v.id;
  }
  if (!connected) return nullptr;
  for (const auto& target : composition["targets"]) {
    // The target must still exist, belong to the view's own parent window and have this visual as
    // its committed root. The first one that fits is reported.
    if (!target["released"].get<bool>() && target["window"] == reinterpret_cast<std::uintptr_t>(v.parent) &&
        target["committedRoot"] == v.rootVisualId) {
      return {{"visual", v.rootVisualId}, {"target", target["id"]}, {"exStyleAtCommit", target["exStyleAtCommit"]}};
    }
  }
  return nullptr;
}

}  // namespace

json compositionState() {
  const auto state = compositionExport<composition_stand_in::StateFn>(composition_stand_in::kStateExport);
  if (!state) return nullptr;
  // Called first without a buffer for the length and then again to fill the string.
  std::string text(state(nullptr, 0), '\0');
  state(text.data(), text.size());
  // Exceptions are switched off, so text that does not parse gives a discarded value, which
  // shownThrough turns away by asking for an object.
  return json::parse(text, nullptr, false);
}

json ViewState::describe(const json& dcomp) const {
  json scriptList = json::array();
  for (const auto& [sid, text] : scripts) scriptList.push_back({{"id", sid}, {"text", text}});
  json filterList = json::array();
  for (const auto& [uri, context] : filters) filterList.push_back({{"uri", uri}, {"context", contextName(context)}});
  json handlerCounts = json::object();
  for (const auto& [event, list] : handlers) {
    // Looking an event up creates an empty list in the table, and removing its last handler leaves
    // one, so empty lists are left out.
    if (!list.empty()) handlerCounts[event] = list.size();
  }
  json docs = json::array();
  for (const auto& d : documents) docs.push_back(d.describe());
  json through = nullptr;
  // A visually hosted view is shown only through a committed visual. A windowed one counts as
  // shown until it is closed, whatever its visibility flag says.
  if (composition) {
    through = shownThrough(*this, dcomp);
  } else if (!closed) {
    through = {{"window", reinterpret_cast<std::uintptr_t>(parent)}};
  }
  return {{"id", id},
          {"hosting", composition ? "visual" : "windowed"},
          {"rootVisualTarget", rootVisual ? json{{"visual", rootVisualId}} : json(nullptr)},
          {"shown", !through.is_null()},
          {"shownThrough", through},
          {"mouseInputs", mouseInputs},
          {"pointerInputs", pointerInputs},
          {"cursor", cursorId},
          {"environment", env ? env->id : 0},
          {"parent", reinterpret_cast<std::uintptr_t>(parent)},
          {"closed", closed},
          {"closedBy", closed ? json(closedBy) : json(nullptr)},
          {"settings", settingValues},
          {"settingsPut", settingsPut},
          {"background", background},
          {"bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom}},
          {"visible", visible},
          {"zoom", zoom},
          {"focusMoves", focusMoves},
          {"positionNotices", positionNotices},
          {"filters", filterList},
          {"scripts", scriptList},
          {"pendingScripts", pendingScripts},
          {"removedUnknownScriptIds", removedUnknownScriptIds},
          {"handlers", handlerCounts},
          {"handlersAtClose", handlersAtClose},
          {"unknownTokens", unknownTokens},
          {"document", documents.empty() ? json(nullptr) : documents.back().describe()},
          {"documents", docs}};
}

json stateJson() {
  // The lock is held for the whole snapshot, so the lists cannot change while they are read.
  Guard lock;
  json envs = json::array();
  for (const auto* e : globals().environments) {
    envs.push_back({{"id", e->id},
                    {"userDataFolder", e->userDataFolder},
                    {"closed", e->browserExited},
                    {"browserExited", e->browserExited},
                    {"unknownTokens", e->unknownTokens}});
  }
  const json composition = compositionState();
  json viewList = json::array();
  for (const auto* v : globals().views) viewList.push_back(v->describe(composition));
  return {{"ok", true},
          {"environments", envs},
          {"views", viewList},
          {"composition", composition},
          {"violations", globals().violations},
          {"unimplemented", globals().unimplemented}};
}

json reportJson() {
  Guard lock;
  json leaks = json::array();
  for (const auto* o : globals().objects) {
    const ViewState* v = o->view();
    // A leak is an object of a closed view to which somebody still holds a reference. Objects
    // without a view, such as environments and responses, are not counted, and neither are those
    // of views still open.
    if (v && v->closed && o->references() > 0) {
      leaks.push_back({{"class", o->className()}, {"view", v->id}, {"references", o->references()}});
    }
  }
  json open = json::array();
  for (const auto* v : globals().views) {
    // Views that were never closed are listed by id, which at the process's end are the
    // controllers the program forgot.
    if (!v->closed) open.push_back(v->id);
  }
  const json composition = compositionState();
  json viewList = json::array();
  for (const auto* v : globals().views) viewList.push_back(v->describe(composition));
  return {{"ok", true},
          {"violations", globals().violations},
          {"unimplemented", globals().unimplemented},
          {"leaks", leaks},
          {"openControllers", open},
          {"views", viewList},
          {"composition", composition}};
}

bool viewCompleted(int viewId) {
  ViewState* v = findView(viewId);
  if (!v) return false;
  const Document* d = v->current();
  // A closed view counts as completed, so waiting for it comes to an end. Otherwise nothing may be
  // queued or in progress, and the current document must be finished; a view without any document
  // is not completed.
  return v->closed || (v->queuedNavigations == 0 && v->currentNavigation == 0 && d && d->completed);
}

bool viewIdle(int viewId) {
  ViewState* v = findView(viewId);
  // Idle means no posted steps and no open deferrals. An unknown id is never idle.
  return v && (v->closed || v->pending == 0);
}

// ---------------------------------------------------------------------------
// The driver's ops (on the view's thread).

namespace {

std::wstring downloadsFolder() {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)) && path) out = path;
  // Called whether or not the path was found, as the shell's contract asks; freeing null does
  // nothing.
  CoTaskMemFree(path);
  if (out.empty()) {
    wchar_t profile[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    // A result of MAX_PATH or more means the value did not fit and the buffer is not to be read.
    // Then, as with an unset variable, only "\Downloads" is left.
    out = std::wstring(profile, n < MAX_PATH ? n : 0) + L"\\Downloads";
  }
  // The call fails when the folder is already there, which is the usual case, so its result is not
  // looked at.
  CreateDirectoryW(out.c_str(), nullptr);
  return out;
}

bool writeWholeFile(const std::string& path, const std::string& content) {
  // An existing file of that name is overwritten. A path that cannot be opened gives false, which
  // the download's record reports as not written.
  HANDLE file =
      CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == content.size();
}

json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

// Plays the failure of one of the browser's processes. A renderer's exit puts an error document in
// place, an unresponsive renderer only raises the event, and the browser's exit takes down all
// views of the environment.
void failProcess(ViewState& v, const std::string& kind, const std::function<void(json)>& reply) {
  if (kind == "render-process-exited") {
    // The page is gone: an error document until the program reloads.
    Document d;
    const Document* old = v.current();
    d.serial = old ? old->serial + 1 : 1;
    d.url = old ? old->url : "about:blank";
    d.error = true;
    // Marked completed at once, since no navigation will finish this document; otherwise
    // viewCompleted would stay false.
    d.completed = true;
    v.documents.push_back(std::move(d));
    // Drops the remaining stages of a navigation that was in progress when the page went.
    v.currentNavigation = 0;
    auto* args = new ProcessFailedArgs(v.env, &v, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    raise<ICoreWebView2ProcessFailedEventHandler>(v, "ProcessFailed", args);
  } else if (kind == "render-process-unresponsive") {
    auto* args = new ProcessFailedArgs(v.env, &v, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    raise<ICoreWebView2ProcessFailedEventHandler>(v, "ProcessFailed", args);
  } else if (kind == "browser-process-exited") {
    EnvState& env = *v.env;
    // Collected under the lock and used after it, so the program's handlers run without it, and
    // views they create or close do not disturb the loop.
    std::vector<ViewState*> all;
    {
      Guard lock;
      for (auto* other : globals().views) {
        if (other->env == &env && !other->closed) all.push_back(other);
      }
    }
    for (auto* other : all) {
      // All views hear of the failure before any is closed. If a handler closes another view of
      // the list, that view's own round ends without a call.
      auto* args = new ProcessFailedArgs(&env, other, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
      raise<ICoreWebView2ProcessFailedEventHandler>(*other, "ProcessFailed", args);
    }
    for (auto* other : all) closeView(*other, "browser");
    // Set before BrowserProcessExited is raised, so a handler that tries to make a controller in
    // this environment is refused.
    env.browserExited = true;
    auto* args = new BrowserExitedArgs(&env);
    args->AddRef();
    // The environment has no close of its own, hence the null instead of a closed flag.
    invokeHandlers<ICoreWebView2BrowserProcessExitedEventHandler>(
        env.handlers, "BrowserProcessExited", static_cast<ICoreWebView2Environment*>(env.object),
        static_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(args), nullptr);
    args->Release();
  } else {
    reply(failure("unknown kind"));
    return;
  }
  reply({{"ok", true}});
}

std::optional<COREWEBVIEW2_SCRIPT_DIALOG_KIND> dialogKind(const std::string& name) {
  if (name == "alert") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  if (name == "confirm") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
  if (name == "prompt") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT;
  if (name == "beforeunload") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD;
  return std::nullopt;
}

}  // namespace

// Carries out one request of the driver. "state" and "report" need no view; all other ops need one
// that is open. `reply` is usually called before this returns, but for "request" it waits until
// the program has answered.
void driverAction(const json& request, std::function<void(json)> reply) {
  const std::string op = request.value("op", "");
  if (op == "state") return reply(stateJson());
  if (op == "report") return reply(reportJson());
  const int id = request.value("view", 0);
  ViewState* v = findView(id);
  if (!v) return reply(failure("no such view"));
  if (v->closed) return reply(failure("the view is closed"));
  // The pointer is good only until handlers run, since they may lead to new documents. The
  // callbacks below therefore keep the address and the serial instead.
  Document* doc = v->current();
  const std::string docUrl = doc ? doc->url : "about:blank";

  if (op == "request") {
    const auto context = contextNamed(request.value("context", "fetch"));
    if (!context) return reply(failure("unknown context"));
    requestResource(*v, request.value("uri", ""), *context, [reply](Served s) {
      if (s.network) return reply({{"ok", true}, {"network", true}});
      json answer = {{"ok", true},
                     {"network", false},
                     {"status", s.status},
                     {"reason", s.reason},
                     {"headers", headersJson(s.headers)}};
      // A body that is not valid UTF-8 cannot stand in JSON as text, so it goes as base64, and
      // "encoding" says so.
      if (validUtf8(s.body)) {
        answer["body"] = s.body;
      } else {
        answer["body"] = base64(s.body);
        answer["encoding"] = "base64";
      }
      reply(answer);
    });
    return;
  }
  if (op == "message") {
    // The page has no chrome.webview when web messages are off.
    if (!v->settingValues["IsWebMessageEnabled"].get<bool>()) return reply({{"ok", true}, {"delivered", false}});
    // A "json" field is delivered as the value it is and wins over "text", which becomes a JSON
    // string; TryGetWebMessageAsString then works for the second in any case.
    json message = request.contains("json") ? request["json"] : json(request.value("text", ""));
    auto* args = new WebMessageArgs(v->env, v, request.value("source", docUrl), std::move(message));
    raise<ICoreWebView2WebMessageReceivedEventHandler>(*v, "WebMessageReceived", args);
    return reply({{"ok", true}, {"delivered", true}});
  }
  if (op == "navigate") {
    // Started at once and marked as the user's doing, unlike the program's own Navigate, which is
    // queued. The answer therefore already tells whether a handler cancelled it.
    const bool started = startNavigation(*v, request.value("uri", ""), true, std::nullopt);
    return reply({{"ok", true}, {"cancelled", !started}});
  }
  if (op == "new-window") {
    const std::string uri = request.value("uri", "");
    auto outcome = std::make_shared<Outcome>();
    auto* args = new NewWindowArgs(v->env, v, outcome, uri);
    const int serial = doc ? doc->serial : 0;
    // Filled in by the callback. Without a deferral that has happened by the time raiseDeferrable
    // returns, so the answer below can read it.
    auto result = std::make_shared<json>();
    const bool deferred = raiseDeferrable<ICoreWebView2NewWindowRequestedEventHandler>(
        *v, "NewWindowRequested", args, outcome, [v, args, uri, serial, result] {
          // The browser opens a window of its own only if no handler marked the event handled or
          // supplied a web view.
          const bool opened = !args->handled && !args->newWindow;
          json record = {{"uri", uri}, {"handled", args->handled}, {"opened", opened}};
          if (args->newWindow) {
            record["newWindow"] = args->newWindow->state()->id;
            queueNavigation(*args->newWindow->state(), uri, std::nullopt);
          }
          if (Document* d = documentBySerial(*v, serial)) d->newWindows.push_back(record);
          *result = record;
        });
    // The decision is still open, so the driver is told only that much and finds the outcome later
    // in the document's "newWindows".
    if (deferred) return reply({{"ok", true}, {"deferred", true}});
    return reply({{"ok", true},
                  {"deferred", false},
                  {"handled", result->value("handled", false)},
                  {"opened", result->value("opened", false)}});
  }
  if (op == "download") {
    const std::string suggested = request.value("suggested", "download");
    const std::string content = request.value("content", "");
    // A handler may replace this path. The folder is made if needed, but the file is written only
    // after the event's outcome is known.
    const std::string path = narrow(downloadsFolder().c_str()) + "\\" + suggested;
    auto outcome = std::make_shared<Outcome>();
    auto* args = new DownloadStartingArgs(v->env, v, outcome, request.value("uri", docUrl), path,
                                          static_cast<std::int64_t>(content.size()));
    const int serial = doc ? doc->serial : 0;
    const bool deferred = raiseDeferrable<ICoreWebView2DownloadStartingEventHandler>(
        *v, "DownloadStarting", args, outcome, [v, args, content, suggested, serial] {
          json record = {{"suggested", suggested}, {"path", args->path}};
          if (args->cancel) {
            record["cancelled"] = true;
          } else {
            record["cancelled"] = false;
            record["browserUi"] = !args->handled;
            // Uses the path as the handlers left it. A cancelled download writes nothing and has
            // no "written" entry.
            record["written"] = writeWholeFile(args->path, content);
            record["bytes"] = content.size();
          }
          if (Document* d = documentBySerial(*v, serial)) d->downloads.push_back(record);
        });
    return reply({{"ok", true}, {"deferred", deferred}});
  }
  if (op == "dialog") {
    const auto kind = dialogKind(request.value("kind", ""));
    if (!kind) return reply(failure("unknown kind"));
    const std::string message = request.value("message", "");
    // While default dialogs are on, the browser shows the dialog itself, under the host's name,
    // and the program gets no event. The event comes only after it has switched that setting off.
    if (v->settingValues["AreDefaultScriptDialogsEnabled"].get<bool>()) {
      const std::string title = hostOf(docUrl);
      if (doc) {
        doc->dialogs.push_back(
            {{"kind", request.value("kind", "")}, {"message", message}, {"shown", "browser"}, {"title", title}});
      }
      return reply({{"ok", true}, {"shown", "browser"}, {"title", title}});
    }
    auto outcome = std::make_shared<Outcome>();
    auto* args = new ScriptDialogArgs(v->env, v, outcome, docUrl, *kind, message, request.value("default", ""));
    const int serial = doc ? doc->serial : 0;
    const std::string kindName = request.value("kind", "");
    const bool deferred = raiseDeferrable<ICoreWebView2ScriptDialogOpeningEventHandler>(
        *v, "ScriptDialogOpening", args, outcome, [v, args, serial, kindName, message] {
          if (Document* d = documentBySerial(*v, serial)) {
            // "accepted" and "resultText" are read when the outcome is known, so a handler that
            // took a deferral can still decide after it returned.
            d->dialogs.push_back({{"kind", kindName},
                                  {"message", message},
                                  {"shown", "event"},
                                  {"accepted", args->accepted},
                                  {"resultText", args->resultText}});
          }
        });
    return reply({{"ok", true}, {"shown", "event"}, {"deferred", deferred}});
  }
  if (op == "fail") return failProcess(*v, request.value("kind", ""), reply);
  if (op == "cursor") {
    if (!v->composition) return reply(failure("the view is not visually hosted"));
    // The system's cursor ids, which get_SystemCursorId tells as they are and get_Cursor passes to
    // LoadCursorW.
    static const std::map<std::string, UINT32> cursors = {{"arrow", 32512}, {"ibeam", 32513},    {"wait", 32514},
                                                          {"cross", 32515}, {"size-all", 32646}, {"hand", 32649}};
    const auto found = cursors.find(request.value("cursor", ""));
    if (found == cursors.end()) return reply(failure("unknown cursor"));
    const bool changed = v->cursorId != found->second;
    v->cursorId = found->second;
    // The event is raised only for a real change; setting the same cursor again answers "changed"
    // as false. The event has no arguments, and its sender is the composition controller and not
    // the web view.
    if (changed) {
      invokeHandlers<ICoreWebView2CursorChangedEventHandler>(v->handlers, "CursorChanged", v->composition,
                                                             static_cast<IUnknown*>(nullptr), &v->closed);
    }
    return reply({{"ok", true}, {"changed", changed}});
  }
  reply(failure("unknown op"));
}

// ---------------------------------------------------------------------------
// The loader's functions.

namespace {

HRESULT createEnvironment(PCWSTR userDataFolder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Checked before the handler, so a missing runtime fails the call itself and no completion
  // follows.
  if (globals().runtimeAbsent) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!handler) return E_INVALIDARG;
  auto* env = new EnvState();
  // Binds the environment to the calling thread: its window belongs to it, its steps run there,
  // and calls from others are violations.
  env->thread = GetCurrentThreadId();
  env->userDataFolder = narrow(userDataFolder);
  // Made before the environment is added to the list, so whoever finds one there can post to its
  // window.
  env->window = makeWindow(env);
  if (!env->window) return HRESULT_FROM_WIN32(GetLastError());
  {
    Guard lock;
    env->id = static_cast<int>(globals().environments.size()) + 1;
    globals().environments.push_back(env);
  }
  env->object = new Environment(env);
  handler->AddRef();
  // The program gets its environment only when its thread dispatches messages, never inside this
  // call. The step keeps the object for the duration of Invoke, so the handler needs an AddRef of
  // its own to keep it.
  post(*env, nullptr, [env, handler] {
    env->object->AddRef();
    handler->Invoke(S_OK, env->object);
    env->object->Release();
    handler->Release();
  });
  return S_OK;
}

// Splits at the dots and reads each part as a number: "131.0.2903.40" gives 131, 0, 2903 and 40.
// Anything after a part's digits is ignored, and a part without digits is 0, so an empty text
// gives a single 0.
std::vector<int> versionParts(const std::string& text) {
  std::vector<int> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    const auto dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    parts.push_back(std::atoi(part.c_str()));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return parts;
}

std::wstring environmentVariable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  // An unset or empty variable and one that does not fit the buffer all give an empty string. For
  // the report's path that means no report is written.
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

}  // namespace

}  // namespace qorvane::stand_in

using namespace qorvane::stand_in;

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  (void)browserExecutableFolder;
  (void)options;
  // The folder of a fixed browser and the options have no influence here; the user data folder is
  // only recorded.
  return createEnvironment(userDataFolder, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return createEnvironment(nullptr, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* version) {
  (void)browserExecutableFolder;
  // The one argument the loader must be given. `version` is nulled next, so it also holds a
  // defined value when the runtime is absent.
  if (!version) return E_POINTER;
  *version = nullptr;
  if (globals().runtimeAbsent) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return giveString(kBrowserVersion, version);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (!version1 || !version2 || !result) return E_INVALIDARG;
  const auto a = versionParts(narrow(version1));
  const auto b = versionParts(narrow(version2));
  *result = 0;
  // Parts missing from the shorter version count as 0, so "1.2" equals "1.2.0". Parts are compared
  // as numbers from the left, and the first difference decides: 131.0.9 comes before 131.0.10.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int x = i < a.size() ? a[i] : 0;
    const int y = i < b.size() ? b[i] : 0;
    if (x != y) {
      *result = x < y ? -1 : 1;
      break;
    }
  }
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Stored first, because the window class and each environment's window are created with this
    // handle.
    globals().module = instance;
    // Its window, timers, driver threads and objects live in this module until
    // the process ends, whatever FreeLibrary the program calls: the report is
    // written at the process's end.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DllMain), &self);
    // Both variables are read once, at load, so the test has to set them before the program loads
    // this module.
    globals().reportPath = environmentVariable(L"QORVANE_STAND_IN_REPORT");
    globals().runtimeAbsent = environmentVariable(L"QORVANE_STAND_IN_RUNTIME") == L"absent";
    startDriver();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Set before the report is written, so that Guard waits a second at most for a lock whose
    // owner may have been ended with its thread.
    globals().detaching = true;
    writeReportNow();
  }
  return TRUE;
}

}  // extern "C"
