// Content module: the quest tables and the quest's sample maps. Three sector rooms (quest_gate,
// quest_hall, quest_crypt) of 16 x 16 m, each with a closed waiting booth beside it, the player's
// start, the NPC spawn spots of every kind and, on the first two, the portal's link dummy; the
// map set "Sample Ruins" leads from the gate through the hall to the crypt, and the survival set
// "Sample Pit" rings round the three. Scenarios of quest levels 1 to 5 (one special, sacrificing
// two skulls), a challenge of two sectors and a short one over two small rooms (quest_yard,
// quest_keep) that a standing player can play through, the sacrifice table and the drop table
// with its "G11" set. Centimetres, Z up; textures are the arena's, found by file name.
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "map_bake.hpp"
#include "mkdata.hpp"

namespace {

using mkdata::maps::Builder;

struct Room {
    const char* name;
    bool link;           // a portal leads on
    float crate_x;       // where the room's cover stands
    const char* ground;  // texture
};

glm::vec3 facing(float degrees) {
    const float r = glm::radians(degrees);
    return {std::sin(r), std::cos(r), 0.0f};
}

struct Materials {
    std::uint32_t ground, brick, crate;
};

Materials materials(Builder& b, const Room& room) {
    const std::string name = room.name;
    return {b.material({.name = name + "_ground_mt_con", .diffuse_map = room.ground}),
            b.material({.name = name + "_wall", .diffuse_map = "wall_brick.png"}),
            b.material({.name = name + "_crate_mt_wod", .diffuse_map = "crate_wood.jpg"})};
}

// The map's geometry, its XML and its collision under maps/NAME/, with the arena's sky.
void add_map(mkdata::Tree& tree, Builder& b, const std::string& name) {
    b.map.objects = {"arena_sky.elu"};
    const std::string base = "maps/" + name + "/" + name;
    tree.add(base + ".kt", vorl::map::write_kt(b.map));
    const std::string xml = vorl::map::write_map_xml(b.map);
    tree.add(base + ".kt.xml", mkdata::Bytes(xml.begin(), xml.end()));
    tree.add(base + ".kt.col", mkdata::maps::collision_file(b));
}

void build_room(mkdata::Tree& tree, const Room& room) {
    Builder b;
    const auto [ground, brick, crate] = materials(b, room);

    // The room, and the waiting booth east of it (3 x 3 m, closed all round).
    b.floor(ground, -800, -800, 800, 800, 0, 800, 300);
    b.box(brick, brick, {-900, -900, 0}, {900, -800, 400}, 200);
    b.box(brick, brick, {-900, 800, 0}, {900, 900, 400}, 200);
    b.box(brick, brick, {-900, -800, 0}, {-800, 800, 400}, 200);
    b.box(brick, brick, {800, -800, 0}, {900, 800, 400}, 200);
    b.floor(ground, 1000, -150, 1300, 150, 0, 300, 300);
    b.box(brick, brick, {900, -250, 0}, {1400, -150, 400}, 200);
    b.box(brick, brick, {900, 150, 0}, {1400, 250, 400}, 200);
    b.box(brick, brick, {1300, -150, 0}, {1400, 150, 400}, 200);
    b.box(brick, brick, {900, -150, 0}, {1000, 150, 400}, 200);
    // Cover: two crates and a pillar.
    b.box(crate, crate, {room.crate_x - 100, -200, 0}, {room.crate_x + 100, 0, 100}, 100);
    b.box(crate, crate, {-room.crate_x - 50, 250, 0}, {-room.crate_x + 50, 350, 100}, 100);
    b.box(brick, brick, {-60, 360, 0}, {60, 480, 300}, 200);

    auto& d = b.map.dummies;
    d.push_back({"spawn_solo_01", {0, -650, 0}, facing(0)});
    d.push_back({"wait_pos_01", {1150, 0, 0}, facing(-90)});
    d.push_back({"spawn_npc_melee_01", {-500, 500, 0}, facing(180)});
    d.push_back({"spawn_npc_melee_02", {500, 500, 0}, facing(180)});
    d.push_back({"spawn_npc_melee_03", {0, 650, 0}, facing(180)});
    d.push_back({"spawn_npc_range_01", {-650, 650, 0}, facing(150)});
    d.push_back({"spawn_npc_range_02", {650, 650, 0}, facing(-150)});
    d.push_back({"spawn_npc_boss_01", {0, 250, 0}, facing(180)});
    if (room.link) d.push_back({"link01", {0, 720, 0}, facing(0)});
    add_map(tree, b, room.name);
}

// A short room of 10 x 10 m for the demonstration challenge, with its waiting booth: the player
// starts at its south side with a lone NPC spot just in front (so that a standing player's blows
// reach what comes there and its drop lies at the player's feet) and, on the first room, the
// portal in its south-west corner, 4 m from the start: a player walks into it, and one who stays
// where the fight began waits for it to close.
void build_yard(mkdata::Tree& tree, const Room& room) {
    Builder b;
    const auto [ground, brick, crate] = materials(b, room);

    b.floor(ground, -500, -500, 500, 500, 0, 500, 300);
    b.box(brick, brick, {-600, -600, 0}, {600, -500, 400}, 200);
    b.box(brick, brick, {-600, 500, 0}, {600, 600, 400}, 200);
    b.box(brick, brick, {-600, -500, 0}, {-500, 500, 400}, 200);
    b.box(brick, brick, {500, -500, 0}, {600, 500, 400}, 200);
    b.floor(ground, 700, -150, 1000, 150, 0, 300, 300);
    b.box(brick, brick, {600, -250, 0}, {1100, -150, 400}, 200);
    b.box(brick, brick, {600, 150, 0}, {1100, 250, 400}, 200);
    b.box(brick, brick, {1000, -150, 0}, {1100, 150, 400}, 200);
    b.box(brick, brick, {600, -150, 0}, {700, 150, 400}, 200);
    b.box(crate, crate, {room.crate_x - 80, 100, 0}, {room.crate_x + 80, 260, 100}, 100);

    auto& d = b.map.dummies;
    d.push_back({"spawn_solo_01", {0, -300, 0}, facing(0)});
    d.push_back({"spawn_solo_02", {-200, -350, 0}, facing(0)});
    d.push_back({"spawn_solo_03", {200, -350, 0}, facing(0)});
    d.push_back({"wait_pos_01", {850, 0, 0}, facing(-90)});
    d.push_back({"spawn_npc_front", {0, -260, 0}, facing(180)});
    d.push_back({"spawn_npc_melee_01", {-250, 300, 0}, facing(180)});
    d.push_back({"spawn_npc_melee_02", {250, 300, 0}, facing(180)});
    d.push_back({"spawn_npc_range_01", {0, 400, 0}, facing(180)});
    if (room.link) d.push_back({"link01", {-400, -400, 0}, facing(0)});
    add_map(tree, b, room.name);
}

constexpr const char* kQuestMaps = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <MAPSET title="Sample Ruins">
    <SECTOR id="1" title="quest_gate" melee_spawn="3" range_spawn="2">
      <LINK name="link01"><TARGET sector="quest_hall"/></LINK>
    </SECTOR>
    <SECTOR id="2" title="quest_hall" melee_spawn="3" range_spawn="2">
      <LINK name="link01"><TARGET sector="quest_crypt"/></LINK>
    </SECTOR>
    <SECTOR id="3" title="quest_crypt" melee_spawn="4" range_spawn="2"/>
  </MAPSET>
</XML>
)";

