/*
 * Runs asset lookup, percent decoding, content types and Brotli decompression against known
 * inputs, then checks the table compiled into the program. The lookup tests compress readable
 * contents first and hand them to serveAsset as entries, so a served body can be compared with the
 * text it came from. Most share one table, built on first use and constant afterwards; tests that
 * need a table without a page, or with a damaged entry, build their own. The last test relies on
 * the order in which the asset table is generated: page, script, stylesheet, then the two icons.
 */
#include "assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace qorvane {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// size goes in as the capacity of the buffer and comes back as the length of the stream, so the
// buffer has to be cut to it before it is returned. Without the resize the zero bytes left at the
// end would count as trailing data, which brotliDecompress rejects.
std::string compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
  std::string out(size, '\0');
  bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT, data.size(),
                                  reinterpret_cast<const uint8_t*>(data.data()), &size,
                                  reinterpret_cast<uint8_t*>(out.data()));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// A small table shaped like the built-in one, plus entries that exercise the
// fallbacks and the content types.
class TestTable {
 public:
  TestTable() {
    // 0xFF and 0xC0 never occur in valid UTF-8, so this page differs from what is served for it
    // and shows that the replacement took place.
    add("/index.html", "<!doctype html><p>page \xFF\xC0 end</p>");
    add("/assets/index-T3st_-x.js", "console.log('script');");
    add("/assets/index-T3st_-x.css", "body{color:red}");
    add("/favicon.svg", "<svg id='favicon'/>");
    add("/icons.svg", "<svg id='icons'/>");
    add("/docs.html", "<p>docs</p>");
    add("/guide/index.html", "<p>guide</p>");
    // The length is given because the first byte is a NUL, which would end the text at once if it
    // were read as a C string.
    add("/data.bin", std::string("\x00\x01\xFF", 3));
    add("/\xC3\xA9.svg", "<svg id='e-acute'/>");
    // Entries are made only after the last add, from strings that stay in packed_ as long as the
    // table lives. The map yields them sorted by key, so "/index.html" comes near the end and the
    // fallback cannot depend on the page being first.
    for (const auto& [key, packed] : packed_) entries_.push_back({key, packed});
  }
  std::span<const AssetEntry> entries() const { return entries_; }
  // at() throws for an unknown key, so a mistyped key in a test case fails instead of comparing
  // with an empty text.
  const std::string& original(const std::string& key) const { return originals_.at(key); }

 private:
  void add(const std::string& key, const std::string& content) {
    originals_[key] = content;
    packed_[key] = compress(content);
  }
  std::map<std::string, std::string> originals_, packed_;
  std::vector<AssetEntry> entries_;
};

// The static local is built on the first call and lives until the program ends, so the span from
// entries() stays valid in every test.
const TestTable& table() {
  static const TestTable t;
  return t;
}

struct ServeCase {
  const char* name;
  std::string request;
  std::string key;  // the entry that must be served
};

class ServeAsset : public ::testing::TestWithParam<ServeCase> {};

// The expected body comes from the uncompressed original. Only keys ending in ".html" have invalid
// UTF-8 replaced first; the others must come back unchanged.
TEST_P(ServeAsset, FindsTheEntryAndServesItDecompressed) {
  const auto& c = GetParam();
  auto served = serveAsset(c.request, table().entries());
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, c.key);
  EXPECT_EQ(served->contentType, contentTypeFor(c.key));
  std::string expected = table().original(c.key);
  if (c.key.ends_with(".html")) expected = replaceInvalidUtf8(expected);
  EXPECT_EQ(served->body, expected);
}

