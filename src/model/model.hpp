#pragma once
// Building the data set's models as entities: node trees, meshes per sub-mesh, skins bound to
// node entities by bone name, and standard materials made from the models' material records.
//
// Units: models are in centimetres, Y up, front +Z. A model standing in the world gets the unit
// scale 0.01 on its root (spawn_model, build_character_model); a model placed under another
// model's node (weapons) or given a scale of its own (NPCs, effects) takes the caller's scale.
//
// Entities: the root (Transform, Visibility) -> one entity per node, named by the node, posed
// at its rest relative to its parent -> the node's meshes as direct children, one per
// sub-mesh, in sub-mesh order. A rigid mesh child carries the inverse of the node's T (its
// vertices are built in model space); a skinned one is drawn through its joints. A character's
// skinned meshes (base model and parts) name its root as their SkinGroup, so that those of one
// material are drawn together.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "anim/anim.hpp"
#include "elu/elu.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "pex/pex.hpp"
#include "view/file_name_index.hpp"

namespace vorl::model {

using engine::Entity;
using engine::Handle;
using engine::render::Image;
using engine::render::Mesh;
using engine::render::SkinnedMeshInverseBindposes;
using engine::render::StandardMaterial;

// Centimetres to metres.
constexpr float kUnitScale = 0.01f;

// How the materials of data-set models are made. Unlit with fog until the lighting code
// switches them; textures decoded as sRGB with this sampler.
struct MaterialOptions {
    bool unlit = true;
    bool fog = true;
    engine::image::Sampler sampler{};
};

// Node name -> node entity.
using NodeMap = std::unordered_map<std::string, Entity>;

struct SpawnedModel {
    Entity root;
    NodeMap nodes;
};

// What a made material is cached under. The record's address shares one material between the
// nodes and the builds of one model; its contents, the texture folder and the tint keep a model
// whose record lands at the address of an earlier, freed one from taking that model's material.
struct MaterialKey {
    const elu::Material* record = nullptr;
    std::string folder;
    std::string texture;
    std::array<std::uint32_t, 12> numbers{};  // diffuse, emissive, specular, shininess, tint bits
    std::uint8_t alpha_ref = 0;
    bool two_sided = false;
    bool additive = false;
    auto operator<=>(const MaterialKey&) const = default;
};
MaterialKey material_key(const elu::Material* record, const std::string& folder, glm::vec3 tint);

// What the builders share while one character (or one model) is put together.
struct BuildContext {
    pex::Index index;
    view::FileNameIndex names;  // base file name -> key, "model/" preferred
    std::string folder;         // textures resolve against it; ends with "/" or is empty
    MaterialOptions options;

    // Caches of this build: resolved texture path -> image (an empty handle for a texture
    // that could not be loaded), and material record with its tint -> material.
    std::unordered_map<std::string, Handle<Image>> textures;
    std::map<MaterialKey, Handle<StandardMaterial>> materials;

