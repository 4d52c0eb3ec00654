/*
 * Checks a map that keeps its members in byte order of their keys, both when it takes over a ready
 * list and when members are added one by one. The helper copies a map into a vector of pairs, so a
 * comparison covers order as well as content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/FlatMap.h"

namespace qvt {
namespace {

using Map = FlatMap<int>;

std::vector<std::pair<std::string, int>> members(const Map& map) {
    return {map.begin(), map.end()};
}

TEST(FlatMap, AdoptedMembersAreInKeyOrderAndARepeatedKeyKeepsItsLastValue) {
    struct Case {
        const char* name;
        Map::Storage given;
        std::vector<std::pair<std::string, int>> expected;
    };
    // Thirty members with twenty keys: "k1" to "k10" come twice, last with the values 1 to 10.
    Map::Storage many;
    // Counts down, so k10 gets 30 first and 10 last, and 10 must win. k0 comes only from i = 20,
    // hence the special case in the expected list.
    for (int i = 30; i > 0; --i) many.emplace_back("k" + std::to_string(i % 20), i);
    std::vector<std::pair<std::string, int>> manyExpected;
    for (int i = 0; i < 20; ++i) manyExpected.emplace_back("k" + std::to_string(i), i == 0 ? 20 : i);
    // Order is by text, not by number: "k10" comes before "k2".
    std::sort(manyExpected.begin(), manyExpected.end());
    const Case cases[] = {
        {"empty", {}, {}},
        {"inOrder", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}}},
        {"reversed", {{"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}}},
        {"repeated", {{"a", 1}, {"b", 2}, {"a", 3}}, {{"a", 3}, {"b", 2}}},
        {"repeatedAdjacent", {{"a", 1}, {"a", 2}, {"a", 3}}, {{"a", 3}}},
        {"bytewiseOrder", {{"\xC3\xA9", 1}, {"Z", 2}, {"a", 3}}, {{"Z", 2}, {"a", 3}, {"\xC3\xA9", 1}}},
        // Beyond the few members sorted by insertion.
        {"many", many, manyExpected},
    };
    for (const Case& c : cases) EXPECT_EQ(members(Map(c.given)), c.expected) << c.name;
}

TEST(FlatMap, InsertsInKeyOrderAndFindsAnyText) {
    Map map{{"m", 1}};
    map["z"] = 2;
    map["a"] = 3;
    // Here false means that the key was already there. try_emplace and insert then leave the old
    // value, so m stays 1 and z stays 2, whereas insert_or_assign replaces it and a becomes 4.
    EXPECT_FALSE(map.try_emplace("m", 9).second);
    EXPECT_FALSE(map.insert({"z", 9}).second);
    EXPECT_FALSE(map.insert_or_assign("a", 4).second);
    EXPECT_TRUE(map.emplace(std::string("b"), 5).second);
    EXPECT_EQ(members(map),
              (std::vector<std::pair<std::string, int>>{{"a", 4}, {"b", 5}, {"m", 1}, {"z", 2}}));

    std::string_view key = "m";
    ASSERT_NE(map.find(key), map.end());
    EXPECT_EQ(map.find(key)->second, 1);
    EXPECT_EQ(map.find("n"), map.end());
    EXPECT_EQ(map.at("z"), 2);
    EXPECT_THROW(map.at("y"), std::out_of_range);
    EXPECT_EQ(map.erase("b"), 1u);
    EXPECT_EQ(map.erase("b"), 0u);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map == (Map{{"z", 2}, {"a", 4}, {"m", 1}}));
}

}  // namespace
}  // namespace qvt
