#include "assets.h"

#include <brotli/decode.h>

#include <cctype>
#include <string>

namespace qorvane {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  auto tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  }
  return true;
}

const AssetEntry* find(std::span<const AssetEntry> table, std::string_view path) {
  // Keys carry a leading "/"; the path being looked up does not.
  for (const auto& entry : table) {
    if (entry.key.size() == path.size() + 1 && entry.key[0] == '/' && entry.key.substr(1) == path) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string contentTypeFor(std::string_view key) {
  if (endsWithIgnoringCase(key, ".html")) return "text/html; charset=utf-8";
  if (endsWithIgnoringCase(key, ".js")) return "text/javascript; charset=utf-8";
  if (endsWithIgnoringCase(key, ".css")) return "text/css; charset=utf-8";
  if (endsWithIgnoringCase(key, ".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

std::optional<std::string> brotliDecompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const auto* next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  size_t avail_in = compressed.size();
  BrotliDecoderResult result;
  do {
    uint8_t buffer[16384];
    uint8_t* next_out = buffer;
    size_t avail_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Truncated input (NEEDS_MORE_INPUT), corrupt input (ERROR) and bytes after the
  // end of the stream all mean the entry is damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::optional<ServedAsset> serveAsset(std::string_view requestPath, std::span<const AssetEntry> table) {
  // 1. One trailing "/" goes.
  if (!requestPath.empty() && requestPath.back() == '/') requestPath.remove_suffix(1);
  // 2. Percent-decoding as UTF-8: escapes that do not form valid UTF-8 become U+FFFD.
  std::string path = replaceInvalidUtf8(percentDecode(requestPath));
  // 3. Empty means the page; otherwise the first character (normally "/") goes.
  if (path.empty()) {
    path = "index.html";
  } else {
    std::size_t first = utf8SequenceLength(path);
    path.erase(0, first == 0 ? 1 : first);
  }
  // 4. The path itself, then the fallbacks in order.
  const AssetEntry* entry = find(table, path);
  if (!entry) entry = find(table, path + ".html");
  if (!entry) entry = find(table, path + "/index.html");
  if (!entry) entry = find(table, "index.html");
  if (!entry) return std::nullopt;

  auto body = brotliDecompress(entry->compressed);
  if (!body) return std::nullopt;  // a damaged entry is answered as missing, never half-served
  ServedAsset served;
  served.key = std::string(entry->key);
  served.contentType = contentTypeFor(entry->key);
  served.body = endsWithIgnoringCase(entry->key, ".html") ? replaceInvalidUtf8(*body) : std::move(*body);
  return served;
}

}  // namespace qorvane
