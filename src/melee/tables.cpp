// The fixed melee tables: hit frames, the combo choice and the texts of the trace.
#include <algorithm>
#include <array>
#include <cmath>

#include "game/trace.hpp"
#include "melee/detail/rules.hpp"

namespace vorl::melee {

namespace {

// Says on which frame a clip strikes for one motion type; strike_time turns the frame into seconds
// at 30 frames per second.
struct HitFrame {
    std::uint32_t motion;
    std::string_view clip;
    std::uint32_t frame;
};

// Searched in this order.
constexpr std::array<HitFrame, 34> kHitFrames = {{
    {1, "attack1", 5},       {1, "attack2", 7},       {1, "attack3", 10},     {1, "attack4", 10},
    {1, "attack_Jump", 5},   {1, "uppercut", 8},      {1, "slash", 12},       {1, "jump_slash1", 9},
    {1, "jump_slash2", 16},  {7, "attackS", 4},       {7, "uppercut", 10},    {7, "slash", 11},
    {7, "jump_slash1", 9},   {7, "jump_slash2", 15},  {12, "attack1", 8},     {12, "attack2", 10},
    {12, "attack3", 9},      {12, "attack4", 16},     {12, "attack_Jump", 6}, {12, "uppercut", 32},
    {12, "slash", 13},       {12, "jump_slash1", 12}, {13, "attack1", 5},     {13, "attack2", 5},
    {13, "attack3", 6},      {13, "attack4", 11},     {13, "attack_Jump", 5}, {13, "uppercut", 5},
    {13, "slash", 11},       {13, "jump_slash1", 8},  {14, "attack1", 3},     {14, "attack2", 4},
    {14, "attack_Jump", 10}, {14, "uppercut", 7},
}};

// In combo order. choose_combo_clip counts how many of these a character has from the front, so
// the order decides what follows what.
constexpr std::array<std::string_view, 4> kComboClips = {"attack1", "attack2", "attack3",
                                                         "attack4"};
// Parallel to kComboClips: the same index must name the return of the same attack.
constexpr std::array<std::string_view, 4> kComboReturns = {"attack1_ret", "attack2_ret",
                                                           "attack3_ret", "attack4_ret"};

// Adds the quotes only; a quote inside the text is not escaped.
std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

// The switch has no default, so a compiler can warn when a new effect lacks a case. The "?" is
// reached only by a value outside the listed ones.
const char* name_of(Effect effect) {
    switch (effect) {
        case Effect::Flinch:
            return "Flinch";
        case Effect::Knockdown:
            return "Knockdown";
        case Effect::Launch:
            return "Launch";
        case Effect::Massive:
            return "Massive";
    }
    return "?";
}

const char* name_of(GuardPhase phase) {
    switch (phase) {
        case GuardPhase::Start:
            return "Start";
        case GuardPhase::Hold:
            return "Hold";
        case GuardPhase::Block:
            return "Block";
        case GuardPhase::BlockRet:
            return "BlockRet";
        case GuardPhase::Release:
            return "Release";
    }
    return "?";
}

// One line in a fixed layout, starting like Blow { name: "attack1", reach: and ending with the
// effect's name. The State version below nests it.
std::string text_of(const Blow& b) {
    return "Blow { name: " + quoted(b.name) + ", reach: " + game::decimal(b.reach) +
           ", arc: " + game::decimal(b.arc) + ", damage: " + game::decimal(b.damage) +
           ", effect: " + name_of(b.effect) + " }";
}

// The visitor has one overload for each state, so a state added to the variant without a text here
// fails to compile.
std::string text_of(const State& s) {
    struct Text {
        std::string operator()(const state::Idle&) const { return "Idle"; }
        std::string operator()(const state::Charge&) const { return "Charge"; }
        std::string operator()(const state::Guard& g) const {
            return std::string("Guard(") + name_of(g.phase) + ")";
        }
        std::string operator()(const state::Blow& b) const {
            // An optional return clip prints as Some("attack1_ret") or None.
            return "Blow { blow: " + text_of(b.blow) + ", strike: " + game::decimal(b.strike) +
                   ", ret: " + (b.ret ? "Some(" + quoted(*b.ret) + ")" : std::string("None")) +
                   ", dive: " + (b.dive ? "true" : "false") + " }";
        }
        std::string operator()(const state::Recover& r) const {
            return "Recover { act_from: " + game::decimal(r.act_from) + " }";
        }
        std::string operator()(const state::Hurt& h) const {
            return std::string("Hurt { stand: ") + (h.stand ? "true" : "false") + " }";
        }
    };
    return std::visit(Text{}, s);
}

std::ostream& operator<<(std::ostream& s, const State& state) {
    return s << text_of(state);
}

namespace detail {

// Returns the first row that matches both values. A pair outside the table, such as motion 14 with
// "attack3", gives nullopt, and strike_time then falls back to a share of the length.
std::optional<std::uint32_t> hit_frame(std::uint32_t motion, std::string_view clip) {
    for (const HitFrame& h : kHitFrames)
        if (h.motion == motion && h.clip == clip) return h.frame;
    return std::nullopt;
}

// Gives the seconds from a clip's start to its strike. Motion 1 "attack1" strikes on frame 5, at
// 0.167 s; an unlisted clip strikes at 45% of its length. The result is held within the clip:
// motion 12 "uppercut" has frame 32, 1.067 s, so in a clip of 1 s it strikes at 1 s.
float strike_time(std::uint32_t motion, std::string_view clip, float length) {
    const auto frame = hit_frame(motion, clip);
    const float at = frame ? static_cast<float>(*frame) / 30.0f : 0.45f * length;
    return std::min(at, length);
}

// Picks the next attack from the clips at hand; nullopt means there is none to play. The last
// value of the result is the combo step to use for the following attack.
std::optional<to::Blow> choose_combo_clip(const Clips& clips, std::uint64_t step, float combo_until,
                                          float now, float vertical_velocity, bool grounded) {
    if (grounded) {
        if (!clips.has("attack1")) {
            // A set with only "attackS" has no combo, so the step goes back to 0.
            if (!clips.has("attackS")) return std::nullopt;
            return to::Blow{"attackS", kSlash, std::nullopt, false, 0.0f, 0};
        }
        // Counts clips without a gap: with attack1, attack2 and attack4 the combo is two long. It
        // starts at 1 because attack1 was found above.
        std::uint64_t n = 1;
        while (n < kComboClips.size() && clips.has(kComboClips[n])) ++n;
        // The combo goes on only before combo_until and while the step lies within the clips;
        // otherwise it starts again at attack1.
        const std::uint64_t i = now < combo_until && step < n ? step : 0;
        // With four clips, step 1 plays attack2 and leads to step 2, while step 3 plays attack4 as
        // the finisher and leads back to 0. A combo of one clip stays a plain slash.
        const bool last = i == n - 1;
        return to::Blow{
            kComboClips[i],  n >= 2 && last ? kFinisher : kSlash, kComboReturns[i], false, 0.0f,
            last ? 0 : i + 1};
    }
    const bool jump = clips.has("attack_Jump");
    if (!jump && clips.has("attackS"))
        return to::Blow{"attackS", kSlash, std::nullopt, false, 0.0f, 0};
    // The dive is for a character that is no longer rising, or one that has no jump attack. Both
    // air blows hand the step back unchanged, so they do not move the ground combo on.
    if (!(vertical_velocity > 0.0f) || !jump)
        if (clips.has("jump_slash1"))
            return to::Blow{"jump_slash1", kDiveSlash, std::nullopt, true, 0.0f, step};
    if (!jump) return std::nullopt;
    return to::Blow{"attack_Jump", kAirSlash, std::nullopt, false, 0.0f, step};
}

}  // namespace detail

}  // namespace vorl::melee
