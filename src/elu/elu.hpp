#pragma once
// Models (.elu) and animation clips (.ani) of the data set: the parsed records, the readers, the
// writers and the pose sampler. Byte layouts: docs/formats/elu.md.
//
// Units and axes: model units are centimetres, Y up, the model's front facing +Z.
// Parsed models and clips are immutable and shared by handle; parsing touches no global state,
// so it is safe on any number of worker threads at once.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/result.hpp"

namespace vorl::elu {

using Bytes = std::vector<std::uint8_t>;

// Version 0 is the old format. It has the same layout; readers only tell it apart (old-format
// models with ".bmp" textures are drawn two-sided and additive by the effect builder).
constexpr std::uint32_t kOldVersion = 0;
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kAniVersion = 1;
constexpr float kFramesPerSecond = 30.0f;

struct Material {
    std::string name;
    std::string texture;         // as written: may hold "/" or "\" segments, or "txa N MS file"
    std::string alpha_texture;   // empty when none
    std::uint8_t alpha_ref = 0;  // alpha-test reference 0..255; 0 = no alpha test
    bool two_sided = false;
    bool additive = false;
    glm::vec4 diffuse{1.0f};   // linear RGBA multiplier of the texture
    glm::vec3 emissive{0.0f};  // linear RGB
    float specular = 0.0f;     // 0..1
    float shininess = 0.0f;    // specular exponent
};

// One draw range: a run of the node's index list drawn with one material.
struct SubMesh {
    std::uint32_t material = 0;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;  // a multiple of 3 (triangles)
};

// Up to four bone influences of one vertex; indices address Node::bones. Unused slots weigh 0.
struct Skin {
    std::array<std::uint16_t, 4> joints{};
    glm::vec4 weights{0.0f};
};

// One node of the tree. Nodes are ordered: a parent always comes before its children.
// `transform` (T) is the node's rest placement in model space: it takes the node's vertex
// positions to model space, and for a bone it is the bind pose. The rest transform relative to
// the parent is inverse(T of parent) * T (see `local_rest`).
struct Node {
    std::string name;
    std::int32_t parent = -1;  // -1 for a root
    glm::mat4 transform{1.0f};

    // Mesh data; all empty for a node without a mesh (bones, attach points).
    std::vector<glm::vec3> positions;    // centimetres, node space
    std::vector<glm::vec3> normals;      // one per position
    std::vector<glm::vec2> uvs;          // one per position, V down from the image's top
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from the front
    std::vector<SubMesh> submeshes;      // partition `indices` in order, one per material
    std::vector<std::string> bones;      // bone names the skin addresses; empty for a rigid mesh
    std::vector<Skin> skin;              // one per position when `bones` is not empty

    bool has_mesh() const { return !positions.empty(); }
};

struct Model {
    std::uint32_t version = kVersion;
    std::vector<Material> materials;
    std::vector<Node> nodes;

    // Index of the first node of that exact name, or -1.
    int find(std::string_view name) const;
};

// Keys are at whole frames; seconds = frame / 30.
struct Vec3Key {
    std::uint32_t frame = 0;
    glm::vec3 value{0.0f};
};
struct QuatKey {
    std::uint32_t frame = 0;
    glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};  // unit; glm stores (w, x, y, z)
};
struct FloatKey {
    std::uint32_t frame = 0;
    float value = 1.0f;
};

// The animation of one node, matched by name. Each channel may be empty: the node then keeps
// its rest value for that channel. Positions and scales are relative to the parent (centimetres);
// the root bone's position track is the clip's root motion.
struct Track {
    std::string node;
    std::vector<Vec3Key> position;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> scale;
    std::vector<FloatKey> opacity;  // 1 opaque, 0 invisible
};

struct Clip {
    std::uint32_t version = kAniVersion;
    std::uint32_t frames = 0;   // the header's frame count
    std::vector<Track> tracks;  // at most one per node name

    float seconds() const { return static_cast<float>(frames) / kFramesPerSecond; }
    // The track of that exact node name, or nothing. Linear: resolve once per node and keep it.
    const Track* find(std::string_view node) const;
};

// A node's local pose, relative to its parent.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    float opacity = 1.0f;

    glm::mat4 matrix() const;  // translate * rotate * scale
};

// Readers. Errors are of kind InvalidData, with texts beginning "elu: " and "ani: ".
engine::Result<std::shared_ptr<const Model>> parse(std::span<const std::uint8_t> bytes);
engine::Result<std::shared_ptr<const Clip>> parse_ani(std::span<const std::uint8_t> bytes);

// Writers: the same layout as the readers. They write what they are given; a record that breaks
// the rules (a bad parent, an index out of range) is written as it is and refused by the reader.
Bytes write(const Model& model);
Bytes write_ani(const Clip& clip);

// The node's rest pose relative to its parent: inverse(T of parent) * T, split into
// translation, rotation and scale (no shear). Opacity 1.
Pose local_rest(const Model& model, std::size_t node);

// The track's pose at `seconds` (frame = seconds * 30). Between keys positions, scales and
// opacity are interpolated linearly and rotations along the shortest arc. Before the first key
// and after the last a channel holds its end key; a channel without keys, or a time that is not
// a number, keeps `rest` for that channel. Looping is the caller's: wrap the time first.
Pose sample(const Track& track, float seconds, const Pose& rest = {});

// The pose of the named node at `seconds`, or nothing when the clip has no track for it.
std::optional<Pose> sample(const Clip& clip, std::string_view node, float seconds,
                           const Pose& rest = {});

}  // namespace vorl::elu
