/*
 * Covers the self-check from its command-line flag to its exit status, with files held in memory
 * so that no disk is touched. Report tests add passes and failures and compare the complete text.
 * Save tests let checkDurableCopy write and read back a document, then disturb one stage at a time
 * and expect a different message for each. The last test decides which JSON texts count as a list
 * of monitors.
 */
#include "self_check.h"

#include <gtest/gtest.h>

#include "memory_files.h"

namespace qorvane {
namespace {

using fakes::MemoryFiles;

TEST(SelfCheck, OnlyTheArgumentAfterTheProgramAsksForIt) {
  struct Case {
    std::vector<std::string> argv;
    bool wanted;
  };
  // The program's own name is never taken for the flag, and the flag need not come directly after
  // it: behind --background it still counts.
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
  // Milliseconds are kept in the name, so two reports from the same second can still differ.
  EXPECT_EQ(selfCheckReportName(1'736'892'489'123), "qorvane-self-check-20250114T220809123Z.txt");
}

TEST(SelfCheck, ReportHasOneLinePerCheckInOrder) {
  SelfCheckReport report;
  report.pass("웹 화면");
  report.fail("모니터 2 오버레이", "창을 만들지 못했습니다");
  report.pass("저장 사본");
  EXPECT_EQ(report.text(),
            "통과 웹 화면\n"
            "실패 모니터 2 오버레이: 창을 만들지 못했습니다\n"
            "통과 저장 사본\n");
  // One failure among passes decides the result, wherever it stands.
  EXPECT_FALSE(report.allPassed());
  EXPECT_EQ(report.exitStatus(), kSelfCheckFailedStatus);
}

TEST(SelfCheck, ControlCharactersCannotSplitALine) {
  SelfCheckReport report;
  report.fail("브리지\r\n통과 가짜", "첫 줄\n둘째 줄\t끝\x7f");
  // Replacement is one space per character, not per run: \r\n gives two spaces. This keeps one
  // check on one line whatever its texts hold.
  EXPECT_EQ(report.text(), "실패 브리지  통과 가짜: 첫 줄 둘째 줄 끝 \n");
}

TEST(SelfCheck, ExitsZeroOnlyWhenChecksRanAndAllPassed) {
  SelfCheckReport none;
  // No checks is not the same as no failures: without a single pass the result stays failed.
  EXPECT_FALSE(none.allPassed());
  EXPECT_EQ(none.exitStatus(), kSelfCheckFailedStatus);

  SelfCheckReport passed;
  passed.pass("a");
  passed.pass("b");
  EXPECT_TRUE(passed.allPassed());
  EXPECT_EQ(passed.exitStatus(), 0);

  passed.fail("c", "x");
  EXPECT_EQ(passed.exitStatus(), kSelfCheckFailedStatus);
}

// DurableFiles that change what they hand back, to show that the check reads the
// copy rather than trusting the write.
class AlteringFiles : public MemoryFiles {
 public:
  std::string replaceWith;
  ReadResult read(const std::string& path, std::size_t limit) override {
    ReadResult r = MemoryFiles::read(path, limit);
    // Swapping the text after the real read leaves the write intact, so the check must notice the
    // change from what it reads.
    if (r.status == ReadResult::Outcome::Ok && path == kDocumentFile) r.text = replaceWith;
    return r;
  }
};

TEST(SelfCheck, DurableCopyIsWrittenAndReadBack) {
  MemoryFiles files;
  EXPECT_EQ(checkDurableCopy(files), std::nullopt);
  ASSERT_EQ(files.files.count(std::string(kDocumentFile)), 1u);
  EXPECT_NE(files.files[std::string(kDocumentFile)].find("점검"), std::string::npos);
  // Just the leading 7 is compared; whatever follows it in the file is left open.
  EXPECT_EQ(files.files[std::string(kSaveNumberFile)].substr(0, 1), "7");
}

TEST(SelfCheck, DurableCopyFailuresAreNamed) {
  MemoryFiles failing;
  failing.failWrites = true;
  EXPECT_EQ(checkDurableCopy(failing), "사본이 써지지 않았습니다");

  AlteringFiles altered;
  // This text parses but is not what was written, whereas the cut-off one below cannot be parsed;
  // the two get separate messages.
  altered.replaceWith = R"({"characters":[]})";
  EXPECT_EQ(checkDurableCopy(altered), "다시 읽은 사본이 쓴 것과 다릅니다");

  AlteringFiles broken;
  broken.replaceWith = "{\"characters\":";  // not a JSON object: set aside at load
  EXPECT_EQ(checkDurableCopy(broken), "쓴 사본을 다시 읽지 못했습니다");

  MemoryFiles used;
  // Planted before the check runs, so it must stop before writing; the final comparison proves the
  // text survived.
  used.files[std::string(kDocumentFile)] = R"({"characters":[]})";
  EXPECT_EQ(checkDurableCopy(used), "임시 데이터 폴더에 이미 사본이 있습니다");
  EXPECT_EQ(used.files[std::string(kDocumentFile)], R"({"characters":[]})");
}

TEST(SelfCheck, BridgeAnswerIsAListOfMonitors) {
  struct Case {
    const char* json;
    bool ok;
  };
  // An entry needs a whole index of at least 0 and a label that is not empty, so 0.5, -1 and a
  // missing label are each refused.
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

}  // namespace
}  // namespace qorvane
