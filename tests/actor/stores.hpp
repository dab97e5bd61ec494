#pragma once
// The asset stores that building a character fills, and a level and character data on the
// generated sample, for tests that spawn characters on a bare application.
#include "actor/actor.hpp"
#include "actor/fixture.hpp"
#include "engine/app.hpp"
#include "engine/render/render.hpp"

namespace actor_test {

inline void init_character_stores(engine::App& app) {
    app.init_asset<engine::render::Mesh>();
    app.init_asset<engine::render::Image>();
    app.init_asset<engine::render::StandardMaterial>();
    app.init_asset<engine::render::SkinnedMeshInverseBindposes>();
}

// The sample's level; its map has no dummies unless the caller gives some.
inline vorl::level::Level sample_level() {
    vorl::level::Level level;
    level.data = sample();
    return level;
}

}  // namespace actor_test
