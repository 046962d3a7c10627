// The self-check a player (or a tester) runs on a machine of their own with
// `--self-check`: the program tries each part it depends on, writes one line per
// check to a report file, prints that file's path and exits 0 when every check
// passed. This is the platform-free part: the argument, the report and its
// file name, the check of the durable copy, which needs only DurableFiles, and
// the judging and wording of what the Windows side measured.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "displays.h"
#include "durable.h"
#include "overlay_hosting.h"

namespace qorvane {

inline constexpr std::string_view kSelfCheckArgument = "--self-check";

// Whether the program was started for the self-check (argv[0] first).
bool wantsSelfCheck(const std::vector<std::string>& argv);

// The report's file name: "qorvane-self-check-<compact UTC>.txt".
std::string selfCheckReportName(std::int64_t epochMs);

// Exit status of a self-check that found a failure (or ran no check at all).
inline constexpr int kSelfCheckFailedStatus = 1;

class SelfCheckReport {
 public:
  // `detail` (a figure that came with the pass) is written after the name.
  void pass(std::string_view check, std::string_view detail = {});
  void fail(std::string_view check, std::string_view why);
  // A check that could not be seen on this machine (what it needs is absent), or
  // a figure that could not be read: never a pass, so the self-check does not
  // return 0 with it.
  void notShown(std::string_view check, std::string_view why);
  // A figure read on this machine (a version, an amount of memory) that is told,
  // not judged: neither a pass nor a failure.
  void info(std::string_view check, std::string_view figure);

  // One line per check in the order they ran: "통과 <check>" (or
  // "통과 <check>: <detail>"), "실패 <check>: <why>", "보이지 않음 <check>: <why>"
  // or "정보 <check>: <figure>"; line breaks and other control characters in a
  // name or reason become spaces, so a check is always exactly one line.
  std::string text() const;
  // At least one check passed and none failed or went unseen (figures aside).
  bool allPassed() const;
  // 0 when allPassed(), kSelfCheckFailedStatus otherwise.
  int exitStatus() const;

 private:
  enum class Kind { Pass, Fail, NotShown, Info };
  struct Line {
    Kind kind = Kind::Fail;
    std::string check;
    std::string why;  // the detail, the reason or the figure
  };
  std::vector<Line> lines_;
};

// The durable copy as the program keeps it: a document saved through a
// DurableKeeper on `files` (an empty, temporary data folder) is written, and a
// second keeper loading the same folder, as at the next start, reads back the
// same text and save number. nullopt when it did; otherwise what went wrong,
// in the words of the report.
std::optional<std::string> checkDurableCopy(DurableFiles& files);

// The bridge check. The page, loaded from the private origin, calls
// kSelfCheckBridgeCommand through the bridge once it has loaded, then hands back
// what it got with kSelfCheckAnswerCommand {"origin": its origin, "answer": the
// answer as JSON text, or "error": the rejection's message, "ms": the call's
// round trip as the page measured it with performance.now()}.
inline constexpr std::string_view kSelfCheckBridgeCommand = "get_displays";
inline constexpr std::string_view kSelfCheckAnswerCommand = "self_check_answer";
// The start script that does this in the page (after the bridge's own scripts).
std::string selfCheckPageScript();
// The answer a working bridge gives to kSelfCheckBridgeCommand: a JSON array
// with at least one monitor object.
bool isSelfCheckBridgeAnswer(std::string_view json);
// A round trip longer than this is a fault: every setting the page sends takes
// that long to reach the program, and a player sees a click answered a second
// late. A working bridge answers in a few milliseconds.
inline constexpr double kBridgeRoundTripLimitMs = 1000;
struct BridgeVerdict {
  std::optional<std::string> fault;   // nullopt when the bridge works, in time
  std::optional<double> roundTripMs;  // as the page measured it, where it did
};
// Judges the arguments of kSelfCheckAnswerCommand: no fault when the page ran on
// `origin` (such as "https://app.qorvane.example"), got a working answer and
// measured a round trip within kBridgeRoundTripLimitMs; otherwise why not, in
// the words of the report.
BridgeVerdict judgeSelfCheckAnswer(std::string_view argsJson, std::string_view origin);
// What a passing bridge line says: "왕복 3.4 ms".
std::string roundTripText(double ms);

// What the program found out about its overlay window on one monitor.
struct OverlayFacts {
  bool layered = false;      // WS_EX_LAYERED
  bool transparent = false;  // WS_EX_TRANSPARENT: hit-testing passes it by
  bool topmost = false;      // WS_EX_TOPMOST
  bool noActivate = false;   // WS_EX_NOACTIVATE
  bool toolWindow = false;   // WS_EX_TOOLWINDOW: no taskbar button
  // How its view is hosted, and what the window is for it (overlay_hosting.h).
  OverlayHosting hosting = OverlayHosting::Windowed;
  bool noRedirectionBitmap = false;  // WS_EX_NOREDIRECTIONBITMAP
  bool constantAlpha = false;        // layered with LWA_ALPHA at kOverlayWindowAlpha
  bool colourKey = false;            // layered with LWA_COLORKEY: the engine's content is never keyed
  bool visible = false;
  bool focused = false;  // it became the foreground window (when shown or by the click)
  // A real left click sent at the test page's clear area, where a window of the
  // self-check's own lies beneath the overlay: whether that window got it.
  enum class Click {
    Reached,  // the window beneath got the button's press and release
    Missed,   // it got neither, or not both
    Covered,  // another window lay over that place: no click was sent
    NotSent,  // the system refused the input
  };
  Click click = Click::NotSent;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};
// The overlay is checked on each monitor in each hosting the engine offers, the
// program's own (the first) and its fallback.
// "비주얼 호스팅" / "창 호스팅".
std::string_view overlayHostingLabel(OverlayHosting hosting);
// The check's name for monitor `index` (0-based): "오버레이 (모니터 2, 1280×1024, 창 호스팅)".
std::string overlayCheckName(std::size_t index, const Monitor& monitor, OverlayHosting hosting);
// nullopt when the overlay is shown over the whole monitor, made for its
// hosting's per-pixel alpha, click-through (a click at its place reached the
// window beneath), on top and without the focus; otherwise every fault found.
std::optional<std::string> judgeOverlay(const OverlayFacts& facts, const Monitor& monitor);

// How to read the report, written below its lines.
std::string selfCheckReadingGuide();

// ---------------------------------------------------------------------------
// The overlay's drawing, judged from the screen: the overlay shows a test page
// of its own (selfCheckTestPageScript) on each monitor, and the screen is
// captured beneath it (before it is shown) and over it. The page's parts, in CSS
// pixels from the overlay's top-left corner; a capture's pixels are physical
// (CSS pixels times the monitor's scale).
struct TestPageBox {
  std::int32_t x, y, width, height;
};
inline constexpr TestPageBox kTestOpaqueBox{40, 40, 120, 80};  // kTestBlockColour, opaque
inline constexpr TestPageBox kTestHalfBox{200, 40, 120, 80};   // kTestBlockColour at 50 %
inline constexpr TestPageBox kTestClearBox{360, 40, 120, 80};  // nothing drawn
inline constexpr TestPageBox kTestTextBox{40, 150, 440, 30};   // a line of Korean text
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};
inline constexpr Rgb kTestBlockColour{0x20, 0x60, 0xE0};
// The start script that draws the test page in place of the document's content
// (through the DOM, which the page's content-security policy leaves alone) and
// then calls kSelfCheckPageReadyCommand through the bridge.
inline constexpr std::string_view kSelfCheckPageReadyCommand = "self_check_page_ready";
std::string selfCheckTestPageScript();
// The parts that script draws, as the JSON object it is given: "opaque", "half"
// and "text" ({"x","y","w","h"} in CSS pixels), "colour" ("r,g,b") and "ready"
// (the command it calls).
std::string selfCheckTestPageParts();

