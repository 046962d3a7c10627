// The self-check a player (or a tester) runs on a machine of their own with
// `--self-check`: the program tries each part it depends on, writes one line per
// check to a report file, prints that file's path and exits 0 when every check
// passed. This is the platform-free part: the argument, the report and its
// file name, and the check of the durable copy, which needs only DurableFiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "durable.h"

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
  void pass(std::string_view check);
  void fail(std::string_view check, std::string_view why);

  // One line per check in the order they ran: "통과 <check>" or
  // "실패 <check>: <why>"; line breaks and other control characters in a name
  // or reason become spaces, so a check is always exactly one line.
  std::string text() const;
  // At least one check ran and none failed.
  bool allPassed() const;
  // 0 when allPassed(), kSelfCheckFailedStatus otherwise.
  int exitStatus() const;

 private:
  struct Line {
    std::string check;
    bool ok = false;
    std::string why;
  };
  std::vector<Line> lines_;
};

// The durable copy as the program keeps it: a document saved through a
// DurableKeeper on `files` (an empty, temporary data folder) is written, and a
// second keeper loading the same folder, as at the next start, reads back the
// same text and save number. nullopt when it did; otherwise what went wrong,
// in the words of the report.
std::optional<std::string> checkDurableCopy(DurableFiles& files);

// The answer a working bridge gives to the self-check's command, get_displays:
// a JSON array with at least one monitor object.
inline constexpr std::string_view kSelfCheckBridgeCommand = "get_displays";
bool isSelfCheckBridgeAnswer(std::string_view json);

}  // namespace qorvane
