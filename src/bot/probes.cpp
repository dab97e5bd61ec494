// The bot's probes of the map and the world.
#include "bot/probes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "game/angles.hpp"
#include "nav/nav.hpp"

namespace vorl::bot {

namespace {

// Answers the bots' questions about the world with ray and sphere casts: whether a way is
// walkable, which heading is free, where a wall is and how a grenade would fly. Beside these it
// picks enemies and pickups and plays timed input scripts into an intent. The functions keep no
// state of their own; script_step advances the ScriptRun its caller holds. Comparisons are often
// written so that a NaN fails them, and a probe without a result returns nullopt or false.
constexpr glm::vec3 down{0.0f, -1.0f, 0.0f};

// a < b in the IEEE total order, where NaNs sort beyond the infinities by their sign.
bool total_less(float a, float b) {
    auto key = [](float x) {
        const auto bits = std::bit_cast<std::int32_t>(x);
        // Flipping the lower bits of a negative float reverses its order, since a larger magnitude
        // must sort lower: -2 comes before -1, and -0 before +0.
        return bits < 0 ? std::int32_t(bits ^ 0x7FFFFFFF) : bits;
    };
    return key(a) < key(b);
}

bool hits(const col::MapCollision& collision, glm::vec3 origin, glm::vec3 dir, float max) {
    return col::raycast(collision, origin, dir, max).has_value();
}

// Whether a character of team (kind, number) fights one of `other`; kind 0xFF is no team.
bool is_enemy(std::uint8_t own_kind, std::uint8_t own_number,
              const std::optional<game::Team>& other) {
    // Without a team on either side, everybody is an enemy.
    if (own_kind == 0xFF || !other) return true;
    const auto kind = static_cast<std::uint8_t>(other->kind);
    if (own_kind == static_cast<std::uint8_t>(game::Team::Kind::Duel)) {
        if (other->kind != game::Team::Kind::Duel) return true;
        return other->number == own_number;
    }
    return kind != own_kind;
}

// A grenade's sphere and its flight per step, 30 steps a second.
constexpr float grenade_radius = 0.1f;
constexpr float steps_per_second = 30.0f;
// The speed lost to gravity in one step, about 0.47 m/s.
constexpr float gravity_step = 14.0f / 30.0f;

// The number of 1/30 s steps in `seconds`, saturated; a negative or NaN time gives none.
std::uint32_t step_count(float seconds) {
    const float n = seconds * steps_per_second;
    // Written as a negation so that NaN also gives 0. Fractions are cut: 0.05 s is 1.5 steps and
    // gives 1.
    if (!(n >= 1.0f)) return 0;
    if (n >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(n);
}

}  // namespace

// Both points are at foot height. Walkable means at most 30 m long, nothing in the way at the
// waist, and floor along the line without big steps.
bool ground_probe(const col::MapCollision& collision, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float d = glm::length(ab);
    if (!(d <= 30.0f)) return false;
    if (d < 0.001f) return true;
    if (hits(collision, a + glm::vec3(0.0f, 0.9f, 0.0f), ab, d)) return false;  // waist high

    // Samples lie at most 1 m apart: 2.5 m gives three, every 0.83 m.
    const int n = static_cast<int>(std::ceil(d));
    float prev = a.y;
    for (int i = 1; i <= n; ++i) {
        // Each ray starts 0.6 m above the straight line and ends 1.4 m below it, so floor that
        // leaves the line further is a hole.
        const glm::vec3 p = a + ab * (float(i) / float(n)) + glm::vec3(0.0f, 0.6f, 0.0f);
        const auto floor = col::raycast(collision, p, down, 2.0f);
        if (!floor) return false;                                   // a hole
        if (std::fabs(floor->point.y - prev) > 0.7f) return false;  // a step too high or deep
        // Compared with the previous sample and not the start, so a long slope passes while a
        // single step over 0.7 m fails.
        prev = floor->point.y;
    }
    return true;
}

bool ground_probe(const col::MapCollision& collision, glm::vec3 from, float base, float angle_deg,
                  float distance_cm) {
    // The angle is in degrees and is subtracted from a heading in radians; 250 cm become 2.5 m.
    const float heading = base - angle_deg * game::kPi / 180.0f;
    return ground_probe(collision, from, from + game::forward_of(heading) * (distance_cm * 0.01f));
}

bool step_clear(const col::MapCollision& collision, glm::vec3 p, float h) {
    const glm::vec3 f = game::forward_of(h);
    if (hits(collision, p + glm::vec3(0.0f, 0.6f, 0.0f), f, 1.2f)) return false;
    // Looks for floor 1.5 m ahead, just past the stretch tested for walls, down to 2 m below the
    // feet.
    return hits(collision, p + 1.5f * f + glm::vec3(0.0f, 0.5f, 0.0f), down, 2.5f);
}

std::optional<float> free_heading(const col::MapCollision& collision, glm::vec3 p, float base,
                                  float side, std::span<const float> offsets) {
    for (const float o : offsets) {
        // The offsets' order is the preference. With base 0, side 1 and offsets 0 and 0.5 the
        // tries are 0, 0, 0.5 and -0.5; side -1 swaps each pair.
        for (const float h : {base + o * side, base - o * side})
            if (step_clear(collision, p, h)) return h;
    }
    return std::nullopt;
}

std::optional<float> find_wall(const col::MapCollision& collision, glm::vec3 p, float yaw,
                               std::span<const float> offsets) {
    for (const float o : offsets) {
        const glm::vec3 f = game::forward_of(o + yaw);
        const auto hit = col::raycast(collision, p + glm::vec3(0.0f, 0.9f, 0.0f), f, 4.0f);
        // The wall must be more than 1.5 m and at most 4 m away, which leaves room for a run-up.
        if (!hit || !(hit->distance > 1.5f)) continue;
        const glm::vec3 n = hit->normal;
        // Nearly upright, and met within about 37 degrees of head-on.
        if (!(std::fabs(n.y) < 0.3f) || !(-glm::dot(f, n) > 0.8f)) continue;
        // A second ray at 3 m height must hit too, so low walls and crates do not count.
        if (!hits(collision, p + glm::vec3(0.0f, 3.0f, 0.0f), f, hit->distance + 0.5f)) continue;
        // The heading straight into the wall, not its normal's: a normal along +z gives 0, which
        // faces -z in the convention sweep_probe uses.
        return std::atan2(n.x, n.z);
    }
    return std::nullopt;
}

std::optional<WallProbe> probe_ring(const col::MapCollision& collision, glm::vec3 node, int k) {
    const auto probe = nav::probe_ring(collision, node, k);
    if (!probe) return std::nullopt;
    return WallProbe{probe->normal, probe->kick_point};
}

std::optional<ThrowCandidate> sweep_probe(const col::MapCollision& collision, glm::vec3 thrower,
                                          glm::vec3 target, float heading, float flight_time,
                                          float radius, int pitch_index) {
    // Index 0 is -0.3 rad and index 14 is 1.1 rad.
    const float pitch = 0.1f * float(pitch_index) - 0.3f;
    const glm::vec3 dir(-std::sin(heading) * std::cos(pitch), std::sin(pitch),
                        -std::cos(heading) * std::cos(pitch));
    glm::vec3 pos = thrower + glm::vec3(0.0f, 1.3f, 0.0f) + 0.5f * dir;
    // The throw is lifted above the aim, then scaled, so the speed is 10 m/s at any pitch.
    glm::vec3 v = glm::normalize(dir + glm::vec3(0.0f, 0.3f, 0.0f)) * 10.0f;
    const float offsets[] = {0.0f};

    const std::uint32_t n = step_count(flight_time);
    for (std::uint32_t i = 0; i < n; ++i) {
        v.y -= gravity_step;
        const glm::vec3 step = v / steps_per_second;
        const auto hit = col::sweep_spheres(collision, pos, step, grenade_radius, offsets);
        if (!hit) {
            pos += step;
            continue;
        }
        // Moves to the point of contact and drops the rest of the step.
        pos += glm::normalize(step) * hit->distance;
        const glm::vec3 nrm = hit->normal;
        const float vn = glm::dot(v, nrm);
        // The part along the surface keeps 0.6 and the part into it turns round with 0.45: (6, -4,
        // 0) on level floor becomes (3.6, 1.8, 0).
        v = (v - vn * nrm) * 0.6f - vn * nrm * 0.45f;
        if (nrm.y > 0.7f && glm::length(v) < 1.0f) break;  // it rests
    }

    const float miss = glm::distance(pos, target + glm::vec3(0.0f, 0.9f, 0.0f));
    // The grenade must end within 0.6 of the radius of the target's middle and beyond the full
    // radius from the thrower's feet. With a radius of 5 m that means under 3 m and over 5 m.
    if (!(0.6f * radius > miss) || !(glm::distance(pos, thrower) > radius)) return std::nullopt;
    return ThrowCandidate{miss, pitch};
}

std::optional<float> solve_throw(const col::MapCollision& collision, glm::vec3 thrower,
                                 glm::vec3 target, float heading, float flight_time, float radius) {
    std::optional<ThrowCandidate> best;
    for (int i = 0; i < 15; ++i) {
        const auto c = sweep_probe(collision, thrower, target, heading, flight_time, radius, i);
        // Only a smaller miss replaces the best, so on a tie the lower pitch stays.
        if (c && (!best || total_less(c->miss, best->miss))) best = c;
    }
    if (!best) return std::nullopt;
    return best->pitch;
}

Enemy nearest_enemy(std::span<const EnemyCandidate> candidates, engine::Entity self,
                    std::uint8_t own_kind, std::uint8_t own_number, glm::vec3 own_pos, Enemy best) {
    auto dist2 = [&](glm::vec3 p) {
        const glm::vec3 d = p - own_pos;
        return glm::dot(d, d);
    };
    // The enemy passed in sets the bar: a candidate must be strictly nearer, and if none is, that
    // enemy comes back unchanged. Squared distances suffice for comparing.
    float best_d2 = dist2(best.pos);
    for (const EnemyCandidate& c : candidates) {
        if (c.entity == self || !is_enemy(own_kind, own_number, c.team)) continue;
        const float d2 = dist2(c.pos);
        if (total_less(d2, best_d2)) {
            best = {c.entity, c.pos};
            best_d2 = d2;
        }
    }
    return best;
}

bool smoke_blocks(std::span<const SmokeBall> clouds, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    // The floor avoids a division by zero when both points coincide.
    const float len2 = std::max(glm::dot(ab, ab), 0.000001f);
    for (const SmokeBall& c : clouds) {
        // Finds the segment's point nearest to the centre. From (0, 0, 0) to (10, 0, 0) with a
        // cloud at (4, 0, 3), t is 0.4 and the distance 3, so a radius of 3.5 blocks and 3 does
        // not.
        const float t = std::clamp(glm::dot(c.centre - a, ab) / len2, 0.0f, 1.0f);
        if (c.radius > glm::distance(a + t * ab, c.centre)) return true;
    }
    return false;
}

bool wants_pickup(const pickup::WorldItem& item, const game::Vitals& vitals,
                  const game::Loadout& loadout, const actor::ActorData& data) {
    // An item whose timer still runs is not worth the walk.
    if (item.timer > 0.0f) return false;
    switch (item.kind) {
        case pickup::WorldItemKind::Hp:
            return vitals.max_hp > vitals.hp;
        case pickup::WorldItemKind::Ap:
            return vitals.max_ap > vitals.ap;
        default:
            break;
    }
    for (const game::Weapon& w : loadout.weapons) {
        // Unknown items and weapons without a magazine never need ammunition and are passed over.
        const actor::ItemDef* def = data.catalogue.item(w.item);
        if (!def || !def->weapon || def->weapon->magazine == 0) continue;
        // The reserve a full load carries: the maximum less a magazine, or three magazines.
        if (w.reserve < actor::full_rounds(*def->weapon).reserve) return true;
    }
    return false;
}

std::vector<std::size_t> firearm_slots(const game::Loadout& loadout, const actor::ActorData& data,
                                       std::size_t first, std::size_t end) {
    std::vector<std::size_t> out;
    // Slots from first up to but not including end; an end past the loadout is harmless.
    for (std::size_t i = first; i < end && i < loadout.weapons.size(); ++i) {
        const game::Weapon& w = loadout.weapons[i];
        // An empty magazine rules a gun out even if it has rounds in reserve.
        if (w.loaded == 0) continue;
        const actor::ItemDef* def = data.catalogue.item(w.item);
        if (!def || !def->weapon) continue;
        if (actor::is_gun(def->weapon->kind)) out.push_back(i);
    }
    return out;
}

bool needs_gun(std::string_view script) {
    return script.find('G') != std::string_view::npos;
}

std::string slot_key_text(std::optional<std::size_t> slot) {
    // Slots count from 0 and keys from 1, so slot 0 gives "1"; no slot gives an empty text.
    return slot ? std::to_string(*slot + 1) : std::string();
}

namespace {

// The inputs a script drives; the aim stays the brain's.
void clear_inputs(game::Intent& intent) {
    intent.switch_to.reset();
    intent.move = glm::vec2(0.0f);
    intent.emote.reset();
    intent.jump = intent.fire = intent.reload = intent.guard = intent.dash = intent.taunt = false;
}

}  // namespace

bool script_step(ScriptRun& run, float now, game::Intent& intent) {
    const float t = now - run.started;
    // Before its start time the script holds the inputs neutral, and it counts as running if it
    // has steps.
    if (t < 0.0f) {
        clear_inputs(intent);
        return run.index < run.steps.size();
    }
    // before is the total length of the finished steps. With steps of 0.1, 0.2 and 0.1 s and t =
    // 0.25, the first is passed and the second plays until 0.3. A long frame can skip a short step
    // entirely.
    while (run.index < run.steps.size() && run.before + run.steps[run.index].seconds <= t) {
        run.before += run.steps[run.index].seconds;
        ++run.index;
    }
    if (run.index >= run.steps.size()) {
        // Releases the last step's buttons, which would otherwise stay held.
        clear_inputs(intent);
        return false;
    }
    const actor::ScriptStep& step = run.steps[run.index];
    intent.switch_to = step.switch_to ? std::optional<std::size_t>(*step.switch_to) : std::nullopt;
    // Opposite keys cancel out, and a diagonal is shortened to length 1.
    glm::vec2 move(float(step.right) - float(step.left), float(step.forward) - float(step.back));
    const float len = glm::length(move);
    if (len > 1.0f) move /= len;
    intent.move = move;
    intent.emote = step.emote ? std::optional<std::string>(step.emote) : std::nullopt;
    intent.jump = step.jump;
    intent.fire = step.fire;
    intent.reload = step.reload;
    intent.guard = step.guard;
    intent.dash = step.dash;
    intent.taunt = step.taunt;
    return true;
}

glm::vec3 forward_of(const glm::quat& rotation) {
    return rotation * glm::vec3(0.0f, 0.0f, -1.0f);
}

}  // namespace vorl::bot
