// Node trees, mesh entities and skins of models; the character, prop, weapon and NPC builders.
#include "model/model.hpp"

#include "engine/render/batch.hpp"

namespace vorl::model {

namespace {

using engine::GlobalTransform;
using engine::Transform;
using engine::Visibility;
using engine::render::Mesh3d;
using engine::render::MeshMaterial3d;
using engine::render::SkinGroup;
using engine::render::SkinnedMesh;

constexpr std::string_view kSlotWords[] = {"head", "face", "chest", "hands", "legs", "feet"};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool valid_parent(const elu::Model& model, std::size_t i) {
    const std::int32_t p = model.nodes[i].parent;
    return p >= 0 && static_cast<std::size_t>(p) < i;
}

Transform to_transform(const glm::mat4& m) {
    return GlobalTransform{m}.to_transform();
}

Transform from_pose(const elu::Pose& p) {
    Transform t;
    t.translation = p.position;
    t.rotation = p.rotation;
    t.scale = p.scale;
    return t;
}

// The node's rest relative to its parent node, or to the root for a root node (or a node whose
// parent index breaks the order, which the reader refuses but a hand-made model may hold).
Transform rest_of(const elu::Model& model, std::size_t i) {
    if (valid_parent(model, i) || model.nodes[i].parent < 0)
        return from_pose(elu::local_rest(model, i));
    return to_transform(model.nodes[i].transform);
}

// The bind pose of a bone by name, for the inverse bind matrices.
struct Skeleton {
    const elu::Model* first = nullptr;   // the base model, when the skin is a part's
    const elu::Model* second = nullptr;  // the mesh's own model
    const NodeMap* joints = nullptr;
    Entity fallback;  // the joint of a bone that no node map holds

    std::pair<Entity, glm::mat4> bone(const std::string& name) const {
        Entity e = fallback;
        if (auto it = joints->find(name); it != joints->end()) e = it->second;
        for (const elu::Model* m : {first, second}) {
            if (!m) continue;
            const int i = m->find(name);
            if (i >= 0 && e != fallback) return {e, glm::inverse(m->nodes[i].transform)};
        }
        return {fallback, glm::mat4(1.0f)};
    }
};

// Spawns the mesh children of one node entity; `make` adds each part's assets. Skinned meshes
// join the draws of `group`'s other parts when it names one.
void spawn_meshes(engine::Commands& commands, Entity node_entity, const elu::Model& model,
                  const elu::Node& node, glm::vec3 tint, const PartSink& make,
                  engine::Assets<SkinnedMeshInverseBindposes>& bindposes, const Skeleton& skeleton,
                  Entity group = {}) {
    std::vector<Mesh> meshes = build_mesh(model, node);
    const bool skinned = !node.bones.empty() && node.skin.size() == node.positions.size();
    SkinnedMesh skin;
    Transform local;  // skinned meshes are placed by their joints
    if (skinned) {
        SkinnedMeshInverseBindposes inverse;
        for (const std::string& bone : node.bones) {
            auto [joint, matrix] = skeleton.bone(bone);
            skin.joints.push_back(joint);
            inverse.matrices.push_back(matrix);
        }
        skin.inverse_bindposes = bindposes.add(std::move(inverse));
    } else {
        // The vertices are in model space; the node entity carries T.
        local = to_transform(glm::inverse(node.transform));
    }
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const std::uint32_t mat = node.submeshes[k].material;
        MeshPart part;
        part.mesh = std::move(meshes[k]);
        part.material = mat < model.materials.size() ? &model.materials[mat] : nullptr;
        part.tint = tint;
        PartHandles handles = make(std::move(part));
        auto child =
            commands.entity(node_entity)
                .spawn_child(local, GlobalTransform{}, Visibility::Inherited,
                             Mesh3d{std::move(handles.mesh)},
                             MeshMaterial3d<StandardMaterial>{std::move(handles.material)});
        if (skinned) child.insert(skin);
        if (skinned && !group.is_null()) child.insert(SkinGroup{group});
    }
}

struct TreeOptions {
    std::function<bool(const elu::Node&)> wants_mesh;  // none: every node with mesh data
    bool group_skins = false;  // the skinned meshes are parts of the root's skeleton
};

// The root, one entity per node, then the meshes (after every node, so skins find bones that
// come later in the list).
SpawnedModel spawn_tree(engine::Commands& commands, const elu::Model& model,
                        const Transform& root_transform, const PartSink& make,
                        engine::Assets<SkinnedMeshInverseBindposes>& bindposes,
                        const TreeOptions& options, const elu::Model* skeleton_base = nullptr) {
    SpawnedModel out;
    out.root = commands.spawn(root_transform, GlobalTransform{}, Visibility::Inherited).id();
    std::vector<Entity> entities(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const elu::Node& node = model.nodes[i];
        const Entity parent = valid_parent(model, i) ? entities[node.parent] : out.root;
        entities[i] = commands.entity(parent)
                          .spawn_child(rest_of(model, i), GlobalTransform{}, Visibility::Inherited,
                                       engine::Name{node.name})
                          .id();
        out.nodes.emplace(node.name, entities[i]);  // the first node of a name wins
    }
    const Skeleton skeleton{skeleton_base, &model, &out.nodes, out.root};
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const elu::Node& node = model.nodes[i];
        if (!node.has_mesh()) continue;
        if (options.wants_mesh && !options.wants_mesh(node)) continue;
        spawn_meshes(commands, entities[i], model, node, glm::vec3(1.0f), make, bindposes, skeleton,
                     options.group_skins ? out.root : Entity{});
    }
    return out;
}

