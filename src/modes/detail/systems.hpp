#pragma once
// The mode systems and the round operations they share. Other modules order against
// ModeSystems, never against these.
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "actor/spawner.hpp"
#include "bot/settings/settings.hpp"
#include "col/col.hpp"
#include "combat/fx.hpp"
#include "engine/ecs.hpp"
#include "engine/exit.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "modes/dynduel/dynduel.hpp"
#include "modes/gungame/gungame.hpp"
#include "modes/infected/infected.hpp"
#include "modes/modes.hpp"
#include "phase/launch.hpp"
#include "session/rules/rules.hpp"

namespace vorl::modes {

// ---- revivals -------------------------------------------------------------------------------

// A character lost game::Dead (it was revived, or despawned while dead). Written by an observer,
// so that every rule that follows revivals reads each one once.
struct Revived {
    Entity entity;
};
void note_revival(engine::Trigger<engine::OnRemove<game::Dead>> trigger,
                  engine::MessageWriter<Revived> revived);

// ---- match entry ----------------------------------------------------------------------------

// The mode's weapon list as game::Arsenal, and the die-at hook from the launch record.
void insert_mode_resources(engine::World& world, const phase::Launch& launch);

// ---- spawn points and respawning ------------------------------------------------------------

// The red team's list, the blue team's, or the solo list for a duel side or no team.
const std::vector<SpawnPoint>& team_spawns(const Spawns& spawns, const game::Team* team);

void dead_added(engine::Res<session::Rules> rules,
                engine::Query<game::Dead&, engine::Added<game::Dead>> dead);

std::vector<glm::vec3> living_positions(
    engine::Query<const engine::Transform&, engine::With<game::Vitals>,
                  engine::Without<game::Dead>>& living);

void respawn_spots(
    engine::Commands commands, engine::Res<Spawns> spawns, engine::Res<session::Rules> rules,
    engine::Query<const engine::Transform&, engine::With<game::Vitals>, engine::Without<game::Dead>>
        living,
    engine::Query<Entity, const game::Dead&, const game::Team*, engine::Without<Home>> dead);

void die_at(engine::Commands commands, engine::Res<DieAt> hook, engine::Res<session::Clock> clock,
            engine::Res<session::Rules> rules,
            engine::Query<Entity, game::Vitals&, game::Score&, engine::With<game::Player>,
                          engine::Without<game::Dead>>
                players);

void protect(engine::Commands commands, engine::Res<engine::Time<>> time,
             engine::Res<session::Rules> rules,
             engine::Query<Entity, game::Protected&, engine::Visibility&> protected_,
             engine::Query<Entity, engine::With<Home>> homes,
             engine::MessageReader<Revived> revived);

// ---- training -------------------------------------------------------------------------------

// The player's frame as the dummies are placed in it.
struct PlayerFrame {
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 feet{0.0f};
    glm::vec3 eye{0.0f, 1.5f, 0.0f};
};
PlayerFrame player_frame(const engine::Transform& player);
// The ground point of one candidate, when it is firm ground in the player's sight.
std::optional<glm::vec3> dummy_ground(float distance, float offset, const PlayerFrame& frame,
                                      const col::MapCollision& collision);

engine::Result<> dummies(
    actor::ActorSpawner spawner,
    engine::Query<const engine::Transform&, engine::With<game::Player>> players,
    engine::Res<col::MapCollision> collision);

// ---- spectating, gladiator, tally, berserker, gunman, gun game ------------------------------

void spectate(
    engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
    engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResMut<game::Spectate> spectate,
    engine::Query<Entity, const game::Team*, engine::Has<game::Dead>, engine::With<game::Player>>
        players,
    engine::Query<Entity, const game::Team*, engine::With<game::Vitals>,
                  engine::Without<game::Dead>>
        living);

void gladiator(engine::Res<session::Rules> rules,
               engine::Query<game::Loadout&, engine::Changed<game::Loadout>> loadouts);

void duel_damage(engine::MessageReader<game::Damage> damage, engine::ResMut<Round> round,
                 engine::Query<Entity, engine::With<game::Protected>> protected_);

// The name without every trailing " [BERSERKER]"; "?" without a name.
std::string berserker_base_name(engine::Query<engine::Name&>& names, Entity e);

void berserker(engine::Commands commands, engine::Res<engine::Time<>> time,
               engine::MessageReader<game::Killed> kills,
               engine::Query<Entity, engine::With<game::Player>> players,
               engine::Query<Entity, const Berserker&> current, engine::Query<game::Vitals&> vitals,
               engine::Query<engine::Name&> names, engine::MessageWriter<game::PlaySound> sounds,
               engine::ResMut<combat::Fx> fx, effect::FxAssets assets);

void gunman(engine::ResMut<GunmanSeed> seed, engine::Res<game::Arsenal> arsenal,
            engine::Res<actor::ActorData> data, engine::MessageReader<Revived> revived,
            engine::Query<Entity, engine::Added<game::Loadout>> entered,
            engine::Query<const engine::Name&> names, engine::MessageWriter<game::Equip> equip);

namespace gungame {
void gungame(engine::Commands commands, engine::Res<game::Arsenal> arsenal,
             engine::Res<actor::ActorData> data, engine::MessageReader<game::Killed> kills,
             engine::Query<Entity, engine::Added<game::Loadout>, engine::Without<Step>> newcomers,
             engine::Query<Entity, Step&, const engine::Name&, engine::Has<game::Player>> ladder,
             engine::MessageWriter<game::Equip> equip, engine::ResMut<session::Clock> clock,
             engine::ResMut<engine::Time<engine::Virtual>> virtual_time);
}  // namespace gungame

namespace infected {
// The characters of the infected rules.
using Characters = engine::Query<Entity, engine::Name&, game::Vitals&, const game::Loadout&,
                                 const Zombie*, engine::Has<game::Dead>, engine::With<game::Score>>;
// Turns one character into a zombie: its blade in hand, its loadout kept, the zombie limits.
void infect(engine::Commands& commands, engine::MessageWriter<game::Equip>& equip,
            const actor::ActorData& data, Entity e, engine::Mut<engine::Name>& name,
            engine::Mut<game::Vitals>& vitals, const game::Loadout& loadout, bool patient_zero,
            const std::string& reason);
// The living characters, in query order.
std::vector<Entity> collect_humans(Characters& characters);
void spread(engine::Commands commands, engine::ResMut<Picks> picks, engine::Res<Round> round,
            engine::Res<actor::ActorData> data, engine::MessageReader<game::NewRound> new_round,
            engine::MessageReader<game::Killed> kills, engine::MessageWriter<game::Equip> equip,
            Characters characters);
void upkeep(engine::Res<Spawns> spawns, engine::Res<Round> round,
            engine::ResMut<session::Clock> clock, engine::Commands commands,
            engine::MessageReader<game::Damage> damage, engine::Query<const game::Push&> pushes,
            engine::Query<const engine::Transform&> transforms,
            engine::Query<const engine::Transform*, engine::Has<Zombie>, engine::Has<game::Dead>,
                          engine::With<game::Score>>
                characters,
            engine::Query<Entity, game::Dead&, engine::With<Zombie>> dead_zombies,
            engine::Query<Entity, engine::With<Zombie>> zombies);
}  // namespace infected

namespace dynduel {
// Every character that takes part in the score.
using Fighters = engine::Query<Entity, const game::Team*, engine::Has<game::Player>,
                               engine::Has<game::Dead>, engine::Has<game::Protected>,
                               const game::Vitals*, engine::Visibility*, engine::With<game::Score>>;
void dynduel(engine::Res<engine::Time<>> time,
             engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
             engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
             engine::Res<session::Rules> rules, engine::Res<Spawns> spawns,
             engine::ResMut<Running> running, engine::ResMut<session::Clock> clock,
             engine::ResMut<game::Spectate> spectate, engine::Commands commands,
             engine::Query<const engine::Name&> names, engine::Query<game::Score&> scores,
             engine::Query<game::Dead&> dead, Fighters fighters);
}  // namespace dynduel

// ---- rounds ---------------------------------------------------------------------------------

// The characters as the round rules see them: those with a name, vitals and a score.
using Seats =
    engine::Query<Entity, engine::Name&, const game::Team*, engine::Has<game::Player>, game::Dead*,
                  game::Vitals&, game::Score&, const VipTag*, engine::Has<Spy>>;

// One character of Seats, in query order.
struct Seat {
    Entity entity;
    engine::Mut<engine::Name> name;
    const game::Team* team = nullptr;
    bool player = false;
    engine::Mut<game::Dead> dead;  // empty while alive
    engine::Mut<game::Vitals> vitals;
    engine::Mut<game::Score> score;
    const VipTag* vip = nullptr;
    bool spy = false;

