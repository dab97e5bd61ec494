#pragma once
// The item catalogue: every item the player can own (the shop's and inventory's equipment and
// the quest items), with what the shop shows of each, the items for sale in shop order and each
// item's icon cell. Built whole by menu::load_catalog and never changed afterwards; the shop's
// pages (src/shop) read it. It is a module folder of its own inside the shop's, so that the menu
// needs nothing else of the shop, which builds on the menu.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorl::shop {

struct Item {
    std::string name;
    std::string kind;  // "melee", "range", "custom", "equip"; "quest"
    std::string slot;  // the item table's slot word; "quest" for quest items
    std::vector<std::pair<std::string, std::string>> attrs;  // the detail rows: label, value
    std::string desc;                                        // quest items only
    std::optional<std::uint32_t> price;                      // none: not sold in the shop
    char32_t sex = U'a';  // 'a' anyone, 'f' women, anything else men
    std::uint32_t id = 0;
    std::uint32_t level = 0;
    std::uint32_t sell = 0;
    std::uint32_t hp = 0;
    std::uint32_t ap = 0;
};

struct ItemIcon {
    std::string source;           // the icon sheet's file name, ASCII lower case
    std::array<float, 4> rect{};  // pixels: min x, min y, max x, max y
};

// Shop order: the lower level first, then no price before a price and the lower price, then the
// lower id.
inline bool order_cmp(const Item& a, const Item& b) {
    if (a.level != b.level) return a.level < b.level;
    if (a.price != b.price) return !a.price || (b.price && *a.price < *b.price);
    return a.id < b.id;
}

struct ShopData {
    std::vector<std::uint32_t> for_sale;  // by (level, price, id)
    std::unordered_map<std::uint32_t, ItemIcon> icons;
    std::map<std::uint32_t, Item> items;

    const Item* item(std::uint32_t id) const {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
};

}  // namespace vorl::shop
