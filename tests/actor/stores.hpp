#pragma once
// The asset stores that building a character fills, and a level and character data on the
// generated sample, for tests that spawn characters on a bare application.
#include "actor/actor.hpp"
#include "actor/fixture.hpp"
#include "effect/effect.hpp"
#include "engine/app.hpp"
#include "engine/render/render.hpp"

namespace actor_test {

// The stores and the effect clock that building an effect model takes, on a bare world.
inline void insert_fx_stores(engine::World& w) {
    using namespace engine::render;
    w.insert_resource(engine::Assets<Mesh>{});
    w.insert_resource(engine::Assets<SkinnedMeshInverseBindposes>{});
    w.insert_resource(engine::Assets<Image>{});
    w.insert_resource(engine::Assets<StandardMaterial>{});
    w.insert_resource(vorl::effect::Clock{});
    w.insert_resource(vorl::effect::TxaRegistry{});
}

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
