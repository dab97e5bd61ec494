// Content module: the blitzkrieg table (system/blitzkrieg.xml) with all its sections: the honour
// economy, both building zones, six upgrades of four levels, honour per kill and per NPC kind,
// two honour crates, three reinforcement waves per side (knights as barricades fall, the
// terminator for the enemy when the last one falls: states of the radars' state machines), the
// radar, barricade, guardian and soldier spawns of both teams, one route each way (route 1 blue,
// route 2 red) and a row for every one of the nine classes.
#include "mkdata.hpp"

namespace {

// The text is the file byte for byte: a C++ comment put inside the literal would become data, and
// a closing parenthesis followed by a double quote would end it early. The XML declaration follows
// the opening parenthesis directly, because XML allows nothing before it. Colon lists under
// UPGRADE hold one value per level, so level 3 costs 400 honour and its dps entry is 0.3.
constexpr const char* kBlitzTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <HONOR startHonor="100" autoIncHonorSec="5" autoIncHonor="10" firstKillHonor="50">
    <LEAVE_AUTO_INC_HONOR autoIncHonor="15"/>
    <LEAVE_AUTO_INC_HONOR autoIncHonor="20"/>
  </HONOR>
  <BARRICADE dist="800" reduceDamageRatio="0.3" recoveryMagazineRatio="0.05" recoveryDelay="2"/>
  <RADAR dist="1000" recoveryApHpRatio="0.05" recoveryMagazineRatio="0.1" recoveryDelay="1"/>
  <ENHANCE_PLAYER apHp="1.2" dps="1.1"/>
  <ENHANCE_NPC nextTime="60" maxCount="5" enhancedRatio="0.1"/>
  <UPGRADE requireHonor="100:200:400:800" dps="0.1:0.2:0.3:0.4"
           reduceShotDelayRatio="0.05:0.1:0.15:0.2" hpAp="20:40:60:80"
           enchantFire="5:10:15:20" magazineRatio="0.25:0.5:0.75:1" reviveRatio="0.1:0.2:0.3:0.4"/>
  <PLYAER_HONOR single="40" assist="20" singleTotalDiv="4" assistTotalDiv="4" killDelay="0.5"
                assistDelay="5"/>
  <HONOR_ITEM_LIST respawnTime="30">
    <HONOR_ITEM actor="honoritem"/>
    <HONOR_ITEM actor="honoritem"/>
  </HONOR_ITEM_LIST>
  <DPS katana="1.2" dagger="1.3" doubleKatana="1.2" shotGun="1.1" machineGun="1.05" rifle="1.0"/>
  <DELAY katana="1" dagger="1" doubleKatana="1" shotGun="2" machineGun="2" rifle="2"/>
  <HONOR_LIST>
    <HONOR_ACTOR actorType="radar" single="300" all="100"/>
    <HONOR_ACTOR actorType="barricade" single="100" all="30"/>
    <HONOR_ACTOR actorType="guardian" single="200" all="50"/>
    <HONOR_ACTOR actorType="knifeman" single="10" all="0"/>
    <HONOR_ACTOR actorType="knight" single="20" all="5"/>
    <HONOR_ACTOR actorType="terminator" single="150" all="40"/>
  </HONOR_LIST>
  <ROUTE_LIST>
    <ROUTE id="1" route1="route_blitz_blue_01" route2="route_blitz_blue_02"
           route3="route_blitz_blue_03" route4="route_blitz_blue_04"/>
    <ROUTE id="2" route1="route_blitz_red_01" route2="route_blitz_red_02"
           route3="route_blitz_red_03" route4="route_blitz_red_04"/>
  </ROUTE_LIST>
  <REWARD baseBounty="50" baseExp="200" minTime="60" minHonor="100" winnerMedal="3" loserMedal="1"
          minuteBonusMedal="0.2" minuteBonusMedalMax="5" WinXPBonusMVP="100" WinBPBonusMVP="30"
          WinMedalBonusMVP="2" LoseXPBonusMVP="50" LoseBPBonusMVP="15" LoseMedalBonusMVP="1"/>
  <EVENT_MESSAGE viewTime="4" delayTime="1" damagedRadarCoolDown="20"
                 sound_Benefit="Blitzkrieg/benefit" sound_Loss="Blitzkrieg/loss"/>
  <HELP_MESSAGE viewTime="5" dist="1500" honor="100" sound="Blitzkrieg/help"/>
  <RESPAWN baseTime="5" invincibleTime="3"/>
  <FINISH_DELAY_TIME FinishDelayTime="5"/>
  <BUILDING reduceDamageRatioFromPlayer="0.5"/>
  <REINFORCE_LIST>
    <REINFORCE barricadeCount="2" state="summon_knight" alliance="true"/>
    <REINFORCE barricadeCount="1" state="summon_knight" alliance="true"/>
    <REINFORCE barricadeCount="0" state="summon_terminator" alliance="false"/>
  </REINFORCE_LIST>
  <SPAWN_LIST>
    <SPAWN actor="radar" num="1" team="1"/>
    <SPAWN actor="radar_red" num="1" team="2"/>
    <SPAWN actor="barricade" num="3" team="1"/>
    <SPAWN actor="barricade_red" num="3" team="2"/>
    <SPAWN actor="guardian" num="1" team="1"/>
    <SPAWN actor="guardian_red" num="1" team="2"/>
    <SPAWN actor="soldier" num="2" team="1"/>
    <SPAWN actor="soldier_red" num="2" team="2"/>
  </SPAWN_LIST>
  <CLASS_SELECT_TIME ClassSelectTime="10"/>
  <CLASS_TABLE>
    <GLADIATOR addMaxApHp="50" enhanceMeleeDPS="0.2"/>
    <DUELIST addShotgunMagazine="2" enhanceShotgunDamage="0.2"/>
    <INCINERATOR enchantFireDamage="5" fireDamageDuration="3" reduceDPS="0.1"/>
    <COMBATOFFICER reduceDamageRatioForMyTeam="0.1" distance="800"/>
    <ASSASSIN enhanceDamageRatio="0.1"/>
    <TERRORIST enhanceDamageRatioAtBuilding="0.3"/>
    <HUNTER aquirHonorRatio="0.25"/>
    <SLAUGHTER enchantFireDamage="3" fireDamageDuration="2" addMagazineRatio="0.5"/>
    <TRICKSTER recoveryApHpRatio="0.02" recoveryMagazineRatio="0.05" reduceDamageRatio="0.15"/>
  </CLASS_TABLE>
  <CLASS_BOOK gladiator="1" duelist="1" incinerator="1" combatofficer="1" assassin="1"
              terrorist="1"/>
</XML>
)";

// The table and the map of build_blitz_map are tied by names and counts. ROUTE names the dummies
// route_blitz_blue_01 to route_blitz_blue_04 and their red twins, and the SPAWN numbers (one
// radar, three barricades, one guardian, two soldiers a side) equal the spawn dummies placed
// there. Rename or renumber in both places, since nothing here compares them.
void add_blitz_data(mkdata::Tree& tree) {
    // The literal goes in unparsed, so a broken tag or a missing quote compiles and is written out
    // as it is. The two honour crates of HONOR_ITEM_LIST have their places in the map's
    // spawn_blitz_honoritem_0 and spawn_blitz_honoritem_1.
    tree.add_text("system/blitzkrieg.xml", kBlitzTable);
}

// Constructing this object during static initialisation hands the function over. Nothing else
// refers to add_blitz_data, which the unnamed namespace hides from other files, so without this
// line the table would not be added. The string is this module's own name, distinct from the
// "blitz_map" that registers the map.
const mkdata::Register registration("blitz_data", add_blitz_data);

}  // namespace
