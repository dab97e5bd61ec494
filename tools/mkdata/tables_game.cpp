// Content module: the rank table (system/grank.xml) and the item table (system/zitem.xml) with
// the starter weapons, a few throwables and gear with health and armour bonuses. The match
// countdown and result cues come with the interface sounds (ui_sounds.cpp).
#include "mkdata.hpp"
#include "mkdata/mode_data.hpp"

namespace {

// The text starts straight after the opening bracket, with no line break, because an XML
// declaration has to be the very first thing in a document; a blank line in front of it makes a
// conforming parser reject the table. The ranks are numbered from 1 to 10 without a gap, in the
// order of their rows. Their names are plain text, while the item rows below carry a key built
// from the id, such as STR:ZITEM_NAME_2010000 for item 2010000.
constexpr const char* kRanks = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <RANK ID="1" ADR_NAME="Recruit"/>
  <RANK ID="2" ADR_NAME="Private"/>
  <RANK ID="3" ADR_NAME="Corporal"/>
  <RANK ID="4" ADR_NAME="Sergeant"/>
  <RANK ID="5" ADR_NAME="Lieutenant"/>
  <RANK ID="6" ADR_NAME="Captain"/>
  <RANK ID="7" ADR_NAME="Major"/>
  <RANK ID="8" ADR_NAME="Colonel"/>
  <RANK ID="9" ADR_NAME="General"/>
  <RANK ID="10" ADR_NAME="Marshal"/>
</XML>
)";

// Weapons name the sample weapon models by their model names (model/weapon.xml); equipment
// names the part it puts on as "eq_<slot>_<key>", the key being the part file's name after its
// "-" (heroman1-head02.elu: "head02"); gear carries hp and ap bonuses. A flash bang hurts nobody,
// but its damage is the blast damage of the spy mine, which is made from it.
constexpr const char* kItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ITEM id="2010000" name="STR:ZITEM_NAME_2010000" res_sex="a" weapon="katana" damage="30" delay="500"
        magazine="0" range="200" angle="90" slug_output="false" type="melee" slot="melee" weight="5"
        mesh_name="katana01" sell_bt_price="0" snd_fire="blade_swing"/>
  <ITEM id="2010001" name="STR:ZITEM_NAME_2010001" res_sex="a" weapon="dagger" damage="22" delay="350"
        magazine="0" range="150" angle="70" slug_output="false" type="melee" slot="melee" weight="2"
        mesh_name="dagger01" sell_bt_price="300" res_level="2" snd_fire="blade_swing"/>
  <ITEM id="2010002" name="STR:ZITEM_NAME_2010002" res_sex="a" weapon="doublekatana" damage="26"
        delay="450" magazine="0" range="190" slug_output="false" type="melee" slot="melee" weight="7"
        mesh_name="doublekatana01" sell_bt_price="900" res_level="5" limitspeed="95"/>
  <ITEM id="2050000" name="STR:ZITEM_NAME_2050000" res_sex="a" weapon="pistol" damage="18" delay="250"
        magazine="12" maxbullet="48" reloadtime="2" range="5000" slug_output="true" type="range"
        slot="range" weight="3" mesh_name="pistol01" sell_bt_price="100" snd_fire="we_pistol_fire"
        snd_reload="we_pistol_reload" snd_dryfire="we_pistol_dryfire" ctrl_ability="20"/>
  <ITEM id="2050001" name="STR:ZITEM_NAME_2050001" res_sex="a" weapon="pistolx2" damage="16"
        delay="180" magazine="24" maxbullet="96" reloadtime="2" slug_output="true" type="range"
        slot="range" weight="6" mesh_name="pistolx2_01" sell_bt_price="700" res_level="4"
        snd_fire="we_pistol_fire" ctrl_ability="30"/>
  <ITEM id="2070000" name="STR:ZITEM_NAME_2070000" res_sex="a" weapon="smg" damage="12" delay="90"
        magazine="30" reloadtime="2" slug_output="true" type="range" slot="range" weight="5"
        mesh_name="smg01" sell_bt_price="500" snd_fire="we_smg_fire" ctrl_ability="40"/>
  <ITEM id="2080000" name="STR:ZITEM_NAME_2080000" res_sex="a" weapon="shotgun" damage="9" delay="900"
        magazine="6" maxbullet="4" reloadtime="3" slug_output="TRUE" type="range" slot="range"
        weight="9" mesh_name="shotgun01" sell_bt_price="800" effect_id="1" limitwall="1"
        snd_fire="we_shotgun_fire" ctrl_ability="60"/>
  <ITEM id="2100001" name="STR:ZITEM_NAME_2100001" res_sex="a" weapon="rifle" damage="35" delay="900"
        magazine="6" maxbullet="24" reloadtime="3" range="8000" slug_output="true" type="range"
        slot="range" weight="8" mesh_name="rifle01" sell_bt_price="300" snd_fire="we_rifle_fire"
        snd_reload="we_rifle_reload" snd_dryfire="we_rifle_dryfire"/>
  <ITEM id="2110000" name="STR:ZITEM_NAME_2110000" res_sex="a" weapon="rocket" damage="90" delay="1500"
        magazine="1" maxbullet="5" reloadtime="3" slug_output="false" type="range" slot="range"
        weight="12" mesh_name="rocket01" sell_bt_price="1500" res_level="8" effect_id="2"
        handweaponcolldist="350" limitspeed="80"/>
  <ITEM id="2200001" name="STR:ZITEM_NAME_2200001" res_sex="a" weapon="frag" damage="80" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="grenade01" sell_bt_price="50" handweaponcolldist="400"/>
  <ITEM id="2200007" name="STR:ZITEM_NAME_2200007" res_sex="a" weapon="flashbang" damage="60" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="flashbang01" sell_bt_price="50" handweaponlife="1500" handweaponstatetime="4000"/>
  <ITEM id="2200010" name="STR:ZITEM_NAME_2200010" res_sex="a" weapon="smoke" damage="0" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="smoke01" sell_bt_price="50" handweaponstatetime="12000"/>
  <ITEM id="2300001" name="STR:ZITEM_NAME_2300001" res_sex="a" weapon="medikit" damage="30" delay="1000"
        magazine="1" maxbullet="1" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="medikit01" sell_bt_price="40"/>
  <ITEM id="2300002" name="STR:ZITEM_NAME_2300002" res_sex="a" weapon="potion" damage="0" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="1"
        mesh_name="medikit01" sell_bt_price="60" itempower="10" damagetime="5"/>
  <ITEM id="2300003" name="STR:ZITEM_NAME_2300003" res_sex="a" weapon="repairkit" damage="0" delay="1000"
        magazine="1" maxbullet="1" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="repairkit01" sell_bt_price="60"/>
  <ITEM id="3000001" name="STR:ZITEM_NAME_3000001" res_sex="a" type="equip" slot="head" weight="1"
        hp="5" ap="3" sell_bt_price="200" mesh_name="eq_head_head02"/>
  <ITEM id="3000002" name="STR:ZITEM_NAME_3000002" res_sex="a" type="equip" slot="chest" weight="3"
        hp="10" ap="8" sell_bt_price="400" mesh_name="eq_chest_chest02"/>
  <ITEM id="3000003" name="STR:ZITEM_NAME_3000003" res_sex="a" type="equip" slot="hands" weight="1"
        ap="2" sell_bt_price="150" mesh_name="eq_hands_hands02"/>
  <ITEM id="3000004" name="STR:ZITEM_NAME_3000004" res_sex="a" type="equip" slot="legs" weight="2"
        hp="4" sell_bt_price="250" mesh_name="eq_legs_legs02"/>
  <ITEM id="3000005" name="STR:ZITEM_NAME_3000005" res_sex="f" type="equip" slot="feet" weight="1"
        ap="4" sell_bt_price="180" res_level="3" mesh_name="eq_feet_feet02"/>
  <ITEM id="3000006" name="STR:ZITEM_NAME_3000006" res_sex="a" type="equip" slot="head" weight="1"
        sell_bt_price="80" mesh_name="EQ_HEAD_HEAD03"/>
  <ITEM id="3000007" name="STR:ZITEM_NAME_3000007" res_sex="a" type="equip" slot="face" weight="1"
        ap="1" sell_bt_price="120" mesh_name="eq_face_face02"/>
  <ITEM id="3000008" name="STR:ZITEM_NAME_3000008" res_sex="m" type="equip" slot="chest" weight="4"
        hp="6" ap="6" sell_bt_price="450" mesh_name="eq_chest_chest03"/>
  <ITEM id="3000009" name="STR:ZITEM_NAME_3000009" res_sex="a" type="equip" slot="legs" weight="1"
        sell_bt_price="90" mesh_name="eq_legs_legs03"/>
  <ITEM id="3000010" name="STR:ZITEM_NAME_3000010" res_sex="m" type="equip" slot="feet" weight="2"
        ap="3" sell_bt_price="160" mesh_name="eq_feet_feet02"/>
  <ITEM id="3000011" name="STR:ZITEM_NAME_3000011" res_sex="a" type="equip" slot="head" weight="0"
        sell_bt_price="10" mesh_name="eq_head_head01"/>
  <ITEM id="3000012" name="STR:ZITEM_NAME_3000012" res_sex="a" type="equip" slot="chest" weight="0"
        sell_bt_price="10" mesh_name="eq_chest_chest01"/>
