#pragma once
// What every file of the renderer shares: the GL header, the uniform-block bindings and the
// std140 mirrors of the blocks in shaders/common.glsl and standard.frag.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>

namespace engine::render::detail {

constexpr GLuint kViewBinding = 0;
constexpr GLuint kLightsBinding = 1;
constexpr GLuint kDrawBinding = 2;
constexpr GLuint kMaterialBinding = 3;
constexpr GLuint kSkinBinding = 4;
constexpr size_t kMaxPointLights = 64;
constexpr size_t kMaxDirectionalLights = 4;
constexpr size_t kMaxJoints = 128;
// How far a skinned vertex's weights may add up away from one and still count as a blend.
constexpr float kSkinWeightTolerance = 1e-3f;

struct ViewBlock {
    glm::mat4 view_from_world;
    glm::mat4 clip_from_world;
    glm::mat4 clip_from_view;
    glm::vec4 camera_position;
    glm::vec4 viewport;
    glm::vec4 ambient;
    glm::vec4 fog_color;
    glm::vec4 fog_params;
    glm::vec4 misc;  // x: exposure
};
// One per distinct set of lights that reach a draw; the directional lights are the frame's.
struct LightsBlock {
    glm::vec4 counts;  // x: point lights, y: directional lights
    glm::vec4 point_position[kMaxPointLights];
    glm::vec4 point_color[kMaxPointLights];
    glm::vec4 directional_direction[kMaxDirectionalLights];
    glm::vec4 directional_color[kMaxDirectionalLights];
};
struct DrawBlock {
    glm::mat4 world_from_local;
    glm::mat4 normal_from_local;
};
struct StandardBlock {
    glm::vec4 base_color;
    glm::vec4 emissive;
    glm::vec4 surface;  // metallic, perceptual roughness, reflectance, alpha cut-off
};

// The text of a built-in shader file ("common.glsl").
std::string_view shader_file(std::string_view name);

}  // namespace engine::render::detail
