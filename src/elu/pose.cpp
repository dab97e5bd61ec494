// Rest poses of model nodes and clip sampling.
#include <algorithm>
#include <cmath>

#include "elu/elu.hpp"

namespace vorl::elu {
namespace {

// The pair of keys around `frame` and the blend between them. Keys are sorted by frame and the
// list is not empty; outside the keyed range both indices name the end key.
template <class Key>
void bracket(const std::vector<Key>& keys, float frame, std::size_t& a, std::size_t& b, float& f) {
    f = 0.0f;
    if (!(frame > static_cast<float>(keys.front().frame))) {  // also a NaN time
        a = b = 0;
        return;
    }
    if (frame >= static_cast<float>(keys.back().frame)) {
        a = b = keys.size() - 1;
        return;
    }
    auto later = std::upper_bound(keys.begin(), keys.end(), frame, [](float t, const Key& k) {
        return t < static_cast<float>(k.frame);
    });
    b = static_cast<std::size_t>(later - keys.begin());
    a = b - 1;
    // Parsed clips have rising key frames; a hand-built one may not.
    const float span = static_cast<float>(keys[b].frame) - static_cast<float>(keys[a].frame);
    f = span > 0.0f ? (frame - static_cast<float>(keys[a].frame)) / span : 0.0f;
}

glm::vec3 sample_vec3(const std::vector<Vec3Key>& keys, float frame, glm::vec3 rest) {
    if (keys.empty()) return rest;
    std::size_t a = 0, b = 0;
    float f = 0.0f;
    bracket(keys, frame, a, b, f);
    return glm::mix(keys[a].value, keys[b].value, f);
}

}  // namespace

glm::mat4 Pose::matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

Pose local_rest(const Model& model, std::size_t node) {
    const Node& n = model.nodes.at(node);
    glm::mat4 local = n.transform;
    if (n.parent >= 0) local = glm::inverse(model.nodes[n.parent].transform) * n.transform;

    Pose pose;
    pose.position = glm::vec3(local[3]);
    glm::vec3 axes[3] = {glm::vec3(local[0]), glm::vec3(local[1]), glm::vec3(local[2])};
    for (int i = 0; i < 3; ++i) {
        pose.scale[i] = glm::length(axes[i]);
        if (pose.scale[i] > 0.0f) axes[i] /= pose.scale[i];
    }
    // A mirroring transform keeps its reflection in the scale, not in the rotation.
    if (glm::dot(glm::cross(axes[0], axes[1]), axes[2]) < 0.0f) {
        pose.scale.x = -pose.scale.x;
        axes[0] = -axes[0];
    }
    pose.rotation = glm::normalize(glm::quat_cast(glm::mat3(axes[0], axes[1], axes[2])));
    return pose;
}

Pose sample(const Track& track, float seconds, const Pose& rest) {
    if (std::isnan(seconds)) return rest;
    const float frame = seconds * kFramesPerSecond;

    Pose pose = rest;
    pose.position = sample_vec3(track.position, frame, rest.position);
    pose.scale = sample_vec3(track.scale, frame, rest.scale);
    if (!track.rotation.empty()) {
        std::size_t a = 0, b = 0;
        float f = 0.0f;
        bracket(track.rotation, frame, a, b, f);
        glm::quat qa = track.rotation[a].value;
        glm::quat qb = track.rotation[b].value;
        if (glm::dot(qa, qb) < 0.0f) qb = -qb;  // the shorter way round
        pose.rotation = glm::normalize(glm::slerp(qa, qb, f));
    }
    if (!track.opacity.empty()) {
        std::size_t a = 0, b = 0;
        float f = 0.0f;
        bracket(track.opacity, frame, a, b, f);
        pose.opacity =
            track.opacity[a].value + (track.opacity[b].value - track.opacity[a].value) * f;
    }
    return pose;
}

std::optional<Pose> sample(const Clip& clip, std::string_view node, float seconds,
                           const Pose& rest) {
    const Track* track = clip.find(node);
    if (!track) return std::nullopt;
    return sample(*track, seconds, rest);
}

}  // namespace vorl::elu
