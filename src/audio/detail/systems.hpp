#pragma once
// The sound module's systems. Other modules order against audio::SoundSystems.
#include <unordered_map>
#include <unordered_set>

#include "actor/actor.hpp"
#include "audio/audio.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "modes/modes.hpp"
#include "pickup/pickup.hpp"
#include "profile/profile.hpp"
#include "projectile/projectile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::audio {

using engine::Commands;
using engine::Entity;
using engine::GlobalTransform;
using engine::Has;
using engine::Local;
using engine::MessageReader;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::With;
using engine::Without;
using Clips = engine::Assets<engine::audio::AudioClip>;

// Where a character stands (its global translation), and its head 1 m above; the origin for
// both when it has no global transform.
glm::vec3 ground_point(Query<const GlobalTransform&>& globals, Entity e);
glm::vec3 head_point(Query<const GlobalTransform&>& globals, Entity e);

// The seven preload groups of a table, in order: label and cue names.
struct PreloadGroup {
    std::string label;
    std::vector<std::string> names;
};
std::vector<PreloadGroup> preload_groups(const Sounds& sounds,
                                         const actor::ItemCatalogue& catalogue,
                                         const std::vector<AmbientZone>& zones);
// An item's shot cue as the preload and the weapon count choose it; none without one.
std::optional<std::string> fire_sound(const actor::ItemDef& item);

void load(Commands commands, Res<level::Level> level, Res<actor::ActorData> data,
          ResMut<Clips> assets, OptRes<profile::Profile> profile);

void requested(MessageReader<game::PlaySound> messages, Sfx sfx);
void later(ResMut<Later> queue, Res<engine::Time<>> time, Sfx sfx);
void reap(Commands commands, Res<engine::Time<>> time, Query<Entity, const Expires&> live);

// The actor sounds' memory: the active slot seen per character, and the dead seen last run.
struct ActorMemory {
    std::unordered_map<Entity, std::size_t, engine::EntityHash> slots;
    std::unordered_set<Entity, engine::EntityHash> dead;
};

void actor_sounds(Res<actor::ActorData> data, MessageReader<game::ActorSound> sounds,
                  MessageReader<pickup::Picked> picked, Query<Entity, With<game::Dead>> dead,
                  Query<const GlobalTransform&> globals, Query<Entity, With<game::Player>> players,
                  Query<const actor::Actor&> actors,
                  Query<Entity, const game::Loadout&, Has<game::Dead>, With<actor::Actor>> loadouts,
                  Local<ActorMemory> memory, Sfx sfx);

void combat_sounds(Res<actor::ActorData> data, Res<engine::Time<>> time,
                   MessageReader<game::Fire> fires, MessageReader<game::Damage> damages,
                   MessageReader<game::Killed> kills, MessageReader<game::Blocked> blocks,
                   MessageReader<game::Impact> impacts, MessageReader<game::Blast> blasts,
                   ResMut<Later> later, Query<const GlobalTransform&> globals,
                   Query<Entity, With<game::Player>> players, Query<Entity, With<game::Npc>> npcs,
                   Query<const actor::Actor&> actors, Sfx sfx);

// The digit of the pain voice for a damage amount: 1 below 10, 2 below 20, 3 below 35, else 4.
char pain_digit(float amount);

void status_sounds(MessageReader<game::Afflict> afflictions, Query<const GlobalTransform&> globals,
                   Query<Entity, With<game::Player>> players, Query<Entity, With<game::Npc>> npcs,
                   Sfx sfx);

void feedback(Res<game::Settings> settings, MessageReader<game::Damage> damages,
              MessageReader<game::Killed> kills, Query<Entity, With<game::Player>> players,
              Sfx sfx);

// The announcer's memory; it starts afresh with every sound table (every match).
struct AnnouncerMemory {
    std::uint8_t last_state = 255;
    std::uint32_t last_round = 0;
    float last_kill = 0.0f;
    std::uint32_t multi = 0;
    std::uint32_t streak = 0;
    std::uint32_t red_seen = 0;
    std::uint32_t blue_seen = 0;
    bool ended = false;
    std::uint64_t table = 0;  // the serial of the sound table these counts belong to
};

void announcer(Res<game::Settings> settings, Res<engine::Time<>> time, OptRes<session::Rules> rules,
               OptRes<modes::Round> round, OptRes<session::Clock> clock,
               MessageReader<game::Killed> kills, Query<Entity, With<game::Player>> players,
               Query<const game::Team&, With<game::Player>> player_team,
               Query<const game::Team&, With<game::Vip>> vips, Local<AnnouncerMemory> memory,
               Sfx sfx);

void ambient(Commands commands, ResMut<Ambients> ambients, ResMut<Sounds> sounds,
             ResMut<Clips> assets, Res<level::Level> level,
             Query<const GlobalTransform&, With<engine::render::Camera3d>> cameras,
             engine::HasRes<view::Shot> shot);

void ringing(Sfx sfx, Query<Entity, With<game::Player>, engine::Added<projectile::Flashed>> flashed,
             Query<Entity, With<game::Player>, With<projectile::Flashed>> blinded,
             Query<Entity, With<Ringing>> rings);

}  // namespace vorl::audio
