#pragma once
// One bot and its world filled by hand for the weapon and throw steps: a small item catalogue,
// an open floor, the bot's components and the characters around it. `frame()` runs the steps of
// the fighting in the brain's order, and the character's weapon switch follows the request.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "bot/detail/brain.hpp"
#include "col/shapes.hpp"
#include "engine/log.hpp"

namespace fighter {

using namespace vorl;
using actor::WeaponKind;
using bot::detail::Candidate;

// Item ids of the test catalogue.
enum : std::uint32_t {
    kKatana = 1,  // 2 m reach
    kDagger,      // no reach of its own
    kPistol,
    kShotgun,
    kRifle,
    kFrag,   // 4 m landing radius
    kFlash,  // 2.2 s fuse, 5 m radius
    kSmoke,
    kMine,
    kMedikit,
    kPlain,  // an item without weapon data
    kUnknown = 999,
};

inline actor::ActorData data() {
    actor::ActorData d;
    auto add = [&](std::uint32_t id, WeaponKind kind, std::optional<std::uint32_t> range = {},
                   std::optional<std::uint32_t> fuse = {}) {
        actor::ItemDef item;
        item.id = id;
        item.weapon = actor::WeaponDef{};
        item.weapon->kind = kind;
        item.weapon->range = range;
        item.weapon->handweaponlife = fuse;
        d.catalogue.items[id] = item;
    };
    add(kKatana, WeaponKind::Katana, 200);
    add(kDagger, WeaponKind::Dagger);
    add(kPistol, WeaponKind::Pistol);
    add(kShotgun, WeaponKind::Shotgun);
    add(kRifle, WeaponKind::Rifle);
    add(kFrag, WeaponKind::Frag, 400);
    add(kFlash, WeaponKind::Flashbang, 500, 2200);
    add(kSmoke, WeaponKind::Smoke);
    add(kMine, WeaponKind::Mine);
    add(kMedikit, WeaponKind::Medikit);
    actor::ItemDef plain;
    plain.id = kPlain;
    d.catalogue.items[kPlain] = plain;
    return d;
}

inline col::MapCollision open_floor() {
    std::vector<col::Face> faces;
    col::test::floor_at(faces, 0.0f, -40.0f, -40.0f, 40.0f, 40.0f);
    return col::build(faces);
}

inline game::Weapon slot(std::uint32_t item, std::uint32_t loaded = 10,
                         std::uint32_t reserve = 30) {
    return {item, loaded, reserve};
}

// The heading from a to b (forward (-sin h, 0, -cos h)).
inline float heading(glm::vec3 a, glm::vec3 b) {
    return std::atan2(-(b.x - a.x), -(b.z - a.z));
}

// A bot state whose next draw satisfies `wanted` (the draws of the steps are then known).
inline std::uint32_t rng_where(const std::function<bool(bot::BotAi&)>& wanted) {
    for (std::uint32_t seed = 1;; seed += 2) {
        bot::BotAi probe;
        probe.rng = seed;
        if (wanted(probe)) return seed;
    }
}

// Every log line written while it lives.
struct Lines {
    engine::LogCapture capture;
    engine::LogLevel before = engine::log_level();
    Lines() {
        engine::set_log_level(engine::LogLevel::Debug);
        engine::capture_log_lines(&capture);
    }
    ~Lines() {
        engine::capture_log_lines(nullptr);
        engine::set_log_level(before);
    }
    bool has(const std::string& text) const { return capture.err.find(text) != std::string::npos; }
};

struct Bench {
    actor::ActorData items = data();
    col::MapCollision collision = open_floor();
    std::string name = "Ada";
    engine::Entity self{1, 0};
    glm::vec3 pos{0.0f};
    bot::BotAi ai;
    game::Intent intent;
    game::Loadout loadout;
    game::Vitals vitals;
    game::Motor motor;
    std::optional<game::Team> team;
    bool flashed = false;
    bool visible = true;
    std::vector<Candidate> others;      // the target query besides the bot
    std::optional<std::size_t> target;  // index into `others`
    bot::detail::Motion target_motion;
    bot::detail::Motion own;
    // what the movement steps fill
    bool lining_up = false;
    bool dash_attack = false;
    float s = 0.5f;
    float dt = 1.0f / 60.0f;
    bool follow_switch = true;  // the character takes up a requested slot before the next frame

