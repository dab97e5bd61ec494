#pragma once
// The live value texts of the menu pages, the texts of map and item names, and the small number
// and colour formatters the page builders share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu.hpp"
#include "util/text.hpp"

namespace vorl::menu {

using util::upper_case;

// "_" becomes a blank and every blank-separated word starts upper case: old_factory gives
// Old Factory; the blanks keep their number and places.
std::string title_words(std::string_view text);

// "_" becomes a blank and the words are joined by single blanks: "old__factory " gives
// "old factory".
std::string map_display_name(std::string_view name);

// The quest item's name, or "item <id>".
std::string item_name(const QuestItems& items, std::uint32_t id);
std::vector<std::string> collect_item_labels(const std::vector<std::uint32_t>& ids,
                                             const std::optional<QuestTables>& quest);

// A part's place among its choices: 1 for no option or one not in the list, i + 2 for option i;
// the count of choices is the number of options + 1.
struct PartPlace {
    std::size_t position = 1;
    std::size_t count = 1;
};
PartPlace part_place(const MatchSetup& setup, const Catalog& catalog, std::size_t slot);

// The text a value node of that knob shows.
std::string rule_labels(const MatchSetup& setup, const Catalog& catalog,
                        const profile::Profile& profile, const Knob& knob);

// The dye palette: names and colours by dye number modulo 20.
struct Dye {
    const char* name;
    float r, g, b;
};
const Dye& dye_of(std::uint32_t n);

// m:ss, minutes rounded down.
std::string minutes_seconds(std::uint32_t seconds);

// The player level of that much experience: the largest n <= 99 with 50 n (n - 1) <= xp.
std::uint32_t level_of(std::uint64_t xp);

// Decimal digits with "," before every third digit from the right: 4294967295 gives
// 4,294,967,295.
std::string format_u32(std::uint32_t n);

// One colour stop of a gradient: where along it (per cent), its HSLA colour, the midpoint hint.
struct HueStop {
    float percent = 0.0f;
    float hue = 0.0f;  // degrees
    float saturation = 1.0f;
    float lightness = 0.5f;
    float alpha = 1.0f;
    float hint = 0.5f;
};
// One stop per whole number i of a..=b at i x 100 / 6 per cent with hue 60 i.
std::vector<HueStop> hue_stops(int a, int b);

}  // namespace vorl::menu