</XML>
)";

// The registration below takes this function by address, so its parameter has to stay the tree
// alone. A constant in this file reaches the tree only through a call made here: a further table
// needs its own add_text line as well as its text. The two calls share no state and write to
// different paths, so their order has no effect on each other.
void add_game_tables(mkdata::Tree& tree) {
    // The rank text is handed over exactly as it stands above, unlike the item text in the next
    // call. Being a raw string, it keeps its quotes, its indentation and the line break after the
    // closing tag, so an edit to the layout of the constant also changes the bytes passed on.
    tree.add_text("system/grank.xml", kRanks);
    // What is stored is the result of with_rows, not kItems alone, so a new item id has to be
    // checked against kItemRows as well as the rows above. The id is the key to keep distinct,
    // since mesh_name repeats: 2300001 and 2300002 both use medikit01, and 3000005 and 3000010
    // both use eq_feet_feet02, one for res_sex f and one for m. Rows also leave attributes out,
    // such as range and maxbullet on the smg, and letter case varies: slug_output is TRUE on the
    // shotgun and lower case elsewhere.
    tree.add_text("system/zitem.xml", mkdata::modes::with_rows(kItems, mkdata::modes::kItemRows));
}

// The constructor runs during static initialisation, which is what makes the tables known without
// a call from anywhere in this file. It receives only the module's name and the function's
// address; the tables are not built on this line. The object has internal linkage, so its short
// name cannot clash with one in another module. Nothing here refers to it from outside, so if this
// file were put in a static library, the linker could leave it out and both tables would go with
// it.
static mkdata::Register r("tables_game", add_game_tables);

}  // namespace
