#pragma once
// The item catalogue and the readers of the tables it is built from: system/zitem.xml (sale
// values and gear bonuses), system/gshop.xml (prices), system/strings.xml, system/zquestitem.xml
// and interface/default/itemicon.xml.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "actor/catalogue/catalogue.hpp"
#include "engine/result.hpp"
#include "menu/menu.hpp"
#include "pex/pex.hpp"
#include "shop/data/items.hpp"

namespace vorl::menu {

// What zitem.xml gives an item beyond the arms table: sale value, health and armour bonus.
struct Sale {
    std::uint32_t sell = 0;
    std::uint32_t hp = 0;
    std::uint32_t ap = 0;
};
engine::Result<std::map<std::uint32_t, Sale>> read_sale_table(const pex::Index& data);

// The lowest price of each item among the SHOP_ITEM elements on sale (SELL_GROUP "1",
// EXPIRATION_DATE "0", VISIBLE "true" in any case).
engine::Result<std::map<std::uint32_t, std::uint32_t>> read_price_table(const pex::Index& data);

// STR id -> text of system/strings.xml; parse errors begin with its path.
engine::Result<std::map<std::string, std::string>> read_strings(std::string_view text);

// The quest items of zquestitem.xml, named through the string table (ASCII names only), else by
// the built-in names, else "item <id>".
engine::Result<QuestItems> read_quest_items(std::string_view strings_text,
                                            std::string_view quest_text);

// The icon cells of the items in `items`; an icon without its cell numbers fails the catalogue
// with "itemicon.xml: incomplete icon S<id>".
engine::Result<std::unordered_map<std::uint32_t, shop::ItemIcon>> read_icons(
    const pex::Index& data, const std::map<std::uint32_t, shop::Item>& items);

// The display rows of an equipment item.
std::vector<std::pair<std::string, std::string>> item_attrs(const actor::ItemDef& item,
                                                            const Sale& sale);

// The whole catalogue, or the first table's error.
engine::Result<shop::ShopData> load_catalog(const pex::Index& data,
                                            const actor::ItemCatalogue& arms);

}  // namespace vorl::menu
