#pragma once
// The match's effect resources: the effect table and list, the sprite textures and quad, the
// caches of effect models, and the components of effect entities (a limited life, a sprite).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "effect/effect.hpp"
#include "elu/elu.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "model/model.hpp"
#include "pex/pex.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace vorl::combat {

using engine::Entity;
using engine::Handle;
using engine::render::Image;
using engine::render::Mesh;

// How a loaded effect model plays: its animation repeats or runs once, it has none, or loading
// it failed (for the rest of the match).
enum class AnimMode : std::uint8_t { Loop = 0, Once = 1, Still = 2, Failed = 3 };

struct LoadedEffect {
    std::shared_ptr<const elu::Model> model;  // none when Failed
    anim::ClipRef animation;                  // Loop and Once only
    AnimMode mode = AnimMode::Failed;
    float lifetime = 0.0f;  // seconds a spawned copy lives
    std::string file;       // the model's path
};

// Built anew at every match start by combat::init_fx.
struct Fx {
    std::vector<effect::EffectEntry> effect_list;  // the data set's, then "rocket_smoke"
    std::array<Handle<Image>, 5> blood;            // sfx/blood01.tga .. blood05.tga
    model::BuildContext spawner;                   // textures prefer "sfx/"
    Handle<Mesh> quad;                             // 1 m square in XY, facing +Z
    Handle<Image> smoke;
    Handle<Image> spark;
    pex::Index archives;
    std::unordered_map<std::string, LoadedEffect> loaded;  // by the requested name
    std::unordered_map<std::uint32_t, float> knockback;    // effect id -> cm/s
    std::unordered_map<std::string, std::shared_ptr<const elu::Model>>
        models_by_path;  // null: failed
};

// The seconds an entity has left; at 0 or less combat::expire removes it with its children.
// Removing the component keeps the entity.
struct Lifetime {
    float seconds = 0.0f;
};

// A short-lived textured quad that drifts, grows, fades and faces the camera.
struct Sprite {
    float size_start = 0.0f;  // edge length at birth, m
    float size_end = 0.0f;
    float age = 0.0f;  // s
    float life = 0.0f;
    glm::vec3 velocity{0.0f};  // m/s
};

// ---- operations -----------------------------------------------------------------------------

// The knockback of every EFFECT element (at any depth) with an unsigned id and a decimal
// knockback; a later id replaces an earlier one, bad elements are left out.
void read_effect_element(const pugi::xml_node& document,
                         std::unordered_map<std::uint32_t, float>& knockback);

// "sfx/" + `file` decoded as an sRGB colour image with a clamped, linearly filtered sampler, or
// the error "FILE: WHY" (the reader's text, or "undecodable").
engine::Result<Handle<Image>> load_sfx_texture(const pex::Index& archives,
                                               engine::Assets<Image>& images,
                                               std::string_view file);

// The sprite quad: four corners at +-0.5 m in XY, normals +Z, two counter-clockwise triangles.
Mesh sprite_quad();

// Spawns the named effect model at `transform` with the life its animation gives it; none when
// the name cannot be loaded (warned about once per match).
std::optional<Entity> load_effect_model(Fx& fx, std::string_view name,
                                        const engine::Transform& transform,
                                        effect::FxAssets& assets, engine::Commands& commands);

// Spawns the data-set model at `path` without animation or lifetime, textures resolved against
// its folder; the parsed model is kept for the match. None when it cannot be read or parsed
// (warned about once per match).
std::optional<Entity> spawn_model_file(Fx& fx, std::string_view path,
                                       const engine::Transform& transform, effect::FxAssets& assets,
                                       engine::Commands& commands);

}  // namespace vorl::combat
