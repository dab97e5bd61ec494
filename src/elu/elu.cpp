// Readers and writers of .elu and .ani, and the rules a parsed record must keep.
#include "elu/elu.hpp"

#include <cmath>
#include <set>
#include <type_traits>

#include "elu/detail/layout.hpp"

namespace vorl::elu {
namespace {

// Opens the rule messages about a node, as in: node 3 "arm". The index tells nodes apart when
// names are empty or repeated.
std::string node_label(const Node& n, std::size_t i) {
    return engine::str("node ", i, " \"", n.name, "\"");
}

// Mesh rules: triangles only, every index inside the vertex list, sub-meshes partitioning the
// index list in order with known materials, skin joints naming listed bones.
std::string check_mesh(const Node& n, std::size_t i, std::size_t materials) {
    const std::size_t vertices = n.positions.size();
    if (n.indices.size() % 3 != 0) {
        return engine::str(node_label(n, i), ": ", n.indices.size(), " indices are not triangles");
    }
    // With 4 vertices, 3 is the last valid index and 4 is refused.
    for (std::size_t k = 0; k < n.indices.size(); ++k) {
        if (n.indices[k] >= vertices) {
            return engine::str(node_label(n, i), ": index ", k, " is ", n.indices[k], ", but the ",
                               "node has ", vertices, " vertices");
        }
    }
    // Where the next sub-mesh must start. It is 64-bit, so adding a u32 count cannot wrap past the
    // check below. Twelve indices split as (0, 6) and (6, 6) move it from 0 to 6 to 12.
    std::uint64_t next = 0;
    for (std::size_t s = 0; s < n.submeshes.size(); ++s) {
        const SubMesh& sm = n.submeshes[s];
        if (sm.material >= materials) {
            return engine::str(node_label(n, i), ": sub-mesh ", s, " uses material ", sm.material,
                               " of ", materials);
        }
        // Refuses a gap or an overlap with the range before, a range that cuts a triangle, and one
        // that runs past the index list.
        if (sm.first_index != next || sm.index_count % 3 != 0 ||
            next + sm.index_count > n.indices.size()) {
            return engine::str(node_label(n, i), ": sub-mesh ", s, " (indices ", sm.first_index,
                               " + ", sm.index_count, ") does not follow on at index ", next);
        }
        next += sm.index_count;
    }
    // Catches indices left over after the last sub-mesh, and a node that has indices but no
    // sub-mesh at all.
    if (next != n.indices.size()) {
        return engine::str(node_label(n, i), ": sub-meshes cover ", next, " of ", n.indices.size(),
                           " indices");
    }
    for (std::size_t v = 0; v < n.skin.size(); ++v) {
        const Skin& s = n.skin[v];
        for (int j = 0; j < 4; ++j) {
            // A slot of weight 0 may hold any joint number, because it has no influence.
            if (s.weights[j] != 0.0f && s.joints[j] >= n.bones.size()) {
                return engine::str(node_label(n, i), ": vertex ", v, " uses bone ", s.joints[j],
                                   " of ", n.bones.size());
            }
            // Written as a negated comparison so that NaN fails as well; the second test catches
            // infinity.
            if (!(s.weights[j] >= 0.0f) || !std::isfinite(s.weights[j])) {
                return engine::str(node_label(n, i), ": vertex ", v, " has a bad skin weight");
            }
        }
    }
    return {};
}

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A place that is not a number would reach the bounds, the culling and every look-up keyed by
// position: it is refused with the file.
std::string check_places(const Node& n, std::size_t i) {
    // Three components and then the fourth of each column: all sixteen numbers are tested.
    for (int c = 0; c < 4; ++c)
        if (!finite(glm::vec3(n.transform[c])) || !std::isfinite(n.transform[c][3]))
            return engine::str(node_label(n, i), ": the transform is not finite");
    for (std::size_t v = 0; v < n.positions.size(); ++v)
        if (!finite(n.positions[v]))
            return engine::str(node_label(n, i), ": vertex ", v, " is not at a finite place");
    return {};
}

// Returns the text of the first broken rule, going through the nodes in order, or an empty string
// when all hold.
std::string check_model(const Model& m) {
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const Node& n = m.nodes[i];
        if (std::string places = check_places(n, i); !places.empty()) return places;
        // Compared as signed 64-bit: against an unsigned size, the -1 of a root would become a
        // huge number and be refused.
        if (n.parent < -1 || n.parent >= static_cast<std::int64_t>(m.nodes.size())) {
            return engine::str(node_label(n, i), ": parent ", n.parent, " out of range");
        }
        // Parents before children: this also rules out cycles.
        if (n.parent >= static_cast<std::int64_t>(i)) {
            return engine::str(node_label(n, i), ": parent ", n.parent,
                               " does not come before it (cycle or unordered tree)");
        }
        std::string mesh = check_mesh(n, i, m.materials.size());
        if (!mesh.empty()) return mesh;
    }
    return {};
}

template <class Key>
std::string check_keys(const std::vector<Key>& keys, const Clip& c, std::size_t t,
                       const char* channel) {
    // An empty channel passes, since the loop does not run.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A key on the frame count itself is allowed: a clip of 30 frames may have keys from 0 to
        // 30.
        if (keys[k].frame > c.frames) {
            return engine::str("track ", t, " \"", c.tracks[t].node, "\": ", channel, " key ", k,
                               " at frame ", keys[k].frame, " is past the clip's ", c.frames,
                               " frames");
        }
        // Rotation keys match neither branch; `check_clip` tests them through their length.
        if constexpr (std::is_same_v<Key, Vec3Key>) {
            if (!finite(keys[k].value))
                return engine::str("track ", t, " \"", c.tracks[t].node, "\": ", channel, " key ",
                                   k, " is not finite");
        } else if constexpr (std::is_same_v<Key, FloatKey>) {
            if (!std::isfinite(keys[k].value))
                return engine::str("track ", t, " \"", c.tracks[t].node, "\": ", channel, " key ",
                                   k, " is not finite");
        }
        // Frames must rise strictly, so two keys on one frame are refused too. Sampling searches
        // the keys by frame and divides by the distance between neighbours.
        if (k > 0 && keys[k].frame <= keys[k - 1].frame) {
            return engine::str("track ", t, " \"", c.tracks[t].node, "\": ", channel, " key ", k,
                               " at frame ", keys[k].frame, " does not follow frame ",
                               keys[k - 1].frame);
        }
    }
    return {};
}

