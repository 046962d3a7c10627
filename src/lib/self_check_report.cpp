#include "self_check_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "joined_threads.h"

namespace qorvane {

bool wantsSelfCheck(const std::vector<std::string>& argv) {
  return std::find(argv.begin() + (argv.empty() ? 0 : 1), argv.end(), kSelfCheckArgument) != argv.end();
}

std::string selfCheckReportName(std::int64_t epochMs) { return "qorvane-self-check-" + compactUtc(epochMs) + ".txt"; }

namespace {

std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = ' ';
  }
  return out;
}

}  // namespace

void SelfCheckReport::pass(std::string_view check, std::string_view detail) {
  lines_.push_back({Kind::Pass, oneLine(check), oneLine(detail)});
}

void SelfCheckReport::fail(std::string_view check, std::string_view why) {
  lines_.push_back({Kind::Fail, oneLine(check), oneLine(why)});
}

void SelfCheckReport::notShown(std::string_view check, std::string_view why) {
  lines_.push_back({Kind::NotShown, oneLine(check), oneLine(why)});
}

void SelfCheckReport::info(std::string_view check, std::string_view figure) {
  lines_.push_back({Kind::Info, oneLine(check), oneLine(figure)});
}

std::string SelfCheckReport::text() const {
  std::string out;
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Kind::Pass: out += "통과 " + line.check + (line.why.empty() ? "" : ": " + line.why); break;
      case Kind::Fail: out += "실패 " + line.check + ": " + line.why; break;
      case Kind::NotShown: out += "보이지 않음 " + line.check + ": " + line.why; break;
      case Kind::Info: out += "정보 " + line.check + ": " + line.why; break;
    }
    out += '\n';
  }
  return out;
}

bool SelfCheckReport::allPassed() const {
  const auto is = [](Kind kind) { return [kind](const Line& l) { return l.kind == kind; }; };
  return std::any_of(lines_.begin(), lines_.end(), is(Kind::Pass)) &&
         std::none_of(lines_.begin(), lines_.end(), is(Kind::Fail)) &&
         std::none_of(lines_.begin(), lines_.end(), is(Kind::NotShown));
}

int SelfCheckReport::exitStatus() const { return allPassed() ? 0 : kSelfCheckFailedStatus; }

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::optional<std::string> checkDurableCopy(DurableFiles& files) {
  // A small document in the stored form, with Korean text, so that an encoding
  // fault shows as well as a lost write.
  const std::string text = R"({"characters":[{"id":"self-check","name":"점검"}],"settings":{}})";
  constexpr std::uint64_t kSave = 7;
  constexpr auto kWait = std::chrono::seconds(10);

  JoinedThreads writer;
  {
    DurableKeeper keeper(files, writer.starter(), nowMs);
    keeper.load();
    if (keeper.copyText()) return "임시 데이터 폴더에 이미 사본이 있습니다";
    if (keeper.save({text, kSave, std::nullopt, false}) != DurableKeeper::SaveResult::Queued) {
      return "저장이 거부되었습니다";
    }
    if (!keeper.waitIdle(kWait)) {
      // A write that failed is given up at once; only a slow one runs out the wait.
      return keeper.failing() ? "사본이 써지지 않았습니다" : "쓰기가 10초 안에 끝나지 않았습니다";
    }
    writer.join();
  }
  const auto stored = files.read(std::string(kCopyFile), kMaxDocumentBytes + 80);
  if (stored.status != DurableFiles::ReadResult::Outcome::Ok) return "사본이 써지지 않았습니다";

  DurableKeeper reader(files, writer.starter(), nowMs);
  reader.load();
  const auto back = reader.copyText();
  if (!back) return "쓴 사본을 다시 읽지 못했습니다";
  if (*back != text) return "다시 읽은 사본이 쓴 것과 다릅니다";
  if (reader.copySave() != kSave) return "다시 읽은 저장 번호가 쓴 것과 다릅니다";
  return std::nullopt;
}

