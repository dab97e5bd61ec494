#pragma once
// The NPC tables as records: NPC kinds by number (system/npc.xml) and by name
// (system/npc2.xml), model descriptions (model/npc.xml, model/npc2.xml and the files they
// name), skills (system/zskill.xml) and actor actions (system/zactoraction.xml). Readers take a
// file's whole text and return its records or one invalid-data error whose text begins with the
// file's short name.
//
// Values keep the data set's units: centimetres, centimetres per second, degrees, milliseconds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/result.hpp"
#include "npc/fsm/fsm.hpp"
#include "pex/pex.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace vorl::npc {

// ---- value rules shared by the tables ----

// Without leading and trailing ASCII white space.
std::string_view trim_blanks(std::string_view text);

// A decimal number (sign, fraction, exponent, infinity and NaN words) after trimming white
// space; absent or unparsable: none.
std::optional<float> parse_number(std::string_view text);
// The same without trimming.
std::optional<float> parse_untrimmed(std::string_view text);
// Truncated toward zero; negative and NaN give 0, above 4294967040 gives 4294967295.
std::uint32_t to_unsigned(float number);
// The attribute's text as written; absent: empty.
std::string text_attr(const pugi::xml_node& element, std::string_view name);
// Exactly four characters spelling "true" in any ASCII case.
bool flag_attr(const pugi::xml_node& element, std::string_view name);
// The first three white-space separated words as numbers (0 for a missing or bad word).
glm::vec3 vec3_attr(const pugi::xml_node& element, std::string_view name);
// A number attribute, `fallback` when absent or unparsable.
float number_attr(const pugi::xml_node& element, std::string_view name, float fallback = 0.0f);
std::uint32_t unsigned_attr(const pugi::xml_node& element, std::string_view name);

// ---- system/npc.xml ----

struct NpcDef {
    std::string name;  // key of the display name, "STR:" prefixes removed
    std::string meshname;
    std::string grade;
    std::vector<std::uint32_t> skills;
    std::string drop_table;
    std::optional<float> rotate;
    std::uint32_t id = 0;
    float scale = 0.01f;
    float max_hp = 0.0f;
    float max_ap = 0.0f;
    std::uint32_t intelligence = 0;
    std::uint32_t agility = 0;
    float view_angle = 0.0f;
    std::uint32_t dc = 0;
    std::uint32_t offensetype = 0;
    float dyingtime = 0.0f;
    float radius = 30.0f;
    float height = 150.0f;
    float range = 100.0f;
    std::uint32_t weaponitem_id = 0;
    float speed = 300.0f;
    bool never_pushed = false;
    bool never_blasted = false;
};

// The AI_VALUE step tables: index = step - 1.
struct AiValues {
    std::array<float, 5> intelligence{};
    std::array<float, 5> agility{};
    float pathfinding_update = 0.0f;
    float attack_update = 0.0f;
};

struct NpcTable {
    std::vector<NpcDef> npcs;  // document order
    AiValues ai;
};
engine::Result<NpcTable> read_npc_xml(std::string_view text);

// ---- system/npc2.xml ----

struct ActorDef {
    std::string name;
    std::string model;
    std::string fsm;
    std::string die_sound;
    std::string never_blasted_sound;
    std::string kind;
    float max_hp = 0.0f;
    float max_ap = 0.0f;
    float radius = 0.0f;
    float height = 0.0f;
    float speed = 0.0f;
    float rot_speed = 0.0f;
    float groggy_recover = 0.0f;
    bool never_blasted = false;
    bool boss = false;
};
// Every ACTOR element in document order.
engine::Result<std::vector<ActorDef>> read_npc2_xml(std::string_view text);

// ---- model/npc.xml, model/npc2.xml and model descriptions ----

// Adds the AddXml entries of one name-map file (label: its path) to `models`.
engine::Result<> read_model_map(std::string_view text, std::string_view path,
                                std::unordered_map<std::string, std::string>& models);

struct ModelAnim {
    std::string name;
    std::string path;  // normalised
    std::string loop_type;
};
struct ModelDesc {
    std::string base;    // normalised
    std::string folder;  // up to and including the last "/", or empty
    std::vector<ModelAnim> anims;
};
// The description of a mesh name, its files checked against the archive index.
engine::Result<ModelDesc> load_model_desc(
    const std::unordered_map<std::string, std::string>& models, const pex::Index& index,
    std::string_view mesh);

