#pragma once
// Transform (local: translation, rotation, scale) and GlobalTransform (the world matrix), with
// propagation down the hierarchy in PostUpdate (TransformSystems); visibility likewise.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/hierarchy.hpp"

namespace engine {

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return {{x, y, z}}; }
    static Transform from_translation(glm::vec3 t) { return {t}; }
    static Transform from_rotation(glm::quat r) { return {glm::vec3(0.0f), r}; }
    static Transform from_scale(glm::vec3 s) { return {glm::vec3(0.0f), {1, 0, 0, 0}, s}; }

    glm::mat4 matrix() const;
    // -Z is forward, +Y up, +X right.
    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, -1); }
    glm::vec3 right() const { return rotation * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
    // Turns -Z towards target, keeping up as near to `up` as it can.
    Transform& look_at(glm::vec3 target, glm::vec3 up = {0, 1, 0});
    Transform looking_at(glm::vec3 target, glm::vec3 up = {0, 1, 0}) const {
        Transform t = *this;
        t.look_at(target, up);
        return t;
    }
    glm::vec3 transform_point(glm::vec3 p) const { return translation + rotation * (scale * p); }
    // parent * child
    Transform mul(const Transform& child) const;
};

struct GlobalTransform {
    glm::mat4 matrix{1.0f};

    glm::vec3 translation() const { return glm::vec3(matrix[3]); }
    glm::vec3 forward() const { return glm::normalize(-glm::vec3(matrix[2])); }
    glm::vec3 right() const { return glm::normalize(glm::vec3(matrix[0])); }
    glm::vec3 up() const { return glm::normalize(glm::vec3(matrix[1])); }
    glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
    // Decomposes into scale, rotation and translation (no shear).
    Transform to_transform() const;
};

enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };

// Whether the entity ends up visible after its ancestors are taken into account.
struct InheritedVisibility {
    bool visible = true;
};

// The set in PostUpdate that propagates transforms, then visibility, down the hierarchy: what
// moves things runs before it, what reads GlobalTransform or InheritedVisibility after it.
struct TransformSystems {};

}  // namespace engine
