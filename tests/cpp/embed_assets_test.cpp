// The asset build tool: its SHA-256 and base64, and the tool itself run on
// directories built in a temporary folder.
#include <gtest/gtest.h>

#include <array>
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

#include "sha256.h"

namespace fs = std::filesystem;

namespace qorvane::tools {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& d) {
  std::string out;
  char buf[3];
  for (auto b : d) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(sha256(c.input)), c.digest) << c.input.size() << " bytes";
  // Around the padding edges of one and two blocks: one changed byte changes the digest.
  for (std::size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    std::string a(n, 'x'), b(n, 'x');
    b[n - 1] = 'y';
    EXPECT_EQ(sha256(a), sha256(std::string(n, 'x')));
    EXPECT_NE(sha256(a), sha256(b)) << n;
  }
}

TEST(Base64, KnownVectors) {
  struct Case {
    std::string input, output;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()), c.output) << c.input;
  }
  EXPECT_EQ(scriptDigest(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

class EmbedAssetsTool : public ::testing::Test {
 public:
  void SetUp() override {
    // A fresh folder of its own (mkdtemp does not exist on Windows).
    std::random_device random;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      fs::path candidate = fs::temp_directory_path() / ("embed-assets-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) root_ = candidate;
    }
    ASSERT_FALSE(root_.empty()) << "no temporary folder";
    web_ = root_ / "web";
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  void write(const std::string& rel, const std::string& content) {
    fs::create_directories((web_ / rel).parent_path());
    std::ofstream(web_ / rel, std::ios::binary) << content;
  }
  void writeFive() {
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
  Run run(const fs::path& dir) {
#ifdef _WIN32
    // cmd.exe drops the outermost pair of quotes of a command line that starts with one.
    std::string cmd = std::string("\"\"") + EMBED_ASSETS_TOOL + "\" \"" + dir.string() + "\" \"" +
                      (root_ / "out.cpp").string() + "\" 2>&1\"";
#else
    std::string cmd = std::string("'") + EMBED_ASSETS_TOOL + "' '" + dir.string() + "' '" + (root_ / "out.cpp").string() +
                      "' 2>&1";
#endif
    Run r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
    int status = pclose(pipe);
#ifdef _WIN32
    r.status = status;  // the command's exit code
#else
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return r;
  }
  std::string output() {
    std::ifstream in(root_ / "out.cpp");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  const std::string kScript = "export const answer = 42;\n";
  fs::path root_, web_;
};

TEST_F(EmbedAssetsTool, WritesTheFiveEntriesInOrderWithTheScriptDigest) {
  writeFive();
  Run r = run(web_);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string src = output();
  std::size_t last = 0;
  for (const char* key :
       {"\"/index.html\"", "\"/assets/index-Ab_1-x.js\"", "\"/assets/index-Cd2.css\"", "\"/favicon.svg\"", "\"/icons.svg\""}) {
    std::size_t at = src.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key << " out of order";
    last = at;
  }
  std::string quotedDigest = "\"";  // appended: GCC 12 warns falsely (-Wrestrict) on "\"" + text + "\""
  quotedDigest += scriptDigest(kScript);
  quotedDigest += '"';
  EXPECT_NE(src.find(quotedDigest), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "out.cpp.tmp"));
}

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
      {"second script", [](EmbedAssetsTool& t) { t.write("assets/index-Zz.js", "x"); }, "unexpected: assets/index-Zz.js"},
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
    fs::remove_all(web_);
    fs::remove(root_ / "out.cpp");
    writeFive();
    c.change(*this);
    Run r = run(web_);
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
