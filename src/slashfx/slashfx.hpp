#pragma once
// The sword trail: a glowing ribbon spanned over the outer part of a blade while its blow lasts,
// sampled once a frame and rebuilt on the CPU into one mesh per trail, and the sparks thrown
// where a blow lands. Trails and sparks follow the profile's slash settings.
#include <cstdint>
#include <deque>
#include <optional>

#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "dashfx/requests/requests.hpp"
#include "engine/app.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game/game.hpp"
#include "melee/melee.hpp"
#include "profile/profile.hpp"
#include "slashfx/requests/requests.hpp"

namespace vorl::slashfx {

using engine::Entity;
using engine::Handle;

// The one material of every ribbon: white, additive, unlit, both faces; colour comes from the
// vertices.
struct Mat {
    Handle<engine::render::StandardMaterial> material;
};

// The blade of a weapon model in its own frame (model units): near end and far end.
struct Blade {
    glm::vec3 base{0.0f};
    glm::vec3 tip{0.0f};
};

struct Sample {
    glm::vec3 base{0.0f};  // world
    glm::vec3 tip{0.0f};
    float time = 0.0f;  // elapsed seconds
    float hue = 0.0f;   // rainbow phase, 3 x time
    float power = 0.0f;
};

// One trail entity.
struct Ribbon {
    std::deque<Sample> samples;  // oldest first
    std::optional<Handle<engine::render::Mesh>> mesh;
    Entity owner;  // the weapon model
    float life = 0.0f;
    std::uint8_t team = 255;
    bool player = false;
    bool live = true;  // false for good once the owner is not seen swinging
};

// Whether trails and blade sparks show, and how.
struct TrailGate {
    bool shown = true;
    std::uint8_t style = 1;  // 1 arc, 2 energy, 3 fire
    std::uint8_t colour = 0;
    float amount = 0.5f;
};
TrailGate trail_gate(const profile::Profile* profile);

// The trail colour of a colour index (0 team by its byte, 1 to 5 fixed, 6 rainbow at phase
// `p`); the index counts only for the local player.
glm::vec3 trail_colour(std::uint8_t index, std::uint8_t team, bool player, float p);

// The blade of a set of world-space boxes taken into the weapon's frame: along the longest
// extent (x before y before z on ties), the end nearer the origin the base.
Blade blade_of(glm::vec3 min, glm::vec3 max);

// The ribbon mesh of a trail at elapsed time `now`: positions in world space, vertex colours.
engine::render::Mesh ribbon_mesh(const Ribbon& ribbon, const TrailGate& gate, float now);

// ---- systems ----

using Fighters = engine::Query<const actor::Actor&, const melee::Melee&, const game::Team*,
                               engine::Has<game::Player>>;
using Weapons = engine::Query<Entity, const Blade*, const Swing&, const engine::GlobalTransform&,
                              const engine::InheritedVisibility&>;
using MeshBoxes = engine::Query<const engine::render::Mesh3d&, const engine::GlobalTransform&>;
using Trails = engine::Query<Entity, Ribbon&, engine::Visibility&>;

void setup(engine::Commands commands,
           engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials);
void mark(Fighters fighters, engine::Query<engine::Has<Swing>> marks, engine::Commands commands);
void sweep(engine::Res<engine::Time<>> time, engine::OptRes<profile::Profile> profile,
           engine::Res<Mat> mat, Weapons weapons, engine::Query<const engine::Children&> children,
           MeshBoxes boxes, Trails trails,
           engine::ResMut<engine::Assets<engine::render::Mesh>> meshes, engine::Commands commands);
void sparks(engine::MessageReader<Hit> hits, engine::Res<engine::Time<>> time,
            engine::OptRes<profile::Profile> profile,
            engine::Query<const game::Team*, engine::Has<game::Player>> attackers,
            engine::MessageWriter<dashfx::Spray> sprays);

// The trail systems of Update, after the dash systems (the game plugin orders them).
struct SlashFxSystems {};

// Registers Hit, makes the trail material at start-up and runs mark, sweep and sparks, chained,
// in every state.
struct SlashFxPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::slashfx
