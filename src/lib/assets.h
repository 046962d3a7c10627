// The built-in table of interface files and the algorithm that serves them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utf8.h"

namespace qorvane {

struct AssetEntry {
  std::string_view key;         // path below the origin, beginning with "/"
  std::string_view compressed;  // Brotli-compressed content
};

// The table generated at build time from the interface build (five entries).
std::span<const AssetEntry> builtinAssets();

struct ServedAsset {
  std::string key;          // the table key that was found
  std::string contentType;  // e.g. "text/html; charset=utf-8"
  std::string body;         // decompressed; for .html valid UTF-8 (invalid sequences replaced)
};

// Serving one request path: drop one trailing "/", percent-decode as UTF-8, empty
// becomes "index.html", else drop the first character; look up the path, then the
// path + ".html", + "/index.html", then "index.html". nullopt means not found.
std::optional<ServedAsset> serveAsset(std::string_view requestPath, std::span<const AssetEntry> table);

// Helpers, exposed for tests.
std::string percentDecode(std::string_view text);  // invalid escapes stay as written
// replaceInvalidUtf8 (utf8.h): each invalid sequence becomes U+FFFD.
std::string contentTypeFor(std::string_view key);
std::optional<std::string> brotliDecompress(std::string_view compressed);

}  // namespace qorvane
