#pragma once
// NPCs: the roster of NPC kinds read at every match start, the NPC entities with their brain
// and resolved stats, their models and clips, summons, movement over the navigation graph,
// corpses and the --npc demonstration. Everything NPCs cause outside the module leaves through
// the messages of npc::Out.
//
// Units: tables keep the data set's (centimetres, degrees, milliseconds); entities, brains and
// stats use metres, seconds and radians with Y up; a yaw of 0 faces -Z.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "anim/anim.hpp"
#include "combat/combat.hpp"
#include "elu/elu.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "npc/fsm/fsm.hpp"
#include "npc/tables.hpp"

namespace vorl::npc {

using engine::Entity;

// ---- models ----

struct ClipEntry {
    anim::ClipRef clip;
    float length = 0.0f;  // frames / 30
    std::uint8_t mode = anim::kOnce;
};

// One loaded NPC model with its clips, shared by the model cache and every brain of its mesh.
struct NpcModel {
    std::string mesh;
    anim::ModelRef model;
    std::unordered_map<std::string, ClipEntry> anims;
};
using NpcModelRef = std::shared_ptr<const NpcModel>;

// ---- the roster ----

// What npc::load_npc_xml reads: the table part of the roster.
struct NpcTables {
    std::unordered_map<std::uint32_t, NpcDef> monsters;
    std::unordered_map<std::string, ActorDef> actors;
    std::unordered_map<std::uint32_t, SkillDef> skills;
    std::unordered_map<std::string, ActionRef> actions;
    std::unordered_map<std::string, FsmRef> fsms;
    std::unordered_map<std::string, std::string> models;   // mesh name -> description path
    std::unordered_map<std::string, std::string> strings;  // string id -> display text
    std::array<float, 5> ai_intelligence{};
    std::array<float, 5> ai_agility{};
    float pathfinding_update = 0.0f;
    float attack_update = 0.0f;
};

// The match's NPC data; built by npc::init at every match start.
struct Roster {
    std::vector<engine::Handle<engine::render::StandardMaterial>> glows;  // six missile glows
    engine::Handle<engine::render::Mesh> orb;                             // the missile sphere
    NpcTables tables;
    anim::NpcEvents sound_events;
    // NPC id -> the id whose "die" events stand for it.
    std::unordered_map<std::uint32_t, std::uint32_t> die_sounds;
    // Mesh name -> the model loaded for it in this match.
    std::unordered_map<std::string, NpcModelRef> model_cache;
};

// Reads the NPC tables through the archive index, in their fixed order; the first error.
engine::Result<NpcTables> load_npc_xml(const pex::Index& index);
// For every NPC id, the id whose "die" events it uses, when any.
std::unordered_map<std::uint32_t, std::uint32_t> die_sound_donors(
    const std::unordered_map<std::uint32_t, NpcDef>& monsters, const anim::NpcEvents& events);

// ---- stats and brain ----

// A table NPC decides by the fixed behaviour of its system/npc.xml record; a state-machine NPC
// by its AI state machine.
struct ClassicMind {
    NpcDef def;
};
struct FsmMind {
    FsmRef fsm;
    float groggy_recovery = 0.0f;  // per second
};
using Mind = std::variant<ClassicMind, FsmMind>;

struct NpcStats {
    std::string key;
    std::string name;
    std::string mesh;
    std::string drop_table;
    std::string die_sound;
    std::string never_blasted_sound;
    std::string kind;
    Mind mind;
    float scale = 1.0f;
    float radius = 0.3f;  // m
    float height = 1.5f;  // m
    float speed = 3.0f;   // m/s
    float turn = 6.0f;    // rad/s
    float dying_time = 4.0f;
    float max_hp = 0.0f;
    float max_ap = 0.0f;
    std::uint8_t team = 1;
    std::uint8_t group = 0;
    bool never_pushed = false;
    bool never_blasted = false;
    bool boss = false;
};
using StatsRef = std::shared_ptr<const NpcStats>;

struct ActionRun {
    ActionRef def;
    std::size_t next_event = 0;
    float time = 0.0f;
    float length = 0.0f;
    bool endless = false;
};

struct Bone {
    bool valid = false;
    glm::vec3 pos{0.0f};
};

struct AnimSound {
    float time = 0.0f;  // s
    std::string sound;
};

// Every NPC's decision, movement and animation state.
struct Brain {
    std::vector<glm::vec3> path;
    std::string anim;
    std::vector<AnimSound> anim_events;
    std::vector<float> state_entered;
    std::vector<glm::vec3> route;
    std::optional<std::string> forced_state;
    std::array<Bone, 3> bones{};  // left hand, right hand, head
    bool turning = false;
    float want_yaw = 0.0f;
    std::optional<float> dead;
    std::optional<ActionRun> action;
    StatsRef def;
    NpcModelRef anims;
    Entity model;
    std::unordered_map<std::uint32_t, float> cooldowns;
    std::array<std::optional<Entity>, 3> bone_entities{};
    std::optional<Entity> target;
    std::optional<Entity> attacker;
    std::size_t path_index = 0;
    std::size_t event_index = 0;
    std::size_t state = 0;
    std::size_t route_index = 0;
    float yaw = 0.0f;
    float fall_speed = 0.0f;
    glm::vec3 push{0.0f};
    float speed = 0.0f;
    float want_speed = 0.0f;
    float accel = INFINITY;
    glm::vec3 move_dir{0.0f};
    float hurt = 0.0f;
    float groggy = 0.0f;
    float repath_timer = 0.0f;
    float orbit_sign = 1.0f;
    float anim_time = 0.0f;
    float anim_length = 0.0f;
    float think_clock = 0.0f;
    float state_since = 0.0f;
    float next_melee = 0.0f;
    float next_flinch = 0.0f;
    float idle_time = 0.0f;
    std::uint32_t rng = 1;
    float roll = 0.0f;
    float dead_seen_time = 0.0f;
    float hold_until = 0.0f;
    bool grounded = false;
    bool no_path = false;
    bool started = false;
};

// Advances the brain's generator (32-bit xorshift) and keeps the draw in `roll`.
float draw_random(Brain& brain);
// Plays a clip of the NPC's model by name on `animator` (none: the model has no animator);
// nothing when the model lacks it or, without restart, when it already plays.
void play_animation(Brain& brain, anim::Animator* animator, const Roster& roster,
                    const std::string& name, float blend, bool restart);
void start_action(Brain& brain, anim::Animator* animator, const Roster& roster, ActionRef def);
void drop_action(Brain& brain);
bool action_finished(const Brain& brain);

// ---- summons ----

// Message: an NPC calls another NPC: the fields of game::SpawnNpc, then the summoner.
struct Summon : game::SpawnNpc {
    Entity summoner;
};

// An NPC made from a Summon.
struct Summoned {
    Entity summoner;
};

// Summoner -> its summoned NPCs that live.
std::unordered_map<Entity, std::uint32_t, engine::EntityHash> count_summons(
    engine::Query<const Summoned&, engine::Without<game::Dead>>& summoned);

// ---- missiles ----

// A status effect a missile gives the target it hits directly.
struct MissileAfflict {
    Entity source;
    float duration = 1.0f;  // s
    float slow = 1.0f;      // speed ratio
    float dot = 0.0f;       // damage over time
    bool stun = false;
    bool root = false;
};

// One flying NPC missile: a skill projectile, a shot or a grenade.
struct Missile {
    std::string owner_name;
    std::string trail;
    std::string burst_sound;
    std::optional<float> pierce;
    std::optional<MissileAfflict> afflict;
    Entity owner;
    std::optional<Entity> homing;
    glm::vec3 velocity{0.0f};  // m/s
    float damage = 0.0f;
    float radius = 0.1f;  // m
    float life = 6.0f;    // s
    float trail_scale = 1.0f;
    float trail_timer = 0.0f;
    float knockback = 0.0f;  // m/s
    float gravity = 0.0f;    // m/s2
    float fuse = INFINITY;   // s
    float splash = 0.0f;     // m
    float crit = 0.0f;
    std::uint8_t team = 1;
    std::uint8_t group = 0;
    bool burst_on_contact = true;
};

// ---- the demonstration ----

// Inserted at match entry when --npc was given.
struct NpcDemo {
    std::vector<std::string> names;
    float distance = 8.0f;  // m ahead of the player
};
// Set once the demonstration has run in this match.
struct DemoDone {
    bool done = false;
};
// The names of an --npc value: split at every ",", pieces kept as written.
std::vector<std::string> demo_names(std::string_view value);

// ---- output ----

// One possible target of NPCs (the part that hits need).
struct Candidate {
    Entity entity;
    glm::vec3 pos{0.0f};
    glm::vec3 facing{0.0f, 0.0f, -1.0f};
    float hit_radius = 0.35f;
    float hit_height = 1.8f;
    std::uint8_t team = 255;
    std::uint8_t group = 0;
    bool guarding = false;
    bool is_protected = false;
    bool structure = false;
};

// The seven message writers through which NPCs act on the rest of the game.
struct Out {
    using Params =
        engine::ParamList<engine::MessageWriter<game::Damage>, engine::MessageWriter<game::Afflict>,
                          engine::MessageWriter<game::Blocked>, engine::MessageWriter<combat::Vfx>,
                          engine::MessageWriter<game::PlaySound>, engine::MessageWriter<Summon>,
                          engine::MessageWriter<game::CameraShake>>;
    Out(engine::MessageWriter<game::Damage> damage, engine::MessageWriter<game::Afflict> afflict,
        engine::MessageWriter<game::Blocked> blocked, engine::MessageWriter<combat::Vfx> vfx,
        engine::MessageWriter<game::PlaySound> sound, engine::MessageWriter<Summon> summon,
        engine::MessageWriter<game::CameraShake> shake)
        : damage(damage),
          afflict(afflict),
          blocked(blocked),
          vfx(vfx),
          sound(sound),
          summon(summon),
          shake(shake) {}

    engine::MessageWriter<game::Damage> damage;
    engine::MessageWriter<game::Afflict> afflict;
    engine::MessageWriter<game::Blocked> blocked;
    engine::MessageWriter<combat::Vfx> vfx;
    engine::MessageWriter<game::PlaySound> sound;
    engine::MessageWriter<Summon> summon;
    engine::MessageWriter<game::CameraShake> shake;

    // One hit on a victim: the damage, its effect and, for a non-zero knock, the push.
    void hit(engine::Commands& commands, Entity attacker, const Candidate& victim, float damage,
             std::uint32_t weapon, std::optional<float> pierce, glm::vec3 from, glm::vec3 knock);
    // A named sound at a point; "hitsound" and the empty name play nothing.
    void sound_at(std::string_view name, glm::vec3 pos);
};
// The name a sound plays under: "/" for "\", and the tower's summon for the chaser's.
std::string sound_name(std::string_view name);

// ---- the plugin ----

// The per-frame NPC chain in Update.
struct NpcSystems {};

struct NpcPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::npc
