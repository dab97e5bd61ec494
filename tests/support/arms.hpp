#pragma once
// Weapons and bare character worlds for the melee and combat tests: a small item catalogue
// written in the test, and a world whose systems run frame by frame with their messages kept.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "engine/ecs.hpp"
#include "support/systems.hpp"

namespace arms {

using vorl::actor::WeaponKind;

// Item ids of the test catalogue.
enum : std::uint32_t {
    kKatana = 1,      // 40 damage, 2 m reach, no arc of its own
    kDagger = 2,      // 20 damage, 1.5 m reach
    kPistol = 3,      // 18 damage, control 100
    kPistolX2 = 4,    // 16 damage
    kShotgun = 5,     // 9 per pellet, control 50, effect 1
    kRifle = 6,       // 35 damage
    kFrag = 7,        // 150 damage
    kNoWeapon = 8,    // an item without weapon data
    kFrost = 601003,  // an smg whose rounds slow
};

inline vorl::actor::WeaponDef weapon(WeaponKind kind, std::uint32_t damage) {
    vorl::actor::WeaponDef w;
    w.kind = kind;
    w.damage = damage;
    return w;
}

inline vorl::actor::ItemCatalogue catalogue() {
    vorl::actor::ItemCatalogue c;
    auto add = [&](std::uint32_t id, std::optional<vorl::actor::WeaponDef> w) {
        vorl::actor::ItemDef item;
        item.id = id;
        item.weapon = w;
        c.items[id] = item;
    };
    auto katana = weapon(WeaponKind::Katana, 40);
    katana.delay = 500;
    katana.range = 200;
    add(kKatana, katana);
    auto dagger = weapon(WeaponKind::Dagger, 20);
    dagger.delay = 350;
    dagger.range = 150;
    add(kDagger, dagger);
    auto pistol = weapon(WeaponKind::Pistol, 18);
    pistol.ctrl_ability = 100;
    add(kPistol, pistol);
    add(kPistolX2, weapon(WeaponKind::PistolX2, 16));
    auto shotgun = weapon(WeaponKind::Shotgun, 9);
    shotgun.ctrl_ability = 50;
    shotgun.effect_id = 1;
    add(kShotgun, shotgun);
    add(kRifle, weapon(WeaponKind::Rifle, 35));
    add(kFrag, weapon(WeaponKind::Frag, 150));
    add(kNoWeapon, std::nullopt);
    add(kFrost, weapon(WeaponKind::Smg, 10));
    return c;
}

inline engine::GlobalTransform global_at(glm::vec3 at) {
    engine::GlobalTransform g;
    g.matrix[3] = glm::vec4(at, 1.0f);
    return g;
}

// Every message of one type written since the last look.
template <class M>
struct Inbox {
    std::uint64_t cursor = 0;
    std::vector<M> seen;
    void take(engine::World& w) {
        for (const M* m : w.resource<engine::Messages<M>>()->collect(cursor)) seen.push_back(*m);
    }
};

// A bare world with a clock of fixed frames: the systems run in the order added, then every
// message buffer moves on as the engine does at the start of a frame.
struct Frames {
    engine::World w;
    std::vector<test_support::Sys> systems;
    std::vector<std::function<void()>> updates;
    float dt = 1.0f / 60.0f;

    Frames() { w.insert_resource(engine::Time<>{}); }
    template <class M>
    void message() {
        w.insert_resource(engine::Messages<M>{});
        updates.push_back([this] { w.resource_mut<engine::Messages<M>>()->update(); });
    }
    template <class M>
    void write(M m) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(m));
    }
    template <class F>
    void add(F f) {
        systems.push_back(test_support::add_system(w, f));
    }
    float now() const { return w.resource<engine::Time<>>()->elapsed_secs(); }
    // One frame: the clock moves on by dt, the systems run.
    void frame() {
        for (auto& u : updates) u();
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        for (const auto& s : systems) s.run();
    }
};

}  // namespace arms