// Also makes every rotation key a unit quaternion, so that sampling never divides by zero.
std::string check_clip(Clip& c) {
    // Views into the track names, valid because no track is renamed or moved during the check.
    std::set<std::string_view> seen;
    for (std::size_t t = 0; t < c.tracks.size(); ++t) {
        Track& track = c.tracks[t];
        // Look-up by name stops at the first match, so a second track for the same node could
        // never be reached.
        if (!seen.insert(track.node).second) {
            return engine::str("track ", t, ": a second track for node \"", track.node, "\"");
        }
        // All four checks run before the loop starts; the first text that is not empty is
        // returned, in the order listed.
        for (const std::string& e :
             {check_keys(track.position, c, t, "position"),
              check_keys(track.rotation, c, t, "rotation"), check_keys(track.scale, c, t, "scale"),
              check_keys(track.opacity, c, t, "opacity")}) {
            if (!e.empty()) return e;
        }
        for (std::size_t k = 0; k < track.rotation.size(); ++k) {
            glm::quat& q = track.rotation[k].value;
            const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // A NaN or infinite component makes the length non-finite, and a quaternion near zero
            // has no direction to keep.
            if (!std::isfinite(len) || len < 1e-6f) {
                return engine::str("track ", t, " \"", track.node, "\": rotation key ", k,
                                   " is not a rotation");
            }
            // Changes the clip in place: (0, 0, 0, 2) becomes (0, 0, 0, 1). A clip that is parsed
            // and written again may therefore differ from its source bytes.
            q = q / len;
        }
    }
    return {};
}

}  // namespace

int Model::find(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The model check lets nodes share a name; the lowest index then wins.
        if (nodes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

const Track* Clip::find(std::string_view node) const {
    for (const Track& t : tracks) {
        // The pointer leads into `tracks`, so it holds only while the clip lives and that vector
        // is not changed.
        if (t.node == node) return &t;
    }
    return nullptr;
}

engine::Result<std::shared_ptr<const Model>> parse(std::span<const std::uint8_t> bytes) {
    auto model = std::make_shared<Model>();
    detail::Reader reader(bytes, "elu");
    detail::model_io(reader, *model);
    // Layout errors come first, because the rules below expect a completely read record. The
    // reader's text already starts with the format name; the rule texts do not, so it is added to
    // them.
    if (!reader.ok()) return engine::invalid_data(reader.error());
    std::string rule = check_model(*model);
    if (!rule.empty()) return engine::invalid_data("elu: " + rule);
    // Filled and checked while mutable, then handed out as const.
    return std::shared_ptr<const Model>(std::move(model));
}

engine::Result<std::shared_ptr<const Clip>> parse_ani(std::span<const std::uint8_t> bytes) {
    auto clip = std::make_shared<Clip>();
    detail::Reader reader(bytes, "ani");
    detail::clip_io(reader, *clip);
    if (!reader.ok()) return engine::invalid_data(reader.error());
    // Must run before the clip is shared, since it also normalises the rotations.
    std::string rule = check_clip(*clip);
    if (!rule.empty()) return engine::invalid_data("ani: " + rule);
    return std::shared_ptr<const Clip>(std::move(clip));
}

Bytes write(const Model& model) {
    Model copy = model;  // the layout code walks a mutable record
    detail::Writer writer;
    detail::model_io(writer, copy);
    // The buffer is a member, not a local variable, so without the move it would be copied on
    // return.
    return std::move(writer.bytes);
}

Bytes write_ani(const Clip& clip) {
    Clip copy = clip;
    detail::Writer writer;
    detail::clip_io(writer, copy);
    return std::move(writer.bytes);
}

}  // namespace vorl::elu
