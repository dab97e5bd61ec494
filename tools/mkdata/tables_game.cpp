// Content module: the rank table (system/grank.xml) and the item table (system/zitem.xml) with
// the starter weapons, a few throwables and gear with health and armour bonuses. The match
// countdown and result cues come with the interface sounds (ui_sounds.cpp).
#include "mkdata.hpp"

namespace {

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

// Weapons name the sample weapon models by their model names; gear carries hp and ap bonuses.
constexpr const char* kItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ITEM id="2010000" name="STR:ZITEM_NAME_2010000" res_sex="a" weapon="katana" damage="30" delay="500"
        magazine="0" range="200" slug_output="false" type="melee" slot="melee" weight="5"
        mesh_name="katana01" sell_bt_price="0" snd_fire="blade_swing"/>
  <ITEM id="2050000" name="STR:ZITEM_NAME_2050000" res_sex="a" weapon="pistol" damage="18" delay="250"
        magazine="12" maxbullet="48" reloadtime="1500" range="5000" slug_output="true" type="range"
        slot="range" weight="3" mesh_name="pistol01" sell_bt_price="100" snd_fire="we_pistol_fire"
        snd_reload="we_pistol_reload" snd_dryfire="we_pistol_dryfire"/>
  <ITEM id="2100001" name="STR:ZITEM_NAME_2100001" res_sex="a" weapon="rifle" damage="35" delay="900"
        magazine="6" maxbullet="24" reloadtime="2000" range="8000" slug_output="true" type="range"
        slot="range" weight="8" mesh_name="rifle01" sell_bt_price="300" snd_fire="we_rifle_fire"
        snd_reload="we_rifle_reload" snd_dryfire="we_rifle_dryfire"/>
  <ITEM id="2200001" name="STR:ZITEM_NAME_2200001" res_sex="a" weapon="frag" damage="80" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="grenade01" sell_bt_price="50"/>
  <ITEM id="2200007" name="STR:ZITEM_NAME_2200007" res_sex="a" weapon="flashbang" damage="0" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="flashbang01" sell_bt_price="50"/>
  <ITEM id="2300001" name="STR:ZITEM_NAME_2300001" res_sex="a" weapon="medikit" damage="30" delay="1000"
        magazine="1" maxbullet="1" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="medikit01" sell_bt_price="40"/>
  <ITEM id="3000001" name="STR:ZITEM_NAME_3000001" res_sex="a" type="equip" slot="head" weight="1"
        hp="5" ap="3" sell_bt_price="200"/>
  <ITEM id="3000002" name="STR:ZITEM_NAME_3000002" res_sex="a" type="equip" slot="chest" weight="3"
        hp="10" ap="8" sell_bt_price="400"/>
  <ITEM id="3000003" name="STR:ZITEM_NAME_3000003" res_sex="a" type="equip" slot="hands" weight="1"
        ap="2" sell_bt_price="150"/>
  <ITEM id="3000004" name="STR:ZITEM_NAME_3000004" res_sex="a" type="equip" slot="legs" weight="2"
        hp="4" sell_bt_price="250"/>
  <ITEM id="3000005" name="STR:ZITEM_NAME_3000005" res_sex="w" type="equip" slot="feet" weight="1"
        ap="4" sell_bt_price="180" res_level="3"/>
</XML>
)";

void add_game_tables(mkdata::Tree& tree) {
    tree.add_text("system/grank.xml", kRanks);
    tree.add_text("system/zitem.xml", kItems);
}

static mkdata::Register r("tables_game", add_game_tables);

}  // namespace
