// The skinned parts of one skeleton drawn together: parts whose materials are equal share one
// draw, with one list of joints for all of them (see SkinGroup). On a software rasteriser every
// draw costs its own set-up and the upload of its joints; a character of a dozen parts costs
// that once per material instead.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/log.hpp"
#include "engine/query.hpp"
#include "engine/render/batch.hpp"
#include "engine/render/detail/extract.hpp"
#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

namespace {

// The vertex attributes a mesh carries besides positions, joints and weights.
uint8_t attributes_of(const MeshData& m) {
    return uint8_t((m.normals.empty() ? 0 : 1) | (m.uv0.empty() ? 0 : 2) | (m.uv1.empty() ? 0 : 4) |
                   (m.colors.empty() ? 0 : 8) | (m.indices.empty() ? 0 : 16));
}

// A part that may join others: triangles skinned over at most a skin block of joints, its
// data on the CPU for good (the rest of its checks wait for the merge).
bool mergeable(const MeshData& m, const SkinnedMesh& skin) {
    const size_t n = m.positions.size();
    return m.topology == Topology::Triangles && n > 0 && m.joints.size() == n &&
           m.weights.size() == n && !m.render_world_only && !skin.joints.empty() &&
           skin.joints.size() <= kMaxJoints;
}

// A part of this frame: its entity, mesh and skin.
struct Seen {
    Entity entity;
    uint64_t mesh = 0;
    uint64_t bindposes = 0;
    const std::vector<Entity>* joints = nullptr;
    const MeshData* data = nullptr;
};

// A part as a merge was made from it.
struct Part {
    Entity entity;
    uint64_t mesh = 0;
    uint64_t bindposes = 0;
    std::vector<Entity> joints;

