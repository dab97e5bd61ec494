// NPC models: loaded once per mesh name and match into the roster's cache, then built per NPC
// under its entity with the first clip playing and the hand and head bones found.
#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "npc/detail/systems.hpp"

namespace vorl::npc {

namespace {

constexpr const char* kBoneNames[3] = {"Bip01 L Hand", "Bip01 R Hand", "Bip01 Head"};

}  // namespace

engine::Result<NpcModelRef> get_model(Roster& roster, const pex::Index& index,
                                      const std::string& mesh) {
    if (const auto it = roster.model_cache.find(mesh); it != roster.model_cache.end())
        return it->second;
    auto desc = load_model_desc(roster.tables.models, index, mesh);
    if (!desc) return desc.error();
    auto base_bytes = pex::read(index, desc->base);
    if (!base_bytes) return base_bytes.error();
    auto base = elu::parse(*base_bytes);
    if (!base) return base.error();

    auto model = std::make_shared<NpcModel>();
    model->mesh = mesh;
    model->model = *base;
    for (const ModelAnim& a : desc->anims) {
        auto bytes = pex::read(index, a.path);
        auto clip = bytes ? elu::parse_ani(*bytes)
                          : engine::Result<std::shared_ptr<const elu::Clip>>(bytes.error());
        if (!clip) {
            engine::warn("", log_text(a.path), ": ", log_text(clip.error().text));
            continue;
        }
        const float length = static_cast<float>((*clip)->frames) / 30.0f;
        model->anims.insert_or_assign(a.name,
                                      ClipEntry{*clip, length, anim::loop_mode_of(a.loop_type)});
    }
    NpcModelRef shared = model;
    roster.model_cache[mesh] = shared;
    return shared;
}

const ClipEntry* first_clip(const NpcModel& model) {
    if (const auto it = model.anims.find("idle"); it != model.anims.end()) return &it->second;
    // No idle: the first name in byte order, the same on every run.
    const ClipEntry* first = nullptr;
    const std::string* first_name = nullptr;
    for (const auto& [name, clip] : model.anims) {
        if (!first_name || name < *first_name) {
            first_name = &name;
            first = &clip;
        }
    }
    return first;
}

BuiltModel build_model(Commands& commands, const model::Stores& stores, model::BuildContext& ctx,
                       const NpcModel& npc_model, float scale) {
    // Half a turn: the data set's models face +Z, NPCs face -Z. Centimetres to metres.
    Transform root;
    root.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
    root.scale = glm::vec3(scale * model::kUnitScale);
    const model::PartSink sink = [&](model::MeshPart part) {
        return model::add_mesh_asset(std::move(part), ctx, *stores.meshes, *stores.images,
                                     *stores.materials);
    };
    model::SpawnedModel spawned =
        model::build_npc_model(commands, *stores.bindposes, *npc_model.model, sink, root);
    BuiltModel out;
    out.root = spawned.root;
    if (const ClipEntry* clip = first_clip(npc_model)) {
        anim::Animator animator(clip->clip, clip->mode);
        animator.model = npc_model.model;
        commands.entity(spawned.root).insert(std::move(animator));
    }
    for (int i = 0; i < 3; ++i)
        if (const auto it = spawned.nodes.find(kBoneNames[i]); it != spawned.nodes.end())
            out.bones[i] = it->second;
    return out;
}

}  // namespace vorl::npc