constexpr const char* kSurvivalMaps = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <MAPSET title="Sample Pit">
    <SECTOR id="1" title="quest_crypt" melee_spawn="4" range_spawn="2">
      <LINK name="link01"><TARGET sector="quest_gate"/></LINK>
    </SECTOR>
    <SECTOR id="2" title="quest_gate" melee_spawn="4" range_spawn="2">
      <LINK name="link01"><TARGET sector="quest_hall"/></LINK>
    </SECTOR>
    <SECTOR id="3" title="quest_hall" melee_spawn="4" range_spawn="2">
      <LINK name="link01"><TARGET sector="quest_crypt"/></LINK>
    </SECTOR>
  </MAPSET>
</XML>
)";

// The NPC sets: G11 is the lizard 11, G12 the skeleton mage 12 (a shooter), K11 the lizard 21,
// K12 the mage 22 (a shooter), K13 the big lizard 23; the golem boss 13 is only a key NPC.
constexpr const char* kScenarios = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <STANDARD_SCENARIO title="Ruins of the Gate" QL="1" mapset="Sample Ruins" XP="300" BP="120">
    <MAP dice="1" key_sector="3" key_npc="13">
      <NPCSET_ARRAY>G11/G12/G11</NPCSET_ARRAY>
      <JACO count="2" tick="8" max_npc="6"><NPC npcid="11" rate="0.7"/><NPC npcid="12" rate="0.3"/></JACO>
    </MAP>
    <MAP dice="2" key_sector="2" key_npc="13">
      <NPCSET_ARRAY>G11/G12</NPCSET_ARRAY>
    </MAP>
  </STANDARD_SCENARIO>
  <STANDARD_SCENARIO title="Hall Patrol" QL="2" mapset="Sample Ruins" XP="450" BP="180">
    <MAP dice="1" key_sector="2"><NPCSET_ARRAY>G11/G12/K13</NPCSET_ARRAY></MAP>
  </STANDARD_SCENARIO>
  <STANDARD_SCENARIO title="Deep Crypt" QL="3" mapset="Sample Ruins" XP="600" BP="240">
    <MAP dice="1" key_sector="3" key_npc="13"><NPCSET_ARRAY>G11/G12/K13/K11</NPCSET_ARRAY></MAP>
  </STANDARD_SCENARIO>
  <STANDARD_SCENARIO title="Golem Hall" QL="4" mapset="Sample Ruins" XP="800" BP="320">
    <MAP dice="1" key_sector="2" key_npc="13"><NPCSET_ARRAY>K13/K12/G12</NPCSET_ARRAY></MAP>
  </STANDARD_SCENARIO>
  <STANDARD_SCENARIO title="The Last Gate" QL="5" mapset="Sample Ruins" XP="1000" BP="400">
    <MAP dice="1" key_sector="3" key_npc="13"><NPCSET_ARRAY>K13/K12/G12/G11</NPCSET_ARRAY></MAP>
  </STANDARD_SCENARIO>
  <SPECIAL_SCENARIO id="101" title="Night of Skulls" QL="3" mapset="Sample Ruins" XP="900" BP="300">
    <SACRI_ITEM itemid="200005"/>
    <SACRI_ITEM itemid="200006"/>
    <MAP dice="1" key_sector="3" key_npc="13">
      <NPCSET_ARRAY>G12/K13/G12</NPCSET_ARRAY>
      <JACO count="3" tick="6" max_npc="8"><NPC npcid="12" rate="0.5"/><NPC npcid="33" rate="0.5"/></JACO>
    </MAP>
  </SPECIAL_SCENARIO>
