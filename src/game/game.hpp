#pragma once
// The shared gameplay model: the components every character, bot, LAN peer and NPC carries, the
// resources of a match and the messages through which the gameplay modules talk. Units: metres,
// seconds, radians; Y is up; a yaw of 0 faces -Z and a positive pitch looks up.
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "character/look.hpp"
#include "engine/world.hpp"

namespace vorl::game {

using engine::Entity;

// ---- sides ----------------------------------------------------------------------------------

// Red, Blue or a numbered duel side. Two bytes: the kind, then the number (Duel only).
struct Team {
    enum class Kind : std::uint8_t { Red = 0, Blue = 1, Duel = 2 };
    Kind kind = Kind::Red;
    std::uint8_t number = 0;

    static constexpr Team red() { return {Kind::Red, 0}; }
    static constexpr Team blue() { return {Kind::Blue, 0}; }
    static constexpr Team duel(std::uint8_t n) { return {Kind::Duel, n}; }
    friend constexpr bool operator==(Team a, Team b) {
        return a.kind == b.kind && (a.kind != Kind::Duel || a.number == b.number);
    }
};
// "Red", "Blue", "Duel(3)".
std::string debug_text(Team team);
std::ostream& operator<<(std::ostream& s, Team team);
// Whether a hit from `attacker_team` on `victim_team` between two different entities is dropped:
// both Red, both Blue, or duel sides with different numbers.
bool friendly(const std::optional<Team>& attacker_team, const std::optional<Team>& victim_team);

// ---- markers --------------------------------------------------------------------------------

struct Player {};
struct Bot {};
struct Remote {};
struct Vip {};
struct Guarding {};
struct MapEntity {};

// ---- character state ------------------------------------------------------------------------

struct Vitals {
    float hp = 100.0f;
    float ap = 50.0f;
    float max_hp = 100.0f;
    float max_ap = 50.0f;
};

struct Score {
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
};

// Seconds until respawn; values from 100,000 up are never counted down (dead until the round
// ends).
struct Dead {
    float respawn_in = 5.0f;
};

struct Protected {
    float left = 0.0f;
};

// A velocity change in m/s waiting to be applied.
struct Push {
    glm::vec3 impulse{0.0f};
};

// Stat multipliers; all 1 and `building` false when neutral.
struct Mods {
    float damage = 1.0f;
    float taken = 1.0f;
    float taken_extra = 1.0f;  // only on players' and bots' characters
    float fire_interval = 1.0f;
    float speed = 1.0f;
    float vs_building = 1.0f;
    bool building = false;
};

struct Motor {
    std::optional<float> dash;  // seconds since the dash began
    glm::vec3 velocity{0.0f};
    bool grounded = false;
    bool on_wall = false;
    bool launched = false;
    bool woman = false;
};

struct Intent {
    std::optional<std::size_t> switch_to;
    glm::vec2 move{0.0f};              // x strafe (right +), y forward (+)
    std::optional<std::string> emote;  // "bow", "wave", "laugh", "cry", "dance"
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool jump = false, fire = false, reload = false, guard = false, dash = false, taunt = false;
};

struct Weapon {
    std::uint32_t item = 0;
    std::uint32_t loaded = 0;
    std::uint32_t reserve = 0;
};

struct Loadout {
    std::vector<Weapon> weapons;  // slot 0 is the melee weapon
    std::size_t current = 0;
};

// The weapon slot asked for by the previous and next weapon actions, with `count` weapons.
std::size_t prev_slot(std::size_t current, std::size_t count);
std::size_t next_slot(std::size_t current, std::size_t count);

inline constexpr float kForever = std::numeric_limits<float>::infinity();

struct Acting {
    std::string clip;
    float elapsed = 0.0f;
    float length = kForever;
    float cancel_after = kForever;
};

struct Status {
    Entity burn_source;
    float slow = 1.0f;
    float slow_left = 0.0f;
    float stun_left = 0.0f;
    float root_left = 0.0f;
    float burn_rate = 0.0f;
    float burn_left = 0.0f;
    float burn_tick = 0.0f;  // seconds until the next burn damage
    float burn_due = 0.0f;   // burn damage gathered since the last one
};

struct HitShape {
    float radius = 0.35f;
    float height = 1.8f;
};
// What a target without a HitShape uses.
inline constexpr HitShape kDefaultHitShape{};

struct SpawnAt {
    glm::vec3 position{0.0f};
    glm::vec3 facing{0.0f, 0.0f, -1.0f};
};

// Every NPC: the NPC text of its spawn request, its drop set (empty when none), its type text
// ("radar", "guardian", "barricade" and "honor_item" mark structures) and whether it is a boss.
struct Npc {
    std::string key;
    std::string drop_table;
    std::string kind;
    bool boss = false;
};

// ---- resources ------------------------------------------------------------------------------

// The aim-assist strength (0 in matches: nothing raises it), then the eight gameplay toggles, in
// the order of the option table.
struct Settings {
    float assist = 0.0f;
    bool kill_sounds = true;
    bool combo = true;
    bool hit_sound = false;
    bool static_spread = false;
    bool team_bars = true;
    bool screen_blood = true;
    bool killcam = true;
    bool realistic_blood = true;

