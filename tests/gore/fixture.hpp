/*
 * Sets up a small world in which each gore system can be run alone or as a whole frame. A test
 * queues hits or spawns entities, moves the clock, runs systems, then counts components or reads
 * the Gore resource. All systems share that one world, and time passes only through advance(),
 * which comes before the run that should see it.
 */
#pragma once
// A world with the gore systems on a floor (y = 0) and a wall (x = 2, facing -X), its clock moved
// by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "gore/gore.hpp"
#include "support/systems.hpp"

namespace vorl::gore::test {

using engine::Entity;

inline col::MapCollision floor_and_wall() {
    // Two triangles make each rectangle. Both surfaces wind alike: the cross product of a
    // triangle's first two edges points to +X for the wall, opposite to the side it faces, and to
    // -Y for the floor.
    const col::Face faces[] = {
        {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}},
        {{-20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
        {{2, 0, -20}, {2, 6, -20}, {2, 6, 20}},
        {{2, 0, -20}, {2, 6, 20}, {2, 0, 20}},
    };
    return col::build(faces);
}

struct Blood {
    // Must stay the first member, since the initialisers below register their systems in it.
    engine::World w;
    test_support::Sys setup_sys = test_support::add_system(w, &setup);
    test_support::Sys spray_sys = test_support::add_system(w, &spray);
    test_support::Sys fly_sys = test_support::add_system(w, &fly);
    test_support::Sys mist_sys = test_support::add_system(w, &mist);
    test_support::Sys drips_sys = test_support::add_system(w, &drips);
    test_support::Sys pools_sys = test_support::add_system(w, &pools);
    test_support::Sys bleed_sys = test_support::add_system(w, &bleed);
    test_support::Sys age_sys = test_support::add_system(w, &age);

    Blood() {
        w.init_resource<engine::Time<>>();
        w.init_resource<Images>();
        w.init_resource<Meshes>();
        w.init_resource<Materials>();
        w.init_resource<engine::Messages<combat::Vfx>>();
        w.insert_resource(game::Settings{});
        w.insert_resource(floor_and_wall());
        // Runs last, once the resources above exist; gore() dereferences its pointer unchecked and
        // relies on this run.
        setup_sys.run();
    }
    Gore& gore() { return *w.resource_mut<Gore>(); }
    void advance(float seconds) {
        // The product is cut to whole nanoseconds: 0.25f gives exactly 250000000, but 0.02f gives
        // 19999999.
        w.resource_mut<engine::Time<>>()->advance_by(std::int64_t(double(seconds) * 1e9));
    }
    void realistic(bool on) { w.resource_mut<game::Settings>()->realistic_blood = on; }
    void hit(glm::vec3 at, glm::vec3 dir, float amount) {
        w.resource_mut<engine::Messages<combat::Vfx>>()->write(combat::Blood{at, dir, amount});
    }
    // One frame of the chain, in its order.
    void frame() {
        spray_sys.run();
        fly_sys.run();
        mist_sys.run();
        drips_sys.run();
        pools_sys.run();
        bleed_sys.run();
        age_sys.run();
    }
    template <class C>
    std::size_t count() {
        return engine::Query<Entity, engine::With<C>>(w).count();
    }
    // Stain placement as the spray and the flight call it.
    void stain(glm::vec3 at, glm::vec3 normal, glm::vec3 velocity, float size) {
        engine::Commands commands(w);
        place_stain(gore(), commands, at, normal, velocity, size);
        // The commands are only queued until this flush, so the stain can be counted on return.
        w.flush_commands();
    }
};

// The state after n draws from `state`.
inline std::uint32_t after_draws(std::uint32_t state, int n) {
    // The state is a by-value copy, so the caller's generator does not move; n = 0 returns it
    // unchanged.
    for (int i = 0; i < n; ++i) rand_unit(state);
    return state;
}

}  // namespace vorl::gore::test
