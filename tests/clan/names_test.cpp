// How the names of the clan icon catalogue group its entries.
#include <gtest/gtest.h>

#include "clan/clan.hpp"

namespace vorl::clan {
namespace {

TEST(ClanNames, SplitAtTheFirstBracketTrimmingUnicodeSpace) {
    // The split is at the first opening bracket, so later ones stay in the rest. Closing brackets
    // are dropped at the end only, however many there are: B) (C keeps its inner one, while Grey))
    // loses both.
    struct Case {
        const char* text;
        const char* name;
        const char* rest;
    } cases[] = {
        {"Wolf (Red)", "Wolf", "Red"},
        {"A (B) (C)", "A", "B) (C"},
        {"\t Bear \n", "Bear", ""},
        {"\u3000Fox\u00a0\u2003(Grey))", "Fox", "Grey"},  // ideographic, no-break and em spaces
        {"(Blue)", "", "Blue"},
        {"", "", ""},
        {"Élan", "Élan", ""},  // a letter that begins like no space
    };
    for (const Case& c : cases) {
        const auto [name, rest] = split_words(c.text);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(ClanNames, AnEntryMatchesItsExactNamePart) {
    // Only the entry's side is split and trimmed. The wanted name is compared byte for byte, so a
    // trailing space, another case or the full text with its bracket all fail.
    const auto entry = [](const char* name) { return IconInfo{name, 1, 0}; };
    EXPECT_TRUE(match_icon_name("Star", entry("Star (Blue)")));
    EXPECT_FALSE(match_icon_name("Star ", entry("Star (Blue)")));
    EXPECT_FALSE(match_icon_name("star", entry("Star (Blue)")));
    EXPECT_FALSE(match_icon_name("Star (Blue)", entry("Star (Blue)")));
    EXPECT_TRUE(match_icon_name("Moon", entry("  Moon\t")));
    EXPECT_TRUE(match_icon_name("A", entry("A (B) (C)")));
    EXPECT_TRUE(match_icon_name("", entry("(Blue)")));
    EXPECT_FALSE(match_icon_name("Blue", entry("(Blue)")));
}

}  // namespace
}  // namespace vorl::clan