</XML>
)";

constexpr const char* kChallenges = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <SCENARIO map_id="501" reward_item="200024" players="4" level_limit="1" good_time_sec="600">
    <SECTOR map="quest_gate" xp="100" bp="40">
      <SPAWN postag="melee_01" num="2" actor="11" drop="G11"/>
      <SPAWN postag="range_01" num="1" actor="12" adjustplayernum="true"/>
    </SECTOR>
    <SECTOR map="quest_crypt" xp="200" bp="80">
      <SPAWN postag="boss" num="1" actor="13" drop="G11" adjustplayernum="true"/>
      <SPAWN postag="melee_02" num="3" actor="11"/>
    </SECTOR>
  </SCENARIO>
  <SCENARIO map_id="502" reward_item="200024" players="1" level_limit="1" good_time_sec="120">
    <SECTOR map="quest_yard" xp="60" bp="25">
      <SPAWN postag="front" num="1" actor="41" drop="DEMO"/>
      <SPAWN postag="melee_01" num="1" actor="11" drop="G11"/>
      <SPAWN postag="melee_02" num="1" actor="41" drop="G11"/>
    </SECTOR>
    <SECTOR map="quest_keep" xp="90" bp="35">
      <SPAWN postag="melee_01" num="1" actor="11" drop="G11"/>
      <SPAWN postag="melee_02" num="1" actor="41" drop="G11"/>
      <SPAWN postag="range_01" num="1" actor="12" drop="G11"/>
    </SECTOR>
  </SCENARIO>
</XML>
)";

// Quest level 1 needs no item; 2 the small skull; 3 the large one.
constexpr const char* kSacrifices = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ITEM ql="1" default_item_id="0" special_item_id1="0" special_item_id2="0" significant_npc=""/>
  <ITEM ql="2" default_item_id="200005" special_item_id1="0" special_item_id2="0" significant_npc="13"/>
  <ITEM ql="3" default_item_id="200006" special_item_id1="200005" special_item_id2="200006" significant_npc="13"/>
</XML>
)";

constexpr const char* kDrops = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <DROPSET name="G11">
    <ITEMSET QL="1">
      <ITEM id="hp1" rate="0.25"/>
      <ITEM id="ap1" rate="0.15"/>
      <ITEM id="mag1" rate="0.15"/>
      <ITEM id="200005" rate="0.2"/>
    </ITEMSET>
    <ITEMSET QL="3">
      <ITEM id="hp1" rate="0.2"/>
      <ITEM id="200006" rate="0.2"/>
      <ITEM id="200024" rate="0.1" rent_period="7"/>
    </ITEMSET>
  </DROPSET>
  <DROPSET name="DEMO">
    <ITEMSET QL="0"><ITEM id="200005" rate="1"/></ITEMSET>
  </DROPSET>
</XML>
)";

void add_quest_data(mkdata::Tree& tree) {
    for (const Room& room : {Room{"quest_gate", true, 400, "plaza_stone.bmp"},
                             Room{"quest_hall", true, -350, "metal_plate.jpg"},
                             Room{"quest_crypt", false, 300, "pillar_stone.bmp"}})
        build_room(tree, room);
    build_yard(tree, Room{"quest_yard", true, 250, "plaza_stone.bmp"});
    build_yard(tree, Room{"quest_keep", false, -250, "metal_plate.jpg"});
    tree.add_text("system/questmap.xml", kQuestMaps);
    tree.add_text("system/survivalmap.xml", kSurvivalMaps);
    tree.add_text("system/scenario.xml", kScenarios);
    tree.add_text("system/scenario2.xml", kChallenges);
    tree.add_text("system/sacrificetable.xml", kSacrifices);
    tree.add_text("system/droptable.xml", kDrops);
}

const mkdata::Register registration("quest_data", add_quest_data);

}  // namespace