    // Toggle 0..7 by number; any other number reads false and writes nothing.
    bool get(std::size_t index) const;
    void set(std::size_t index, bool value);
};

struct Spectate {
    std::optional<Entity> target;
};
struct Frozen {};
struct Hold {};
struct TouchScreen {};
struct Arsenal {
    std::vector<std::uint32_t> items;
};
// Patrol routes of NPCs by route number (points in metres), and the NPC bonus that the
// blitzkrieg mode raises during a match (0 at the start): NPCs spawned on a route get
// (1 + bonus) times their health and armour.
struct Routes {
    std::unordered_map<std::uint32_t, std::vector<glm::vec3>> routes;
    float npc_bonus = 0.0f;
};

// ---- messages -------------------------------------------------------------------------------

struct Fire {
    Entity shooter;
    std::uint32_t weapon = 0;
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

struct Damage {
    std::optional<float> to_health;
    Entity target;
    Entity attacker;
    float amount = 0.0f;
    std::uint32_t weapon = 0;
    glm::vec3 point{0.0f};
    glm::vec3 direction{0.0f};
};

// How one hit of damage `d` (after the multipliers) with health share `to_health` splits:
// armour takes min((1 - s) * d, armour), health the rest.
struct Split {
    float armour = 0.0f;
    float health = 0.0f;
};
Split split_damage(float d, float to_health, float armour);

struct Killed {
    Entity victim;
    Entity attacker;  // the victim itself for a self-kill
    std::uint32_t weapon = 0;
    bool headshot = false;
};

struct Afflict {
    Entity target;
    Entity source;
    float duration = 0.0f;
    float slow = 1.0f;
    float burn = 0.0f;
    bool stun = false;
    bool root = false;
};
// Merges an affliction into a character's status effects.
void merge_affliction(Status& status, const Afflict& a);

struct EquipItem {
    std::uint32_t item = 0;
    std::optional<std::uint32_t> rounds;
};
struct Equip {
    std::vector<EquipItem> items;
    Entity target;
    std::size_t slot = 0;
};

// Plays an action clip on a character. `move_mode`: 0 the character stands, 1 the clip's root
// motion moves it, 2 the move axes steer it at `move_factor` of the run speed. From `cancel`
// seconds of clip time on, other moves may cut the action (never when infinite).
struct ActionRequest {
    Entity actor;
    std::string clip;
    float speed = 1.0f;  // below 0.05 counts as 0.05
    std::uint32_t move_mode = 0;
    float move_factor = 0.0f;
    float cancel = std::numeric_limits<float>::infinity();
};

// Message: one line of text for the HUD to show (the HUD names it `hud::Notice`).
struct Notice {
    std::string text;
};

namespace sound {
struct Footstep {
    bool left = false;
};
struct Reload {
    std::uint32_t item = 0;
};
struct DryFire {
    std::uint32_t item = 0;
};
struct Cue {
    std::string name;
};
struct Voice {
    std::string emote;  // "cry", "laugh" or "taunt"
};
struct Grunt {};
struct Whoosh {};
}  // namespace sound

struct ActorSound {
    Entity actor;
    std::variant<sound::Footstep, sound::Reload, sound::DryFire, sound::Cue, sound::Voice,
                 sound::Grunt, sound::Whoosh>
        sound;
};

struct Blocked {
    Entity defender;
};

struct Impact {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    std::uint32_t weapon = 0;
    bool blade = false;
};

struct Blast {
    std::string sound;
    glm::vec3 position{0.0f};
};

struct CameraShake {
    glm::vec3 position{0.0f};
    float strength = 0.0f;
    float radius = 0.0f;
};
// The shake a CameraShake gives at `distance`: clamp(1 - distance / max(radius, 0.1), 0, 1) *
// strength.
float shake_at(const CameraShake& shake, float distance);

struct PlaySound {
    std::string name;
    std::optional<glm::vec3> position;  // none: not positional
};

// A request to spawn one NPC. `npc` is a decimal NPC id or an actor name; `team` is the tag of
// game::Team (0 Red, 1 Blue, 2 Duel) or 255 to leave the side to spawning, `group` its duel
// number. An `hp_scale` of 0 or less means 1; `route` 0 means none.
struct SpawnNpc {
    std::string npc;
    std::string drop_table;
    glm::vec3 pos{0.0f};
    float yaw = 0.0f;
    float hp_scale = 1.0f;
    std::uint32_t route = 0;
    std::uint8_t team = 255;
    std::uint8_t group = 0;
    bool boss = false;
};

struct NpcState {
    std::string state;
    Entity npc;
};

struct NewRound {};

struct Reward {
    std::uint32_t xp = 0;
    std::uint32_t bounty = 0;
    std::uint32_t medals = 0;
};

struct QuestLoot {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;    // (item id, count)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rentals;  // (item id, hours)
};

// ---- shared helpers -------------------------------------------------------------------------

// One body type's parts for one look slot: each carries a 16-bit part id.
struct LookPart {
    std::uint16_t id = 0;
};
// A random look from six part lists and a seed (SplitMix64); the same seed gives the same look.
character::Look random_look(const std::vector<LookPart> (&lists)[6], std::uint64_t seed);

}  // namespace vorl::game