// ---- system/strings.xml ----

// STR id -> text, then the built-in NPC names where the table has none or a non-ASCII text.
engine::Result<std::unordered_map<std::string, std::string>> read_strings(std::string_view text);
bool is_ascii(std::string_view text);

// ---- system/zskill.xml ----

// Counts from data are capped: a skill keeps its first REPEAT entries, an action its first
// SUMMON events, so that one record cannot flood a match with shots or NPCs.
inline constexpr std::size_t kMaxRepeats = 32;
inline constexpr std::size_t kMaxSummons = 16;

struct SkillRepeat {
    float delay = 0.0f;
    float angle = 0.0f;
};

struct SkillMod {
    float damage = 0.0f;
    float dot = 0.0f;
    float speed = 100.0f;
    bool root = false;
    float heal = 0.0f;
    float criticalrate = 0.0f;  // a share: the table's percent times 0.01
};
struct SkillCamera {
    float power = 0.0f;
    float duration = 0.0f;
    float range = 0.0f;
};

struct SkillDef {
    std::uint32_t id = 0;
    std::string name;
    float delay = 0.0f;  // ms
    bool hitcheck = false;
    bool guidable = false;
    float velocity = 0.0f;
    float lifetime = 0.0f;
    float colradius = 0.0f;
    float knockback = 0.0f;
    std::uint32_t effecttype = 0;
    float effectstarttime = 0.0f;
    float effecttime = 0.0f;
    float effectarea = 0.0f;
    float effectareamin = 0.0f;
    float effectangle = 0.0f;
    SkillMod mod;
    SkillCamera camera;
    std::uint32_t castinganimation = 0;
    std::string traileffect;
    float traileffectscale = 1.0f;
    std::uint32_t effect_startpos_type = 0;
    std::string castingeffect;
    std::string castingpreeffect;
    glm::vec3 castingeffectAddPos{0.0f};
    std::string sound_explosion;
    std::string effectsound;
    std::uint32_t resisttype = 0;
    std::vector<SkillRepeat> repeats;
};
engine::Result<std::unordered_map<std::uint32_t, SkillDef>> load_zskill(std::string_view text);

// ---- system/zactoraction.xml ----

struct EffectEvent {
    std::string mesh;
    std::string posparts;
    glm::vec3 posmod{0.0f};
    float scale = 1.0f;
};
struct SoundEvent {
    std::string sound;
};
struct MeleeShot {
    float damage = 0.0f;
    float range = 0.0f;
    float angle = 0.0f;
    bool uppercut = false;
    bool thrust = false;
    std::string sound;
    std::optional<float> pierce;  // a share: the table's percent / 100
};
struct RangeShot {
    float damage = 0.0f;
    std::string sound;
    std::string mesh;
    float speed = 0.0f;
    float collradius = 0.0f;
    glm::vec3 dirmod{0.0f};
    std::string posparts;
    bool thrust = false;
    std::optional<float> pierce;
};
struct GrenadeShot {
    float damage = 0.0f;
    float force = 0.0f;
    float yaxis = 0.0f;
    float zaxis = 0.0f;
    glm::vec3 posmod{0.0f};
    std::string sound;
    bool grenadetype = false;  // the table's grenadetype is 3
    std::optional<float> pierce;
};
struct SummonEvent {
    std::string name;
    float range = 0.0f;
    float angle = 0.0f;
    std::uint32_t route = 0;
    std::string drop;
};
// Built by table NPCs from their skills.
struct SkillShot {
    std::uint32_t skill = 0;
    float angle = 0.0f;  // radians
};
struct SkillCast {
    std::uint32_t skill = 0;
};
struct HealEvent {
    std::uint32_t skill = 0;
};
using EventKind = std::variant<EffectEvent, SoundEvent, MeleeShot, RangeShot, GrenadeShot,
                               SummonEvent, SkillShot, SkillCast, HealEvent>;

struct ActionEvent {
    float time = 0.0f;  // seconds from the start of the action
    EventKind kind;
};

struct ActionDef {
    std::string name;
    std::string animation;
    bool movinganimation = false;
    std::vector<ActionEvent> events;  // by time, equal times in document order
};
using ActionRef = std::shared_ptr<const ActionDef>;
engine::Result<std::unordered_map<std::string, ActionRef>> load_zactoraction(std::string_view text);

}  // namespace vorl::npc
