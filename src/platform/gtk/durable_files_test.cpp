/*
 * Runs PosixDurableFiles against a real temporary folder, made anew for each test and deleted
 * afterwards. Results are checked through the standard library or stat as well as through the
 * class itself, so a mistake shared by its reads and writes would still show.
 */
#include "durable_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qorvane::gtk {
namespace {

namespace fs = std::filesystem;

class DurableFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qorvane-files-XXXXXX").string();
    // mkdtemp writes the final name into `pattern`, so root can be set only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    base = root / "data" / "qorvane";  // created by the constructor, parents included
  }
  void TearDown() override { fs::remove_all(root); }
  std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path root;
  fs::path base;
};

TEST_F(DurableFilesTest, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries) {
  PosixDurableFiles files(base.string());
  ASSERT_TRUE(fs::is_directory(base));
  // Multi-byte text and a long run of x's make the first version far longer than its replacement,
  // so leftovers of the old content would show.
  const std::string text = std::string("{\"a\":\"한글\\u0000\"}") + std::string(200000, 'x');
  ASSERT_TRUE(files.writeAtomically("document.json", text));
  ASSERT_TRUE(files.writeAtomically("document.json", "{\"b\":2}"));
  // The sub-folder does not exist yet; the write has to create it.
  ASSERT_TRUE(files.writeAtomically("restore-points/20250114T220809123Z-daily.json", text));
  EXPECT_EQ(slurp(base / "document.json"), "{\"b\":2}");
  EXPECT_EQ(slurp(base / "restore-points" / "20250114T220809123Z-daily.json"), text);
  struct stat st {};
  ASSERT_EQ(::stat((base / "document.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The listing has no fixed order, so it is sorted before the comparison.
  auto names = files.list("");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"document.json"});  // folders and temporaries are not listed
  EXPECT_EQ(files.list("restore-points").size(), 1u);
}

TEST_F(DurableFilesTest, ReadsTellMissingFromTooLargeAndRenamesNeverReplace) {
  PosixDurableFiles files(base.string());
  EXPECT_EQ(files.read("document.json", 100).status, DurableFiles::ReadResult::Outcome::Missing);
  // One byte over the limit of 100 is refused, while the same file passes with a limit of 101: the
  // limit itself is allowed.
  ASSERT_TRUE(files.writeAtomically("document.json", std::string(101, 'x')));
  EXPECT_EQ(files.read("document.json", 100).status, DurableFiles::ReadResult::Outcome::TooLarge);
  auto read = files.read("document.json", 101);
  EXPECT_EQ(read.status, DurableFiles::ReadResult::Outcome::Ok);
  EXPECT_EQ(read.text, std::string(101, 'x'));
  fs::create_directory(base / "a-folder");
  EXPECT_EQ(files.read("a-folder", 100).status, DurableFiles::ReadResult::Outcome::Failed);

  ASSERT_TRUE(files.writeAtomically("other", "keep me"));
  // The refused rename must leave both files as they were; the source is renamed successfully
  // below.
  EXPECT_FALSE(files.rename("document.json", "other"));
  EXPECT_EQ(slurp(base / "other"), "keep me");
  EXPECT_TRUE(files.rename("document.json", "document.json.unreadable-x"));
  EXPECT_FALSE(fs::exists(base / "document.json"));
  EXPECT_TRUE(files.remove("other"));
  // Removing a file that is already gone reports false.
  EXPECT_FALSE(files.remove("other"));
}

}  // namespace
}  // namespace qorvane::gtk
