#pragma once
// Model animation: the animator on a model root, the system that plays it on the root's node
// entities, and the sound events of NPC animations.
//
// Units: times in seconds (a clip of F frames lasts F / 30 s); root motion in model units
// (centimetres for the data set's models) along the model's own axes, Y up, front +Z.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "elu/elu.hpp"
#include "engine/ecs.hpp"

namespace vorl::anim {

using ClipRef = std::shared_ptr<const elu::Clip>;
using ModelRef = std::shared_ptr<const elu::Model>;

// Loop modes as the data set's loop words give them. Only 0 loops; 1, 2 and 3 play once and
// hold their last frame. 2 ("onceidle", "lonceidle") and 3 ("onceLowerbody") tell the caller
// what to do after the clip; the animator plays them exactly like 1.
constexpr std::uint8_t kLoop = 0;
constexpr std::uint8_t kOnce = 1;
constexpr std::uint8_t kOnceIdle = 2;
constexpr std::uint8_t kOnceLowerBody = 3;

// The loop mode of a loop word: "loop" 0, "onceidle"/"lonceidle" 2, "onceLowerbody" 3, any
// other word 1. Exact, case-sensitive.
std::uint8_t loop_mode_of(std::string_view word);

// The node whose position track is the clip's root motion, and the first node of the upper
// body: it and every node below it take the upper-body clip and the aim pitch.
inline constexpr std::string_view kRootBone = "Bip01";
inline constexpr std::string_view kUpperBodyBone = "Bip01 Spine1";

// How long an upper-body clip takes to fade out.
constexpr float kUpperFade = 0.08f;

// A clip with its loop mode and play time.
struct Playing {
    ClipRef clip;
    std::uint8_t mode = kLoop;
    float time = 0.0f;  // seconds; kept within [0, length] (looping clips wrap)

    float length() const { return clip ? clip->seconds() : 0.0f; }
};

// The clip faded out while the main clip fades in.
struct BlendSource {
    Playing from;
    float duration = 0.0f;  // seconds of the cross-fade
    float elapsed = 0.0f;
};

struct UpperSlot {
    Playing play;
    float speed = 1.0f;     // relative to the animator's upper-body speed
    float blend_in = 0.0f;  // seconds to reach full weight
    float elapsed = 0.0f;   // seconds since it started
    bool fading = false;
    float fade_time = 0.0f;  // seconds of the fade-out
    float fade_elapsed = 0.0f;
};

// Per-node state of the player, rebuilt when the hierarchy or a clip changes. Not for callers.
struct Binding {
    engine::Entity entity;
    std::string name;
    elu::Pose rest;
    bool upper = false;
    bool root = false;
    bool spine = false;   // takes the aim pitch
    float alpha = -1.0f;  // the NodeAlpha last written; -1 none
    const elu::Track* main = nullptr;
    const elu::Track* source = nullptr;
    const elu::Track* overlay = nullptr;
};
struct BindCache {
    std::vector<Binding> nodes;
    bool stale = true;  // find the nodes again before the next pose
    const elu::Clip* main = nullptr;
    const elu::Clip* source = nullptr;
    const elu::Clip* overlay = nullptr;
};

// Component of a model root: plays clips on the named node entities below it.
struct Animator {
    Playing main;
    float speed = 1.0f;
    std::optional<BlendSource> blend;

    std::optional<UpperSlot> upper;
    float upper_speed = 1.0f;  // the upper clip's rate relative to `speed`
    float pitch = 0.0f;        // upper-body aim, -1 (down) to 1 (up), radians at the spine

    // Ground displacement of the root bone since the reader last zeroed it: x and z in model
    // units and axes (z is the model's forward), y always 0. Multiply by the model's scale.
    glm::vec3 root_motion{0.0f};
    bool pin_horizontal = true;  // keep the root bone at its first-frame x and z
    bool pin_vertical = false;   // also at its first-frame y

    // The model the nodes were built from: rest poses for channels without keys. Without it
    // the node's transform when first seen is its rest pose.
    ModelRef model;

    BindCache cache;

    Animator() = default;
    // Plays `clip` from 0 at speed 1 with no blend.
    Animator(ClipRef clip, std::uint8_t mode);
    // An effect model's player: from `time` at `speed` (0 holds the pose at `time`).
    static Animator effect(ClipRef clip, ModelRef model, float time, float speed,
                           std::uint8_t mode);
};

// The opacity of an animated node (1 opaque); kept up to date through commands, written only
// when it changes.
struct NodeAlpha {
    float value = 1.0f;
};

// Starts `clip` from 0 as the main clip. A positive blend keeps the clip playing so far as the
// source of a cross-fade over that time; otherwise it is dropped.
void play_blended(Animator& a, ClipRef clip, std::uint8_t mode, float blend);
// Starts `clip` in the upper-body slot: time 0, not fading, relative speed 1, reaching full
// weight over `blend` seconds.
void play_upper(Animator& a, ClipRef clip, std::uint8_t mode, float blend);
// Fades the upper-body clip out over `seconds`; nothing when there is none or it fades already.
void fade_upper(Animator& a, float seconds = kUpperFade);

enum class UpperState : std::uint8_t { None, Playing, Fading };
UpperState upper_state(const Animator& a);

// Advances every animator by the frame time and poses its nodes, in PostUpdate before the
// transforms are propagated; runs in every state.
struct AnimPlugin : engine::Plugin {
    void build(engine::App& app) override;
};
struct AnimSystems {};

// ---- NPC animation sound events ----

struct SoundEvent {
    std::string file;
    float seconds = 0.0f;  // begin frame / 4800
};

struct EventKey {
    std::uint32_t npc = 0;
    std::string animation;
    bool operator==(const EventKey&) const = default;
};
struct EventKeyHash {
    std::size_t operator()(const EventKey& k) const;
};

// (NPC id, animation name) -> its sound events, by rising time.
struct NpcEvents {
    std::unordered_map<EventKey, std::vector<SoundEvent>, EventKeyHash> table;
};

// Reads the text of system/animationevent.xml (layout: docs/formats/animationevent.md).
engine::Result<NpcEvents> load_npc_events(std::string_view text);
// The events of that key; empty when absent.
const std::vector<SoundEvent>& find_npc_events(const NpcEvents& events, std::uint32_t npc,
                                               std::string_view animation);

}  // namespace vorl::anim