    bool operator==(const Seen& s) const {
        return entity == s.entity && mesh == s.mesh && bindposes == s.bindposes &&
               joints == *s.joints;
    }
};

// The merged mesh of a set of parts and the joints of its vertices: each joint an entity and
// the inverse bind pose it is taken with (one of no entity stands for a joint index that a
// part's skin does not list, which draws with the identity).
struct Merge {
    std::vector<Part> parts;  // what the mesh was made from, in draw order
    std::vector<Entity> joints;
    std::vector<glm::mat4> inverse;
    MeshId mesh = MeshId::None;  // none: the parts are drawn one by one
    uint64_t used = 0;
};

struct MergeKey {
    Entity skeleton, first;
    bool operator==(const MergeKey&) const = default;
};
struct MergeKeyHash {
    size_t operator()(const MergeKey& k) const {
        return EntityHash{}(k.skeleton) * 31u + EntityHash{}(k.first);
    }
};

// One frame's parts of one skeleton that may share a draw.
struct Bucket {
    Entity skeleton;
    uint64_t layers = 1;
    bool culling = true;
    uint8_t attributes = 0;
    StandardSurface surface;
    std::vector<Seen> parts;
    glm::mat4 transform{1.0f};  // the first part's
};

// The merges kept between frames, by their skeleton and first part; one not used for a while,
// or whose skeleton is gone, gives its mesh back.
struct SkinMerges {
    std::unordered_map<MergeKey, Merge, MergeKeyHash> by_key;
    std::vector<Bucket> buckets;  // this frame's, kept for their storage
    uint64_t frame = 0;
    uint64_t mesh_events = 0;
};
constexpr uint64_t kKeepUnused = 300;  // frames: a character that blinks keeps its merges

// The joint of a part's joint index in the merge, added when new.
uint16_t joint_slot(Merge& merge, Entity joint, const glm::mat4& inverse) {
    for (size_t k = 0; k < merge.joints.size(); ++k)
        if (merge.joints[k] == joint && merge.inverse[k] == inverse) return uint16_t(k);
    merge.joints.push_back(joint);
    merge.inverse.push_back(inverse);
    return uint16_t(merge.joints.size() - 1);
}

// The merged mesh of the bucket's parts: their vertices one after another, each part's joint
// indices turned into the merge's. None when a part's mesh is not whole or the parts need more
// joints than a skin block holds.
std::optional<MeshData> build_merge(World& w, Merge& merge, const Bucket& b) {
    const auto* poses = w.resource<Assets<SkinnedMeshInverseBindposes>>();
    MeshData out;
    merge.joints.clear();
    merge.inverse.clear();
    std::vector<uint16_t> slot;
    for (const Seen& part : b.parts) {
        const MeshData& m = *part.data;
        if (!validate(m)) return std::nullopt;
        const auto* ib =
            poses ? poses->get(AssetId<SkinnedMeshInverseBindposes>{part.bindposes}) : nullptr;
        slot.clear();
        for (size_t i = 0; i < part.joints->size(); ++i) {
            const glm::mat4 inverse =
                ib && i < ib->matrices.size() ? ib->matrices[i] : glm::mat4(1.0f);
            slot.push_back(joint_slot(merge, (*part.joints)[i], inverse));
        }
        // The shader reads an index past the skin block as its last joint, and a joint the
        // part's skin does not list as the identity: so does the merge.
        auto slot_of = [&](uint16_t i) {
            const size_t at = std::min<size_t>(i, kMaxJoints - 1);
            return at < slot.size() ? slot[at] : joint_slot(merge, Entity{}, glm::mat4(1.0f));
        };
        const uint32_t base = uint32_t(out.positions.size());
        out.positions.insert(out.positions.end(), m.positions.begin(), m.positions.end());
        out.normals.insert(out.normals.end(), m.normals.begin(), m.normals.end());
        out.uv0.insert(out.uv0.end(), m.uv0.begin(), m.uv0.end());
        out.uv1.insert(out.uv1.end(), m.uv1.begin(), m.uv1.end());
        out.colors.insert(out.colors.end(), m.colors.begin(), m.colors.end());
        out.weights.insert(out.weights.end(), m.weights.begin(), m.weights.end());
        for (const glm::u16vec4& j : m.joints)
            out.joints.emplace_back(slot_of(j.x), slot_of(j.y), slot_of(j.z), slot_of(j.w));
        for (const uint32_t i : m.indices) out.indices.push_back(base + i);
    }
    if (merge.joints.size() > kMaxJoints) return std::nullopt;
    return out;
}

// Keeps the merge of the bucket up to date; false when its parts are to be drawn one by one.
bool refresh_merge(World& w, RenderState& rs, Merge& merge, const Bucket& b) {
    if (std::equal(merge.parts.begin(), merge.parts.end(), b.parts.begin(), b.parts.end()))
        return merge.mesh != MeshId::None;
    merge.parts.clear();
    for (const Seen& p : b.parts) merge.parts.push_back({p.entity, p.mesh, p.bindposes, *p.joints});
    std::optional<MeshData> merged = build_merge(w, merge, b);
    if (merged && merge.mesh != MeshId::None) {
        if (rs.renderer->update_mesh(merge.mesh, *merged)) return true;
    }
    if (merge.mesh != MeshId::None) rs.renderer->destroy_mesh(merge.mesh);
    merge.mesh = MeshId::None;
    if (!merged) return false;
    auto made = rs.renderer->create_mesh(*merged);
    if (!made) {
        error("render", "skin: ", made.error().text);
        return false;
    }
    merge.mesh = *made;
    return true;
}

// Merges whose parts' meshes changed are made again.
void forget_changed_meshes(World& w, SkinMerges& merges) {
    const auto* events = w.resource<Messages<AssetEvent<MeshData>>>();
    if (!events) return;
    events->read_from(merges.mesh_events, [&](const AssetEvent<MeshData>& e) {
        if (e.kind != AssetEventKind::Modified && e.kind != AssetEventKind::Removed) return;
        for (auto& [key, merge] : merges.by_key)
            for (const Part& p : merge.parts)
                if (p.mesh == e.id.value) {
                    merge.parts.clear();
                    break;
                }
    });
}

Bucket& bucket_for(SkinMerges& merges, size_t& used, Entity skeleton, uint64_t layers, bool culling,
                   uint8_t attributes, const StandardSurface& surface) {
    for (size_t i = 0; i < used; ++i) {
        Bucket& b = merges.buckets[i];
        if (b.skeleton == skeleton && b.layers == layers && b.culling == culling &&
            b.attributes == attributes && b.surface == surface)
            return b;
    }
    if (used == merges.buckets.size()) merges.buckets.emplace_back();
    Bucket& b = merges.buckets[used++];
    b.skeleton = skeleton;
    b.layers = layers;
    b.culling = culling;
    b.attributes = attributes;
    b.surface = surface;
    b.parts.clear();
    return b;
}

}  // namespace

