// Content module: the menu's item tables. The shop table (system/gshop.xml) sells most sample
// items, with rows that do not count (another sell group, an expiry date, hidden) beside them;
// the quest item table (system/zquestitem.xml) holds a few sacrificeable items; the icon table
// (interface/default/itemicon.xml) places the sample items on a 128 px sheet of 32 px cells
// (interface/loadable/icon_sheet01.png, painted with the textures), and two items on a sheet that
// the data set lacks, so that they show the unknown-slot picture.
#include "menu_tables.hpp"

#include "mkdata.hpp"

namespace mkdata::menu {

const char* const kStringRows = R"(
  <STR id="QITEM_NAME_200005">Small Skull</STR>
  <STR id="QITEM_DESC_200005">A small skull from the crypt.</STR>
  <STR id="QITEM_NAME_200006">Gro&#223;er Sch&#228;del</STR>
  <STR id="QITEM_DESC_200024">Stuffed, and not quite friendly.</STR>
)";

}  // namespace mkdata::menu

namespace {

// The starter katana 2010000 is owned from the start and not sold. A new player (level 1, 20,000
// bounty) can buy most items; the level limits and the heavy chest armour 3000008 (24,000) refuse
// the rest.
constexpr const char* kShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <SHOP_ITEM ITEM_ID="2010001" PRICE="1200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2010001" PRICE="900" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="True"/>
  <SHOP_ITEM ITEM_ID="2010002" PRICE="3400" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2050000" PRICE="400" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2050001" PRICE="2500" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2060000" PRICE="1600" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2070000" PRICE="2000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2080000" PRICE="3000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2090000" PRICE="5200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2100001" PRICE="1200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2110000" PRICE="6000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2200001" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2200007" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2300001" PRICE="150" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2300002" PRICE="240" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000001" PRICE="800" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000002" PRICE="1600" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000003" PRICE="600" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000004" PRICE="1000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000005" PRICE="720" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000006" PRICE="320" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000007" PRICE="480" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000008" PRICE="24000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000009" PRICE="360" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="3000010" PRICE="640" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2300003" PRICE="240" SELL_GROUP="2" EXPIRATION_DATE="0" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2200010" PRICE="200" SELL_GROUP="1" EXPIRATION_DATE="30" VISIBLE="true"/>
  <SHOP_ITEM ITEM_ID="2070001" PRICE="4000" SELL_GROUP="1" EXPIRATION_DATE="0" VISIBLE="false"/>
</XML>
)";

constexpr const char* kQuestItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ITEM id="200005" type="sacrifice" level="1" price="50" secrifice="1"/>
  <ITEM id="200006" type="sacrifice" level="3" price="120" secrifice="1"/>
  <ITEM id="200024" type="sacrifice" level="5" price="300" secrifice="1"/>
  <ITEM id="210001" type="page" level="10" price="1000" secrifice="0"/>
</XML>
)";

struct Icon {
    std::uint32_t id;
    int offset;
};
constexpr Icon kIcons[] = {
    {2010000, 0},  {2010001, 1},  {2010002, 2},  {2050000, 3},  {2050001, 4},  {2060000, 5},
    {2070000, 6},  {2080000, 7},  {2090000, 8},  {2100001, 9},  {2110000, 10}, {2200001, 11},
    {3000001, 12}, {3000002, 13}, {3000003, 14}, {3000004, 15},
};
// Items whose icon sheet is missing.
constexpr std::uint32_t kLostIcons[] = {3000005, 3000006};

std::string icon_table() {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    for (const Icon& i : kIcons)
        x += "  <ITEMICONS><ICONID>S" + std::to_string(i.id) +
             "</ICONID><SOURCE>Icon_Sheet01.png</SOURCE><OFFSET>" + std::to_string(i.offset) +
             "</OFFSET><BOUNDS><W>32</W><H>32</H></BOUNDS><FILESIZE><W>128</W><H>128</H>"
             "</FILESIZE></ITEMICONS>\n";
    for (const std::uint32_t id : kLostIcons)
        x += "  <ITEMICONS><ICONID>S" + std::to_string(id) +
             "</ICONID><SOURCE>icon_sheet09.png</SOURCE><OFFSET>0</OFFSET><BOUNDS><W>32</W>"
             "<H>32</H></BOUNDS><FILESIZE><W>128</W><H>128</H></FILESIZE></ITEMICONS>\n";
    return x + "</XML>\n";
}

void add_menu_tables(mkdata::Tree& tree) {
    tree.add_text("system/gshop.xml", kShop);
    tree.add_text("system/zquestitem.xml", kQuestItems);
    tree.add_text("interface/default/itemicon.xml", icon_table());
}

const mkdata::Register registration("menu_tables", add_menu_tables);

}  // namespace
