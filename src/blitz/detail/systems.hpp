#pragma once
// The blitzkrieg systems and the steps they share.
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "blitz/blitz.hpp"
#include "bot/settings/settings.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/ecs.hpp"
#include "engine/exit.hpp"
#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "level/level.hpp"
#include "session/rules/rules.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

namespace vorl::blitz {

using engine::Added;
using engine::Commands;
using engine::Entity;
using engine::GlobalTransform;
using engine::Has;
using engine::MessageReader;
using engine::MessageWriter;
using engine::Name;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::Transform;
using engine::With;
using engine::Without;
using Keys = engine::ButtonInput<engine::KeyCode>;

// Which line of the HUD an entity is: 0 honour, 1 upgrades, 2 notice, 3 banner.
struct Line {
    std::uint8_t kind = 0;
};

// Side 1 is blue, every other kind red (side 0).
inline std::size_t side_of(game::Team t) {
    return t.kind == game::Team::Kind::Blue ? 1 : 0;
}
inline const char* side_name(std::size_t side) {
    return side == 1 ? "BLUE" : "RED";
}
// "RED" for kind 0, "BLUE" for any other.
inline const char* team_word(game::Team t) {
    return t.kind == game::Team::Kind::Red ? "RED" : "BLUE";
}
bool is_soldier(std::string_view kind);
// "{:.0}" and "{:.1}" of the Parts' templates.
std::string fixed0(float v);
std::string fixed1(float v);
// A number in its shortest decimal form (5, 2.5).
std::string shortest(float v);
// Within `radius` metres of each other on the ground plane and at most 6 m apart in height.
bool in_reach(glm::vec3 a, glm::vec3 b, float radius);
// The upgrade sum of a row over the first `steps` values.
float upgrade_sum(const Table& table, std::size_t row, std::size_t steps);

// ---- set-up ----

// The set-up's readings of its environment variables, as pure functions of their texts.
float read_hp_factor(const char* text);
std::vector<std::pair<float, std::uint64_t>> read_scripted_buys(const char* text);
std::optional<std::size_t> read_preset_class(const char* text);
// The dummies of a spawn row: names beginning "spawn_blitz_{prefix}_{side}", by name.
std::vector<const map::Dummy*> spawn_dummies(const std::vector<map::Dummy>& dummies,
                                             const SpawnRow& row);
void setup(Commands commands, Res<level::Level> level, Res<col::MapCollision> collision,
           Res<actor::ActorData> actors, OptRes<view::Shot> shot, ResMut<session::Rules> rules,
           ResMut<game::Routes> routes, ResMut<session::Clock> clock,
           ResMut<engine::Assets<engine::image::Image>> images,
           ResMut<engine::Time<engine::Virtual>> virtual_time, MessageWriter<game::SpawnNpc> spawns,
           MessageWriter<engine::AppExit> exit);
// The two items of every class from the item table.
std::array<std::array<std::uint32_t, 2>, CLASS_COUNT> class_items(
    const actor::ItemCatalogue& items);
// Undoes the freeze and hold the mode left when the match is left (the session's own step on
// leaving resumes the virtual time).
void leave(Commands commands);

// ---- classes ----

using CombatantQuery =
    Query<Entity, Honor&, game::Vitals&, const game::Team&, const Name&, Has<game::Player>>;
void classes(Res<engine::Time<engine::Real>> real, Res<Keys> keys, Res<session::Clock> clock,
             ResMut<Blitz> blitz, ResMut<engine::Time<engine::Virtual>> virtual_time,
             MessageWriter<game::Equip> equips, Commands commands, CombatantQuery combatants);

// The start index of a bot's class draw; advances the random state.
std::size_t draw_class_start(std::uint32_t& x);

// ---- honour ----

void tag(Res<Blitz> blitz, OptRes<actor::PlayerSetup> player_setup,
         OptRes<bot::BotAhead> bots_ahead, Commands commands,
         Query<Entity, const game::Npc&, Added<game::Npc>> new_npcs,
         Query<Entity, game::Vitals&, Has<game::Player>, With<game::Score>, With<game::Team>,
               Without<Honor>>
             fresh);
void income(Res<engine::Time<>> time, Res<session::Clock> clock, ResMut<Blitz> blitz,
            ResMut<game::Routes> routes, Query<Honor&, const game::Team&, Has<game::Dead>> holders);
using HolderQuery = Query<Entity, Honor&, const Name&, const game::Team*, Has<game::Player>>;
void scoring(Res<session::Clock> clock, ResMut<Blitz> blitz, MessageReader<game::Damage> damage,
             MessageReader<game::Killed> kills, MessageWriter<game::Afflict> afflict,
             HolderQuery holders, Query<Entity, const game::Npc&, const game::Team&> npcs);

// ---- shop ----

using ShopperQuery =
    Query<Honor&, game::Vitals&, game::Loadout&, With<game::Player>, Without<game::Dead>>;
void input(Res<Keys> keys, Res<session::Clock> clock, OptRes<game::Frozen> frozen,
           ResMut<Blitz> blitz, ShopperQuery players);
void bots_buy(
    Res<session::Clock> clock, Res<Blitz> blitz,
    Query<Honor&, game::Vitals&, game::Loadout&, const Name&, With<game::Bot>, Without<game::Dead>>
        bots);

// ---- buffs, zones, re-arming ----

using BuildingQuery =
    Query<const game::Npc&, const game::Team&, const GlobalTransform&, Without<game::Dead>>;
bool building_in_reach(BuildingQuery& buildings, std::string_view name, game::Team team,
                       glm::vec3 pos, float radius);
// The reserve of each weapon at its full class value.
void class_magazine_bonus(const Table& table, const actor::ItemCatalogue& items, const Honor& honor,
                          std::vector<game::Weapon>& weapons);
void buffs(Res<Blitz> blitz, Res<actor::ActorData> actors, BuildingQuery buildings,
           Query<game::Mods&, const game::Team*, const game::Loadout&, Honor&, const Transform&,
                 Without<game::Dead>>
               combatants);
void faster_respawn(Res<engine::Time<>> time, Res<Blitz> blitz,
                    Query<const Honor&, game::Dead&> dead);
void rearm(ResMut<Blitz> blitz, Res<actor::ActorData> actors,
           Query<Entity, const Honor&, game::Loadout&, Has<game::Dead>> combatants);
void zones(Res<engine::Time<>> time, Res<actor::ActorData> actors, ResMut<Blitz> blitz,
           BuildingQuery buildings,
           Query<const Honor&, const game::Team&, const Transform&, game::Vitals&, game::Loadout&,
                 Without<game::Dead>>
               combatants);

// ---- crates and reinforcements ----

// A reinforcement state without its leading "summon_" words.
std::string reinforcement_name(std::string_view state);
void reinforce(Res<session::Clock> clock, ResMut<Blitz> blitz,
               Query<Entity, const game::Npc&, const game::Team&, Without<game::Dead>> npcs,
               Query<const game::Team&, With<game::Player>> player,
               MessageWriter<game::NpcState> states);
void crates(Res<engine::Time<>> time, ResMut<Blitz> blitz, MessageReader<game::Killed> kills,
            Query<const game::Npc&> npcs, MessageWriter<game::SpawnNpc> spawns,
            MessageWriter<combat::Vfx> vfx);

// ---- messages and HUD ----

void push_announcement(Blitz& blitz, std::string_view sound, std::string_view text, float duration);
void events(Res<session::Clock> clock, ResMut<Blitz> blitz, MessageReader<game::Damage> damage,
            MessageReader<game::Killed> kills, Query<const game::Npc&, const game::Team&> npcs,
            Query<const game::Team&, With<game::Player>> player);
void helps(
    Res<session::Clock> clock, ResMut<Blitz> blitz, Res<actor::ActorData> actors,
    Query<const Honor&, const game::Vitals&, const Transform&, const game::Team&,
          const game::Loadout&, With<game::Player>, Without<game::Dead>>
        player,
    Query<const game::Npc&, const game::Team&, const GlobalTransform&, Without<game::Dead>> npcs);
void feedback(Res<session::Clock> clock, Res<engine::Time<>> time, ResMut<Blitz> blitz,
              Query<const Transform&, const Honor&, With<game::Player>> player,
              MessageWriter<combat::Vfx> vfx, MessageWriter<game::PlaySound> sounds);
// The four HUD texts of this frame: honour, upgrades, notice, banner.
std::array<std::string, 4> hud_texts(const Blitz& blitz, const Honor& honor, float now,
                                     bool has_result);
void hud(Commands commands, Res<session::Clock> clock, Res<Blitz> blitz,
         Query<Entity, With<engine::render::Camera3d>> cameras,
         Query<const Honor&, With<game::Player>> player,
         Query<const Line&, engine::ui::Text&> lines);

// ---- the end ----

void finish(Res<engine::Time<>> time,
            Query<const game::Npc&, const game::Team&, Without<game::Dead>> living,
            MessageReader<game::Killed> kills, Query<const game::Npc&, const game::Team&> npcs,
            Query<const game::Team&, With<game::Player>> player, ResMut<Blitz> blitz,
            ResMut<session::Clock> clock, Commands commands,
            ResMut<engine::Time<engine::Virtual>> virtual_time,
            Query<const Honor&, const game::Team&, Has<game::Player>> holders,
            MessageWriter<game::Reward> rewards);

}  // namespace vorl::blitz
