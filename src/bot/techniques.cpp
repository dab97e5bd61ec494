// The melee techniques skilled bots play as timed input scripts: button sequences that chain
// blows, guards, dashes and weapon switches faster than plain play allows.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "bot/detail/brain.hpp"
#include "bot/detail/techniques.hpp"
#include "bot/probes.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"

namespace vorl::bot::detail {

namespace {

using Kind = Technique::Kind;

// Used unless the melee slot holds a dagger.
constexpr Technique sword_rows[] = {
    {"butterfly", 0.2f, Kind::Ground, "jump:0.05;w+dash:0.08;w+attack:0.05;wait:0.12;guard:0.3"},
    {"double butterfly", 0.4f, Kind::Ground,
     "jump:0.05;attack:0.05;wait:0.12;guard:0.1;w+dash:0.08;w+attack:0.05;wait:0.12;guard:0.3"},
    {"triple butterfly", 0.6f, Kind::Ground,
     "jump:0.05;attack:0.05;guard:0.6;jump:0.05;attack:0.05;guard:0.6;jump:0.05;attack:0.05;"
     "guard:0.3"},
    {"quadruple butterfly", 0.85f, Kind::Ground,
     "attack:0.05;guard+dash:0.06;wait:0.22;attack:0.05;guard+d+dash:0.06;wait:0.22;attack:0.05;"
     "guard+a+dash:0.06;wait:0.1"},
    {"juggle", 0.5f, Kind::Ground,
     "guard:0.1;guard+attack:0.05;wait:0.25;guard:0.1;jump:0.05;w+dash:0.06;w+attack:0.05;"
     "wait:0.12;guard:0.3"},
    {"slashshot", 0.3f, Kind::Gun,
     "jump:0.05;w+dash:0.08;w+attack:0.1;G:0.05;attack:0.1;wait:0.2;B:0.05"},
    {"half step", 0.5f, Kind::Gun,
     "jump:0.05;w+dash:0.08;w+attack:0.05;wait:0.1;G:0.05;s+dash:0.1;attack:0.1;wait:0.2;B:0.05"},
    {"reload half step", 0.6f, Kind::Gun,
     "jump:0.05;w+dash:0.08;w+attack:0.05;wait:0.1;G:0.05;s+dash:0.1;attack:0.1;wait:0.15;"
     "reload:0.1;B:0.05"},
    {"flash step", 0.6f, Kind::Gun,
     "jump:0.05;attack:0.05;wait:0.1;G:0.05;B:0.05;w+dash:0.12;attack:0.05;wait:0.1;G:0.05;B:0.05;"
     "w+dash:0.12;attack:0.05;wait:0.2"},
    {"forbidden step", 0.85f, Kind::TwoGuns,
     "jump:0.05;attack:0.05;wait:0.1;G:0.05;attack:0.05;B:0.05;w+dash:0.1;w+attack:0.05;wait:0.1;"
     "H:0.05;w+dash:0.1;attack:0.1;wait:0.2;B:0.05"},
    {"extended flip", 0.3f, Kind::Ground,
     "guard+w:0.1;guard+w+attack:0.05;w:0.25;w+dash:0.1;wait:0.3"},
    {"wall cancel", 0.5f, Kind::Wall,
     "wait:0.15;w:0.4;w+jump:0.25;w:0.1;w+jump:0.1;wait:0.1;attack:0.05;wait:0.15;w+dash:0.12;"
     "w+jump:0.1;wait:0.4"},
    {"advanced wall cancel", 0.7f, Kind::Wall,
     "wait:0.15;w:0.4;w+jump:0.25;w:0.1;w+jump:0.1;wait:0.1;attack:0.05;wait:0.1;G:0.05;B:0.05;"
     "w+dash:0.12;w+jump:0.1;wait:0.4"},
    {"multi wall run", 0.7f, Kind::Wall,
     "wait:0.15;w:0.4;w+jump:0.25;w:0.1;attack:0.05;wait:0.15;w+dash:0.12;w+jump:0.05;wait:0.15;"
     "w+jump:0.05;wait:0.4"},
    {"wall hang cancel", 0.4f, Kind::Wall, "wait:0.15;w:0.4;w+jump:0.25;w:0.6;guard:0.4;wait:0.2"},
};

// Used when the melee slot holds a dagger.
constexpr Technique dagger_rows[] = {
    {"dagger train", 0.2f, Kind::Ground,
     "w+dash:0.08;w+attack:0.05;wait:0.15;w+dash:0.08;w+attack:0.05;wait:0.2"},
    {"dagger machine", 0.3f, Kind::Ground,
     "attack:0.05;wait:0.28;attack:0.05;wait:0.28;attack:0.05;wait:0.28;attack:0.05;wait:0.2"},
    {"dagger hop", 0.3f, Kind::Ground, "jump:0.05;w+dash:0.08;w+attack:0.05;wait:0.3"},
    {"float step", 0.4f, Kind::Ground, "w+dash:0.1;w+attack:0.05;wait:0.1;jump:0.1;wait:0.3"},
    {"extended lunge", 0.4f, Kind::Ground, "w+dash+guard:0.1;wait:0.5"},
    {"dagger flash", 0.5f, Kind::Ground,
     "jump:0.05;w+dash:0.08;w+attack:0.05;wait:0.1;d+dash:0.1;d+attack:0.05;wait:0.3"},
    {"shimmer shot", 0.5f, Kind::Gun,
     "G:0.05;wait:0.3;attack:0.05;reload:0.1;B:0.05;dash:0.1;wait:0.3"},
    {"jump shot dash", 0.6f, Kind::Gun,
     "jump:0.05;G:0.05;wait:0.3;attack:0.05;reload:0.1;B:0.05;w+dash:0.12;wait:0.3"},
    {"yoyo step", 0.7f, Kind::Gun,
     "jump+G:0.1;wait:0.1;w+dash:0.1;attack:0.05;reload:0.1;B:0.05;wait:0.3"},
    {"yoyo half", 0.85f, Kind::Gun,
     "jump+G:0.1;wait:0.1;w+dash:0.1;attack:0.05;reload:0.1;B:0.05;d+dash:0.1;d+attack:0.05;"
     "a+dash:0.1;wait:0.3"},
};

// `yaw` turned towards `want` by at most `step`, the long way round never.
float turn_towards(float yaw, float want, float step) {
    // The difference is normalised before it is clamped. From 3.0 towards -3.0 the raw difference
    // is -6.0 but the short way is about +0.28, so a step of 0.1 gives 3.1. The sum itself is not
    // wrapped again.
    return yaw + std::clamp(game::normal_angle(want - yaw), -step, step);
}

// A melee technique may start this frame.
bool may_choose(const Self& b) {
    const BotAi& ai = *b.ai;
    // The final test for a melee slot is also a precondition of choose, which dereferences
    // melee_slot without checking it again.
    return ai.script_cooldown <= 0.0f && b.profile.melee && !b.lining_up && !b.flashed &&
           !b.fleeing && ai.reaction <= 0.0f && b.on_ground() && !b.throwing() &&
           !b.laying_mine() && !ai.climb && !b.technique_running() && b.visible &&
           b.melee_slot.has_value();
}

// A ray 2.5 m ahead of the bot's yaw finds floor within 2 m below its feet.
bool ground_ahead(const Frame& f, const Self& b) {
    // Without collision data the answer is no, which rules out every ground and gun technique.
    if (!f.collision) return false;
    const glm::vec3 ahead = forward_of(game::yaw_rotation(b.ai->yaw));
    // Starting half a metre above the feet lets the ray also find floor that rises slightly. Feet
    // at height 1.0 give a ray from 1.5 down to -1.0. Only this one spot is tested, not the floor
    // on the way there.
    const glm::vec3 from = b.pos + 2.5f * ahead + glm::vec3(0.0f, 0.5f, 0.0f);
    return col::raycast(*f.collision, from, glm::vec3(0.0f, -1.0f, 0.0f), 2.5f).has_value();
}

// Looks straight ahead and 0.5 to either side. The heading returned becomes the script's wall_yaw,
// which play turns the bot towards.
std::optional<float> wall_ahead(const Frame& f, const Self& b) {
    if (!f.collision) return std::nullopt;
    static constexpr float offsets[] = {0.0f, 0.5f, -0.5f};
    return find_wall(*f.collision, b.pos, b.ai->yaw, offsets);
}

// Makes at most one attempt per cooldown: draw a row, check that it suits the situation, roll
// against skill, then parse its script. A row that fails is not replaced by another draw, so a bot
// of low skill often spends its attempt on a technique it may not use.
void choose(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    // Runs down only while no script is playing, because techniques does not call choose
    // otherwise.
    ai.script_cooldown -= f.dt;
    if (!may_choose(b)) return;
    // Set before the row is checked, so a failed attempt costs the full wait too. For draws
    // between 0 and 1, skill 0.5 waits 1.65 to 4.95 seconds and skill 1 waits 0.9 to 2.7.
    ai.script_cooldown = (1.6f - f.s) * (1.5f + 3.0f * ai.draw());

    const auto& melee = b.loadout->weapons[*b.melee_slot];
    const bool dagger = f.data && weapon_type(*f.data, melee.item) == actor::WeaponKind::Dagger;
    const std::span<const Technique> rows = technique_table(dagger);
    const auto n = rows.size();
    // The remainder keeps the index in range should the draw, or its product with n, round up to
    // the top. With the 15 sword rows a draw of 0.5 gives 7.5, hence index 7, "reload half step".
    const Technique& row = rows[std::size_t(std::floor(float(n) * ai.draw())) % n];

    const std::vector<std::size_t> guns =
        f.data ? firearm_slots(*b.loadout, *f.data, 0, b.loadout->weapons.size())
               : std::vector<std::size_t>{};
    std::optional<float> wall;
    bool usable = f.s >= row.min_skill;
    if (usable) {
        switch (row.kind) {
            case Kind::Ground:
                usable = b.d <= b.profile.engage + 0.5f && ground_ahead(f, b);
                break;
            case Kind::Gun:
            case Kind::TwoGuns:
                // The slot letters need real guns behind them: one for G, two when the script also
                // uses H. Nearer than 2 metres or from 12 metres on, the attempt is dropped.
                usable = guns.size() >= (row.kind == Kind::Gun ? 1u : 2u) && b.d >= 2.0f &&
                         b.d < 12.0f && ground_ahead(f, b);
                break;
            case Kind::Wall:
                wall = wall_ahead(f, b);
                // The kind alone does not tell whether a wall script shoots: "advanced wall
                // cancel" contains G although it is listed as Wall, so the script text is asked.
                usable = wall && (!needs_gun(row.script) || !guns.empty());
                break;
        }
    }
    // Even a fitting technique is sometimes passed over: the chance to go ahead is 0.6 at skill
    // 0.5 and 0.9 at skill 1. An unusable row returns before this draw is made.
    if (!usable || !(ai.draw() < 0.3f + 0.6f * f.s)) return;

    const auto gun = [&](std::size_t i) {
        return i < guns.size() ? std::optional<std::size_t>(guns[i]) : std::nullopt;
    };
    const std::string text = fill_slots(row.script, *b.melee_slot, gun(0), gun(1));
    auto steps = actor::parse_script(text);
    // The cooldown is already running here, so a row that does not parse warns once per attempt
    // rather than every frame.
    if (!steps) {
        engine::warn("bot", "bot move ", row.name, ": ", steps.error().text);
        return;
    }
    // Only a Wall row fills `wall`, so scripts of the other kinds play without steering the yaw.
    ai.script = ScriptRun{std::move(*steps), 0, 0.0f, f.now, wall ? 1u : 0u, wall.value_or(0.0f)};
    engine::debug("bot", "bot ", name_of(b), ": move ", row.name);
}

// Expects a script to be present; techniques checks that before the call.
void play(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    // These states can begin in the middle of a script, so they are tested every frame and drop
    // the rest of it. A later technique starts from its first step.
    if (b.lining_up || b.flashed || (b.motor && b.motor->launched)) {
        ai.script.reset();
        return;
    }
    // The turn is spread over frames at the bot's normal turning rate. Each wall script opens with
    // a wait of 0.15 seconds, which gives the bot time to turn before it runs forward.
    if (ai.script->face_wall) {
        ai.yaw = turn_towards(ai.yaw, ai.script->wall_yaw, f.turn_step());
        b.intent->yaw = ai.yaw;
    }
    // Repeated every frame of the script, so no dash, guard tap or special move left from ordinary
    // play is still pending when the script ends.
    ai.dash.reset();
    ai.guard_tap.reset();
    ai.special_time = 0.0f;
    ai.weapon_time = 0.2f;
    // Clearing the finished script is what lets choose run again from the next frame.
    if (!script_step(*ai.script, f.now, *b.intent)) ai.script.reset();
}

}  // namespace

// Both tables are static, so the span stays valid, and neither is empty, which the remainder by
// the row count in choose relies on.
std::span<const Technique> technique_table(bool dagger) {
    if (dagger) return dagger_rows;
    return sword_rows;
}

// Works on single characters, not on whole key names: each capital B, G or H is replaced wherever
// it stands. Button names in the scripts must therefore stay free of these three capitals, as the
// lowercase ones are.
std::string fill_slots(std::string_view script, std::size_t melee, std::optional<std::size_t> first,
                       std::optional<std::size_t> second) {
    std::string out;
    for (const char c : script) {
        switch (c) {
            case 'B':
                out += slot_key_text(melee);
                break;
            case 'G':
                out += slot_key_text(first);
                break;
            case 'H':
                out += slot_key_text(second);
                break;
            default:
                out += c;
        }
    }
    return out;
}

void techniques(Frame& f, Self& b) {
    // Two separate tests rather than an else, so that a script chosen here, whose start time is
    // this frame's, also plays its first step in this frame.
    if (!b.ai->script) choose(f, b);
    if (b.ai->script) play(f, b);
}

}  // namespace vorl::bot::detail
