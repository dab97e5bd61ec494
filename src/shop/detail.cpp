// The detail panel's contents for the selected item of a page.
#include <cmath>
#include <limits>

#include "shop/shop.hpp"
#include "util/text.hpp"

namespace vorl::shop {

namespace {

// Builds what the detail panel shows for one selection, leaving the profile and the page state
// unchanged. detail looks up the selected and the worn item, then takes the action button's text
// and colours from armory_action or inventory_action. Without an item it returns there, with the
// placeholder values still in place. With one it adds the texts, the three value cells and the
// rows of stat_rows, which compares the item with the worn one.
const ValueLine kNone{"-", palette::kDim};

// A null text means the label was built at run time and is in the string passed beside it.
struct Action {
    const char* text;
    Color colour;
    bool accent = false;
};

// The order of the tests picks the reason shown when several apply: an owned item reads OWNED even
// if the level or the bounty is too low. level_text is written only in the level case.
Action armory_action(const Item* item, const profile::Profile& profile, std::string& level_text) {
    if (!item) return {"BUY", palette::kFaint};
    if (profile.owned.contains(item->id)) return {"OWNED", palette::kFaint};
    if (!item->price) return {"NOT SOLD", palette::kFaint};
    if (profile::level_for_xp(profile.xp) < item->level) {
        level_text = "LEVEL " + std::to_string(item->level);
        // The text stays null because a pointer into a string made here would not outlive the
        // call; detail uses level_text instead.
        return {nullptr, kRed};
    }
    if (profile.bounty < *item->price) return {"NOT ENOUGH", kRed};
    return {"BUY", palette::kDarkOnAccent, true};
}

// No selection and id 0 are different cases: 0 is the empty-slot entry that list_ids puts first
// from section 3 on.
Action inventory_action(std::size_t section, std::optional<std::uint32_t> selected,
                        const profile::Profile& profile) {
    if (section == kQuestSection) return {"QUEST ITEM", palette::kFaint};
    if (!selected) return {"EQUIP", palette::kFaint};
    // Read after the quest section has returned, since that section has no equipped slot.
    const std::uint32_t worn = profile.equipped[section];
    if (*selected == 0)
        return worn == 0 ? Action{"EMPTY", palette::kFaint} : Action{"UNEQUIP", palette::kLabel};
    // Follows the rule in equip: the weapon sections below 3 cannot be emptied by a second press,
    // the later ones can.
    if (worn == *selected)
        return section < 3 ? Action{"EQUIPPED", palette::kFaint}
                           : Action{"UNEQUIP", palette::kLabel};
    return {"EQUIP", palette::kDarkOnAccent, true};
}

// The value of an item's first statistic of that label.
const std::string* stat_of(const Item& item, std::string_view label) {
    for (const auto& [name, value] : item.attrs)
        if (name == label) return &value;
    return nullptr;
}

// Makes one row per statistic, then the restriction and rental rows. Mode 0 is a bar alone, mode 1
// a bar with the worn item's mark, and mode 2 a row without an amount. A quest item gets a single
// row with its count.
std::vector<StatRow> stat_rows(const Item& item, const Item* worn, const ShopData& data,
                               std::size_t section, bool woman, const profile::Profile& profile,
                               std::uint64_t now) {
    std::vector<StatRow> rows;
    if (item.kind == "quest") {
        auto it = profile.quest_items.find(item.id);
        const std::uint32_t count = it == profile.quest_items.end() ? 0 : it->second;
        rows.push_back({"OWNED", "x" + std::to_string(count), "", 0.0f, 2, 0.0f, true});
        return rows;
    }
    for (const auto& [label, value] : item.attrs) {
        StatRow row;
        row.label = label;
        row.value = value;
        const std::optional<float> cur = parse_amount(value);
        const std::string* theirs = worn ? stat_of(*worn, label) : nullptr;
        const std::optional<float> ref = theirs ? parse_amount(*theirs) : std::nullopt;
        // stat_max never returns less than 1, so the divisions below have no zero divisor.
        const float max = stat_max(data, section, woman, label);
        // Equal amounts get no difference text. For DELAY, 90 against a worn 100 shows -10, and
        // the flip below marks it as better.
        if (cur && ref && *cur != *ref) {
            row.diff = signed_difference(*cur, *ref);
            row.better = *ref < *cur;
            // A shorter delay is the better one.
            if (label == "DELAY") row.better = !row.better;
        }
        if (cur) {
            // With a maximum of 120, an amount of 30 fills 0.25 of the bar. The cap matters for an
            // item that does not count towards stat_max, such as one that fails item_fits.
            row.fill = std::min(*cur / max, 1.0f);
            row.mode = ref ? 1 : 0;
            if (ref) row.ref_fill = std::min(*ref / max, 1.0f);
        } else {
            row.mode = 2;
        }
        rows.push_back(std::move(row));
    }
    if (item.sex == U'f') rows.push_back({"RESTRICTION", "WOMEN ONLY", "", 0.0f, 2, 0.0f, true});
    if (item.sex == U'm') rows.push_back({"RESTRICTION", "MEN ONLY", "", 0.0f, 2, 0.0f, true});
    if (auto it = profile.rented.find(item.id); it != profile.rented.end())
        rows.push_back({"RENTED", rental_text(it->second, now), "", 0.0f, 2, 0.0f, true});
    return rows;
}

}  // namespace

// Rounds to the nearest whole number, halves away from zero: 12.5 against 10 gives +3. NaN is
// tested first because it fails both range tests and would reach the cast, which is undefined for
// NaN and for values out of range.
std::string signed_difference(float cur, float ref) {
    const double d = std::round(static_cast<double>(cur) - static_cast<double>(ref));
    std::int32_t n = 0;
    if (std::isnan(d))
        n = 0;
    else if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        n = std::numeric_limits<std::int32_t>::max();
    else if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        n = std::numeric_limits<std::int32_t>::min();
    else
        n = static_cast<std::int32_t>(d);
    // to_string brings its own minus, so only the plus is added; no difference gives +0.
    return (n >= 0 ? "+" : "") + std::to_string(n);
}

// The early return splits this in two: what is set before it must also hold with no item selected.
Detail detail(std::uint8_t tab, std::size_t section, std::optional<std::uint32_t> selected,
              const ShopData& data, const profile::Profile& profile, bool woman,
              std::uint64_t now) {
    const bool armory = tab == kArmoryTab;
    const Item* item = selected && *selected != 0 ? data.item(*selected) : nullptr;
    const Item* worn = section < kQuestSection ? data.item(profile.equipped[section]) : nullptr;
    // An item is not compared with itself, so selecting the worn one shows neither an equipped
    // line nor differences.
    if (worn == item) worn = nullptr;
    // can_sell gives back a refusal, so an empty result means the sale is allowed.
    const bool sellable = item && !can_sell(profile, *item);

    Detail d;
    d.title = selected && *selected == 0 ? "EMPTY SLOT" : "NO ITEMS";
    d.values = {kNone, kNone, kNone};
    if (worn) d.equipped_line = "EQUIPPED: " + util::upper_case(worn->name);
    d.sell_colour = sellable ? palette::kLabel : palette::kFaint;

    std::string level_text;
    const Action a = armory ? armory_action(item, profile, level_text)
                            : inventory_action(section, selected, profile);
    d.action = a.text ? a.text : level_text;
    d.action_colour = a.colour;
    d.action_accent = a.accent;
    if (!item) return d;

    d.title = item->name;
    // The level is left out only for quest items of level 0; other kinds show it even at 0.
    d.kind_line = item->kind == "quest" && item->level == 0
                      ? kind_label(*item)
                      : kind_label(*item) + " · LEVEL " + std::to_string(item->level) + " REQUIRED";
    d.desc = item->desc;
    d.state = state_text(tab, section, item->id, profile, now);
    const bool owned = profile.owned.contains(item->id);
    // Worn and rented come first; OWNED fills in only when state_text had nothing to say.
    if (armory && d.state.empty() && owned) d.state = "OWNED";

    // Signed and wider than the stored bounty, so a price of 250 against a bounty of 100 gives
    // -150, shown in red, and not a wrapped number.
    const std::int64_t bounty = profile.bounty;
    if (armory) {
        if (item->price) {
            const bool short_of = !owned && profile.bounty < *item->price;
            d.values[0] = {group_digits(*item->price), short_of ? kRed : palette::kGold};
        }
        d.values[1] = {group_digits(item->sell), palette::kBright};
        // An owned or unpriced item cannot be bought, so the third cell keeps its dash.
        if (!owned && item->price) {
            const std::int64_t after = bounty - static_cast<std::int64_t>(*item->price);
            d.values[2] = {group_digits(after), after < 0 ? kRed : palette::kLabel};
        }
    } else {
        d.values[0] = {group_digits(item->sell), palette::kGold};
        d.values[1] = {group_digits(bounty), palette::kBright};
        const std::int64_t after = bounty + item->sell;
        // A sale the bounty could not hold is refused, so it has no "after".
        if (sellable && after <= std::numeric_limits<std::uint32_t>::max())
            d.values[2] = {group_digits(after), palette::kLabel};
    }
    d.stats = stat_rows(*item, worn, data, section, woman, profile, now);
    return d;
}

}  // namespace vorl::shop