    bool alive() const { return !dead; }
    const std::string& shown_name() const { return vip ? vip->name : name.get().value; }
};
std::vector<Seat> seats_of(Seats& query);

// "Elimination", "Assassinate", "Duel", "Tournament", "Spy", "Clan War", "Infected".
const char* round_mode_name(std::uint8_t mode);
// The spy table's row for n characters.
const SpyRow& spy_row(const SpyCfg& cfg, std::size_t n);

bool check_round_ready(std::uint8_t mode, Round& round, const SpyCfg* spy,
                       const std::vector<Seat>& seats);
void set_up_round(const session::Rules& rules, const Spawns& spawns, const SpyCfg* spy,
                  Round& round, bool first_round, engine::Commands& commands,
                  std::vector<Seat>& seats);
void give_spy_kits(const SpyCfg& spy, const std::vector<Seat>& seats,
                   engine::MessageWriter<game::Equip>& equip);
// At a round's set-up: each character its side's kit for the ready time, the spies (those of
// `round.spies`, just drawn) theirs, the trackers theirs without the mines, which come at the
// fight start.
void give_ready_kits(const SpyCfg& spy, const Round& round, const std::vector<Seat>& seats,
                     engine::MessageWriter<game::Equip>& equip);
void reveal_spies(Round& round, std::vector<Seat>& seats, engine::Commands& commands);

void rounds(engine::Res<engine::Time<>> time, engine::Res<session::Rules> rules,
            engine::Res<session::Clock> clock, engine::Res<Spawns> spawns,
            engine::OptRes<SpyCfg> spy, engine::OptRes<actor::PlayerSetup> setup,
            engine::HasRes<bot::BotAhead> bots_ahead, engine::ResMut<Round> round,
            engine::MessageWriter<game::NewRound> new_round,
            engine::MessageWriter<game::Equip> equip, engine::Commands commands, Seats seats);

// ---- spy tables -----------------------------------------------------------------------------

// The settings of system/spymode.xml, checked; `locate_after` and `map_players` not yet set.
engine::Result<SpyCfg> parse_spy_mode(std::string_view text);
// A map's entry of system/spymaplist.xml.
struct SpyMapEntry {
    float limit_time = 0.0f;
    float open_time = 0.0f;
    std::uint32_t min_players = 0;
    std::uint32_t max_players = 0;
};
// The entry of the map in `folder` through system/map.xml: an error with an empty text when the
// map is not listed (or a file is missing or broken), one naming the entry when its times are of
// no use.
engine::Result<SpyMapEntry> find_spy_map(const pex::Index& data, std::string_view folder);
void spy_setup(engine::Commands commands, engine::ResMut<session::Rules> rules,
               engine::Res<level::Level> level, engine::MessageWriter<engine::AppExit> exit);

// ---- overlay --------------------------------------------------------------------------------

// The last title shown and when it changed (engine seconds), for the backdrop's pulse.
struct OverlayMemory {
    std::string title;
    float changed_at = 0.0f;
};

// What the overlay's title and detail line show this frame, and the backdrop behind them.
struct OverlayTexts {
    std::string title;
    glm::vec4 title_color{1.0f};  // sRGB
    std::string detail;           // as written; the line shows it in upper case
    engine::ui::Color backdrop;
};
// `briefing`: the mode's briefing for the countdown.
OverlayTexts overlay_texts(const Round& round, const session::Clock& clock,
                           const session::Rules& rules, const std::string& briefing);

void overlay(engine::Commands commands, engine::Res<engine::Time<>> time,
             engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Res<Round> round, engine::Res<session::Clock> clock,
             engine::Res<session::Rules> rules, engine::Res<game::Spectate> spectate,
             engine::Query<const engine::Name&> names,
             engine::Query<const engine::Name&, engine::Has<game::Player>, const game::Team*,
                           engine::With<game::Vip>>
                 vips,
             engine::Query<const game::Team*, engine::With<game::Player>> local_team,
             engine::Query<engine::Has<Spy>, engine::With<game::Player>> local_spy,
             engine::Query<Entity, engine::With<Overlay>> built,
             engine::Query<const Line&, engine::ui::Text&, engine::ui::TextColor&> lines,
             engine::Query<engine::ui::BackgroundColor&, engine::ui::UiTransform&,
                           engine::With<Backdrop>, engine::With<engine::Parent>>
                 backdrop,
             engine::Query<engine::Visibility&, engine::With<AccentBar>> accent,
             engine::Local<OverlayMemory> memory);

}  // namespace vorl::modes
