// The item catalogue and its table readers.
#include "menu/catalog.hpp"
#include "fixture.hpp"

namespace menu_test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Ids and values are treated differently. A row whose id is missing or does not parse, such as "
// 13" with its leading space, is dropped, while a bad value only becomes 0. A leading plus sign is
// accepted, so "+12" is item 12.
TEST(ItemTables, SaleTableDefaultsBadNumbersAndSkipsBadIds) {
    Tables t;
    t.set("system/zitem.xml", R"(<XML>
      <ITEM id="+12" sell_bt_price="-5" hp="7"/>
      <ITEM id=" 13" sell_bt_price="9"/>
      <ITEM sell_bt_price="9"/>
      <ITEM id="14" sell_bt_price="1" ap="x"/><ITEM id="14" sell_bt_price="2" ap="3"/>
    </XML>)");
    auto sales = menu::read_sale_table(t.index());
    ASSERT_TRUE(sales) << sales.error().text;
    ASSERT_EQ(sales->size(), 2u);
    // The negative price does not fit an unsigned number and falls back to 0, but the rest of the
    // row is still used.
    EXPECT_EQ(sales->at(12).sell, 0u);
    EXPECT_EQ(sales->at(12).hp, 7u);
    EXPECT_EQ(sales->at(14).sell, 2u);  // the later row wins
    EXPECT_EQ(sales->at(14).ap, 3u);
}

// Visibility ignores case, but the sale group and expiry date are compared as text: "01" and "00"
// are refused although they equal 1 and 0 as numbers, and a missing date is refused too.
TEST(ItemTables, PriceTableTakesOnlyRowsOnSaleAndTheLowestPrice) {
    Tables t;
    t.set("system/gshop.xml", R"(<XML>
      <SHOP_ITEM ITEM_ID="1" PRICE="500" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="True"/>
      <SHOP_ITEM ITEM_ID="1" PRICE="300" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="TRUE"/>
      <SHOP_ITEM ITEM_ID="2" PRICE="5" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="yes"/>
      <SHOP_ITEM ITEM_ID="3" PRICE="5" SELL_GROUP="01" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="4" PRICE="5" SELL_GROUP="1" EXPIRATION_DATE="00" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="5" PRICE="5" SELL_GROUP="1" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="6" PRICE="x" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <group><SHOP_ITEM ITEM_ID="7" PRICE="70" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/></group>
    </XML>)");
    auto prices = menu::read_price_table(t.index());
    ASSERT_TRUE(prices) << prices.error().text;
    // Item 1 has two valid rows and keeps the cheaper one, 300. Item 6 is left out because an
    // unreadable price drops the row, where the sale table would have used 0. Item 7 shows that
    // rows are found inside nested elements.
    EXPECT_EQ(*prices, (std::map<std::uint32_t, std::uint32_t>{{1, 300}, {7, 70}}));
}

TEST(ItemTables, QuestItemNamesComeFromAsciiStringsThenTheBuiltInNames) {
    // The numeric character references put non-ASCII letters into two of the names, which rules
    // those names out.
    const std::string strings = R"(<XML>
      <STR id="QITEM_NAME_200005">Sch&#228;del</STR>
      <STR id="QITEM_NAME_77">Lucky Coin</STR><STR id="QITEM_DESC_77">Shiny.</STR>
      <STR id="QITEM_NAME_78">Caf&#233;</STR>
      <STR>no id</STR><STR id="QITEM_NAME_79"/>
    </XML>)";
    const std::string quest = R"(<XML>
      <ITEM id="200005" level="2" price="40" secrifice="1" type="s"/>
      <ITEM id="77" secrifice="2"/><ITEM id="78"/><ITEM id="79" level="x"/>
    </XML>)";
    // This reader takes the two XML texts directly, strings first, and not the file index the
    // other readers use.
    auto items = menu::read_quest_items(strings, quest);
    ASSERT_TRUE(items) << items.error().text;
    // The name in the strings has a non-ASCII letter, so the built-in name for this id is used.
    EXPECT_EQ(items->at(200005).name, "Small Skull");
    EXPECT_TRUE(items->at(200005).sacrificable);
    EXPECT_EQ(items->at(200005).level, 2u);
    EXPECT_EQ(items->at(77).name, "Lucky Coin");
    EXPECT_EQ(items->at(77).desc, "Shiny.");
    // Only the value "1" marks an item as one that can be sacrificed; the "2" here does not.
    EXPECT_FALSE(items->at(77).sacrificable);
    EXPECT_EQ(items->at(78).name, "item 78");  // no ASCII name, no built-in one
    // An empty string element counts as no name, which leads to the same fallback made from the
    // id.
    EXPECT_EQ(items->at(79).name, "item 79");
    EXPECT_EQ(items->at(79).level, 0u);
}

