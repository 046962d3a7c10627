// Fuzzes the JSON answer of get_displays. The input describes monitors (geometry
// and optional names of arbitrary bytes), a primary monitor, and free-form
// display entries with arbitrary label bytes. Every answer must parse back to the
// same indexes and labels (labels with invalid UTF-8 repaired with U+FFFD).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "displays.h"
#include "utf8.h"

using namespace qorvane;

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "json_answer_fuzz: %s\n", what);
    std::abort();
  }
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }
  std::uint64_t u64() { return (static_cast<std::uint64_t>(u32()) << 32) | u32(); }
  std::string text() {
    std::size_t n = byte();
    std::string s;
    while (n-- > 0 && pos_ < size_) s.push_back(static_cast<char>(data_[pos_++]));
    return s;
  }
  std::optional<std::string> name() {
    if (byte() % 2 == 0) return std::nullopt;
    return text();
  }
  Monitor monitor() {
    Monitor m;
    m.x = static_cast<std::int32_t>(u32());
    m.y = static_cast<std::int32_t>(u32());
    m.width = u32();
    m.height = u32();
    m.name = name();
    return m;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void roundTrip(const std::vector<DisplayInfo>& displays) {
  std::string json = displaysToJson(displays);
  check(replaceInvalidUtf8(json) == json, "answer is not valid UTF-8");
  // Parsed keeping the member order, which the answer must fix as index, label.
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  check(parsed.is_array(), "answer is not a JSON array");
  check(parsed.size() == displays.size(), "answer has another number of entries");
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& e = parsed[i];
    check(e.is_object() && e.size() == 2, "entry is not an object of two members");
    check(e.begin().key() == "index", "first key is not index");
    check(e["index"].is_number_unsigned() && e["index"].get<std::uint64_t>() == displays[i].index, "index differs");
    check(e["label"].is_string(), "label is not a text");
    check(e["label"].get<std::string>() == replaceInvalidUtf8(displays[i].label), "label differs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);

  // Monitors as the platform reports them.
  std::vector<Monitor> monitors(in.byte() % 9);
  for (auto& m : monitors) m = in.monitor();
  std::optional<Monitor> primary;
  if (in.byte() % 2 == 1) primary = in.byte() % 2 == 0 && !monitors.empty() ? monitors[0] : in.monitor();
  auto list = listDisplays(monitors, primary);
  check(list.size() == monitors.size(), "one entry per monitor");
  // The primary is told by its name; an unnamed primary is the first unnamed
  // monitor with its rectangle (and only that one is marked).
  std::optional<std::size_t> unnamedPrimary;
  for (std::size_t i = 0; primary && !primary->name && i < monitors.size() && !unnamedPrimary; ++i) {
    const Monitor& m = monitors[i];
    if (!m.name && m.x == primary->x && m.y == primary->y && m.width == primary->width && m.height == primary->height)
      unnamedPrimary = i;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string label = std::to_string(monitors[i].width) + "×" + std::to_string(monitors[i].height);
    const bool named = primary && primary->name && monitors[i].name == primary->name;
    if (named || unnamedPrimary == i) label += " (주)";
    check(list[i].index == i && list[i].label == label, "label or index of a monitor differs");
  }
  roundTrip(list);

  // Free-form entries: any index, any label bytes.
  std::vector<DisplayInfo> free(in.byte() % 9);
  for (auto& d : free) {
    d.index = in.u64();
    d.label = in.text();
  }
  roundTrip(free);

  // Placement stays inside the list.
  auto p = placementFor(monitors, in.u64());
  check(p.has_value() == !monitors.empty(), "placement without monitors");
  return 0;
}
