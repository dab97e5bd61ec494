#pragma once
// The dash effect: after-images (glowing copies of a dashing character's visible meshes, frozen
// in the pose of the moment) and sparks thrown back against the dash, both in the trail colour
// of the profile; the same sparks serve the spray requests of blade hits. All sparks share one
// mesh, their materials are cached by colour, and at most 1200 are alive at once.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "dashfx/requests/requests.hpp"
#include "engine/app.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game/random.hpp"
#include "profile/profile.hpp"

namespace vorl::dashfx {

using engine::Entity;
using engine::Handle;
using engine::render::StandardMaterial;
using StandardMaterials = engine::Assets<StandardMaterial>;

// Sparks alive at once, dash particles and sprays together.
inline constexpr std::size_t kSparkBudget = 1200;

// The xorshift draws of the effects: advance, then the top 24 bits as [0, 1).
struct Xorshift {
    std::uint32_t state = 0;
    float next() {
        state = game::xorshift(state);
        return game::unit_of(state);
    }
};

// ---- colours ----

// Colour index 0 to 5 (0: red for team byte 0, else blue), linear RGB above 1 allowed.
glm::vec3 palette_colour(std::uint8_t index, std::uint8_t team);
// The HSL colour of that hue (saturation 1, lightness 0.5) taken as sRGB, in linear RGB x 1.6.
glm::vec3 rainbow(float hue_degrees);
// The colour of a dash pulse at elapsed time `now`: the profile's choice for the local player,
// the team colour for everyone else; rainbow particles move in twelve steps per turn.
glm::vec3 dash_colour(std::uint8_t choice, std::uint8_t team, bool player, float now,
                      bool particles);

// ---- resources and components ----

// The spark mesh (a 0.035 x 0.035 x 0.2 m box, long along Z) and the spark materials by colour.
struct Sparks {
    Handle<engine::render::Mesh> mesh;
    std::unordered_map<std::uint32_t, Handle<StandardMaterial>> mats;

    // The cached material of that colour (3.5 times it, unlit, additive), made on first use.
    Handle<StandardMaterial> material(glm::vec3 rgb, StandardMaterials& materials);
    // One spark at `pos`, its long axis along `vel`, drawn in one batch with the others.
    void spawn(engine::Commands& commands, Handle<StandardMaterial> mat, glm::vec3 pos,
               glm::vec3 vel, float stretch, float life) const;
};

// The cache key of a colour: 16 times each channel truncated, in ten bits each.
std::uint32_t colour_key(glm::vec3 rgb);

// The root of one after-image; its material is shared by its copies.
struct Ghost {
    Handle<StandardMaterial> mat;
    float age = 0.0f;
    float alpha = 0.0f;  // at birth
};

struct Spark {
    glm::vec3 vel{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    float stretch = 1.0f;
};

// What dash effects the profile asks for (or the defaults without one).
struct DashLook {
    bool shown = true;
    std::uint8_t style = 1;  // 0 off, 1 after-image, 2 particles, 3 both
    std::uint8_t colour = 0;
    float amount = 0.5f;
};
DashLook dash_look(const profile::Profile* profile);

// Sparks per pulse: a burst of 3 L on the first pulse of a dash, L on the following ones.
std::size_t stream_count(float amount);

// ---- systems ----

struct EmitState {
    Xorshift random;
    std::unordered_map<Entity, float, engine::EntityHash> last_burst;  // elapsed seconds
    // Kept from one after-image to the next for their storage: the parts still to look at and
    // the copies of the joints already frozen.
    std::vector<Entity> queue;
    std::vector<std::pair<Entity, Entity>> frozen;  // (joint, its copy), a skeleton's few
};

using MeshParts = engine::Query<const engine::render::Mesh3d&, const engine::render::SkinnedMesh*,
                                const engine::InheritedVisibility&, const engine::GlobalTransform&>;

void setup(engine::ResMut<engine::Assets<engine::render::Mesh>> meshes, engine::Commands commands);
void emit(engine::MessageReader<Dash> dashes, engine::Res<engine::Time<>> time,
          engine::OptRes<profile::Profile> profile, engine::ResMut<Sparks> sparks,
          engine::ResMut<StandardMaterials> materials,
          engine::Query<Entity, engine::With<Spark>> alive,
          engine::Query<const engine::Children&> children, MeshParts parts,
          engine::Query<const engine::GlobalTransform&> transforms, engine::Local<EmitState> state,
          engine::Commands commands);
void spray(engine::MessageReader<Spray> sprays, engine::ResMut<Sparks> sparks,
           engine::Query<Entity, engine::With<Spark>> alive,
           engine::ResMut<StandardMaterials> materials, engine::Local<Xorshift> random,
           engine::Commands commands);
void fade(engine::Res<engine::Time<>> time, engine::Query<Entity, Ghost&> ghosts,
          engine::Query<Entity, Spark&, engine::Transform&> sparks,
          engine::ResMut<StandardMaterials> materials, engine::Commands commands);

// The dash systems of Update, after the effect systems (the game plugin orders them).
struct DashFxSystems {};

// Registers Dash and Spray, builds the spark mesh at start-up and runs emit, spray and fade in
// every state.
struct DashFxPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::dashfx
