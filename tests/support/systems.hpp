#pragma once
// Running systems on a bare world, one at a time, as tests drive them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ecs.hpp"

namespace test_support {

// A system registered once, so that its own state, message cursors and change ticks last
// between runs.
struct Sys {
    engine::World* world = nullptr;
    engine::SystemId id;
    void run() const {
        auto r = world->run_system(id);
        ASSERT_TRUE(r.ok()) << r.error().text;
    }
};

template <class F>
Sys add_system(engine::World& w, F f) {
    return {&w, w.register_system_box(engine::make_system(f))};
}

// Every message of the type written so far, oldest first.
template <class T>
std::vector<T> read_all(const engine::World& w) {
    std::vector<T> out;
    std::uint64_t cursor = 0;
    w.resource<engine::Messages<T>>()->read_from(cursor, [&](const T& m) { out.push_back(m); });
    return out;
}

// Write access to a component as another system would have it: newer than every last run.
template <class C>
C& edit(engine::World& w, engine::Entity e) {
    w.increment_change_tick();
    return *w.get_mut<C>(e);
}

// The tick at which the entity's component last changed; 0 without one.
template <class C>
engine::Tick changed_at(const engine::World& w, engine::Entity e) {
    const engine::Tick* t = w.changed_tick(e, engine::type_id<C>());
    return t ? *t : 0;
}

}  // namespace test_support
