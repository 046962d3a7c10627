// One JSON text read into a tree in a single pass, for the page's requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace qorvane {

// A whole number written beyond 64 bits is kept in the tree as a binary value
// with one of these subtypes (JSON text has no binary values, so nothing else
// becomes one): read as a floating-point number it could not be told from one
// written with a fraction or exponent.
inline constexpr std::uint64_t kWholeTooLarge = 1;
inline constexpr std::uint64_t kNegativeTooLarge = 2;

// The tree of `text`, or nullopt when it is not one JSON value or a container
// opens deeper than `maxDepth` (the outermost container is level 1). The reading
// keeps its nesting on the heap and stops at the first container too deep, so
// neither reading nor the tree it gives back can exhaust the stack.
std::optional<nlohmann::json> readJsonTree(std::string_view text,
                                           std::size_t maxDepth = std::numeric_limits<std::size_t>::max());

}  // namespace qorvane
