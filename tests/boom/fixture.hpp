/*
 * Gives each explosion test its own world and lets it drive the systems by hand. The constructor
 * puts the resources in place and runs setup, which the look depends on. A case then writes a
 * blast with boom() and runs burst_sys, or spawns pieces itself, and calls advance() before
 * motion() or one single system. shakes() and clear() empty what is left over, so one world can
 * serve several cases.
 */
#pragma once
// A world with the explosion systems over a floor (y = 0) and a wall (x = 2, facing -X), the
// look built once, the clock moved by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "boom/boom.hpp"
#include "gfx/settings/settings.hpp"
#include "support/systems.hpp"

namespace vorl::boom::test {

using engine::Entity;

inline col::MapCollision floor_and_wall() {
    // Corner order matters: the cross product of the edges points down for the floor and to +X for
    // the wall, away from the side that is hit.
    const col::Face faces[] = {
        {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}},
        {{-40, 0, -40}, {40, 0, 40}, {-40, 0, 40}},
        {{2, 0, -40}, {2, 8, -40}, {2, 8, 40}},
        {{2, 0, -40}, {2, 8, 40}, {2, 0, 40}},
    };
    return col::build(faces);
}

struct Blasts {
    // Must stay the first member: the systems below are registered in it while the members are
    // initialised.
    engine::World w;
    test_support::Sys setup_sys = test_support::add_system(w, &setup);
    test_support::Sys burst_sys = test_support::add_system(w, &burst);
    test_support::Sys puffs_sys = test_support::add_system(w, &puffs);
    test_support::Sys rings_sys = test_support::add_system(w, &rings);
    test_support::Sys sparks_sys = test_support::add_system(w, &sparks);
    test_support::Sys chunks_sys = test_support::add_system(w, &chunks);

    Blasts() {
        w.init_resource<engine::Time<>>();
        w.init_resource<Images>();
        w.init_resource<Meshes>();
        w.init_resource<Materials>();
        w.init_resource<engine::Messages<Boom>>();
        w.init_resource<engine::Messages<game::CameraShake>>();
        w.insert_resource(floor_and_wall());
        setup_sys.run();
    }
    Look& look() { return *w.resource_mut<Look>(); }
    // The profile's explosions amount; none: no profile at all.
    void amount(std::optional<float> a) {
        if (!a) {
            w.remove_resource<profile::Profile>();
            return;
        }
        profile::Profile p;
        p.graphics.sliders[gfx::kExplosions] = *a;
        w.insert_resource(std::move(p));
    }
    void advance(float seconds) {
        // Goes through double and drops the fraction: 0.2f becomes 200000002 ns, 0.01f becomes
        // 9999999 ns.
        w.resource_mut<engine::Time<>>()->advance_by(std::int64_t(double(seconds) * 1e9));
    }
    void boom(glm::vec3 at, bool fire = true, float radius = 4.0f) {
        w.resource_mut<engine::Messages<Boom>>()->write(Boom{at, radius, fire});
    }
    void motion() {
        puffs_sys.run();
        rings_sys.run();
        sparks_sys.run();
        chunks_sys.run();
    }
    template <class C>
    std::size_t count() {
        return engine::Query<Entity, engine::With<C>>(w).count();
    }
    std::vector<game::CameraShake> shakes() {
        std::vector<game::CameraShake> out;
        auto* m = w.resource_mut<engine::Messages<game::CameraShake>>();
        // Reads from the very start; the clear() below keeps the next call from returning the same
        // shakes again.
        std::uint64_t cursor = 0;
        m->read_from(cursor, [&](const game::CameraShake& s) { out.push_back(s); });
        m->clear();
        return out;
    }
    // Every piece gone, the generator back at its seed: a clean start for the next case.
    void clear() {
        // Collected first, so that no entity is despawned while the world's list is being walked.
        std::vector<Entity> doomed;
        for (Entity e : w.entities()) doomed.push_back(e);
        for (Entity e : doomed) w.despawn(e);
        look().scorches.clear();
        look().rng = 0xB00B5EEDu;
        w.resource_mut<engine::Messages<game::CameraShake>>()->clear();
    }
};

}  // namespace vorl::boom::test
