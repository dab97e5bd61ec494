// What buying, selling and equipping do to the profile, and when they are refused.
#include <limits>

#include "actor/catalogue/catalogue.hpp"
#include "shop/shop.hpp"

namespace vorl::shop {

namespace {

// The slot word an equipment section needs (sections 4 to 8).
constexpr std::array<std::string_view, 5> kClothSlots = {"head", "chest", "hands", "legs", "feet"};

// 'a' suits both. For a man every other mark except 'f' passes, while a woman needs exactly 'f'.
bool sex_suits(char32_t sex, bool woman) {
    if (sex == U'a') return true;
    return woman ? sex == U'f' : sex != U'f';
}

// A quest item counts as held only with a count above 0.
bool holds_quest_item(const profile::Profile& profile, std::uint32_t id) {
    auto it = profile.quest_items.find(id);
    return it != profile.quest_items.end() && it->second > 0;
}

}  // namespace

// Both the kind and the sex must match. Slots 1 and 2 accept the same ranged weapons, and a slot
// past 9 fits nothing.
bool item_fits(const Item& item, std::size_t slot, bool woman) {
    bool kind_fits = false;
    if (slot == 0) {
        kind_fits = item.kind == actor::kMeleeType;
    } else if (slot == 1 || slot == 2) {
        kind_fits = item.kind == "range";
    } else if (slot == 3) {
        kind_fits = item.kind == "custom";
    } else if (slot >= 4 && slot <= 8) {
        // Clothing slots start at 4, so slot 5 looks up entry 1, "chest".
        kind_fits = item.kind == "equip" && item.slot == kClothSlots[slot - 4];
    } else if (slot == kQuestSection) {
        kind_fits = item.kind == "quest";
    }
    return kind_fits && sex_suits(item.sex, woman);
}

// The first failed check gives the refusal. The price must be known before it is dereferenced, and
// the bounty must cover it so that the subtraction cannot wrap below 0.
Refusal try_buy(profile::Profile& profile, const Item& item) {
    if (!item.price) return "Not for sale";
    if (profile.owned.contains(item.id)) return "Already owned";
    if (profile::level_for_xp(profile.xp) < item.level) return "Level too low";
    if (profile.bounty < *item.price) return "Not enough bounty";
    profile.bounty -= *item.price;
    profile.owned.insert(item.id);
    return std::nullopt;
}

// Quest items are held by count and never looked up in owned, so they skip the equipped and rental
// checks. An equipped rental is told to unequip first.
Refusal can_sell(const profile::Profile& profile, const Item& item) {
    if (item.kind == "quest") {
        if (!holds_quest_item(profile, item.id)) return "Not owned";
        return std::nullopt;
    }
    if (!profile.owned.contains(item.id)) return "Not owned";
    for (const std::uint32_t id : profile.equipped)
        if (id == item.id) return "Unequip it first";
    if (profile.rented.contains(item.id)) return "A rental cannot be sold";
    return std::nullopt;
}

// Every check precedes the first change. The room is found by subtraction because a sum could
// wrap: a bounty of 4294967000 leaves room for 295, so a sale worth 296 is refused.
Refusal try_sell(profile::Profile& profile, const Item& item) {
    if (Refusal no = can_sell(profile, item)) return no;
    // A bounty cannot hold more: the sale would lose part of its value.
    if (item.sell > std::numeric_limits<std::uint32_t>::max() - profile.bounty)
        return std::string(kBountyFull);
    if (item.kind == "quest") {
        // can_sell has shown that the entry exists with a count above 0. Selling the last one
        // removes the entry; a count of 3 becomes 2.
        auto it = profile.quest_items.find(item.id);
        if (it->second <= 1)
            profile.quest_items.erase(it);
        else
            --it->second;
    } else {
        profile.owned.erase(item.id);
    }
    profile.bounty += item.sell;
    return std::nullopt;
}

// Slot 9, the quest items, cannot be equipped.
Refusal try_equip(profile::Profile& profile, std::size_t slot, const Item* item, bool woman) {
    if (slot > 8) return "Does not fit this slot";
    if (item) {
        if (!profile.owned.contains(item->id)) return "Not owned";
        if (!item_fits(*item, slot, woman)) return "Does not fit this slot";
        profile.equipped[slot] = item->id;
        return std::nullopt;
    }
    // Slots 0 to 2 can be swapped but not emptied; from slot 3 on, 0 marks the slot empty.
    if (slot < 3) return "This slot cannot be empty";
    profile.equipped[slot] = 0;
    return std::nullopt;
}

}  // namespace vorl::shop
