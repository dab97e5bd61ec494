#pragma once
// What the gore systems share: the quad entity they all spawn, and the safe normalisations.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/batch.hpp"
#include "gore/gore.hpp"

namespace vorl::gore::detail {

// The vector over its length, or zero when that is not a finite positive number.
inline glm::vec3 normalise_or_zero(glm::vec3 v) {
    const float inv = 1.0f / glm::length(v);
    if (!(std::isfinite(inv) && inv > 0.0f)) return glm::vec3(0.0f);
    return v * inv;
}

// A unit vector orthogonal to the unit vector n, continuous except where n.z changes sign.
inline glm::vec3 any_orthogonal(glm::vec3 n) {
    const float s = std::copysign(1.0f, n.z);
    const float c = -1.0f / (s + n.z);
    return {n.x * n.y * c, s + n.y * n.y * c, -n.y};
}

// The rotation mapping the local X, Y, Z axes onto x, y, z.
inline glm::quat from_axes(glm::vec3 x, glm::vec3 y, glm::vec3 z) {
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// One gore quad with its record; drawn in one batch with the others of its material.
template <class... C>
Entity spawn_quad(engine::Commands& commands, const Gore& gore, MaterialHandle material,
                  const engine::Transform& t, C... records) {
    return commands
        .spawn(game::MapEntity{}, engine::render::Mesh3d{gore.quad},
               engine::render::MeshMaterial3d<StandardMaterial>{std::move(material)}, t,
               engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited,
               engine::render::Batched{}, std::move(records)...)
        .id();
}

// Appends a decal to the queue; past the cap the oldest goes.
inline void push_decal(Gore& gore, engine::Commands& commands, Entity decal) {
    gore.stains.push_back(decal);
    if (gore.stains.size() > kMaxDecals) {
        commands.entity(gore.stains.front()).despawn();
        gore.stains.pop_front();
    }
}

}  // namespace vorl::gore::detail