TEST(ItemTables, BadTablesAreRefusedWithTheFileAndTheRowNamed) {
    // Leaves the ITEMICONS element open; each icon case below adds its own fields and closes it.
    const std::string icon_head = "<XML><ITEMICONS><ICONID>S5</ICONID><SOURCE>a.png</SOURCE>";
    struct Case {
        const char* path;
        std::string text;
        std::string error;
    };
    // The first five texts are broken or empty XML, and the error must start with the file's path.
    // The last three are well-formed but lack something an icon needs: the offset, the cell
    // height, and a sheet width that parses, since " 128" has a leading space. Those errors name
    // the icon.
    const Case cases[] = {
        {"system/zitem.xml", "<XML><ITEM>", "system/zitem.xml: "},
        {"system/gshop.xml", "no xml at all", "system/gshop.xml: "},
        {"system/strings.xml", "<XML><STR></XML>", "system/strings.xml: "},
        {"system/zquestitem.xml", "", "system/zquestitem.xml: "},
        {"interface/default/itemicon.xml", "<XML>", "interface/default/itemicon.xml: "},
        {"interface/default/itemicon.xml",
         icon_head + "<BOUNDS><W>32</W><H>32</H></BOUNDS><FILESIZE><W>128</W></FILESIZE>" +
             "</ITEMICONS></XML>",
         "itemicon.xml: incomplete icon S5"},
        {"interface/default/itemicon.xml",
         icon_head + "<OFFSET>1</OFFSET><BOUNDS><W>32</W></BOUNDS><FILESIZE><W>128</W></FILESIZE>" +
             "</ITEMICONS></XML>",
         "itemicon.xml: incomplete icon S5"},
        {"interface/default/itemicon.xml",
         icon_head + "<OFFSET>1</OFFSET><BOUNDS><W>32</W><H>32</H></BOUNDS><FILESIZE><W> 128</W>" +
             "</FILESIZE></ITEMICONS></XML>",
         "itemicon.xml: incomplete icon S5"},
    };
    // Item 5 has to exist, because an incomplete icon is an error only when its id belongs to a
    // known item; the next test has one for an unknown id that is skipped.
    const auto arms = arms_of({arms_item(5, "equip")});
    for (const Case& c : cases) {
        Tables t;
        t.set(c.path, c.text);
        auto r = menu::load_catalog(t.index(), arms);
        ASSERT_FALSE(r) << c.path << " " << c.text;
        // Searching backwards from position 0 can match only at the start, so this checks a prefix
        // and leaves the parser's own wording open.
        EXPECT_EQ(r.error().text.rfind(c.error, 0), 0u) << r.error().text;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData) << r.error().text;
    }
    Tables missing;
    // A table that is absent also stops the load. Only the file name in the message is checked
    // here, not the kind of error.
    missing.files.erase("system/gshop.xml");
    auto r = menu::load_catalog(missing.index(), arms);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text.find("gshop.xml"), std::string::npos) << r.error().text;
}

TEST(ItemTables, IconCellsFollowTheSheetAndSkipWhatTheyCannotPlace) {
    // Builds one icon entry; rest holds the offset and sizes, and may be empty to make an
    // incomplete one.
    auto icon = [](const std::string& id, const std::string& source, const std::string& rest) {
        return "<ITEMICONS><ICONID>" + id + "</ICONID><SOURCE>" + source + "</SOURCE>" + rest +
               "</ITEMICONS>";
    };
    const std::string cell = "<BOUNDS><W>32</W><H>32</H></BOUNDS><FILESIZE><W>128</W></FILESIZE>";
    Tables t;
    t.set("interface/default/itemicon.xml",
          "<XML>" + icon("S5", "Sheet_A.PNG", "<OFFSET>7</OFFSET>" + cell) +
              icon("S6", "b.png",
                   "<OFFSET>2</OFFSET><BOUNDS><W>32</W><H>16</H></BOUNDS>"
                   "<FILESIZE><W>20</W></FILESIZE>") +
              icon("s7", "c.png", "") + icon("S99", "c.png", "") +
              icon("S7", "../../profile.txt", "<OFFSET>0</OFFSET>" + cell) + "</XML>");
    // Two incomplete entries do not stop the load: "s7" has a lower-case prefix and S99 matches no
    // item, so neither is read as an icon that must be complete.
    auto r = menu::load_catalog(
        t.index(), arms_of({arms_item(5, "equip"), arms_item(6, "equip"), arms_item(7, "equip")}));
    ASSERT_TRUE(r) << r.error().text;
    ASSERT_EQ(r->icons.size(), 2u);
    // The sheet's file name is stored in lower case.
    EXPECT_EQ(r->icons.at(5).source, "sheet_a.png");
    // The rectangle is left, top, right, bottom. A 128 wide sheet holds four cells of 32, so
    // offset 7 is column 3 of row 1: x runs from 96 to 128 and y from 32 to 64.
    EXPECT_EQ(r->icons.at(5).rect, (std::array<float, 4>{96, 32, 128, 64}));
    // A sheet narrower than a cell has one column: the offset counts rows.
    EXPECT_EQ(r->icons.at(6).rect, (std::array<float, 4>{0, 32, 32, 48}));
    // A sheet name that would climb out of the icon folder gets no icon.
    EXPECT_FALSE(r->icons.count(7));
}

