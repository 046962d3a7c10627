/*
 * Checks the durable file operations against a real folder tree under the system's temporary
 * directory. Each test gets its own root from the fixture, builds a Win32DurableFiles on a base
 * that does not exist yet, and compares what the class reports with what std::filesystem and plain
 * streams see on disk.
 */
#include "win32_durable_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qorvane::win32 {
namespace {

namespace fs = std::filesystem;

class Win32DurableFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("qorvane-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run with the same seed and test name may have left.
    fs::remove_all(root);
    // A user name outside ASCII: every path goes through the wide calls.
    base = root / fs::path(u8"사용자") / "AppData" / "qorvane";  // made by the constructor, parents included
  }
  void TearDown() override { fs::remove_all(root); }
  // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
  // empty string.
  std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // u8string yields char8_t units, which are copied byte for byte because the constructor takes
  // UTF-8 in a std::string; path::string() would use the narrow system encoding on Windows.
  std::string baseText() const {
    const std::u8string text = base.u8string();
    return std::string(text.begin(), text.end());
  }
  fs::path root;
  fs::path base;
};

TEST_F(Win32DurableFilesTest, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries) {
  Win32DurableFiles files(baseText());
  ASSERT_TRUE(fs::is_directory(base));
  const std::string text = std::string("{\"a\":\"한글\\u0000\"}") + std::string(200000, 'x');
  ASSERT_TRUE(files.writeAtomically("document.json", text));
  // Short content over more than 200,000 bytes: an overwrite in place without truncation would
  // leave the old tail behind.
  ASSERT_TRUE(files.writeAtomically("document.json", "{\"b\":2}"));
  // The restore-points folder does not exist yet, so this also covers the folder creation inside
  // writeAtomically.
  ASSERT_TRUE(files.writeAtomically("restore-points/20250114T220809123Z-daily.json", text));
  EXPECT_EQ(slurp(base / "document.json"), "{\"b\":2}");
  EXPECT_EQ(slurp(base / "restore-points" / "20250114T220809123Z-daily.json"), text);
  auto names = files.list("");
  // The search promises no order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"document.json"});  // folders and temporaries are not listed
  EXPECT_EQ(files.list("restore-points"), std::vector<std::string>{"20250114T220809123Z-daily.json"});
  // An empty text is a whole file too.
  ASSERT_TRUE(files.writeAtomically("empty", ""));
  EXPECT_EQ(files.read("empty", 10).status, DurableFiles::ReadResult::Outcome::Ok);
}

TEST_F(Win32DurableFilesTest, ReadsTellMissingFromTooLargeAndRenamesNeverReplace) {
  Win32DurableFiles files(baseText());
  EXPECT_EQ(files.read("document.json", 100).status, DurableFiles::ReadResult::Outcome::Missing);
  // A missing parent folder raises a different Windows error than a missing file, and both have to
  // come out as Missing.
  EXPECT_EQ(files.read("no-folder/document.json", 100).status, DurableFiles::ReadResult::Outcome::Missing);
  // 101 bytes are read with limits of 100 and 101, one on each side of the boundary.
  ASSERT_TRUE(files.writeAtomically("document.json", std::string(101, 'x')));
  EXPECT_EQ(files.read("document.json", 100).status, DurableFiles::ReadResult::Outcome::TooLarge);
  auto read = files.read("document.json", 101);
  EXPECT_EQ(read.status, DurableFiles::ReadResult::Outcome::Ok);
  EXPECT_EQ(read.text, std::string(101, 'x'));
  fs::create_directory(base / "a-folder");
  EXPECT_EQ(files.read("a-folder", 100).status, DurableFiles::ReadResult::Outcome::Failed);

  ASSERT_TRUE(files.writeAtomically("other", "keep me"));
  EXPECT_FALSE(files.rename("document.json", "other"));
  EXPECT_EQ(slurp(base / "other"), "keep me");
  EXPECT_TRUE(files.rename("document.json", "document.json.unreadable-x"));
  EXPECT_FALSE(fs::exists(base / "document.json"));
  EXPECT_TRUE(files.remove("other"));
  EXPECT_FALSE(files.remove("other"));
}

TEST_F(Win32DurableFilesTest, AWriteThatCannotReplaceLeavesTheOldFileAndNoTemporary) {
  Win32DurableFiles files(baseText());
  // A folder where the file should go: the move fails, and nothing is left over.
  fs::create_directories(base / "document.json");
  EXPECT_FALSE(files.writeAtomically("document.json", "{}"));
  EXPECT_TRUE(fs::is_directory(base / "document.json"));
  // Counted with directory_iterator because list leaves folders out. The one entry expected is the
  // folder document.json; a leftover temporary would make it two.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(base)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace qorvane::win32