void extract_skins(World& w, RenderState& rs, RenderWork& work) {
    SkinMerges& merges = w.init_resource<SkinMerges>();
    ++merges.frame;
    forget_changed_meshes(w, merges);
    const auto* meshes = w.resource<Assets<MeshData>>();
    const auto* materials = w.resource<Assets<StandardMaterial>>();
    size_t used = 0;
    for (auto [e, m, gt, group] :
         Query<Entity, const Mesh3d&, const GlobalTransform&, const SkinGroup&, Without<Batched>>(
             w)) {
        if (!visible(w, e)) continue;
        const auto* link = w.get<MeshMaterial3d<StandardMaterial>>(e);
        const StandardMaterial* mat = link && materials ? materials->get(link->material) : nullptr;
        const auto* skin = w.get<SkinnedMesh>(e);
        const MeshData* data = meshes ? meshes->get(m.mesh) : nullptr;
        if (!mat || is_transparent(mat->alpha_mode) || !skin || !data || !mergeable(*data, *skin)) {
            if (auto item = extract_item(w, rs, e, m, gt)) push_item(work, e, std::move(*item));
            continue;
        }
        const auto* layers = w.get<RenderLayers>(e);
        Bucket& b = bucket_for(merges, used, group.skeleton, layers ? layers->mask : uint64_t(1),
                               !w.has<NoFrustumCulling>(e), attributes_of(*data),
                               standard_surface(w, rs, *mat));
        if (b.parts.empty()) b.transform = gt.matrix;
        b.parts.push_back(
            {e, m.mesh.id().value, skin->inverse_bindposes.id().value, &skin->joints, data});
    }
    for (size_t i = 0; i < used; ++i) {
        const Bucket& b = merges.buckets[i];
        Merge* merge = nullptr;
        if (b.parts.size() > 1) {
            merge = &merges.by_key[{b.skeleton, b.parts.front().entity}];
            merge->used = merges.frame;
            if (!refresh_merge(w, rs, *merge, b)) merge = nullptr;
        }
        if (!merge) {
            for (const Seen& p : b.parts) {
                const auto* mesh = w.get<Mesh3d>(p.entity);
                const auto* gt = w.get<GlobalTransform>(p.entity);
                if (auto item = extract_item(w, rs, p.entity, *mesh, *gt))
                    push_item(work, p.entity, std::move(*item));
            }
            continue;
        }
        DrawItem item;
        item.mesh = merge->mesh;
        item.material = b.surface;
        item.transform = b.transform;
        item.layers = b.layers;
        item.frustum_culling = b.culling;
        item.joint_matrices.reserve(merge->joints.size());
        for (size_t k = 0; k < merge->joints.size(); ++k) {
            const Entity joint = merge->joints[k];
            const auto* at = joint.is_null() ? nullptr : w.get<GlobalTransform>(joint);
            item.joint_matrices.push_back((at ? at->matrix : glm::mat4(1.0f)) * merge->inverse[k]);
        }
        for (const Seen& p : b.parts)
            work.item_of.push_back({p.entity, uint32_t(work.frame.items.size())});
        work.frame.items.push_back(std::move(item));
    }
    for (auto it = merges.by_key.begin(); it != merges.by_key.end();) {
        Merge& merge = it->second;
        const bool gone = !w.alive(it->first.skeleton) || !w.alive(it->first.first);
        if (gone || merges.frame - merge.used > kKeepUnused) {
            if (merge.mesh != MeshId::None) rs.renderer->destroy_mesh(merge.mesh);
            it = merges.by_key.erase(it);
            continue;
        }
        ++it;
    }
}

}  // namespace engine::render::detail