bool isSelfCheckBridgeAnswer(std::string_view json) {
  const auto value = nlohmann::json::parse(json, nullptr, false);
  if (!value.is_array() || value.empty()) return false;
  return std::all_of(value.begin(), value.end(), [](const nlohmann::json& d) {
    return d.is_object() && d.contains("index") && d["index"].is_number_unsigned() && d.contains("label") &&
           d["label"].is_string() && !d["label"].get_ref<const std::string&>().empty();
  });
}

}  // namespace qorvane

namespace qorvane {

std::string selfCheckPageScript() {
  std::string script = R"JS((function () {
  'use strict';
  var report = function (args) {
    var ipc = window.__QORVANE_IPC__;
    if (ipc) ipc.call('%ANSWER%', args).catch(function () {});
  };
  window.addEventListener('load', function () {
    var ipc = window.__QORVANE_IPC__;
    if (!ipc) return;
    var started = performance.now();
    ipc.call('%COMMAND%', {}).then(function (value) {
      var ms = performance.now() - started;
      report({ origin: location.origin, answer: JSON.stringify(value), ms: ms });
    }, function (reason) {
      var ms = performance.now() - started;
      report({ origin: location.origin, error: String(reason && reason.message ? reason.message : reason), ms: ms });
    });
  });
})();)JS";
  for (auto [token, value] : {std::pair<std::string_view, std::string_view>{"%ANSWER%", kSelfCheckAnswerCommand},
                              {"%COMMAND%", kSelfCheckBridgeCommand}}) {
    script.replace(script.find(token), token.size(), value);
  }
  return script;
}

