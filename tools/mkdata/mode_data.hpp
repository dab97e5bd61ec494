#pragma once
// What the match modes add to the sample tables: an item of every weapon kind that the gunman
// arsenal and the gun-game ladder name which the starter tables lack (revolver, twin revolvers,
// twin machine pistols, machine gun) and the spies' smoke grenade, their shown names and weapon
// models, and the berserker's effect. The tables splice these rows in; mode_data.cpp adds the files
// they name and the map list system/map.xml.
#include <string>
#include <string_view>

namespace mkdata::modes {

// <ITEM> rows of system/zitem.xml.
extern const char* const kItemRows;
// <STR> rows of system/strings.xml.
extern const char* const kStringRows;
// <AddWeaponElu> rows of model/weapon.xml.
extern const char* const kWeaponModelRows;
// <AddEffectElu> rows of sfx/effect_list.xml.
extern const char* const kEffectRows;

// A table's text with `rows` inserted before its closing "</XML>".
inline std::string with_rows(std::string_view table, std::string_view rows) {
    std::string out(table);
    out.insert(out.rfind("</XML>"), std::string(rows.substr(1)));  // rows begin with a line break
    return out;
}

}  // namespace mkdata::modes
