// Content module: the match modes' additions (see mode_data.hpp): the revolver and machine-gun
// models, the spy smoke grenade, the berserker's effect model and the map list.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "mkdata.hpp"
#include "mkdata/figures.hpp"
#include "mkdata/mode_data.hpp"
#include "mkdata/models.hpp"

namespace mkdata::modes {

// Rows only, with no XML declaration or root element, so the string is not a document by itself.
// Each mesh_name is a key into weapon model rows, not a file name: 2090000 names machinegun01,
// which kWeaponModelRows maps to its .elu path. Rename both sides together.
const char* const kItemRows = R"(
  <ITEM id="2060000" name="STR:ZITEM_NAME_2060000" res_sex="a" weapon="revolver" damage="28"
        delay="400" magazine="6" maxbullet="36" reloadtime="2" range="6000" slug_output="true"
        type="range" slot="range" weight="4" mesh_name="revolver01" sell_bt_price="400"
        snd_fire="we_pistol_fire" ctrl_ability="25"/>
  <ITEM id="2060001" name="STR:ZITEM_NAME_2060001" res_sex="a" weapon="revolverx2" damage="26"
        delay="300" magazine="12" maxbullet="72" reloadtime="3" slug_output="true" type="range"
        slot="range" weight="8" mesh_name="revolverx2_01" sell_bt_price="900" res_level="6"
        snd_fire="we_pistol_fire" ctrl_ability="35"/>
  <ITEM id="2070001" name="STR:ZITEM_NAME_2070001" res_sex="a" weapon="smgx2" damage="11"
        delay="80" magazine="60" reloadtime="3" slug_output="true" type="range" slot="range"
        weight="9" mesh_name="smgx2_01" sell_bt_price="1000" res_level="7" snd_fire="we_smg_fire"
        ctrl_ability="50"/>
  <ITEM id="2090000" name="STR:ZITEM_NAME_2090000" res_sex="a" weapon="machinegun" damage="14"
        delay="100" magazine="80" maxbullet="240" reloadtime="4" slug_output="true" type="range"
        slot="range" weight="14" mesh_name="machinegun01" sell_bt_price="1400" res_level="8"
        limitspeed="85" snd_fire="we_smg_fire" ctrl_ability="45"/>
  <ITEM id="2200002" name="STR:ZITEM_NAME_2200002" res_sex="a" weapon="smoke" damage="0" delay="1000"
        magazine="1" maxbullet="2" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="smoke01" sell_bt_price="50" handweaponstatetime="8000"/>
)";

// The ids are what follows "STR:" in the name attributes of kItemRows, so a new item there needs a
// row here under the same id.
const char* const kStringRows = R"(
  <STR id="ZITEM_NAME_2060000">Revolver</STR>
  <STR id="ZITEM_NAME_2060001">Twin Revolvers</STR>
  <STR id="ZITEM_NAME_2070001">Twin Machine Pistols</STR>
  <STR id="ZITEM_NAME_2090000">Machine Gun</STR>
  <STR id="ZITEM_NAME_2200002">Spy Smoke</STR>
)";

// Single and twin weapons keep separate rows because their motion and weapon types differ, yet
// they can share a mesh: revolver01 and revolverx2_01 both load revolver01.elu. That path must
// stay equal to the one add_mode_data gives the tree.
const char* const kWeaponModelRows = R"(
  <AddWeaponElu name="revolver01" weapon_motion_type="2" weapon_type="5">
    <AddBaseModel name="revolver01" filename="model/weapon/revolver01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="revolverx2_01" weapon_motion_type="3" weapon_type="6">
    <AddBaseModel name="revolverx2_01" filename="model/weapon/revolver01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="smgx2_01" weapon_motion_type="11" weapon_type="8">
    <AddBaseModel name="smgx2_01" filename="model/weapon/smg01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="machinegun01" weapon_motion_type="4" weapon_type="10">
    <AddBaseModel name="machinegun01" filename="model/weapon/machinegun01.elu"/>
  </AddWeaponElu>
)";

// Unlike the weapon rows, these give bare file names; add_mode_data stores both files under sfx/.
const char* const kEffectRows = R"(
  <AddEffectElu name="ef_berserker">
    <AddBaseModel filename="ef_berserker.elu"/>
    <AddAnimation filename="ef_berserker.elu.ani" motion_loop_type="loop"/>
  </AddEffectElu>
)";

}  // namespace mkdata::modes