namespace {

// Milliseconds with one decimal: "3.4 ms".
std::string milliseconds(double ms) {
  const long long tenths = std::llround(std::min(ms, 1e12) * 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
}

}  // namespace

BridgeVerdict judgeSelfCheckAnswer(std::string_view argsJson, std::string_view origin) {
  if (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (!args.is_object() || !args.contains("origin") || !args["origin"].is_string()) {
    return {"페이지가 알 수 없는 답을 보냈습니다", std::nullopt};
  }
  BridgeVerdict verdict;
  // JSON carries no NaN or infinity: a number is a finite one.
  if (args.contains("ms") && args["ms"].is_number() && args["ms"].get<double>() >= 0) {
    verdict.roundTripMs = args["ms"].get<double>();
  }
  const auto& from = args["origin"].get_ref<const std::string&>();
  if (from != origin) {
    verdict.fault = "페이지가 비공개 출처가 아닌 " + from + " 에서 열렸습니다";
  } else if (args.contains("error")) {
    verdict.fault = "명령이 거부되었습니다: " +
                    (args["error"].is_string() ? args["error"].get<std::string>() : args["error"].dump());
  } else if (!args.contains("answer") || !args["answer"].is_string() ||
             !isSelfCheckBridgeAnswer(args["answer"].get_ref<const std::string&>())) {
    verdict.fault = "명령의 답이 모니터 목록이 아닙니다";
  } else if (!verdict.roundTripMs) {
    verdict.fault = "페이지가 왕복 시간을 재지 못했습니다";
  } else if (*verdict.roundTripMs > kBridgeRoundTripLimitMs) {
    verdict.fault =
        roundTripText(*verdict.roundTripMs) + ": " + milliseconds(kBridgeRoundTripLimitMs) + "보다 오래 걸렸습니다";
  }
  return verdict;
}

std::string roundTripText(double ms) { return "왕복 " + milliseconds(ms); }

std::string_view overlayHostingLabel(OverlayHosting hosting) {
  return hosting == OverlayHosting::Visual ? "비주얼 호스팅" : "창 호스팅";
}

std::string overlayCheckName(std::size_t index, const Monitor& monitor, OverlayHosting hosting) {
  return "오버레이 (모니터 " + std::to_string(index + 1) + ", " + std::to_string(monitor.width) + "×" +
         std::to_string(monitor.height) + ", " + std::string(overlayHostingLabel(hosting)) + ")";
}

std::optional<std::string> judgeOverlay(const OverlayFacts& facts, const Monitor& monitor) {
  std::vector<std::string> faults;
  if (!facts.visible) faults.emplace_back("보이지 않습니다");
  if (facts.x != monitor.x || facts.y != monitor.y || facts.width != monitor.width || facts.height != monitor.height) {
    faults.push_back("자리가 모니터와 다릅니다 (" + std::to_string(facts.x) + "," + std::to_string(facts.y) + " " +
                     std::to_string(facts.width) + "×" + std::to_string(facts.height) + ")");
  }
  const OverlayWindowRecipe recipe = overlayWindowRecipe(facts.hosting);
  if (!facts.layered || !facts.constantAlpha || facts.colourKey ||
      facts.noRedirectionBitmap != recipe.noRedirectionBitmap) {
    faults.emplace_back("투명하지 않습니다");
  }
  if (!facts.transparent) faults.emplace_back("클릭이 통과하지 않습니다");
  switch (facts.click) {
    case OverlayFacts::Click::Reached: break;
    case OverlayFacts::Click::Missed: faults.emplace_back("그 자리에 보낸 클릭이 아래 창에 닿지 않았습니다"); break;
    case OverlayFacts::Click::Covered:
      faults.emplace_back("다른 창이 그 자리를 덮고 있어 클릭을 보내지 않았습니다");
      break;
    case OverlayFacts::Click::NotSent: faults.emplace_back("클릭을 보내지 못했습니다"); break;
  }
  if (!facts.topmost) faults.emplace_back("맨 위에 있지 않습니다");
  if (!facts.noActivate || facts.focused) faults.emplace_back("포커스를 가져갑니다");
  if (!facts.toolWindow) faults.emplace_back("작업 표시줄에 나타납니다");
  if (faults.empty()) return std::nullopt;
  std::string out;
  for (const auto& f : faults) out += (out.empty() ? "" : ", ") + f;
  return out;
}

std::string selfCheckReadingGuide() {
  return "읽는 법: \"통과\"는 그 점검이 이 PC에서 확인되었다는 뜻, \"실패\"는 확인했는데 맞지 않았다는 뜻(이유가 "
         "뒤에 붙습니다), \"보이지 않음\"은 필요한 것(웹 화면 등)이 없거나 값을 읽을 수 없어 이 PC에서는 볼 수 "
         "없었다는 뜻, \"정보\"는 판정 없이 잰 값을 적은 줄이라는 뜻입니다. 모든 줄이 \"통과\"나 \"정보\"일 때만 "
         "종료 상태가 0입니다.\n"
         "- 웹 화면 (비공개 출처): 프로그램의 웹 화면이 비공개 출처의 페이지를 열었는지.\n"
         "- 웹 화면 버전: 이 PC에 설치된 WebView2 런타임의 버전.\n"
         "- 브리지 명령 get_displays: 페이지가 브리지로 명령을 보내 모니터 목록을 받았는지와, 페이지에서 잰 그 "
         "왕복 시간. 1000 ms보다 오래 걸리면 실패입니다.\n"
         "- 오버레이 (모니터 N, …, 호스팅): 오버레이 창이 그 모니터 전체를 덮고, 투명하고, 맨 위에 있고, 작업 "
         "표시줄에 나타나지 않는지. 웹 화면을 담는 두 방법마다 따로 봅니다: 프로그램이 쓰는 \"비주얼 호스팅\"과, "
         "그것이 안 될 때 쓰는 \"창 호스팅\". 시험 페이지의 투명한 곳 자리에 진짜 클릭을 보내 그 아래에 둔 점검용 창이 "
         "받았는지, "
         "오버레이가 포커스를 가져가지 않았는지도 봅니다. 관리자 권한으로 실행된 창이 앞에 있으면 Windows가 그 "
         "클릭을 막으니, 그런 창을 닫고 다시 해 보세요.\n"
         "- 오버레이 그림 (모니터 N, 호스팅, …): 시험 페이지를 띄우기 전(-beneath.png)과 띄운 뒤(-over.png)의 화면을 "
         "비교한 것. 불투명 블록은 제 색으로, 50 % 블록은 아래 화면과 반반 섞인 색으로, 투명한 곳은 아래 화면 "
         "그대로 보여야 합니다. 화면 사진은 이 파일 옆에 같은 이름으로 저장됩니다.\n"
         "- 저장 사본 쓰기와 읽기: 임시 폴더에 저장 사본을 쓰고 다시 읽어 같은지.\n"
         "- 프로그램 메모리 (…): 작업 관리자의 \"메모리\"와 같은 값(개인 작업 집합)을 이 프로그램과 그 아래의 "
         "모든 프로세스(WebView2의 것 포함)에 걸쳐 더한 것. 점검 페이지의 창이 열려 있을 때와, 그 창을 숨기고 "
         "몇 초 지난 뒤(트레이에 있을 때와 같음)에 잽니다.\n";
}

namespace {

// The test page's script; kTestPageParts is replaced by its parts' places, its
// colour and the command it calls when it has drawn.
constexpr std::string_view kTestPageParts = "__TEST_PAGE_PARTS__";
constexpr std::string_view kTestPageScript = R"JS((() => {
  const parts = __TEST_PAGE_PARTS__;
  const draw = () => {
    const root = document.documentElement;
    root.style.background = 'transparent';
    document.body.replaceChildren();
    document.body.style.margin = '0';
    document.body.style.background = 'transparent';
    const place = (b, style) => {
      const el = document.createElement('div');
      el.style.position = 'fixed';
      el.style.left = b.x + 'px';
      el.style.top = b.y + 'px';
      el.style.width = b.w + 'px';
      el.style.height = b.h + 'px';
      Object.assign(el.style, style);
      document.body.appendChild(el);
      return el;
    };
    place(parts.opaque, { background: 'rgb(' + parts.colour + ')' });
    place(parts.half, { background: 'rgba(' + parts.colour + ', 0.5)' });
    const text = place(parts.text, { color: 'rgb(255, 255, 255)', font: '20px sans-serif' });
    text.textContent = 'Qorvane 오버레이 점검: 한글이 보이면 통과';
    const ipc = window.__QORVANE_IPC__;
    requestAnimationFrame(() => requestAnimationFrame(() => ipc && ipc.call(parts.ready, {}).catch(() => {})));
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', draw);
  else draw();
})();)JS";

}  // namespace

