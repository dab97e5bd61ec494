#pragma once
// The combo meter: hit streaks, multi-kills and kill sprees of the local player counted with
// their points, shown as a meter with floating points and a caption popup, and heard as nine
// chimes the program synthesises itself at the first match.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "combat/combat.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "view/shot.hpp"

namespace vorl::hud::combo {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;

// ---- state --------------------------------------------------------------------------------

// Points queued for a floater: from hits, or from a kill.
struct Floater {
    std::uint32_t points = 0;
    bool kill = false;
};

struct Popup {
    std::string text;
    std::string caption;
    std::uint32_t tier = 0;  // 0..4
    float time = 0.0f;
};

// The combo and spree state of the match; times on the engine clock, seconds.
struct Combo {
    std::vector<Floater> floaters;
    std::optional<Popup> popup;
    std::uint32_t hits = 0;
    std::uint32_t score = 0;
    float last_hit = 0.0f;
    std::uint32_t chain = 0;
    float last_kill = 0.0f;
    std::uint32_t spree = 0;
    float hit_time = 0.0f;
    float step_time = 0.0f;
    float shown_score = 0.0f;
};

// The five floater slots of the meter and the time of the popup last put on screen.
struct Popups {
    enum class Kind : std::uint8_t { Free, Hit, Kill };
    struct Slot {
        float start = 0.0f;
        float last = 0.0f;
        std::int32_t sum = 0;
        Kind kind = Kind::Free;
    };
    std::array<Slot, 5> slots{};
    float shown_at = 0.0f;
};

// The meter's root node.
struct Meter {};

// The meter's nodes.
struct Parts {
    Entity meter, count, badge, mult, bar, score;
    std::array<Entity, 5> floaters;
    Entity banner, banner_body, caption, sub, flash;
};

// The nine chime clips: tick, step, kill, ping, sting0 .. sting4.
struct Chimes {
    std::vector<engine::Handle<engine::audio::AudioClip>> clips;
};

inline constexpr std::array<const char*, 9> kChimeKeys = {
    "tick", "step", "kill", "ping", "sting0", "sting1", "sting2", "sting3", "sting4"};

// ---- rules --------------------------------------------------------------------------------

// The number of thresholds 4, 9, 19, 34, 49, 69, 99 that n exceeds (0..7).
std::uint32_t combo_level(std::uint32_t hits);
// 4 above 14, 3 above 9, 2 above 6, 1 above 4, else 0.
std::uint32_t spree_tier(std::uint32_t spree);
// 50 for a kill with a katana, dagger, double katana or spy case.
std::uint32_t melee_bonus(const actor::ActorData& data, std::uint32_t item);

// ---- chimes -------------------------------------------------------------------------------

inline constexpr std::uint32_t kRate = 44100;

// A mono 16-bit WAV file of the samples, scaled so that the loudest is `peak`, the last 220
// samples faded out.
std::vector<std::uint8_t> encode_wav(const std::vector<float>& samples, float peak);
// The samples of chime 0 tick, 1 step, 2 kill or 3 ping.
std::vector<float> chime_samples(std::size_t index);
// The peak each of the nine chimes is packed to.
float chime_peak(std::size_t index);
// The unpacked samples of sting k (0..4), and its WAV bytes.
std::vector<float> sting_samples(std::uint32_t k);
std::vector<std::uint8_t> synth_stings(std::uint32_t k);

// Plays clip `index` once, flat, at `speed`; in screenshot runs logs "sfx combo KEY xS.SS".
void play_chime(const std::vector<engine::Handle<engine::audio::AudioClip>>& chimes,
                engine::Commands& commands, float now, bool screenshot, std::size_t index,
                float speed);

// Light to orange to red in linear light, x clamped to 0..1.
engine::ui::Color heat_color(float x);

using TransformQuery = Query<engine::ui::UiTransform&>;
// Writes the transform only when the entity has one that differs.
void set_transform(TransformQuery& transforms, Entity entity, const engine::ui::UiTransform& want);

void plugin(engine::App& app);

// ---- systems ------------------------------------------------------------------------------

// Synthesises the nine chimes once; a command stores them and inserts Chimes.
void load(engine::Commands commands);

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots);

void track(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Res<game::Settings> settings, engine::Res<actor::ActorData> data,
           engine::HasRes<view::Shot> shot, engine::OptRes<Chimes> chimes,
           engine::OptRes<Parts> parts, engine::ResMut<Combo> combo,
           engine::MessageReader<combat::Wounded> wounds, engine::MessageReader<game::Killed> kills,
           Query<Entity, With<game::Player>> players);

void animate(engine::Res<engine::Time<>> time, engine::Res<game::Settings> settings,
             engine::Res<Parts> parts, engine::ResMut<Combo> combo,
             Query<engine::Visibility&> visibility, Query<engine::ui::Text&> texts,
             Query<engine::ui::TextFont&> fonts, Query<engine::ui::TextColor&> colors,
             TransformQuery transforms, Query<engine::ui::Node&> nodes,
             Query<engine::ui::BackgroundColor&> backgrounds, Query<engine::ui::BoxShadow&> shadows,
             Query<engine::ui::BackgroundGradient&> gradients, engine::ResMut<Popups> popups);

}  // namespace vorl::hud::combo
