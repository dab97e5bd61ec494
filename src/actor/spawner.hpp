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
    using Mesh = engine::render::Mesh;
    using Bindposes = engine::render::SkinnedMeshInverseBindposes;
    using Image = engine::render::Image;
    using StandardMaterial = engine::render::StandardMaterial;
    using Params = engine::ParamList<
        engine::Commands, engine::Res<level::Level>, engine::Res<ActorData>,
        engine::ResMut<engine::Assets<Mesh>>, engine::ResMut<engine::Assets<Bindposes>>,
        engine::ResMut<engine::Assets<Image>>, engine::ResMut<engine::Assets<StandardMaterial>>,
        engine::OptRes<game::Arsenal>>;
    ActorSpawner(engine::Commands commands, engine::Res<level::Level> level,
                 engine::Res<ActorData> data, engine::ResMut<engine::Assets<Mesh>> meshes,
                 engine::ResMut<engine::Assets<Bindposes>> bindposes,
                 engine::ResMut<engine::Assets<Image>> images,
                 engine::ResMut<engine::Assets<StandardMaterial>> standard,
                 engine::OptRes<game::Arsenal> arsenal)
        : commands(commands),
          level(level),
          data(data),
          meshes(meshes),
          bindposes(bindposes),
          images(images),
          standard(standard),
          arsenal(arsenal) {}

    engine::Commands commands;
    engine::Res<level::Level> level;
    engine::Res<ActorData> data;
    engine::ResMut<engine::Assets<Mesh>> meshes;
    engine::ResMut<engine::Assets<Bindposes>> bindposes;
    engine::ResMut<engine::Assets<Image>> images;
    engine::ResMut<engine::Assets<StandardMaterial>> standard;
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
