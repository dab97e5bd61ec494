#pragma once
// What characters throw, fire and use: rockets, grenades (frag, flash bang, smoke, stun), kits,
// potions and spy mines; their flight and detonation, healing over time and flash blindness.
//
// Units: metres, seconds; Y is up.
#include <cstdint>

#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/render/render.hpp"
#include "engine/world.hpp"

namespace vorl::projectile {

using engine::Entity;

// A rocket, a thrown grenade or a set-off mine. A rocket's `velocity` is its flight velocity
// and `timer` its flight time left (8 s at launch). A grenade is held at the thrower's chest
// while `timer` (0.3 s) runs, its `velocity` then holding the unit aim direction; after the
// throw `velocity` is its velocity and `fuse` runs down to the detonation.
struct Projectile {
    Entity owner;
    std::uint32_t item = 0;
    glm::vec3 velocity{0.0f};
    float timer = 0.0f;
    float fuse = 0.0f;
    float trail = 0.0f;  // rockets: seconds until the next smoke puff
    actor::WeaponKind kind = actor::WeaponKind::Rocket;
    bool resting = false;
};

// A planted mine, on an entity with a transform and a visibility: whoever planted it and its
// arming time left (seconds). The spy mode arms it and sets it off.
struct Mine {
    Entity owner;
    float arm = 0.0f;
};

// The look of a rocket's body; replaced at every match start.
struct Assets3d {
    engine::Handle<engine::render::Mesh> mesh;
    engine::Handle<engine::render::StandardMaterial> material;
};

// Marks the one full-screen node that shows the local player's flash blindness.
struct FlashOverlay {};

// Health and armour restored per second while `left` seconds run.
struct Regen {
    float hp_rate = 0.0f;
    float ap_rate = 0.0f;
    float left = 0.0f;
};

// Blind for `left` more seconds of the `total` the flash started with.
struct Flashed {
    float left = 0.0f;
    float total = 0.0f;
};

// A smoke grenade's cloud, on an entity with a transform and a combat::Lifetime.
struct SmokeCloud {
    float radius = 0.0f;
};

// The rocket body and the flash node at match start, and the projectile systems in their stage
// of the combat chain.
struct ProjectilePlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::projectile