    std::vector<Candidate> query;
    bot::detail::Frame f;
    bot::detail::Self b;

    Bench() {
        motor.grounded = true;
        ai.reaction = 0.0f;
        ai.throw_cooldown = 0.0f;
        ai.mine_cooldown = 0.0f;
        ai.gun_tech_cooldown = 0.0f;
        ai.launch_cooldown = 0.0f;
    }

    // A character of the target query; the first one added becomes the target.
    std::size_t add(glm::vec3 at, std::optional<game::Team> t = {}) {
        others.push_back({engine::Entity{std::uint32_t(10 + others.size()), 0}, at, t});
        if (!target) target = others.size() - 1;
        return others.size() - 1;
    }

    // Fresh frame values, as the brain builds them before the steps.
    void begin(bot::detail::Frame* shared = nullptr) {
        query.assign(1, Candidate{self, pos, team});
        query.insert(query.end(), others.begin(), others.end());
        if (!shared) {
            f = {};
            f.dt = dt;
            f.s = s;
            f.data = &items;
            f.collision = &collision;
            f.targets = query;
        }
        b = {};
        b.entity = self;
        b.name = &name;
        b.pos = pos;
        b.intent = &intent;
        b.ai = &ai;
        b.loadout = &loadout;
        b.vitals = &vitals;
        b.team = team;
        b.flashed = flashed;
        b.motor = &motor;
        b.own = own;
        if (target) {
            b.target = others[*target];
            b.target_motion = target_motion;
            b.d = bot::detail::ground_distance(pos, others[*target].pos);
            b.visible = visible;
        }
        b.lining_up = lining_up;
        b.dash_attack = dash_attack;
    }

    // The fighting steps of one frame; the yaw is what the movement wrote.
    void steps(bot::detail::Frame& frame) {
        using namespace bot::detail;
        intent.yaw = ai.yaw;
        mine_bookkeeping(frame, b);
        find_melee_slot(frame, b);
        choose_weapon(frame, b);
        smoke_check(frame, b);
        throws(frame, b);
        aim(frame, b);
        fight(frame, b);
        lay_mine(frame, b);
        if (follow_switch && intent.switch_to && *intent.switch_to < loadout.weapons.size())
            loadout.current = *intent.switch_to;
    }

    void frame() {
        begin();
        steps(f);
    }
};

// A grenade flown from `thrower` at `heading` and `pitch` for `seconds`, bouncing on the map:
// thrown from 1.3 m up, half a metre ahead of the hand, at 10 m/s, under 14 m/s² of gravity,
// in `rate` steps a second (the game flies it once a frame).
inline glm::vec3 fly_grenade(const col::MapCollision& c, glm::vec3 thrower, float heading,
                             float pitch, float seconds, float rate = 30.0f) {
    const glm::vec3 dir(-std::sin(heading) * std::cos(pitch), std::sin(pitch),
                        -std::cos(heading) * std::cos(pitch));
    glm::vec3 p = thrower + glm::vec3(0.0f, 1.3f, 0.0f) + 0.5f * dir;
    glm::vec3 v = glm::normalize(dir + glm::vec3(0.0f, 0.3f, 0.0f)) * 10.0f;
    const float ball[] = {0.0f};
    const int steps = static_cast<int>(seconds * rate);
    for (int i = 0; i < steps; ++i) {
        v.y -= 14.0f / rate;
        const glm::vec3 step = v / rate;
        const auto hit = col::sweep_spheres(c, p, step, 0.1f, ball);
        if (!hit) {
            p += step;
            continue;
        }
        p += glm::normalize(step) * hit->distance;
        const float vn = glm::dot(v, hit->normal);
        v = (v - vn * hit->normal) * 0.6f - vn * hit->normal * 0.45f;
        if (hit->normal.y > 0.7f && glm::length(v) < 1.0f) break;
    }
    return p;
}

}  // namespace fighter