namespace {

namespace elu = vorl::elu;

// The grip at the origin, the barrel along +Z, as the other weapons.
mkdata::Bytes revolver() {
    // The first argument of each shape is an index into the material list passed to one_mesh: 0 is
    // the grip material, 1 the steel. Reordering that list would swap the surfaces.
    mkdata::Figure f;
    // The angle is in radians: 0.3 is about 17 degrees around X, which sweeps the grip's lower end
    // back, away from the muzzle.
    f.box(0, {0, 1, 1}, {1.4f, 5.5f, 2.4f}, {},
          glm::mat3(glm::rotate(glm::mat4(1), 0.3f, {1, 0, 0})));
    f.tube(1, {0, 7, 2}, {0, 7, 8}, 2.4f, 2.4f, 8);   // the cylinder
    f.tube(1, {0, 8, 8}, {0, 8, 22}, 0.9f, 0.9f, 8);  // the barrel
    f.box(0, {0, 9.5f, 5}, {0.6f, 0.8f, 3});          // the hammer
    return mkdata::one_mesh(
        "revolver",
        {mkdata::material("grip", "katana_handle.tga"), mkdata::material("steel", "pistol.dds")},
        f);
}

mkdata::Bytes machine_gun() {
    mkdata::Figure f;
    // With the second triple read as half sizes, the parts join along Z: the stock ends at -16 +
    // 12 = -4, where the receiver starts (14 - 18), and the receiver ends at 14 + 18 = 32, where
    // the barrel starts. Moving one part means moving its neighbours.
    f.box(0, {0, 4, -16}, {2.2f, 4, 12});                  // stock
    f.box(1, {0, 6, 14}, {3, 4.5f, 18});                   // receiver
    f.box(0, {0, 0, 8}, {1.8f, 6, 2.5f});                  // grip
    f.box(1, {4.5f, 4, 12}, {2.5f, 5, 6});                 // ammunition box
    f.tube(1, {0, 7, 32}, {0, 7, 78}, 1.3f, 1.3f, 10);     // barrel
    // Wider than the barrel (2.2 against 1.3) and on the same axis, it hides the barrel from 36 to
    // 60 and leaves the muzzle end bare up to 78.
    f.tube(0, {0, 7, 36}, {0, 7, 60}, 2.2f, 2.2f, 10);     // barrel jacket
    f.tube(1, {-3, 5, 62}, {-7, -12, 66}, 0.6f, 0.6f, 6);  // bipod legs
    f.tube(1, {3, 5, 62}, {7, -12, 66}, 0.6f, 0.6f, 6);
    return mkdata::one_mesh(
        "machinegun",
        {mkdata::material("frame", "rifle.jpg"), mkdata::material("metal", "pistol.dds")}, f);
}

// A red ring of spikes around the berserker, turning: lit by itself and opaque, so that it shows
// on the light floor of the sample arena too.
mkdata::Bytes berserker_aura() {
    mkdata::Figure f;
    // In metres, as the other effect models.
    f.tube(0, {0, 0, 0}, {0, 0.06f, 0}, 0.45f, 0.42f, 20, {}, false);
    // Eight spikes stand 45 degrees apart, at radius 0.44 to stay on the 0.45 ring; i = 2 gives a
    // quarter turn, about (0, 0, 0.44). Stopping before i = 8 avoids a second spike on top of the
    // first.
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
        const glm::vec3 at(std::cos(a) * 0.44f, 0, std::sin(a) * 0.44f);
        f.tube(0, at, at + glm::vec3(0, 0.22f, 0), 0.04f, 0.005f, 6);
    }
    elu::Material m = mkdata::material("ef_berserker", "ef_fire.tga");
    m.two_sided = true;
    m.emissive = glm::vec3(1.0f, 0.2f, 0.08f);
    return mkdata::one_mesh("ef_berserker", {m}, f);
}

// The text starts right after the opening parenthesis because an XML declaration must be the very
// first thing in a document.
constexpr const char* kMapList = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <MAP id="0" MapName="Arena" MaxPlayer="16"/>
  <MAP id="1" MapName="Yard" MaxPlayer="8"/>
</XML>
)";

// No archive is named, so each path's first folder picks it: model, sfx or system. The paths must
// be new to the tree, as a repeated one is an error.
void add_mode_data(mkdata::Tree& tree) {
    tree.add("model/weapon/revolver01.elu", revolver());
    tree.add("model/weapon/machinegun01.elu", machine_gun());
    tree.add("sfx/ef_berserker.elu", berserker_aura());
    // The clip carries the same name that berserker_aura gives its mesh; change the two together.
    tree.add("sfx/ef_berserker.elu.ani", elu::write_ani(mkdata::spin_clip("ef_berserker", 40)));
    tree.add_text("system/map.xml", kMapList);
}

// Constructing this object at static initialisation registers the module, so nothing here calls
// add_mode_data directly. run_contents goes by name, which puts "menu_tables" before "mode_data".
const mkdata::Register registration("mode_data", add_mode_data);

}  // namespace
