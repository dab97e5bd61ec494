/*
 * Makes up the rival clans from the caller's words, emblems and backgrounds. Nothing is random:
 * each choice follows from the word's position, so the same input gives the same roster every
 * time.
 */
#include "menu/rivals.hpp"

#include <array>

namespace vorl::menu {

namespace {

// With four names per clan, the 52 names last for 13 clans before they repeat.
constexpr std::array<const char*, 52> kMemberNames = {
    "Ash",   "Bolt",  "Cinder",  "Dagger", "Ember", "Falcon", "Gale",   "Havoc",  "Iron",
    "Jinx",  "Kite",  "Lynx",    "Moth",   "Nova",  "Onyx",   "Pike",   "Quill",  "Raven",
    "Slate", "Thorn", "Umber",   "Vex",    "Wisp",  "Xeno",   "Yarrow", "Zephyr", "Rook",
    "Sable", "Talon", "Viper",   "Wren",   "Zinc",  "Amber",  "Blaze",  "Cobalt", "Drift",
    "Echo",  "Flint", "Granite", "Hawk",   "Ivory", "Jade",   "Knox",   "Lark",   "Mist",
    "Nyx",   "Opal",  "Pyre",    "Quartz", "Ridge", "Shard",  "Tundra"};

}  // namespace

std::vector<Rival> rival_roster(const std::vector<std::string>& words,
                                const std::vector<clan::IconInfo>& emblems,
                                const std::vector<std::uint32_t>& backgrounds) {
    std::vector<Rival> out;
    for (std::size_t c = 0; c < words.size(); ++c) {
        // Holds the ids of the emblems whose name starts with this word, in the order of the
        // table.
        std::vector<std::uint32_t> group;
        for (const clan::IconInfo& e : emblems)
            if (clan::split_words(e.name).first == words[c]) group.push_back(e.id);
        Rival r;
        r.name = words[c];
        // A word always comes from the table; a caller's word that does not gets no emblem.
        r.emblem = group.empty() ? 0 : group[c % group.size()];
        // The remainder wraps round a short list; an empty one must be caught first, as a
        // remainder by zero is undefined.
        r.background = backgrounds.empty() ? 0 : backgrounds[c % backgrounds.size()];
        // Clan 12 takes names 48 to 51, Quartz to Tundra, and clan 13 starts again at Ash.
        for (std::size_t j = 0; j < 4; ++j)
            r.members.push_back(kMemberNames[(4 * c + j) % kMemberNames.size()]);
        // Points rise with the position, so clan 0 has 700 and clan 3 has 850.
        r.points = static_cast<std::uint32_t>(700 + 50 * c);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace vorl::menu
