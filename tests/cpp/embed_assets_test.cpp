// The asset build tool, run on directories built in a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace qorvane::tools {
namespace {

// Runs the tool as a separate process and judges it by exit code, printed text and written file.
// The input folder web_ and the result out.cpp lie side by side under root_, so the result is
// never counted among the input files.
class EmbedAssetsTool : public ::testing::Test {
 public:
  void SetUp() override {
    // A fresh folder of its own (mkdtemp does not exist on Windows).
    std::random_device random;
    // create_directory returns false for a name that is already taken, so a folder left by another
    // run is never reused and the next number is tried. The error_code form keeps a failure from
    // throwing.
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      fs::path candidate = fs::temp_directory_path() / ("embed-assets-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) root_ = candidate;
    }
    ASSERT_FALSE(root_.empty()) << "no temporary folder";
    web_ = root_ / "web";
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when root_ is still empty.
    if (!root_.empty()) fs::remove_all(root_);
  }

  void write(const std::string& rel, const std::string& content) {
    fs::create_directories((web_ / rel).parent_path());
    // Binary mode keeps "\n" as one byte on Windows as well, so the file has the size the test
    // expects of it.
    std::ofstream(web_ / rel, std::ios::binary) << content;
  }
  void writeFive() {
    // The hash Ab_1-x contains an underscore and a hyphen, so the tool must accept both in that
    // part of the name.
    write("index.html", "<!doctype html><script type=module src=./assets/index-Ab_1-x.js></script>");
    write("assets/index-Ab_1-x.js", kScript);
    write("assets/index-Cd2.css", "body{}");
    write("favicon.svg", "<svg/>");
    write("icons.svg", "<svg><symbol/></svg>");
  }

  struct Run {
    int status;
    std::string output;
  };
  // Error output is merged into the pipe by 2>&1, so messages are found whichever stream they went
  // to. The status stays -1 if the command could not be started or, outside Windows, was ended by
  // a signal; no expected exit code equals that.
  Run run(const fs::path& dir) {
#ifdef _WIN32
    // cmd.exe drops the outermost pair of quotes of a command line that starts with one.
    std::string cmd = std::string("\"\"") + EMBED_ASSETS_TOOL + "\" \"" + dir.string() + "\" \"" +
                      (root_ / "out.cpp").string() + "\" 2>&1\"";
#else
    std::string cmd =
        std::string("'") + EMBED_ASSETS_TOOL + "' '" + dir.string() + "' '" + (root_ / "out.cpp").string() + "' 2>&1";
#endif
    Run r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
    // The pipe is read to its end first, so the tool cannot be stuck on a full pipe while it is
    // waited for.
    int status = pclose(pipe);
#ifdef _WIN32
    r.status = status;  // the command's exit code
#else
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return r;
  }
  // Gives an empty string if the tool wrote no file.
  std::string output() {
    std::ifstream in(root_ / "out.cpp");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  const std::string kScript = "export const answer = 42;\n";
  // Public, like the helpers, because the change functions below reach them through a plain
  // EmbedAssetsTool reference.
  fs::path root_, web_;
};

TEST_F(EmbedAssetsTool, WritesTheFiveEntriesInOrder) {
  writeFive();
  Run r = run(web_);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string src = output();
  std::size_t last = 0;
  for (const char* key : {"\"/index.html\"", "\"/assets/index-Ab_1-x.js\"", "\"/assets/index-Cd2.css\"",
                          "\"/favicon.svg\"", "\"/icons.svg\""}) {
    // The keys are searched with their quotes, so the size notes, which name the same paths
    // without quotes, do not count as entries.
    std::size_t at = src.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key << " out of order";
    last = at;
  }
  // The script went in whole: the tool notes each file's size above its bytes.
  EXPECT_NE(src.find("// /assets/index-Ab_1-x.js: " + std::to_string(kScript.size()) + " bytes"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "out.cpp.tmp"));
}

// Each case makes one change to a valid set and looks for the line that names it. A rename leaves
// one name missing and another unexpected; the test asks for just one of them.
TEST_F(EmbedAssetsTool, RefusesAnyOtherSetOfFiles) {
  struct Case {
    const char* name;
    std::function<void(EmbedAssetsTool&)> change;
    std::string message;
  } cases[] = {
      {"missing icons", [](EmbedAssetsTool& t) { fs::remove(t.web_ / "icons.svg"); }, "missing: icons.svg"},
      {"missing page", [](EmbedAssetsTool& t) { fs::remove(t.web_ / "index.html"); }, "missing: index.html"},
      {"missing stylesheet", [](EmbedAssetsTool& t) { fs::remove(t.web_ / "assets/index-Cd2.css"); },
       "missing: assets/index-<hash>.css"},
      {"extra image", [](EmbedAssetsTool& t) { t.write("assets/logo.png", "png"); }, "unexpected: assets/logo.png"},
      {"second script", [](EmbedAssetsTool& t) { t.write("assets/index-Zz.js", "x"); },
       "unexpected: assets/index-Zz.js"},
      {"nested script", [](EmbedAssetsTool& t) { t.write("assets/sub/index-Q.js", "x"); },
       "unexpected: assets/sub/index-Q.js"},
      {"renamed script",
       [](EmbedAssetsTool& t) { fs::rename(t.web_ / "assets/index-Ab_1-x.js", t.web_ / "assets/main.js"); },
       "missing: assets/index-<hash>.js"},
      {"script without hash",
       [](EmbedAssetsTool& t) { fs::rename(t.web_ / "assets/index-Ab_1-x.js", t.web_ / "assets/index-.js"); },
       "unexpected: assets/index-.js"},
      {"page at the wrong level",
       [](EmbedAssetsTool& t) { fs::rename(t.web_ / "favicon.svg", t.web_ / "assets/favicon.svg"); },
       "missing: favicon.svg"},
  };
  for (const auto& c : cases) {
    // Each round starts from nothing, as a file left from the round before would change the set.
    // An old out.cpp would also spoil the check that a refused run writes none.
    fs::remove_all(web_);
    fs::remove(root_ / "out.cpp");
    writeFive();
    c.change(*this);
    Run r = run(web_);
    // Exactly 1, so a crash or a command that was not found does not pass as a refusal.
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.output.find("must hold exactly five files"), std::string::npos) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    EXPECT_FALSE(fs::exists(root_ / "out.cpp")) << c.name;
  }
}

TEST_F(EmbedAssetsTool, MissingDirectoryIsExplained) {
  Run r = run(root_ / "no-such-dir");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("does not exist"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace qorvane::tools
