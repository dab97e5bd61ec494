#pragma once
// Stands in for the model builder until its module exists: spawns a parsed model as a root, one
// entity per node and the node's meshes as direct children of the node entity, with unlit
// standard materials, and builds a node's meshes. The root carries the builder's unit scale of
// 0.01 (model centimetres to metres), so a prop placed at scale 1 comes out at its real size.
// Clips are not played here.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "elu/elu.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "pex/pex.hpp"

namespace vorl::links {

struct ModelAssets {
    engine::Assets<engine::render::Mesh>& meshes;
    engine::Assets<engine::render::Image>& images;
    engine::Assets<engine::render::StandardMaterial>& materials;
    const pex::Index& data;
};

struct SpawnedModel {
    engine::Entity root;
    std::unordered_map<std::string, engine::Entity> nodes;  // node name -> node entity
};

SpawnedModel spawn_model(engine::Commands& commands, ModelAssets& assets, std::string_view folder,
                         const std::shared_ptr<const elu::Model>& model,
                         const std::shared_ptr<const elu::Clip>& clip, engine::Transform transform);

// One mesh per sub-mesh of the node, in the order spawn_model gave the node its mesh children;
// positions in model space (the node's transform applied).
std::vector<engine::render::Mesh> build_mesh(const elu::Model& model, const elu::Node& node);

}  // namespace vorl::links