std::string selfCheckTestPageParts() {
  const auto box = [](const TestPageBox& b) {
    return nlohmann::json{{"x", b.x}, {"y", b.y}, {"w", b.width}, {"h", b.height}};
  };
  const std::string colour = std::to_string(kTestBlockColour.r) + "," + std::to_string(kTestBlockColour.g) + "," +
                             std::to_string(kTestBlockColour.b);
  return nlohmann::json{{"opaque", box(kTestOpaqueBox)},
                        {"half", box(kTestHalfBox)},
                        {"text", box(kTestTextBox)},
                        {"colour", colour},
                        {"ready", kSelfCheckPageReadyCommand}}
      .dump();
}

std::string selfCheckTestPageScript() {
  std::string script(kTestPageScript);
  script.replace(script.find(kTestPageParts), kTestPageParts.size(), selfCheckTestPageParts());
  return script;
}

namespace {

// The mean of each channel over the box's inner part (a margin of a quarter of
// its size is left out, for the edges' antialiasing and the scale's rounding).
struct Mean {
  double r = 0, g = 0, b = 0;
  bool ok = false;
};
Mean meanOver(const Capture& capture, const TestPageBox& box, double scale) {
  Mean mean;
  const auto x0 = static_cast<std::int64_t>((box.x + box.width / 4.0) * scale);
  const auto y0 = static_cast<std::int64_t>((box.y + box.height / 4.0) * scale);
  const auto x1 = static_cast<std::int64_t>((box.x + box.width * 3 / 4.0) * scale);
  const auto y1 = static_cast<std::int64_t>((box.y + box.height * 3 / 4.0) * scale);
  if (x0 < 0 || y0 < 0 || x1 > capture.width || y1 > capture.height || x1 <= x0 || y1 <= y0 ||
      capture.pixels.size() != static_cast<std::size_t>(capture.width) * capture.height) {
    return mean;
  }
  double n = 0;
  for (auto y = y0; y < y1; ++y) {
    for (auto x = x0; x < x1; ++x) {
      const Rgb p = capture.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      mean.r += p.r;
      mean.g += p.g;
      mean.b += p.b;
      n += 1;
    }
  }
  mean.r /= n;
  mean.g /= n;
  mean.b /= n;
  mean.ok = true;
  return mean;
}

// The largest difference of a channel, in levels of 255.
double distance(const Mean& a, double r, double g, double b) {
  return std::max({std::abs(a.r - r), std::abs(a.g - g), std::abs(a.b - b)});
}

std::string levels(const Mean& m) {
  const auto level = [](double v) { return std::to_string(std::lround(v)); };
  return "rgb(" + level(m.r) + ", " + level(m.g) + ", " + level(m.b) + ")";
}

constexpr double kTolerance = 12;

}  // namespace

