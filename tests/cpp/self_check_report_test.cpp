#include "self_check_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "memory_files.h"

namespace qorvane {
namespace {

using fakes::MemoryFiles;

TEST(SelfCheck, OnlyTheArgumentAfterTheProgramAsksForIt) {
  struct Case {
    std::vector<std::string> argv;
    bool wanted;
  };
  for (const Case& c : {
           Case{{"Qorvane.exe"}, false},
           Case{{"Qorvane.exe", "--self-check"}, true},
           Case{{"Qorvane.exe", "--background", "--self-check"}, true},
           Case{{"--self-check"}, false},  // the program's own name
           Case{{"Qorvane.exe", "--self-check=1"}, false},
           Case{{"Qorvane.exe", "--SELF-CHECK"}, false},
           Case{{}, false},
       }) {
    std::string joined;
    for (const auto& a : c.argv) joined += a + " ";
    EXPECT_EQ(wantsSelfCheck(c.argv), c.wanted) << joined;
  }
}

TEST(SelfCheck, ReportFileIsNamedByTheMomentInUtc) {
  EXPECT_EQ(selfCheckReportName(1'736'892'489'123), "qorvane-self-check-20250114T220809123Z.txt");
}

TEST(SelfCheck, ReportHasOneLinePerCheckInOrder) {
  SelfCheckReport report;
  report.pass("웹 화면");
  report.info("웹 화면 버전", "131.0.2903.40");
  report.fail("모니터 2 오버레이", "창을 만들지 못했습니다");
  report.pass("브리지", "왕복 3.4 ms");
  report.notShown("메모리", "읽을 수 없습니다");
  report.pass("저장 사본");
  EXPECT_EQ(report.text(),
            "통과 웹 화면\n"
            "정보 웹 화면 버전: 131.0.2903.40\n"
            "실패 모니터 2 오버레이: 창을 만들지 못했습니다\n"
            "통과 브리지: 왕복 3.4 ms\n"
            "보이지 않음 메모리: 읽을 수 없습니다\n"
            "통과 저장 사본\n");
  EXPECT_FALSE(report.allPassed());
  EXPECT_EQ(report.exitStatus(), kSelfCheckFailedStatus);
}

TEST(SelfCheck, ControlCharactersCannotSplitALine) {
  SelfCheckReport report;
  report.fail("브리지\r\n통과 가짜", "첫 줄\n둘째 줄\t끝\x7f");
  report.info("버전\n통과 가짜", "1\n통과 가짜");
  report.pass("브리지", "왕복\r\n실패 가짜");
  EXPECT_EQ(report.text(),
            "실패 브리지  통과 가짜: 첫 줄 둘째 줄 끝 \n"
            "정보 버전 통과 가짜: 1 통과 가짜\n"
            "통과 브리지: 왕복  실패 가짜\n");
}

TEST(SelfCheck, ExitsZeroOnlyWhenChecksRanAndAllPassed) {
  SelfCheckReport none;
  EXPECT_FALSE(none.allPassed());
  EXPECT_EQ(none.exitStatus(), kSelfCheckFailedStatus);

  SelfCheckReport passed;
  passed.pass("a");
  passed.pass("b");
  EXPECT_TRUE(passed.allPassed());
  EXPECT_EQ(passed.exitStatus(), 0);

  passed.fail("c", "x");
  EXPECT_EQ(passed.exitStatus(), kSelfCheckFailedStatus);

  // Figures are told, not judged: they neither pass a report nor fail it.
  SelfCheckReport figures;
  figures.info("버전", "131.0.2903.40");
  EXPECT_FALSE(figures.allPassed()) << "no check ran";
  figures.pass("a");
  figures.info("메모리", "184.3 MB, 프로세스 6개");
  EXPECT_TRUE(figures.allPassed());
  EXPECT_EQ(figures.exitStatus(), 0);
  figures.notShown("메모리", "읽을 수 없습니다");
  EXPECT_EQ(figures.exitStatus(), kSelfCheckFailedStatus);
}

// DurableFiles that change what they hand back, to show that the check reads the
// copy rather than trusting the write.
class AlteringFiles : public MemoryFiles {
 public:
  std::string replaceWith;
  ReadResult read(const std::string& path, std::size_t limit) override {
    ReadResult r = MemoryFiles::read(path, limit);
    if (r.status == ReadResult::Outcome::Ok && path == kCopyFile) r.text = replaceWith;
    return r;
  }
};

TEST(SelfCheck, DurableCopyIsWrittenAndReadBack) {
  MemoryFiles files;
  EXPECT_EQ(checkDurableCopy(files), std::nullopt);
  ASSERT_TRUE(files.copy());
  EXPECT_NE(files.copy()->text.find("점검"), std::string::npos);
  EXPECT_EQ(files.copy()->save, 7u);
}

TEST(SelfCheck, DurableCopyFailuresAreNamed) {
  MemoryFiles failing;
  failing.failWrites = true;
  EXPECT_EQ(checkDurableCopy(failing), "사본이 써지지 않았습니다");

  AlteringFiles altered;
  altered.replaceWith = copyFileContent(R"({"characters":[]})", 7);
  EXPECT_EQ(checkDurableCopy(altered), "다시 읽은 사본이 쓴 것과 다릅니다");

  AlteringFiles broken;
  broken.replaceWith = "{\"characters\":";  // not a JSON object: set aside at load
  EXPECT_EQ(checkDurableCopy(broken), "쓴 사본을 다시 읽지 못했습니다");

  MemoryFiles used;
  used.plantCopy(R"({"characters":[]})", 3);
  EXPECT_EQ(checkDurableCopy(used), "임시 데이터 폴더에 이미 사본이 있습니다");
  EXPECT_EQ(used.copyText(), R"({"characters":[]})");
}

TEST(SelfCheck, BridgeAnswerIsAListOfMonitors) {
  struct Case {
    const char* json;
    bool ok;
  };
  for (const Case& c : {
           Case{R"j([{"index":0,"label":"1920×1080 (주)"}])j", true},
           Case{R"([{"index":0,"label":"a"},{"index":1,"label":"b"}])", true},
           Case{"[]", false},  // no monitor at all
           Case{"{}", false},
           Case{"", false},
           Case{"[{\"index\":0,\"label\":\"a\"}", false},  // cut short
           Case{R"([{"index":-1,"label":"a"}])", false},
           Case{R"([{"index":0.5,"label":"a"}])", false},
           Case{R"([{"index":0,"label":""}])", false},
           Case{R"([{"index":0}])", false},
           Case{R"([{"index":0,"label":"a"},3])", false},
       }) {
    EXPECT_EQ(isSelfCheckBridgeAnswer(c.json), c.ok) << c.json;
  }
}

TEST(SelfCheck, PageScriptCallsTheCommandAndHandsBackItsAnswer) {
  const std::string script = selfCheckPageScript();
  EXPECT_NE(script.find("var started = performance.now();\n    ipc.call('get_displays', {})"), std::string::npos);
  EXPECT_NE(script.find("ipc.call('self_check_answer', args)"), std::string::npos);
  // Both outcomes hand back the time the call took, taken when it settled.
  for (const char* handed : {"answer: JSON.stringify(value), ms: ms", "ms: ms });"}) {
    EXPECT_NE(script.find(handed), std::string::npos) << handed;
  }
  EXPECT_EQ(script.find("ms: performance.now()"), std::string::npos) << "measured before the report is sent";
  EXPECT_EQ(script.find('%'), std::string::npos) << "every placeholder is filled";
}

TEST(SelfCheck, AnswerIsJudgedByOriginContentAndRoundTrip) {
  const std::string origin = "https://app.qorvane.example/";
  const std::string good = R"j("[{\"index\":0,\"label\":\"1920×1080 (주)\"}]")j";
  const std::string from = R"({"origin":"https://app.qorvane.example",)";
  struct Case {
    std::string args;
    std::optional<std::string> fault;
    std::optional<double> ms;
  };
  for (const Case& c : {
           Case{from + R"("answer":)" + good + R"(,"ms":3.4})", std::nullopt, 3.4},
           Case{from + R"("answer":)" + good + R"(,"ms":0})", std::nullopt, 0.0},
           Case{from + R"("answer":)" + good + R"(,"ms":1000})", std::nullopt, 1000.0},  // at the limit
           Case{from + R"("answer":)" + good + R"(,"ms":1000.06})", "왕복 1000.1 ms: 1000.0 ms보다 오래 걸렸습니다",
                1000.06},
           Case{from + R"("answer":)" + good + R"(,"ms":25000})", "왕복 25000.0 ms: 1000.0 ms보다 오래 걸렸습니다",
                25000.0},
           Case{from + R"("answer":)" + good + "}", "페이지가 왕복 시간을 재지 못했습니다", std::nullopt},
           Case{from + R"("answer":)" + good + R"(,"ms":-1})", "페이지가 왕복 시간을 재지 못했습니다", std::nullopt},
           Case{from + R"("answer":)" + good + R"(,"ms":"3"})", "페이지가 왕복 시간을 재지 못했습니다", std::nullopt},
           Case{from + R"("answer":)" + good + R"(,"ms":null})", "페이지가 왕복 시간을 재지 못했습니다", std::nullopt},
           Case{R"({"origin":"https://evil.example","answer":)" + good + R"(,"ms":2})",
                "페이지가 비공개 출처가 아닌 https://evil.example 에서 열렸습니다", 2.0},
           Case{from + R"("error":"unknown command","ms":2})", "명령이 거부되었습니다: unknown command", 2.0},
           Case{from + R"("answer":"[]","ms":2})", "명령의 답이 모니터 목록이 아닙니다", 2.0},
           Case{from + R"("ms":2})", "명령의 답이 모니터 목록이 아닙니다", 2.0},
           Case{R"({"answer":)" + good + R"(,"ms":2})", "페이지가 알 수 없는 답을 보냈습니다", std::nullopt},
           Case{"not json", "페이지가 알 수 없는 답을 보냈습니다", std::nullopt},
       }) {
    const BridgeVerdict verdict = judgeSelfCheckAnswer(c.args, origin);
    EXPECT_EQ(verdict.fault, c.fault) << c.args;
    EXPECT_EQ(verdict.roundTripMs, c.ms) << c.args;
  }
}

TEST(SelfCheck, RoundTripIsWrittenInMillisecondsWithOneDecimal) {
  struct Case {
    double ms;
    const char* text;
  };
  for (const Case& c : {Case{3.44, "왕복 3.4 ms"}, Case{3.45, "왕복 3.5 ms"}, Case{0.04, "왕복 0.0 ms"},
                        Case{12, "왕복 12.0 ms"}, Case{999.96, "왕복 1000.0 ms"}}) {
    EXPECT_EQ(roundTripText(c.ms), c.text) << c.ms;
  }
}

TEST(SelfCheck, OverlayPassesOnlyWithEveryPropertyOnItsMonitorForItsHosting) {
  const Monitor monitor{1920, 0, 1280, 1024, "\\\\.\\DISPLAY2"};
  // The window as each hosting makes it: only the visual one has no redirection bitmap.
  for (const OverlayHosting hosting : {OverlayHosting::Visual, OverlayHosting::Windowed}) {
    SCOPED_TRACE(std::string(overlayHostingName(hosting)));
    OverlayFacts good;
    good.hosting = hosting;
    good.noRedirectionBitmap = hosting == OverlayHosting::Visual;
    good.layered = good.transparent = good.topmost = good.noActivate = good.toolWindow = good.constantAlpha = true;
    good.visible = true;
    good.click = OverlayFacts::Click::Reached;
    good.x = 1920;
    good.width = 1280;
    good.height = 1024;
    EXPECT_EQ(judgeOverlay(good, monitor), std::nullopt);

    struct Case {
      const char* what;
      void (*spoil)(OverlayFacts&);
      const char* verdict;
    };
    for (const Case& c : {
             Case{"hidden", [](OverlayFacts& f) { f.visible = false; }, "보이지 않습니다"},
             Case{"moved", [](OverlayFacts& f) { f.x = 0; }, "자리가 모니터와 다릅니다 (0,0 1280×1024)"},
             Case{"not layered", [](OverlayFacts& f) { f.layered = false; }, "투명하지 않습니다"},
             Case{"no constant alpha", [](OverlayFacts& f) { f.constantAlpha = false; }, "투명하지 않습니다"},
             // The old colour-keyed window: the engine's content is never keyed.
             Case{"colour key", [](OverlayFacts& f) { f.colourKey = true; }, "투명하지 않습니다"},
             Case{"redirection bitmap of the other hosting",
                  [](OverlayFacts& f) { f.noRedirectionBitmap = !f.noRedirectionBitmap; }, "투명하지 않습니다"},
             Case{"no transparent style", [](OverlayFacts& f) { f.transparent = false; }, "클릭이 통과하지 않습니다"},
             Case{"click taken by the overlay", [](OverlayFacts& f) { f.click = OverlayFacts::Click::Missed; },
                  "그 자리에 보낸 클릭이 아래 창에 닿지 않았습니다"},
             Case{"place covered by another window", [](OverlayFacts& f) { f.click = OverlayFacts::Click::Covered; },
                  "다른 창이 그 자리를 덮고 있어 클릭을 보내지 않았습니다"},
             Case{"click refused", [](OverlayFacts& f) { f.click = OverlayFacts::Click::NotSent; },
                  "클릭을 보내지 못했습니다"},
             Case{"neither the style nor the click",
                  [](OverlayFacts& f) { f.transparent = false, f.click = OverlayFacts::Click::Missed; },
                  "클릭이 통과하지 않습니다, 그 자리에 보낸 클릭이 아래 창에 닿지 않았습니다"},
             Case{"not topmost", [](OverlayFacts& f) { f.topmost = false; }, "맨 위에 있지 않습니다"},
             Case{"activatable", [](OverlayFacts& f) { f.noActivate = false; }, "포커스를 가져갑니다"},
             Case{"focused", [](OverlayFacts& f) { f.focused = true; }, "포커스를 가져갑니다"},
             Case{"taskbar button", [](OverlayFacts& f) { f.toolWindow = false; }, "작업 표시줄에 나타납니다"},
             Case{"two faults", [](OverlayFacts& f) { f.visible = false, f.topmost = false; },
                  "보이지 않습니다, 맨 위에 있지 않습니다"},
         }) {
      OverlayFacts facts = good;
      c.spoil(facts);
      EXPECT_EQ(judgeOverlay(facts, monitor), c.verdict) << c.what;
    }
  }
  EXPECT_EQ(overlayCheckName(1, monitor, OverlayHosting::Visual), "오버레이 (모니터 2, 1280×1024, 비주얼 호스팅)");
  EXPECT_EQ(overlayCheckName(0, monitor, OverlayHosting::Windowed), "오버레이 (모니터 1, 1280×1024, 창 호스팅)");
}

TEST(SelfCheck, VisualHostingIsTriedFirstOnlyWhenBothEngineAndSystemOfferIt) {
  using H = OverlayHosting;
  EXPECT_EQ(overlayHostingsToTry(true, true), (std::vector<H>{H::Visual, H::Windowed}));
  EXPECT_EQ(overlayHostingsToTry(true, false), (std::vector<H>{H::Windowed}));
  EXPECT_EQ(overlayHostingsToTry(false, true), (std::vector<H>{H::Windowed}));
}

}  // namespace
}  // namespace qorvane

namespace qorvane {
namespace {

// A capture of `width` × `height` filled with `fill`.
Capture captureOf(Rgb fill, std::uint32_t width = 800, std::uint32_t height = 400) {
  return Capture{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, fill)};
}

Capture paint(Capture capture, const TestPageBox& b, Rgb colour, double scale) {
  for (auto y = static_cast<std::uint32_t>(b.y * scale); y < static_cast<std::uint32_t>((b.y + b.height) * scale); ++y)
    for (auto x = static_cast<std::uint32_t>(b.x * scale); x < static_cast<std::uint32_t>((b.x + b.width) * scale); ++x)
      capture.pixels[static_cast<std::size_t>(y) * capture.width + x] = colour;
  return capture;
}

Rgb half(Rgb colour, Rgb base) {
  const auto mix = [](int a, int b) { return static_cast<std::uint8_t>((a + b + 1) / 2); };
  return {mix(colour.r, base.r), mix(colour.g, base.g), mix(colour.b, base.b)};
}

// The overlay as designed and the ways it is known to go wrong on a real
// Windows: invisible, in a solid box, keyed to magenta, or opaque where it
// should blend.
TEST(SelfCheckDrawing, TheCapturesTellTheDesignFromEachKnownFault) {
  const Rgb game{0x80, 0xA0, 0x40};
  struct Row {
    const char* name;
    double scale;
    Rgb clearSeen;
    bool opaqueDrawn, halfBlended, halfOpaque;
    bool opaqueOk, halfOk, clearOk;
  } rows[] = {
      {"as designed", 1.0, game, true, true, false, true, true, true},
      {"as designed at 150 %", 1.5, game, true, true, false, true, true, true},
      {"invisible (nothing drawn)", 1.0, game, false, false, false, false, false, true},
      {"in a solid black box", 1.0, Rgb{0, 0, 0}, true, true, false, true, true, false},
      {"keyed colour shown (magenta)", 1.0, Rgb{0xFF, 0, 0xFF}, true, true, false, true, true, false},
      {"alpha lost: the half block opaque", 1.0, game, true, false, true, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Capture beneath = captureOf(game, static_cast<std::uint32_t>(800 * row.scale));
    Capture over = captureOf(row.clearSeen, static_cast<std::uint32_t>(800 * row.scale));
    // Outside the clear area the background is the game (the faults show in the clear area).
    over = paint(over, kTestOpaqueBox, game, row.scale);
    over = paint(over, kTestHalfBox, game, row.scale);
    if (row.opaqueDrawn) over = paint(over, kTestOpaqueBox, kTestBlockColour, row.scale);
    if (row.halfBlended) over = paint(over, kTestHalfBox, half(kTestBlockColour, game), row.scale);
    if (row.halfOpaque) over = paint(over, kTestHalfBox, kTestBlockColour, row.scale);
    const DrawingVerdict verdict = judgeDrawing(beneath, over, row.scale);
    EXPECT_EQ(!verdict.opaque.has_value(), row.opaqueOk) << verdict.opaque.value_or("");
    EXPECT_EQ(!verdict.half.has_value(), row.halfOk) << verdict.half.value_or("");
    EXPECT_EQ(!verdict.clear.has_value(), row.clearOk) << verdict.clear.value_or("");
  }
}

TEST(SelfCheckDrawing, ACaptureSmallerThanThePageIsAFaultNotACrash) {
  const Capture tiny = captureOf(Rgb{}, 100, 50);
  const Capture empty{};
  for (const auto* pair : {&tiny, &empty}) {
    const DrawingVerdict verdict = judgeDrawing(*pair, *pair, 1.0);
    EXPECT_TRUE(verdict.opaque && verdict.half && verdict.clear);
  }
}

TEST(SelfCheckDrawing, NotShownIsNeverAPass) {
  SelfCheckReport report;
  report.pass("a");
  report.notShown("b", "이 PC에는 웹 화면이 없습니다");
  EXPECT_EQ(report.text(), "통과 a\n보이지 않음 b: 이 PC에는 웹 화면이 없습니다\n");
  EXPECT_FALSE(report.allPassed());
  EXPECT_EQ(report.exitStatus(), kSelfCheckFailedStatus);
}

// What the script does in a browser engine is tested by e2e/browser/self-check-page.test.ts;
// here, that it is given the places the judging reads.
TEST(SelfCheckDrawing, TheTestPageIsGivenThePlacesTheJudgingReads) {
  const auto parts = nlohmann::json::parse(selfCheckTestPageParts());
  const auto place = [](const TestPageBox& b) {
    return nlohmann::json{{"x", b.x}, {"y", b.y}, {"w", b.width}, {"h", b.height}};
  };
  EXPECT_EQ(parts["opaque"], place(kTestOpaqueBox));
  EXPECT_EQ(parts["half"], place(kTestHalfBox));
  EXPECT_EQ(parts["text"], place(kTestTextBox));
  EXPECT_EQ(parts["colour"], "32,96,224");
  EXPECT_EQ(parts["ready"], std::string(kSelfCheckPageReadyCommand));
  const std::string script = selfCheckTestPageScript();
  EXPECT_NE(script.find("const parts = " + parts.dump() + ";"), std::string::npos) << script;
  EXPECT_EQ(script.find("__TEST_PAGE_PARTS__"), std::string::npos);
}

}  // namespace
}  // namespace qorvane

namespace qorvane {
namespace {

TEST(SelfCheckMemory, TheTreeIsTheProcessAndEveryDescendant) {
  using Tree = std::vector<std::uint32_t>;
  struct Case {
    const char* what;
    std::vector<ProcessEntry> processes;
    Tree tree;
  };
  const std::vector<Case> cases{
      {"alone", {{4, 1, 100}, {8, 1, 100}}, Tree{10}},
      {"children and grandchildren, not the parent or a sibling",
       {{1, 0, 10}, {10, 1, 100}, {11, 1, 100}, {20, 10, 110}, {21, 10, 120}, {30, 20, 130}, {40, 11, 140}},
       Tree{10, 20, 21, 30}},
      {"an id reused after the parent's end: the older process is no child",
       {{10, 1, 100}, {20, 10, 50}, {21, 10, 100}, {22, 10, 150}},
       Tree{10, 21, 22}},
      {"a grandchild older than its parent is not one", {{10, 1, 100}, {20, 10, 110}, {30, 20, 105}}, Tree{10, 20}},
      {"creation times unknown: the parent id decides", {{10, 1, {}}, {20, 10, 50}, {30, 20, {}}}, Tree{10, 20, 30}},
      {"a loop of parent ids ends", {{10, 30, {}}, {20, 10, {}}, {30, 20, {}}}, Tree{10, 20, 30}},
      {"a process that names itself its parent", {{10, 10, {}}, {20, 20, {}}}, Tree{10}},
      {"the root missing from the snapshot still has its children", {{20, 10, 5}}, Tree{10, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(processTree(10, c.processes), c.tree) << c.what;
  }
}

TEST(SelfCheckMemory, TheFigureIsTheSumOrWhyThereIsNone) {
  constexpr std::uint64_t kMb = 1024 * 1024;
  struct Case {
    const char* what;
    std::vector<ProcessMemory> processes;
    bool read;
    const char* text;
  };
  const std::vector<Case> cases{
      {"one process", {{10, 12 * kMb}}, true, "12.0 MB, 프로세스 1개"},
      {"the program and the web view's processes",
       {{10, 20 * kMb}, {20, 100 * kMb + kMb / 2}, {21, 30 * kMb}, {22, 33 * kMb + 3 * kMb / 10}},
       true,
       "183.8 MB, 프로세스 4개"},
      {"a process read as empty is still counted", {{10, 5 * kMb}, {20, 0}}, true, "5.0 MB, 프로세스 2개"},
      {"none readable (Wine)",
       {{10, {}}, {20, {}}},
       false,
       "이 PC에서는 프로세스의 메모리를 읽을 수 없습니다 (프로세스 2개)"},
      {"some unreadable",
       {{10, 5 * kMb}, {20, {}}, {21, 2 * kMb}},
       false,
       "프로세스 3개 중 1개의 메모리를 읽지 못했습니다 (읽은 2개: 7.0 MB)"},
      {"no process", {}, false, "프로그램의 프로세스를 찾지 못했습니다"},
  };
  for (const Case& c : cases) {
    const MemoryLine line = describeMemory(c.processes);
    EXPECT_EQ(line.read, c.read) << c.what;
    EXPECT_EQ(line.text, c.text) << c.what;
  }
}

TEST(SelfCheckMemory, MegabytesAreOf1024KilobytesRoundedToATenth) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  for (const Case& c : {Case{0, "0.0 MB"}, Case{1048576, "1.0 MB"}, Case{1310720, "1.3 MB"},  // 1.25
                        Case{1310719, "1.2 MB"}, Case{52428, "0.0 MB"}, Case{52429, "0.1 MB"}, Case{1048575, "1.0 MB"},
                        Case{193253786, "184.3 MB"}, Case{std::uint64_t{1} << 40, "1048576.0 MB"}}) {
    EXPECT_EQ(megabytes(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace qorvane