PartSink sink_for(const Stores& stores, BuildContext& ctx) {
    return [&stores, &ctx](MeshPart part) {
        return add_mesh_asset(std::move(part), ctx, *stores.meshes, *stores.images,
                              *stores.materials);
    };
}

Transform with_unit_scale(Transform t) {
    t.scale *= kUnitScale;
    return t;
}

bool is_attach_node(std::string_view name) {
    return starts_with(name, "eq_wd_") || starts_with(name, "eq_wl_") ||
           starts_with(name, "eq_wr_");
}

}  // namespace

std::optional<std::uint8_t> part_slot_of_node(std::string_view name) {
    if (!starts_with(name, "eq_")) return std::nullopt;
    const std::string_view rest = name.substr(3);
    const std::string_view word = rest.substr(0, rest.find('_'));
    for (std::uint8_t i = 0; i < std::size(kSlotWords); ++i)
        if (word == kSlotWords[i]) return i;
    return std::nullopt;
}

SpawnedModel spawn_model(engine::Commands& commands, const Stores& stores, BuildContext& ctx,
                         std::string_view folder, std::shared_ptr<const elu::Model> model,
                         anim::ClipRef clip, const Transform& transform,
                         std::optional<float> clock) {
    const std::string saved = std::exchange(ctx.folder, std::string(folder));
    SpawnedModel out = spawn_tree(commands, *model, with_unit_scale(transform),
                                  sink_for(stores, ctx), *stores.bindposes, {});
    ctx.folder = saved;
    if (clip) {
        commands.entity(out.root).insert(anim::Animator::effect(std::move(clip), std::move(model),
                                                                clock.value_or(0.0f),
                                                                clock ? 0.0f : 1.0f, anim::kLoop));
    }
    return out;
}

Entity build_model(engine::Commands& commands, engine::Assets<Mesh>& meshes,
                   engine::Assets<SkinnedMeshInverseBindposes>& bindposes, const elu::Model& model,
                   const MaterialMaker& make_material, const Transform& transform) {
    // One material per record, made the first time a mesh needs it.
    std::unordered_map<const elu::Material*, Handle<StandardMaterial>> made;
    const PartSink make = [&](MeshPart part) {
        PartHandles h;
        h.mesh = meshes.add(std::move(part.mesh));
        if (part.material) {
            auto it = made.find(part.material);
            if (it == made.end())
                it = made.emplace(part.material, make_material(model, *part.material)).first;
            h.material = it->second;
        }
        return h;
    };
    return spawn_tree(commands, model, transform, make, bindposes, {}).root;
}

Entity build_model(engine::Commands& commands, const Stores& stores, const elu::Model& model,
                   BuildContext& ctx, const Transform& transform) {
    return spawn_tree(commands, model, transform, sink_for(stores, ctx), *stores.bindposes, {})
        .root;
}

SpawnedModel build_character_model(engine::Commands& commands, const Stores& stores,
                                   BuildContext& ctx, std::shared_ptr<const elu::Model> base,
                                   const Transform& local) {
    TreeOptions options;
    options.wants_mesh = [](const elu::Node& n) {
        return !starts_with(n.name, "Bip01") && !part_slot_of_node(n.name) &&
               !is_attach_node(n.name);
    };
    options.group_skins = true;
    SpawnedModel out = spawn_tree(commands, *base, with_unit_scale(local), sink_for(stores, ctx),
                                  *stores.bindposes, options);
    ctx.base = std::move(base);
    ctx.root = out.root;
    return out;
}

std::vector<Entity> collect_part_slots(engine::Commands& commands, const elu::Model& model,
                                       std::uint8_t slot, glm::vec3 colour, const Stores& stores,
                                       BuildContext& ctx, const NodeMap& nodes) {
    std::vector<Entity> out;
    const PartSink make = sink_for(stores, ctx);
    const Skeleton skeleton{ctx.base.get(), &model, &nodes, ctx.root};
    for (const elu::Node& node : model.nodes) {
        if (!node.has_mesh() || part_slot_of_node(node.name) != slot) continue;
        // Directly under the root: the node's T is its whole placement in model space.
        auto e = ctx.root.is_null()
                     ? commands.spawn(to_transform(node.transform), GlobalTransform{},
                                      Visibility::Inherited, engine::Name{node.name})
                     : commands.entity(ctx.root).spawn_child(
                           to_transform(node.transform), GlobalTransform{}, Visibility::Inherited,
                           engine::Name{node.name});
        spawn_meshes(commands, e.id(), model, node, colour, make, *stores.bindposes, skeleton,
                     ctx.root);
        out.push_back(e.id());
    }
    return out;
}

SpawnedModel build_npc_model(engine::Commands& commands,
                             engine::Assets<SkinnedMeshInverseBindposes>& bindposes,
                             const elu::Model& model, const PartSink& sink,
                             const Transform& transform) {
    return spawn_tree(commands, model, transform, sink, bindposes, {});
}

}  // namespace vorl::model
