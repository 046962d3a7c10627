/*
 * Checks readJsonTree against the JSON library's own parser: which texts it accepts, what kind
 * each number keeps, and where a depth limit stops it. A refusal comes back as an empty optional,
 * so the tests look at that before they look into the tree. Whole numbers outside 64 bits arrive
 * as binary values whose subtype tells their sign.
 */
#include "json_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace qorvane {
namespace {

using Json = nlohmann::json;
using T = Json::value_t;

// How each number is kept: its kind as written, a whole number beyond 64 bits
// marked by its sign.
TEST(JsonTree, NumbersKeepTheKindTheyWereWrittenAs) {
  struct Case {
    const char* text;
    T type;
    std::uint64_t subtype;  // binary values only
  };
  // The pairs sit on both sides of the 64-bit edges: 18446744073709551615 is 2^64 - 1 and stays
  // unsigned, one more turns binary; -9223372036854775808 is -2^63 and stays an integer, one less
  // turns binary.
  for (const Case& c : {
           Case{"0", T::number_unsigned, 0},
           Case{"18446744073709551615", T::number_unsigned, 0},
           Case{"-0", T::number_integer, 0},
           Case{"-9223372036854775808", T::number_integer, 0},
           Case{"1.0", T::number_float, 0},
           Case{"1e0", T::number_float, 0},
           Case{"18446744073709551616", T::binary, kWholeTooLarge},
           Case{"1000000000000000000000000", T::binary, kWholeTooLarge},
           Case{"-9223372036854775809", T::binary, kNegativeTooLarge},
       }) {
    auto tree = readJsonTree(std::string(R"({"n":)") + c.text + "}");
    ASSERT_TRUE(tree) << c.text;
    const Json& n = (*tree)["n"];
    EXPECT_EQ(n.type(), c.type) << c.text;
    if (c.type == T::binary) {
      EXPECT_EQ(n.get_binary().subtype(), c.subtype) << c.text;
    }
  }
}

TEST(JsonTree, ReadsWhatTheLibraryReadsAndRefusesWhatItRefuses) {
  for (const char* text :
       {R"({"a":[1,2,{"b":null}],"c":"\u00e9\ud83d\ude00","d":true})", "[]", "\"x\"", " 7 ", R"([[[],[[]]],{}])"}) {
    auto tree = readJsonTree(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(*tree, Json::parse(text)) << text;
  }
  // A number beyond what a double holds is refused, as the library refuses it.
  for (const char* text : {"", "{", R"({"a":1,})", "[1] 2", "{'a':1}", "\"\xff\"", "nul", "01", "1E400"}) {
    EXPECT_FALSE(readJsonTree(text)) << text;
  }
  // A repeated member: the last one counts.
  EXPECT_EQ(*readJsonTree(R"({"a":1,"a":[2]})"), Json::parse(R"({"a":[2]})"));
}

TEST(JsonTree, StopsAtTheFirstContainerBeyondTheDepth) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // A depth equal to the limit is still read. The last case builds and destroys a tree 100000
  // levels deep, so neither may exhaust the stack.
  for (const auto& [depth, limit, read] : {std::tuple{3u, 3u, true}, std::tuple{4u, 3u, false},
                                           std::tuple{1000000u, 64u, false}, std::tuple{100000u, 1000000u, true}}) {
    EXPECT_EQ(readJsonTree(nested(depth), limit).has_value(), read) << depth << " in " << limit;
  }
  // Siblings do not add up: three containers here, but none deeper than level 2. Below, the array
  // inside b is a third level.
  EXPECT_TRUE(readJsonTree(R"({"a":{"b":1},"c":[2]})", 2));
  EXPECT_FALSE(readJsonTree(R"({"a":{"b":[1]}})", 2));
}

}  // namespace
}  // namespace qorvane