// One trailing slash is dropped: "/icons.svg//" becomes "/icons.svg/", which is no key, so the
// page is served. The first character is dropped whatever it is: "icons.svg" turns into "cons.svg"
// and misses, while a two-byte "é" in front of it is removed whole and the icon is found. A path
// without a direct match is tried with ".html" and "/index.html" before the page answers, as
// "/docs" and "/guide" show.
INSTANTIATE_TEST_SUITE_P(
    Table, ServeAsset,
    ::testing::Values(
        ServeCase{"Page", "/index.html", "/index.html"}, ServeCase{"Root", "/", "/index.html"},
        ServeCase{"Empty", "", "/index.html"}, ServeCase{"UnknownDirectory", "/x/", "/index.html"},
        ServeCase{"UnknownFile", "/no/such/file.js", "/index.html"},
        ServeCase{"Script", "/assets/index-T3st_-x.js", "/assets/index-T3st_-x.js"},
        ServeCase{"Stylesheet", "/assets/index-T3st_-x.css", "/assets/index-T3st_-x.css"},
        ServeCase{"Favicon", "/favicon.svg", "/favicon.svg"}, ServeCase{"Icons", "/icons.svg", "/icons.svg"},
        ServeCase{"OneTrailingSlashDropped", "/icons.svg/", "/icons.svg"},
        ServeCase{"OnlyOneTrailingSlashDropped", "/icons.svg//", "/index.html"},
        ServeCase{"DoubleLeadingSlash", "//icons.svg", "/index.html"},
        ServeCase{"EncodedSlash", "/assets%2Findex-T3st_-x.js", "/assets/index-T3st_-x.js"},
        ServeCase{"EncodedSlashLowerCase", "/assets%2findex-T3st_-x.css", "/assets/index-T3st_-x.css"},
        ServeCase{"EncodedLeadingSlash", "%2Ficons.svg", "/icons.svg"},
        ServeCase{"EncodedLetter", "/%69cons.svg", "/icons.svg"},
        ServeCase{"NoLeadingSlashLosesFirstLetter", "icons.svg", "/index.html"},
        ServeCase{"FirstCharacterIsMultiByte", "\xC3\xA9icons.svg", "/icons.svg"},
        ServeCase{"HtmlFallback", "/docs", "/docs.html"}, ServeCase{"HtmlFallbackForIndex", "/index", "/index.html"},
        ServeCase{"IndexFallback", "/guide", "/guide/index.html"},
        ServeCase{"IndexFallbackWithSlash", "/guide/", "/guide/index.html"},
        ServeCase{"Utf8Escape", "/%C3%A9.svg", "/\xC3\xA9.svg"},
        ServeCase{"Utf8Literal", "/\xC3\xA9.svg", "/\xC3\xA9.svg"}, ServeCase{"OctetStream", "/data.bin", "/data.bin"},
        ServeCase{"MalformedEscapeLetters", "/%zz", "/index.html"},
        ServeCase{"MalformedEscapeShort", "/%4", "/index.html"}, ServeCase{"LonePercent", "%", "/index.html"},
        ServeCase{"PercentThenSlash", "/%/", "/index.html"},
        ServeCase{"EscapeOfInvalidUtf8", "/%FF.svg", "/index.html"},
        ServeCase{"EscapeOfTruncatedUtf8", "/%C3", "/index.html"},
        ServeCase{"EscapeOfSurrogate", "/%ED%A0%80", "/index.html"},
        ServeCase{"RawInvalidUtf8", "/\xFF\xFE", "/index.html"},
        ServeCase{"EscapedNul", "/icons.svg%00", "/index.html"},
        ServeCase{"DotDot", "/assets/../icons.svg", "/index.html"},
        ServeCase{"LongPath", std::string("/").append(200000, 'a'), "/index.html"},
        ServeCase{"LongEscapes",
                  [] {
                    std::string s = "/";
                    // Each round joins a valid escape, a malformed one and a lone percent sign
                    // that meets the next round's "%41". The path grows to 350001 characters, so
                    // decoding has to cope with long input as well as with mixed escapes.
                    for (int i = 0; i < 50000; ++i) s += "%41%zz%";
                    return s;
                  }(),
                  "/index.html"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ServeAsset, HtmlBodyIsValidUtf8WithReplacements) {
  auto served = serveAsset("/", table().entries());
  ASSERT_TRUE(served);
  // Two bad bytes give two replacement characters: each byte is replaced separately, not the run
  // as a whole.
  EXPECT_EQ(served->body, "<!doctype html><p>page " + R + R + " end</p>");
}

TEST(ServeAsset, NonHtmlBodyIsServedByteForByte) {
  auto served = serveAsset("/data.bin", table().entries());
  ASSERT_TRUE(served);
  // 0xFF would become three bytes if this entry were treated as HTML; the length of 3 also shows
  // that the leading NUL did not cut the body.
  EXPECT_EQ(served->body, std::string("\x00\x01\xFF", 3));
}

// The fallback needs an "/index.html" entry. Without one a miss gives nullopt, also for "/" and
// for an empty table, while a direct match still works.
TEST(ServeAsset, NotFoundWithoutAPage) {
  std::string packed = compress("<svg/>");
  std::vector<AssetEntry> noPage{{"/icons.svg", packed}};
  EXPECT_FALSE(serveAsset("/missing", noPage).has_value());
  EXPECT_FALSE(serveAsset("/", noPage).has_value());
  EXPECT_FALSE(serveAsset("/", {}).has_value());
  EXPECT_TRUE(serveAsset("/icons.svg", noPage).has_value());
}

// Half a stream has to give no result at all, not the part of the page that could be unpacked.
TEST(ServeAsset, DamagedEntryIsNotServed) {
  std::string packed = compress("<p>page</p>");
  std::string truncated = packed.substr(0, packed.size() / 2);
  std::vector<AssetEntry> damaged{{"/index.html", truncated}};
  EXPECT_FALSE(serveAsset("/", damaged).has_value());
}

// A percent sign without two hex digits after it stays as it is, and decoding goes on with the
// next character. In "%4%41" the first "%4" is kept and "%41" becomes "A", giving "%4A"; that
// result is not decoded a second time. A plus sign is no space here, and the output may hold a NUL
// or invalid UTF-8.
TEST(PercentDecode, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"%41", "A"},
      {"%2f%2F", "//"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%", "%"},
      {"%%41", "%A"},
      {"%4%41", "%4A"},
      {"%g1", "%g1"},
      {"a+b", "a+b"},
      {"%00", std::string(1, '\0')},
      {"%FF", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
}

// Only the last extension counts, so "/archive.js.map" is not a script, and upper case makes no
// difference. Unknown, absent and empty names share the general binary type.
TEST(ContentTypeFor, Table) {
  struct Case {
    const char* key;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/icons.svg", "image/svg+xml"},
      {"/INDEX.HTML", "text/html; charset=utf-8"},
      {"/data.bin", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/archive.js.map", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.key), c.type) << c.key;
}

TEST(BrotliDecompress, RoundTripsAndRejectsDamage) {
  std::string text(100000, 'x');
  // Every seventh character is changed to a letter from 'a' to 'z', 'a' at 0, 'h' at 7 and 'c' at
  // 28, so the text is not one single run.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  std::string packed = compress(text);
  EXPECT_EQ(brotliDecompress(packed), text);
  // An empty text still compresses to a stream of at least one byte. That is why this succeeds
  // while empty input, further down, is rejected as no stream.
  EXPECT_EQ(brotliDecompress(compress("")), "");
  EXPECT_FALSE(brotliDecompress(packed.substr(0, packed.size() - 1)).has_value());
  EXPECT_FALSE(brotliDecompress(packed + "trailing").has_value());
  EXPECT_FALSE(brotliDecompress("").has_value());
  EXPECT_FALSE(brotliDecompress("\xFF\xFF\xFF\xFF").has_value());
}

// The table compiled into the program from the interface build.
TEST(BuiltinAssets, HoldsTheFiveInterfaceFiles) {
  auto entries = builtinAssets();
  // The checks below index entries 0 to 4, so any other count has to end the test here.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].key, "/index.html");
  EXPECT_TRUE(std::regex_match(std::string(entries[1].key), std::regex(R"(/assets/index-[A-Za-z0-9_-]+\.js)")));
  EXPECT_TRUE(std::regex_match(std::string(entries[2].key), std::regex(R"(/assets/index-[A-Za-z0-9_-]+\.css)")));
  EXPECT_EQ(entries[3].key, "/favicon.svg");
  EXPECT_EQ(entries[4].key, "/icons.svg");

  // The page names its script and stylesheet by their exact keys, relative to itself.
  auto page = serveAsset("/", entries);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->contentType, "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("." + std::string(entries[1].key)), std::string::npos);
  EXPECT_NE(page->body.find("." + std::string(entries[2].key)), std::string::npos);

  for (const auto& entry : entries) {
    auto served = serveAsset(entry.key, entries);
    ASSERT_TRUE(served) << entry.key;
    // A key that was not found would fall back to "/index.html" and still give a result, so the
    // key of the served entry has to be compared too.
    EXPECT_EQ(served->key, entry.key);
    EXPECT_FALSE(served->body.empty()) << entry.key;
  }
  auto script = serveAsset(entries[1].key, entries);
  ASSERT_TRUE(script);
  EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");
}

}  // namespace
}  // namespace qorvane
