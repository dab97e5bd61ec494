// Fire resolution: the spread of each character's shots and the pellets of every firearm shot.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "combat/detail/rules.hpp"
#include "combat/detail/systems.hpp"
#include "game/trace.hpp"

namespace vorl::combat {

using namespace engine;

namespace {

constexpr float kRange = 200.0f;                // nothing farther is hit
constexpr std::uint32_t kFrostRounds = 601003;  // slows what it hits
constexpr std::uint32_t kSeed = 0x2545F491u;

// A character as it stood when resolve_fire began; the shots of one frame are tested against the
// same snapshot.
struct Target {
    Entity entity;
    glm::vec3 feet{0.0f};
    std::optional<game::Team> team;
    game::HitShape shape;
};

// One character struck by a shot: the first pellet to land fixes where and from where.
struct Struck {
    Entity target;
    glm::vec3 point{0.0f};
    glm::vec3 dir{0.0f};
    float amount = 0.0f;
};

}  // namespace

void track_spread(Res<Time<>> time,
                  Query<Entity, const GlobalTransform&, Spread*, With<game::Vitals>> characters,
                  Commands commands) {
    const float dt = time->delta_secs();
    // Exponential smoothing with a time constant of 0.1 s, independent of the frame rate: two
    // steps of dt/2 close the same gap as one of dt. At 60 frames per second k is about 0.15.
    const float k = 1.0f - std::exp(-10.0f * dt);
    characters.each([&](Entity e, const GlobalTransform& place, Mut<Spread> spread) {
        const glm::vec3 p = place.translation();
        // The first update just records the position; speed needs two positions, so smoothing
        // begins at a later update.
        if (!spread) {
            Spread fresh;
            fresh.last_pos = p;
            commands.entity(e).insert(fresh);
            return;
        }
        Spread& s = *spread;
        // A zero time step would divide by zero, so the smoothed values then stay as they are.
        if (dt > 0.0f) {
            const glm::vec3 v = (p - s.last_pos) / dt;
            // Running at 6 m/s gives 0.6; the cap keeps a sudden jump in position, such as a
            // teleport, from counting as more than full speed.
            const float movement = std::min(std::sqrt(v.x * v.x + v.z * v.z) / 10.0f, 1.0f);
            // Being airborne is judged by vertical speed above 3 m/s, not by ground contact, so
            // near the top of a jump the value falls back toward 0.
            const float air = std::abs(v.y) > 3.0f ? 1.0f : 0.0f;
            s.movement += (movement - s.movement) * k;
            s.air += (air - s.air) * k;
        }
        s.last_pos = p;
    });
}

void resolve_fire(MessageReader<game::Fire> shots, MessageWriter<game::Damage> damage,
                  MessageWriter<game::Afflict> afflictions, MessageWriter<Vfx> vfx,
                  MessageWriter<game::Impact> impacts, Commands commands,
                  Res<actor::ActorData> data, OptRes<Fx> fx, Res<col::MapCollision> collision,
                  Res<Time<>> time,
                  Query<Entity, const GlobalTransform&, const game::Team*, const game::HitShape*,
                        With<game::Vitals>, Without<game::Dead>>
                      targets,
                  Query<Spread&, Has<game::Player>> spreads, Query<Hand&> hands,
                  Query<Entity, With<game::Protected>> protected_, Query<const game::Team&> teams,
                  Local<FireRandom> random, OptRes<game::Settings> settings) {
    auto fired = shots.read();
    if (fired.empty()) return;
    // A state of 0 means not yet seeded. The constant seed makes the random sequence start the
    // same way in each run.
    if (random->state == 0) random->state = kSeed;
    const float now = time->elapsed_secs();
    const bool static_spread = settings && settings->static_spread;

    // Living characters only, the shooter included: its entry supplies shooter_at and is skipped
    // when pellets are traced. Struck targets are looked up here again for the height of their
    // feet.
    std::vector<Target> set;
    targets.each([&](Entity e, const GlobalTransform& place, const game::Team* team,
                     const game::HitShape* shape) {
        set.push_back({e, place.translation(), team ? std::optional(*team) : std::nullopt,
                       shape ? *shape : game::kDefaultHitShape});
    });
    std::vector<Struck> struck;

    for (const game::Fire& shot : fired) {
        const actor::ItemDef* item = data->catalogue.item(shot.weapon);
        if (!item || !item->weapon) continue;
        const actor::WeaponDef& weapon = *item->weapon;
        const detail::Firearm* gun = detail::firearm_of(weapon.kind);
        if (!gun) continue;
        const float len = glm::length(shot.direction);
        // The negated test also refuses a NaN length, so the division below gets a finite,
        // positive value.
        if (!(len > 0.0f) || !std::isfinite(len)) continue;
        const glm::vec3 d = shot.direction / len;
        const float per_pellet = static_cast<float>(weapon.damage);

        // A shooter that is dead or has no health keeps its team: its pellets never strike its
        // team-mates.
        glm::vec3 shooter_at = shot.origin;
        for (const Target& t : set)
            if (t.entity == shot.shooter) shooter_at = t.feet;
        std::optional<game::Team> shooter_team;
        if (auto team = teams.get(shot.shooter)) shooter_team = *team;

        glm::vec2 flat(d.x, d.z);
        const float flat_len = glm::length(flat);
        // A shot straight up or down has no horizontal direction; zero then stands in for it, and
        // the knock-back has no strength.
        flat = flat_len > 0.0f ? flat / flat_len : glm::vec2(0.0f);

        float knock = 0.0f;
        if (fx && weapon.effect_id)
            if (auto it = fx->knockback.find(*weapon.effect_id); it != fx->knockback.end())
                knock = it->second * 0.01f;  // cm/s

        float s = 0.0f;
        bool player = false;
        std::uint32_t pattern = 0;
        // A shooter without a spread state fires with zero spread and is treated as no player, so
        // it gets neither fixed patterns nor a shot trace.
        if (auto spread = spreads.get(shot.shooter)) {
            auto [state, is_player] = *spread;
            player = is_player;
            const float ctrl =
                weapon.ctrl_ability ? static_cast<float>(*weapon.ctrl_ability) : 0.0f;
            // Changes the stored state as well as reading it, so it must run once per shot and not
            // once per pellet. A second shot in the same frame already sees the spread opened by
            // the first.
            const detail::ShotSpread opened = detail::open_spread(*state, now, ctrl);
            s = opened.spread;
            pattern = opened.pattern;
        }
        const std::uint32_t n = gun->pellets;
        if (n > 1) s *= 2.0f;

        const detail::Basis basis = detail::basis_around(d);
        struck.clear();
        std::uint32_t landed = 0;
        float nearest = kRange;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Fixed patterns are for players with the setting on; other shooters draw from the
            // shared random state, so the order of shots decides who gets which numbers.
            const detail::Offset offset = player && static_spread
                                              ? detail::fixed_offset(i, n, pattern)
                                              : detail::random_offset(random->state);
            const glm::vec3 p = detail::pellet_direction(d, basis, offset, s);
            const auto wall = col::raycast(*collision, shot.origin, p, kRange);
            // The wall's distance is the first bound, and a character must be strictly nearer to
            // be hit. With a wall at 12 m, an enemy at 10 m is struck and one at 14 m is covered.
            float best = wall ? wall->distance : kRange;
            const Target* hit = nullptr;
            for (const Target& t : set) {
                if (t.entity == shot.shooter) continue;
                auto at =
                    detail::ray_capsule(shot.origin, p, t.feet, t.shape.radius, t.shape.height);
                // A capsule that is not hostile never lowers best, so pellets pass through
                // team-mates to whatever stands behind them.
                if (at && *at < best && detail::hostile(shooter_team, t.team)) {
                    best = *at;
                    hit = &t;
                }
            }
            if (hit) {
                ++landed;
                nearest = std::min(nearest, best);
                // Pellets on the same character are merged into one entry: three pellets of 5
                // become a single hit of 15. The armour split is then made once, and there is one
                // wound and at most one kill per shot and target.
                auto same = std::find_if(struck.begin(), struck.end(),
                                         [&](const Struck& x) { return x.target == hit->entity; });
                if (same != struck.end())
                    same->amount += per_pellet;
                else
                    struck.push_back({hit->entity, shot.origin + p * best, p, per_pellet});
            } else if (wall) {
                vfx.write(Spark{wall->point, wall->normal});
                impacts.write({wall->point, wall->normal, shot.weapon, false});
            }
        }

        if (player)
            info("combat", "t=", game::fixed(now, 2), " shot: item ", shot.weapon, " ", gun->name,
                 " pellets ", n, " spread ", game::fixed(s, 4), "/m (", game::fixed(s * 10.0f, 2),
                 " m wide at 10 m), ", landed, " landed",
                 landed > 0 ? " (nearest " + game::fixed(nearest, 1) + " m)" : std::string());

        // 2 means no particular hand, for which select_hand returns all the muzzle points.
        std::uint8_t hand = 2;
        if (gun->two_guns) {
            if (auto h = hands.get(shot.shooter)) {
                // Flips between 0 and 1 before use, so the stored value is the hand that fires
                // now. Without a stored hand, the first shot uses 0 and the next one 1.
                h->hand ^= 1;
                hand = h->hand;
            } else {
                hand = 0;
                commands.entity(shot.shooter).insert(Hand{0});
            }
        }
        // Sent whether or not a pellet landed. The position, 0.6 m ahead of the shooter and 1.3 m
        // up, matters just when no muzzle node is found.
        vfx.write(Muzzle{hand, d, shooter_at + glm::vec3(0.6f * flat.x, 1.3f, 0.6f * flat.y),
                         shot.shooter, std::string(gun->muzzle)});

        for (const Struck& x : struck) {
            // Protected characters still stop pellets and count as landed in the trace, but take
            // no damage, slow, blood or push.
            if (protected_.contains(x.target)) continue;
            damage.write(
                {std::nullopt, x.target, shot.shooter, x.amount, shot.weapon, x.point, x.dir});
            if (shot.weapon == kFrostRounds)
                afflictions.write({x.target, shot.shooter, 7.0f, 0.5f, 0.0f, false, false});
            // Raises just the amount the blood effect shows, for hits 1.5 m or more above the
            // feet: 20 is shown as 30, while the damage written above stays 20.
            float shown = x.amount;
            for (const Target& t : set)
                if (t.entity == x.target && x.point.y - t.feet.y >= 1.5f) shown *= 1.5f;
            vfx.write(Blood{x.point, x.dir, shown});
            // The push follows the horizontal aim of the shot, not the struck pellet's own
            // direction, and never lifts the target.
            if (knock > 0.0f)
                commands.entity(x.target).insert(
                    game::Push{glm::vec3(flat.x * knock, 0.0f, flat.y * knock)});
        }
    }
}

}  // namespace vorl::combat
