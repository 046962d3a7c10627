#include "json_tree.h"

#include <string>
#include <utility>
#include <vector>

namespace qorvane {

namespace {

using Json = nlohmann::json;

// Builds the tree from the parser's events: the open containers on a stack of
// pointers (a container's children never move while it is open: an array only
// grows at its own end, and an object's members stay where they are).
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit TreeBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  Json take() { return std::move(root_); }

  bool null() override { return put(Json(nullptr)) != nullptr; }
  bool boolean(bool v) override { return put(Json(v)) != nullptr; }
  bool number_integer(number_integer_t v) override { return put(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t& raw) override {
    // The parser gives a whole number beyond 64 bits as a float with its text.
    if (raw.find_first_of(".eE") == string_t::npos) {
      const bool negative = !raw.empty() && raw[0] == '-';
      return put(Json::binary(std::vector<std::uint8_t>{}, negative ? kNegativeTooLarge : kWholeTooLarge)) != nullptr;
    }
    return put(Json(v)) != nullptr;
  }
  bool string(string_t& s) override { return put(Json(std::move(s))) != nullptr; }
  bool binary(binary_t& b) override { return put(Json::binary(std::move(b))) != nullptr; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Places a value in the open container (or as the whole tree); its place.
  Json* put(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // A repeated member: the last one counts.
    Json& member = parent[key_];
    member = std::move(value);
    return &member;
  }
  bool open(Json container) {
    if (open_.size() >= maxDepth_) return false;
    open_.push_back(put(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::size_t maxDepth_;
  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

}  // namespace

std::optional<nlohmann::json> readJsonTree(std::string_view text, std::size_t maxDepth) {
  TreeBuilder builder(maxDepth);
  bool read = false;
  try {
    read = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception&) {
    read = false;
  }
  if (!read) return std::nullopt;
  return builder.take();
}

}  // namespace qorvane
