#pragma once
// The item catalogue of a match: what every item is (weapon numbers, the weapon model that draws
// it, the body part an equipment item puts on, its shown name), read from system/strings.xml,
// model/weapon.xml, system/zitem.xml and system/worlditem.xml, plus the spy mode's four items.
// Built once while a match loads and never changed afterwards.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/result.hpp"
#include "pex/pex.hpp"

namespace vorl::actor {

// The `weapon` word of an item; 19 to 21 exist only for the spy items.
enum class WeaponKind : std::uint8_t {
    Katana = 0,
    Dagger = 1,
    DoubleKatana = 2,
    Pistol = 3,
    PistolX2 = 4,
    Revolver = 5,
    RevolverX2 = 6,
    Smg = 7,
    SmgX2 = 8,
    Shotgun = 9,
    MachineGun = 10,
    Rifle = 11,
    Rocket = 12,
    Frag = 13,
    Flashbang = 14,
    Smoke = 15,
    Medikit = 16,
    Potion = 17,
    RepairKit = 18,
    SpyCase = 19,
    Stun = 20,
    Mine = 21,
};

// The kind of an exact, case-sensitive `weapon` word; none for any other text (also for the
// spy kinds, which no table names).
std::optional<WeaponKind> weapon_kind_of(std::string_view word);

// The animation set a weapon kind plays: the motion type of the character's clips.
std::uint32_t motion_type_of(WeaponKind kind);

// What a weapon kind is used as.
enum class WeaponClass : std::uint8_t {
    Blade,     // Katana, Dagger, DoubleKatana, SpyCase
    Firearm,   // Pistol to Rifle: shots that hit at once
    Launcher,  // Rocket
    Thrown,    // Frag, Flashbang, Smoke, Stun
    Kit,       // Medikit, Potion, RepairKit: used on oneself
    Mine,
};
WeaponClass weapon_class(WeaponKind kind);

// A blade (melee weapon).
bool is_melee(WeaponKind kind);
// A firearm: Pistol to Rifle, not the rocket launcher.
bool is_firearm(WeaponKind kind);
// A firearm or the rocket launcher: the weapons aimed and fired at a distance.
bool is_gun(WeaponKind kind);
// A thrown kind that goes off where it lands: Frag, Flashbang and Stun (not Smoke).
bool is_grenade(WeaponKind kind);

struct WeaponModel {
    std::string name;      // as written
    std::string filename;  // normalised path of the model file
    std::uint32_t weapon_motion_type = 0;
    std::uint32_t weapon_type = 0;
};

// A weapon's numbers as the item table writes them: centimetres, milliseconds, per cent.
struct WeaponDef {
    std::optional<std::string> damagetype;  // "repair": a potion restores armour
    std::optional<std::string> snd_fire;
    std::optional<std::string> snd_reload;
    std::optional<std::string> snd_dryfire;
    std::optional<std::uint32_t> maxbullet;   // rounds carried in all, magazine included
    std::optional<std::uint32_t> reloadtime;  // seconds
    std::optional<std::uint32_t> range;       // melee reach, centimetres
    std::optional<std::uint32_t> angle;       // melee arc, degrees
    std::optional<std::uint32_t> ctrl_ability;
    std::optional<std::uint32_t> effect_id;
    std::optional<std::uint32_t> itempower;            // potion: points per second
    std::optional<std::uint32_t> damagetime;           // potion: seconds
    std::optional<std::uint32_t> handweaponcolldist;   // blast radius, centimetres
    std::optional<std::uint32_t> handweaponlife;       // fuse, milliseconds
    std::optional<std::uint32_t> handweaponstatetime;  // blind or smoke time, milliseconds
    std::optional<std::uint32_t> limitspeed;           // per cent
    bool world_item_found = false;  // medikits and repair kits: the world-item table has it
    std::uint32_t world_item_amount = 0;
    std::uint32_t damage = 0;
    std::uint32_t delay = 0;  // milliseconds between shots or blow starts
    std::uint32_t magazine = 0;
    bool slug_output = false;
    bool limitwall = false;  // no wall moves while held
    WeaponKind kind = WeaponKind::Katana;
};

// A full load of a weapon: the magazine, and what it carries beyond it (four magazines in all
// when the table gives no maximum; never below 0).
struct Rounds {
    std::uint32_t magazine = 0;
    std::uint32_t reserve = 0;
};
Rounds full_rounds(const WeaponDef& weapon);

struct ItemDef {
    std::string type;  // "melee", "range", "custom", "equip", ...
    std::string slot;
    std::optional<std::string> display_name;
    std::optional<std::string> mesh_name;  // as written
    std::optional<WeaponDef> weapon;
    char32_t res_sex = U'a';  // 'm' man, 'f' woman, 'a' both
    std::uint32_t id = 0;
    std::uint32_t res_level = 0;
    std::uint32_t weight = 0;
};

// The type word of the blades' items in the item table.
inline constexpr std::string_view kMeleeType = "melee";
// An item of the blades' type word: what the HUD, the sounds and the shop sort by.
inline bool is_melee_item(const ItemDef& item) {
    return item.type == kMeleeType;
}

struct ItemCatalogue {
    std::unordered_map<std::string, WeaponModel> weapon_models;  // by lower-case name
    std::map<std::uint32_t, ItemDef> items;                      // ascending id

    const ItemDef* item(std::uint32_t id) const;
    // `name` in ASCII lower case.
    const WeaponModel* weapon_model(std::string_view name) const;
};

// Builds the catalogue; any bad record fails the whole load with one error of kind invalid
// data, and a missing or unreadable table with the archive reader's error.
engine::Result<ItemCatalogue> load_item_catalogue(const pex::Index& index);

}  // namespace vorl::actor