TEST(ItemCatalogue, MergesTheTablesIntoItemsAndTheShopOrder) {
    Tables t;
    t.set("system/zitem.xml", R"(<XML>
      <ITEM id="1" sell_bt_price="10" hp="5"/><ITEM id="4" ap="2"/><ITEM id="200005" hp="9"/>
    </XML>)");
    // Items 6, 8 and 200005 have valid shop rows at the lowest price, so they would head the list
    // if a price alone were enough to be for sale.
    t.set("system/gshop.xml", R"(<XML>
      <SHOP_ITEM ITEM_ID="1" PRICE="300" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="3" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="4" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="2" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="6" PRICE="1" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="8" PRICE="1" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
      <SHOP_ITEM ITEM_ID="200005" PRICE="1" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
    </XML>)");
    t.set("system/zquestitem.xml", R"(<XML><ITEM id="200005" level="4" price="60"/></XML>)");
    // Item 2 needs level 3, which puts it last in the shop even though it is cheaper than item 1.
    actor::ItemDef high = arms_item(2, "equip");
    high.res_level = 3;
    high.res_sex = U'f';
    auto r = menu::load_catalog(
        t.index(),
        arms_of({arms_item(1, "equip"), high, arms_item(3, "equip"), arms_item(4, "equip"),
                 arms_item(5, "melee", "Blade", "BLADE01"), arms_item(6, "melee", "Lost", "gone01"),
                 arms_item(7, "range"), arms_item(8, "equip", ""), arms_item(9, "ammo"),
                 arms_item(10, "range", "Gun", "blade01"),
                 arms_item(11, "custom", "Bomb", "blade01"), arms_item(200005, "equip")}));
    ASSERT_TRUE(r) << r.error().text;
    std::vector<std::uint32_t> ids;
    for (const auto& [id, item] : r->items) ids.push_back(id);
    // A weapon without a loadable model, a weapon without a model name, an item without a name
    // and a type the shop has no use for are left out.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 10, 11, 200005}));
    // Level first, then price, then id; the quest item is never for sale.
    EXPECT_EQ(r->for_sale, (std::vector<std::uint32_t>{3, 4, 1, 2}));
    const shop::Item& one = r->items.at(1);
    EXPECT_EQ(one.sell, 10u);
    EXPECT_EQ(one.attrs, (Rows{{"HEALTH", "+5"}}));
    EXPECT_EQ(r->items.at(2).sex, U'f');
    EXPECT_EQ(r->items.at(3).attrs, Rows{});  // missing from the sale table
    // No shop row exists for this item, so its price stays unset, yet it remains in the catalogue.
    EXPECT_FALSE(r->items.at(5).price);
    const shop::Item& quest = r->items.at(200005);
    EXPECT_EQ(quest.kind, "quest");
    EXPECT_EQ(quest.name, "Small Skull");
    // For a quest item the quest table decides: 60 comes from its price there, and the 9 health in
    // the sale table is ignored.
    EXPECT_EQ(quest.sell, 60u);
    EXPECT_EQ(quest.hp, 0u);
    EXPECT_FALSE(quest.price);
}

TEST(ItemCatalogue, WeaponRowsShowWhatTheWeaponHas) {
    actor::ItemDef gun = arms_item(1, "range");
    gun.weapon = actor::WeaponDef{};
    gun.weapon->damage = 18;
    gun.weapon->delay = 250;
    gun.weapon->magazine = 12;
    // A ranged weapon lists its reserve even when it is 0, whereas a health or armour bonus of 0
    // gets no row.
    EXPECT_EQ(menu::item_attrs(gun, {}),
              (Rows{{"DAMAGE", "18"}, {"DELAY", "250 ms"}, {"MAGAZINE", "12"}, {"RESERVE", "0"}}));
    actor::ItemDef blade = arms_item(2, "melee");
    blade.weapon = actor::WeaponDef{};
    blade.weapon->damage = 30;
    blade.weapon->delay = 500;
    blade.weapon->range = 200;
    blade.weapon->damagetype = "fire";
    blade.weapon->itempower = 5;
    blade.weapon->damagetime = 3;
    // The second argument is the item's sale row: no sell price, 4 health and 2 armour. The effect
    // row takes its label from the damage type in capitals and its text from power and duration,
    // so 5 and 3 become "5/s for 3s".
    EXPECT_EQ(menu::item_attrs(blade, {0, 4, 2}), (Rows{{"DAMAGE", "30"},
                                                        {"DELAY", "500 ms"},
                                                        {"REACH", "200"},
                                                        {"FIRE", "5/s for 3s"},
                                                        {"HEALTH", "+4"},
                                                        {"ARMOUR", "+2"}}));
    blade.weapon->damagetime.reset();  // the effect row needs all three
    EXPECT_EQ(menu::item_attrs(blade, {}).size(), 3u);
}

}  // namespace
}  // namespace menu_test
