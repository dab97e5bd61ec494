#pragma once
// Building characters: the system parameter every caller spawns characters through (the local
// player, bots, LAN peers, training dummies), the model assembly the menu's preview uses too.
#include "actor/actor.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "model/model.hpp"

namespace vorl::actor {

// What spawn_character needs of the world. A system that takes it does not run while one of
// the required resources is missing; the arsenal is optional.
struct ActorSpawner {
    engine::Commands commands;
    engine::Res<level::Level> level;
    engine::Res<ActorData> data;
    engine::ResMut<engine::Assets<engine::render::Mesh>> meshes;
    engine::ResMut<engine::Assets<engine::render::SkinnedMeshInverseBindposes>> bindposes;
    engine::ResMut<engine::Assets<engine::render::Image>> images;
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> standard;
    engine::OptRes<game::Arsenal> arsenal;

    model::Stores stores() { return {&*meshes, &*bindposes, &*images, &*standard}; }
};

// Builds one character through the spawner's commands; the entity exists once they are
// applied. A failure queues nothing: no part of the character is left behind.
engine::Result<Entity> spawn_character(ActorSpawner& spawner, const SpawnSpec& spec);

// The model of one base character dressed in a valid look: the root placed by `local` (its
// scale times the unit scale) and the map of node names. A file that cannot be read or parsed
// fails before anything is queued.
engine::Result<model::SpawnedModel> assemble_character_model(
    engine::Commands& commands, const model::Stores& stores, model::BuildContext& ctx,
    const CharacterDef& def, const Look& look, const engine::Transform& local);

}  // namespace vorl::actor

namespace engine::detail {

// The spawner as a system parameter: its fields fetched together.
template <>
struct Param<vorl::actor::ActorSpawner> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static bool available(World& w) {
        return w.contains_resource<vorl::level::Level>() &&
               w.contains_resource<vorl::actor::ActorData>() &&
               w.contains_resource<Assets<render::Mesh>>() &&
               w.contains_resource<Assets<render::SkinnedMeshInverseBindposes>>() &&
               w.contains_resource<Assets<render::Image>>() &&
               w.contains_resource<Assets<render::StandardMaterial>>();
    }
    static std::string what() {
        return "resources level::Level, actor::ActorData and the mesh, bind pose, image and "
               "material assets";
    }
    static vorl::actor::ActorSpawner fetch(World& w, State&, const SystemContext& c) {
        NoState s;
        return {Param<Commands>::fetch(w, s, c),
                Param<Res<vorl::level::Level>>::fetch(w, s, c),
                Param<Res<vorl::actor::ActorData>>::fetch(w, s, c),
                Param<ResMut<Assets<render::Mesh>>>::fetch(w, s, c),
                Param<ResMut<Assets<render::SkinnedMeshInverseBindposes>>>::fetch(w, s, c),
                Param<ResMut<Assets<render::Image>>>::fetch(w, s, c),
                Param<ResMut<Assets<render::StandardMaterial>>>::fetch(w, s, c),
                Param<OptRes<vorl::game::Arsenal>>::fetch(w, s, c)};
    }
};

}  // namespace engine::detail