DrawingVerdict judgeDrawing(const Capture& beneath, const Capture& over, double scale) {
  DrawingVerdict verdict;
  const auto judge = [&](const TestPageBox& box, double weight) -> std::optional<std::string> {
    const Mean under = meanOver(beneath, box, scale);
    const Mean seen = meanOver(over, box, scale);
    if (!under.ok || !seen.ok) return "화면 사진이 시험 페이지보다 작습니다";
    const auto mix = [&](double colour, double base) { return weight * colour + (1 - weight) * base; };
    const double r = mix(kTestBlockColour.r, under.r);
    const double g = mix(kTestBlockColour.g, under.g);
    const double b = mix(kTestBlockColour.b, under.b);
    if (distance(seen, r, g, b) <= kTolerance) return std::nullopt;
    return "보여야 할 색 " + levels(Mean{r, g, b, true}) + ", 보인 색 " + levels(seen);
  };
  verdict.opaque = judge(kTestOpaqueBox, 1.0);
  verdict.half = judge(kTestHalfBox, 0.5);
  verdict.clear = judge(kTestClearBox, 0.0);
  return verdict;
}

std::string drawingCheckName(std::size_t index, OverlayHosting hosting, std::string_view part) {
  return "오버레이 그림 (모니터 " + std::to_string(index + 1) + ", " + std::string(overlayHostingLabel(hosting)) +
         ", " + std::string(part) + ")";
}

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1024} * 1024;

}  // namespace

std::vector<std::uint32_t> processTree(std::uint32_t root, const std::vector<ProcessEntry>& processes) {
  std::vector<std::uint32_t> tree{root};
  // Breadth first over the parent ids; `tree` doubles as the visited list, so a
  // loop of parent ids (ids reused in a circle) ends.
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const std::uint32_t parent = tree[next];
    const auto found =
        std::find_if(processes.begin(), processes.end(), [parent](const ProcessEntry& e) { return e.id == parent; });
    const bool parentTimed = found != processes.end() && found->created.has_value();
    const std::uint64_t parentCreated = parentTimed ? found->created.value_or(0) : 0;
    for (const ProcessEntry& entry : processes) {
      if (entry.parent != parent || entry.id == parent) continue;
      if (parentTimed && entry.created && *entry.created < parentCreated) continue;
      if (std::find(tree.begin(), tree.end(), entry.id) != tree.end()) continue;
      tree.push_back(entry.id);
    }
  }
  return tree;
}

std::string megabytes(std::uint64_t bytes) {
  const std::uint64_t tenths = bytes / kMegabyte * 10 + (bytes % kMegabyte * 10 + kMegabyte / 2) / kMegabyte;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

MemoryLine describeMemory(const std::vector<ProcessMemory>& processes) {
  if (processes.empty()) return {false, "프로그램의 프로세스를 찾지 못했습니다"};
  std::uint64_t bytes = 0;
  std::size_t read = 0;
  for (const ProcessMemory& process : processes) {
    if (!process.privateBytes) continue;
    bytes += *process.privateBytes;
    ++read;
  }
  const std::string count = std::to_string(processes.size());
  if (read == 0) return {false, "이 PC에서는 프로세스의 메모리를 읽을 수 없습니다 (프로세스 " + count + "개)"};
  if (read < processes.size()) {
    return {false, "프로세스 " + count + "개 중 " + std::to_string(processes.size() - read) +
                       "개의 메모리를 읽지 못했습니다 (읽은 " + std::to_string(read) + "개: " + megabytes(bytes) + ")"};
  }
  return {true, megabytes(bytes) + ", 프로세스 " + count + "개"};
}

}  // namespace qorvane