    // Set by build_character_model for collect_part_slots: the base model (bind poses of the
    // skeleton) and the model root the parts go under.
    std::shared_ptr<const elu::Model> base;
    Entity root;
};

// A context over the mount with the file-name index preferring "model/".
BuildContext make_context(const pex::Index& index, std::string folder = {});

// The stores a builder adds to.
struct Stores {
    engine::Assets<Mesh>* meshes = nullptr;
    engine::Assets<SkinnedMeshInverseBindposes>* bindposes = nullptr;
    engine::Assets<Image>* images = nullptr;
    engine::Assets<StandardMaterial>* materials = nullptr;
};

// The part slot of a node or model name: 0 head, 1 face, 2 chest, 3 hands, 4 legs, 5 feet, when
// the name begins "eq_" followed by that word, ending at the next "_" or the end. Exact case.
std::optional<std::uint8_t> part_slot_of_node(std::string_view name);

// A standard material from a material record: the texture (resolved against `folder`, then by
// base name) as base colour, the diffuse colour times `tint` as base colour factor; additive
// blending for additive records, else alpha masking at ref/255 when the record has an
// alpha-test reference, else opaque; two-sided records without face culling.
Handle<StandardMaterial> elu_material(const elu::Material& record, std::string_view folder,
                                      BuildContext& ctx, engine::Assets<Image>& images,
                                      engine::Assets<StandardMaterial>& materials,
                                      glm::vec3 tint = glm::vec3(1.0f));

// The meshes of one node, one per sub-mesh in order, vertices taken to model space by the
// node's T (normals with it), only the vertices a sub-mesh uses. `node` may be a changed copy
// of a model node. Skinned nodes keep joints as indices into node.bones. Never fails: indices
// out of range are dropped with their triangle, a sub-mesh past the list gives an empty mesh.
std::vector<Mesh> build_mesh(const elu::Model& model, const elu::Node& node);

// Spawns a model standing in the world (props): the root with `transform`, its scale times the
// unit scale. Textures resolve against `folder`. With a clip, the root plays it looped: from
// `clock` with speed 0 when an effect clock time is given (a still frame), else from 0 at speed 1.
SpawnedModel spawn_model(engine::Commands& commands, const Stores& stores, BuildContext& ctx,
                         std::string_view folder, std::shared_ptr<const elu::Model> model,
                         anim::ClipRef clip, const engine::Transform& transform,
                         std::optional<float> clock = std::nullopt);

// Makes the material of one record of `model` (effects make theirs with animated textures).
using MaterialMaker =
    std::function<Handle<StandardMaterial>(const elu::Model& model, const elu::Material& record)>;

// The model's node tree and meshes under a new root with `transform` (no unit scale: weapons
// hang under a node of a scaled model). `make_material` is called once per material record
// that a mesh uses.
Entity build_model(engine::Commands& commands, engine::Assets<Mesh>& meshes,
                   engine::Assets<SkinnedMeshInverseBindposes>& bindposes, const elu::Model& model,
                   const MaterialMaker& make_material, const engine::Transform& transform);
// The same with materials from elu_material, textures resolved against ctx.folder.
Entity build_model(engine::Commands& commands, const Stores& stores, const elu::Model& model,
                   BuildContext& ctx, const engine::Transform& transform);

// A character's base model: the root with the rotation and translation of `local` and its
// scale times the unit scale, every node as an entity, and as meshes every node except bones
// ("Bip01..."), part-slot nodes and weapon attach nodes ("eq_wd_", "eq_wl_", "eq_wr_").
// Remembers the base model and the root in `ctx` for collect_part_slots.
SpawnedModel build_character_model(engine::Commands& commands, const Stores& stores,
                                   BuildContext& ctx, std::shared_ptr<const elu::Model> base,
                                   const engine::Transform& local);

// Builds, under the root of the last build_character_model of `ctx`, every mesh node of
// `model` whose name gives `slot`, skinned to `nodes` by bone name, its materials tinted by
// `colour`. Returns the node entities built.
std::vector<Entity> collect_part_slots(engine::Commands& commands, const elu::Model& model,
                                       std::uint8_t slot, glm::vec3 colour, const Stores& stores,
                                       BuildContext& ctx, const NodeMap& nodes);

// One built mesh with its material record, for a caller that adds the assets itself.
struct MeshPart {
    Mesh mesh;
    const elu::Material* material = nullptr;  // none when the sub-mesh names no record
    glm::vec3 tint{1.0f};
};
struct PartHandles {
    Handle<Mesh> mesh;
    Handle<StandardMaterial> material;
};
using PartSink = std::function<PartHandles(MeshPart part)>;

// Adds one built mesh part: the mesh, its material (unlit, fog on: the context's options) and
// the material's texture images. Parts of one record and tint share one material.
PartHandles add_mesh_asset(MeshPart part, BuildContext& ctx, engine::Assets<Mesh>& meshes,
                           engine::Assets<Image>& images,
                           engine::Assets<StandardMaterial>& materials);

// An NPC's model: the root with `transform` as given (the NPC's scale includes the unit
// scale), the node entities, and every mesh through `sink`.
SpawnedModel build_npc_model(engine::Commands& commands,
                             engine::Assets<SkinnedMeshInverseBindposes>& bindposes,
                             const elu::Model& model, const PartSink& sink,
                             const engine::Transform& transform);

}  // namespace vorl::model
