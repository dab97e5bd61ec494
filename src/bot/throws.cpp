// Grenades, smoke and mines: when a bot throws at a group or at an enemy behind cover, smokes
// its retreat or lays a mine, and how the throw is aimed and released.
#include <cmath>

#include <glm/geometric.hpp>

#include "bot/detail/brain.hpp"
#include "bot/probes.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"
#include "game/trace.hpp"

namespace vorl::bot::detail {

namespace {

constexpr float kSmokeFuse = 1.5f;
constexpr float kSmokeRadius = 3.0f;
constexpr float kSmokeAhead = 4.0f;  // metres in front of the bot, towards its enemy

// The first slot whose item is of the wanted type and that has rounds: in the magazine only, or
// in the magazine and the reserve together.
template <class Wanted>
std::optional<std::size_t> first_slot(const Frame& f, const game::Loadout& lo, bool reserve_counts,
                                      Wanted wanted) {
    for (std::size_t i = 0; i < lo.weapons.size(); ++i) {
        const game::Weapon& w = lo.weapons[i];
        const std::uint64_t rounds = std::uint64_t(w.loaded) + (reserve_counts ? w.reserve : 0);
        const auto type = slot_type(f, lo, i);
        if (rounds > 0 && type && wanted(*type)) return i;
    }
    return std::nullopt;
}

struct Throw {
    float fuse = 1.5f;
    float radius = 4.0f;
};

// A grenade's fuse and landing radius from the catalogue; none for an item that is not one.
std::optional<Throw> grenade_throw(const Frame& f, const game::Loadout& lo, std::size_t slot) {
    const auto type = slot_type(f, lo, slot);
    if (!type || !actor::is_grenade(*type)) return std::nullopt;
    const actor::WeaponDef& w = *f.data->catalogue.item(lo.weapons[slot].item)->weapon;
    Throw t;
    if (*type != actor::WeaponKind::Frag && w.handweaponlife)
        t.fuse = static_cast<float>(*w.handweaponlife) / 1000.0f;
    if (w.range) t.radius = static_cast<float>(*w.range) * 0.01f;
    return t;
}

// Where the smoke goes: 4 m from the bot towards its target, at the bot's height.
glm::vec3 smoke_point(const Self& b) {
    glm::vec3 dir(b.target->pos.x - b.pos.x, 0.0f, b.target->pos.z - b.pos.z);
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : game::forward_of(b.ai->yaw);
    return b.pos + kSmokeAhead * dir;
}

std::optional<float> solve(const Frame& f, const Self& b, glm::vec3 at, Throw t) {
    if (!f.collision) return std::nullopt;
    return solve_throw(*f.collision, b.pos, at, game::heading_to(b.pos, at), t.fuse, t.radius);
}

void end_throw(Self& b) {
    BotAi& ai = *b.ai;
    ai.throw_run.kind = ThrowRun::None;
    ai.weapon_time = 0.0f;
    ai.throw_cooldown = 10.0f + 6.0f * ai.draw();
}

void continue_throw(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ThrowRun& run = ai.throw_run;
    const float t = run.elapsed + f.dt;
    if (!b.target || b.flashed || t > 3.0f || t > run.released + 0.9f) {
        end_throw(b);
        return;
    }
    if (b.loadout->current != run.slot) {
        b.intent->switch_to = run.slot;
    } else if (run.released == kLargest && t >= 0.5f) {
        const bool smoke = run.kind == ThrowRun::Smoke;
        const std::optional<Throw> params =
            smoke ? std::optional<Throw>(Throw{kSmokeFuse, kSmokeRadius})
                  : grenade_throw(f, *b.loadout, run.slot);
        const glm::vec3 at = smoke ? smoke_point(b) : b.target->pos;
        const float heading = game::heading_to(b.pos, at);
        const float off = std::remainder(ai.yaw - heading, game::kTwoPi);
        // The bot turns towards its target meanwhile; the throw waits until it faces the aim.
        if (params && std::abs(off) <= 0.1f) {
            const auto pitch = solve(f, b, at, *params);
            if (!pitch) {
                run.elapsed = kLargest;  // ends the throw in the next frame
                return;
            }
            ai.still_time = smoke ? 0.6f : params->fuse + 0.5f;
            b.intent->fire = true;
            b.releasing = true;
            b.throw_pitch = *pitch;
            run.released = t;
        }
    }
    run.elapsed = t;
}

// Whether a grenade was evaluated (so no smoke is considered in this frame).
bool grenade_decision(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    if (ai.throw_cooldown > 0.0f || ai.reaction > 0.0f || b.d < 5.0f || b.d >= 14.0f) return false;
    if (b.visible && b.smoke_slot) return false;
    const auto slot = first_slot(f, *b.loadout, false, actor::is_grenade);
    if (!slot) return false;
    ai.throw_cooldown = 1.0f;
    f.throw_evaluated = true;

    const Throw t = *grenade_throw(f, *b.loadout, *slot);
    const glm::vec3 at = b.target->pos;
    int grouped = 0;
    for (const Candidate& c : f.targets)
        if (c.entity != b.entity && !game::friendly(b.team, c.team) &&
            ground_distance(c.pos, at) <= 0.8f * t.radius)
            ++grouped;
    // One enemy in plain sight is left to the guns.
    if (grouped < 2 && b.visible) return true;
    if (!solve(f, b, at, t)) return true;
    engine::debug("bot", "bot ", name_of(b), ": grenade slot ", *slot, " at ", game::fixed(b.d, 1),
                  " m (", b.visible ? "grouped" : "behind cover", ")");
    ai.throw_run = ThrowRun{*slot, 0.0f, kLargest, ThrowRun::Grenade};
    return true;
}

void smoke_decision(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    if (ai.throw_cooldown > 0.0f || ai.reaction > 0.0f || !b.smoke_slot || !b.target) return;
    ai.throw_cooldown = 1.0f;
    f.throw_evaluated = true;
    if (!solve(f, b, smoke_point(b), Throw{kSmokeFuse, kSmokeRadius})) return;
    engine::debug("bot", "bot ", name_of(b), ": smoke slot ", *b.smoke_slot, " at ",
                  game::fixed(b.d, 1), " m (hp ", b.vitals->hp, ")");
    ai.throw_run = ThrowRun{*b.smoke_slot, 0.0f, kLargest, ThrowRun::Smoke};
}

}  // namespace

void mine_bookkeeping(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.mine_cooldown -= f.dt;
    b.mine_slot = first_slot(f, *b.loadout, true,
                             [](actor::WeaponKind t) { return t == actor::WeaponKind::Mine; });
    if (ai.mine) {
        *ai.mine += f.dt;
        if (*ai.mine > 8.0f || !b.mine_slot) {
            ai.mine.reset();
            ai.mine_cooldown = 6.0f;
        }
    } else if (ai.mine_cooldown <= 0.0f && b.mine_slot && !b.throwing() && !b.flashed &&
               ai.reaction <= 0.0f && b.d > 6.0f) {
        ai.mine = 0.0f;
    }
}

void smoke_check(Frame& f, Self& b) {
    b.smoke_slot.reset();
    const float low = b.vitals->max_hp * (0.3f + 0.3f * f.s);
    if (b.visible && b.d >= 4.0f && b.d < 20.0f && b.vitals->hp < low)
        b.smoke_slot = first_slot(f, *b.loadout, false, [](actor::WeaponKind t) {
            return t == actor::WeaponKind::Smoke;
        });
    b.ai->throw_cooldown -= f.dt;
}

void throws(Frame& f, Self& b) {
    if (b.throwing()) {
        continue_throw(f, b);
        return;
    }
    if (f.throw_evaluated || b.flashed) return;
    if (!grenade_decision(f, b)) smoke_decision(f, b);
}

void lay_mine(Frame&, Self& b) {
    BotAi& ai = *b.ai;
    if (!ai.mine || !b.mine_slot || b.loadout->current != *b.mine_slot || *ai.mine < 0.6f) return;
    if (b.loadout->weapons[*b.mine_slot].loaded > 0)
        engine::debug("bot", "bot ", name_of(b), ": lays a mine");
    b.intent->fire = true;
    ai.mine.reset();
    ai.mine_cooldown = 6.0f + 6.0f * ai.draw();
    ai.weapon_time = 0.0f;
}

}  // namespace vorl::bot::detail