// A screen capture: `width` × `height` pixels, rows top-down.
struct Capture {
  std::uint32_t width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// What the captures say of one monitor's overlay, each nullopt when it holds and
// otherwise why not, in the words of the report.
struct DrawingVerdict {
  std::optional<std::string> opaque;  // the opaque block shows its colour
  std::optional<std::string> half;    // the half block is the colour blended half and half with what is beneath
  std::optional<std::string> clear;   // the clear area shows what is beneath, unchanged
};
// `scale` is the monitor's scale (1.5 at 150 %). Colours may differ by a few
// levels (the compositor's rounding and dithering); the box edges are left out.
DrawingVerdict judgeDrawing(const Capture& beneath, const Capture& over, double scale);

// The check names of the drawing's lines for monitor `index` (0-based):
// "오버레이 그림 (모니터 1, 창 호스팅, 50 % 블록)".
std::string drawingCheckName(std::size_t index, OverlayHosting hosting, std::string_view part);

// ---------------------------------------------------------------------------
// The program's memory: the private working set (what Task Manager shows as
// "메모리") of this process and every process below it (WebView2's).

// One process of a system snapshot. `created` is its creation time in any
// unit that grows with time, where it could be read.
struct ProcessEntry {
  std::uint32_t id = 0;
  std::uint32_t parent = 0;
  std::optional<std::uint64_t> created;
};
// `root` and its descendants in `processes`, root first, each once. A process's
// parent id may name a process that has ended, whose id was then given to a
// newer one: a process created before the one its parent id names is not its
// child.
std::vector<std::uint32_t> processTree(std::uint32_t root, const std::vector<ProcessEntry>& processes);

// The private working set of one process of the tree, in bytes; nullopt where it
// could not be read.
struct ProcessMemory {
  std::uint32_t id = 0;
  std::optional<std::uint64_t> privateBytes;
};
// A memory line: the figure ("184.3 MB, 프로세스 6개"), or why there is none.
struct MemoryLine {
  bool read = false;  // true: an information line; false: not shown, never a pass
  std::string text;
};
MemoryLine describeMemory(const std::vector<ProcessMemory>& processes);
// Bytes as Task Manager writes them: MB of 1024 × 1024 bytes with one decimal.
std::string megabytes(std::uint64_t bytes);

}  // namespace qorvane
