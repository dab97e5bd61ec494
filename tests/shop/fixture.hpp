/*
 * Builds a small catalogue in memory for the shop tests, so that they need no data files. One
 * helper fills single items, another gathers nine of them by id, and an ordering pass derives the
 * for-sale list from the items that have a price. That list is a snapshot: a test that adds items
 * afterwards has to run the pass again, or they stay unlisted.
 */
#pragma once
// A small catalogue: a few items of every section, with prices, levels and sale values.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "shop/shop.hpp"

namespace shop_test {

using namespace vorl;

inline shop::Item item(std::uint32_t id, std::string kind, std::string slot,
                       std::optional<std::uint32_t> price, std::uint32_t sell = 0,
                       std::uint32_t level = 0, char32_t sex = U'a') {
    shop::Item it;
    it.id = id;
    it.name = "Item " + std::to_string(id);
    it.kind = std::move(kind);
    it.slot = std::move(slot);
    it.price = price;
    it.sell = sell;
    it.level = level;
    it.sex = sex;
    return it;
}

// The catalogue's shop list, as the catalogue loader orders it.
inline void order(shop::ShopData& d) {
    d.for_sale.clear();
    for (const auto& [id, it] : d.items)
        if (it.price) d.for_sale.push_back(id);
    // The list holds ids alone, so every comparison looks both items up in the map, which needs an
    // entry for each listed id.
    std::stable_sort(d.for_sale.begin(), d.for_sale.end(), [&](std::uint32_t a, std::uint32_t b) {
        return shop::order_cmp(d.items.at(a), d.items.at(b));
    });
}

inline shop::ShopData catalogue() {
    shop::ShopData d;
    for (shop::Item it : {
             item(100, "melee", "melee", 500, 250),
             item(101, "melee", "melee", std::nullopt, 10),  // the starter blade: not sold
             item(200, "range", "range", 1200, 600, 2),
             item(201, "range", "range", 800, 400),
             item(300, "custom", "custom", 300, 150),
             item(400, "equip", "head", 700, 350, 0, U'm'),
             item(401, "equip", "head", 900, 450, 0, U'f'),
             item(500, "equip", "chest", 1000, 500),
             item(900, "quest", "quest", std::nullopt, 75),
         })
        d.items[it.id] = it;
    order(d);
    return d;
}

}  // namespace shop_test
