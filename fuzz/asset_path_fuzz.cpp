// Fuzzes the serving of request paths against the built-in asset table. Every
// path must be answered (the page is the last fallback) with a table entry, its
// content type, and for the page a valid UTF-8 body.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "assets.h"

using namespace qorvane;

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "asset_path_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view path(reinterpret_cast<const char*>(data), size);
  auto table = builtinAssets();
  auto served = serveAsset(path, table);
  check(served.has_value(), "a path was not answered");
  bool inTable = false;
  for (const auto& entry : table) inTable = inTable || entry.key == served->key;
  check(inTable, "served key is not in the table");
  check(served->contentType == contentTypeFor(served->key), "content type does not match the key");
  if (served->key.ends_with(".html")) {
    check(replaceInvalidUtf8(served->body) == served->body, "page body is not valid UTF-8");
  }
  // Decoding never grows the path, so the decoded form is a bounded copy.
  check(percentDecode(path).size() <= path.size(), "percent-decoding grew the path");
  return 0;
}
