// Build tool: compresses the interface build (the Vite output directory) into a
// C++ source holding the built-in asset table.
//
//   embed_assets <web-dir> <output.cpp>
//
// The directory must hold exactly the five interface files: index.html,
// favicon.svg, icons.svg, assets/index-<hash>.js and assets/index-<hash>.css.
// Anything else fails the build with a message saying what was found.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Found {
  std::string key;  // "/index.html", ...
  fs::path file;
};

bool isHashName(std::string_view name, std::string_view ext) {
  constexpr std::string_view prefix = "index-";
  if (name.size() <= prefix.size() + ext.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - ext.size()) != ext) return false;
  auto hash = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
  return std::all_of(hash.begin(), hash.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string compress(const std::string& data, bool text) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Finds the five files or explains what is wrong.
std::vector<Found> collect(const fs::path& dir, std::string& problem) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    problem = "interface build directory " + dir.string() + " does not exist (run `npx vite build` first)";
    return {};
  }
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory()) continue;
    std::string rel = fs::relative(it->path(), dir).generic_string();
    if (!it->is_regular_file()) rel += " (not a regular file)";
    files.push_back(rel);
  }
  if (ec) {
    problem = "cannot list " + dir.string() + ": " + ec.message();
    return {};
  }
  std::sort(files.begin(), files.end());

  std::vector<Found> found;
  std::string js, css;
  std::vector<std::string> unexpected;
  for (const auto& rel : files) {
    if (rel == "index.html" || rel == "favicon.svg" || rel == "icons.svg") continue;
    if (rel.rfind("assets/", 0) == 0 && rel.find('/', 7) == std::string::npos) {
      std::string name = rel.substr(7);
      if (isHashName(name, ".js") && js.empty()) {
        js = rel;
        continue;
      }
      if (isHashName(name, ".css") && css.empty()) {
        css = rel;
        continue;
      }
    }
    unexpected.push_back(rel);
  }
  auto has = [&](const std::string& rel) { return std::find(files.begin(), files.end(), rel) != files.end(); };
  std::vector<std::string> missing;
  if (!has("index.html")) missing.push_back("index.html");
  if (js.empty()) missing.push_back("assets/index-<hash>.js");
  if (css.empty()) missing.push_back("assets/index-<hash>.css");
  if (!has("favicon.svg")) missing.push_back("favicon.svg");
  if (!has("icons.svg")) missing.push_back("icons.svg");

  if (!missing.empty() || !unexpected.empty()) {
    std::string msg = "interface build directory " + dir.string() + " must hold exactly five files " +
                      "(index.html, assets/index-<hash>.js, assets/index-<hash>.css, favicon.svg, icons.svg)";
    for (const auto& m : missing) msg += "\n  missing: " + m;
    for (const auto& u : unexpected) msg += "\n  unexpected: " + u;
    problem = msg;
    return {};
  }
  const std::string order[] = {"index.html", js, css, "favicon.svg", "icons.svg"};
  for (const auto& rel : order) found.push_back({"/" + rel, dir / rel});
  return found;
}

void writeBytes(std::ostream& out, const std::string& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) out << "\n   ";
    auto b = static_cast<unsigned char>(bytes[i]);
    out << " 0x" << hex[b >> 4] << hex[b & 15] << ',';
  }
  out << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <web-dir> <output.cpp>\n";
    return 2;
  }
  const fs::path dir = argv[1];
  const fs::path output = argv[2];
  try {
    std::string problem;
    auto files = collect(dir, problem);
    if (files.empty()) {
      std::cerr << "embed_assets: " << problem << "\n";
      return 1;
    }

    std::ostringstream src;
    src << "// Generated by embed_assets from the interface build. Do not edit.\n"
        << "#include <span>\n#include <string_view>\n\n#include \"assets.h\"\n\n"
        << "namespace qorvane {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string content = readFile(files[i].file);
      // All five files are text (HTML, script, stylesheet, SVG).
      std::string packed = compress(content, true);
      if (packed.empty()) throw std::runtime_error("empty compressed stream for " + files[i].key);
      src << "// " << files[i].key << ": " << content.size() << " bytes, " << packed.size() << " compressed\n"
          << "const unsigned char kData" << i << "[] = {";
      writeBytes(src, packed);
      src << "};\n\n";
    }
    src << "}  // namespace\n\n"
        << "std::span<const AssetEntry> builtinAssets() {\n"
        << "  static const AssetEntry table[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      src << "      {\"" << files[i].key << "\", std::string_view(reinterpret_cast<const char*>(kData" << i
          << "), sizeof kData" << i << ")},\n";
    }
    src << "  };\n  return table;\n}\n\n"
        << "}  // namespace qorvane\n";

    // Write next to the target and rename, so an interrupted build leaves no half file.
    fs::path tmp = output;
    tmp += ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << src.str();
      if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, output);
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
