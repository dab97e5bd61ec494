// The graphics values, the rim light and the camera's ambient light, character materials, and
// the plugin.
#include "light/detail/systems.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "actor/stage.hpp"
#include "game/order.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"

namespace vorl::light {

using engine::render::AlphaMode;
using engine::render::StandardMaterial;

namespace {

float srgb_channel(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The rotation whose forward axis (-Z, where a directional light shines) points along d.
glm::quat facing(glm::vec3 d) {
    const glm::vec3 back = -d;
    glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), back);
    const float len = glm::length(right);
    right = len > 1e-6f && std::isfinite(len) ? right / len : glm::vec3(0, 0, -1);
    const glm::vec3 up = glm::cross(back, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, up, back)));
}

}  // namespace

glm::vec3 srgb_to_linear(glm::vec3 c) {
    return {srgb_channel(c.r), srgb_channel(c.g), srgb_channel(c.b)};
}

Graphics graphics_of(const profile::Profile* profile) {
    // Without a profile, the standard settings.
    static const std::array<float, 22> fallback = gfx::Settings{}.sliders;
    const std::array<float, 22>& s = profile ? profile->graphics.sliders : fallback;
    return {s[15], s[16], s[17], s[18]};
}

void rig(
    engine::OptRes<profile::Profile> profile,
    engine::Query<engine::Entity, const engine::Transform&,
                  engine::Has<engine::render::AmbientLight>, engine::With<engine::render::Camera3d>>
        cameras,
    engine::Query<engine::Entity, engine::Transform&, engine::With<Rim>,
                  engine::Without<engine::render::Camera3d>>
        rims,
    engine::Commands commands) {
    auto camera = cameras.single();
    if (!camera) return;
    auto [cam, cam_transform, has_ambient] = *camera;
    const float s = graphics_of(profile.get()).light_actors;

    if (s == 0.0f) {
        if (has_ambient) commands.entity(cam).remove<engine::render::AmbientLight>();
        for (auto [e, t] : rims) {
            (void)t;
            commands.entity(e).despawn();
        }
        return;
    }
    if (!has_ambient)
        commands.entity(cam).insert(engine::render::AmbientLight{{1.0f, 1.0f, 1.0f}, 220.0f, true});

    // From in front of the camera, slightly from the left and from above, towards the viewer.
    const glm::quat q = cam_transform.rotation;
    const glm::vec3 d = glm::normalize(0.3f * (q * glm::vec3(1, 0, 0)) +
                                       0.75f * (q * glm::vec3(0, 0, 1)) + glm::vec3(0, -0.5f, 0));
    const glm::quat rotation = facing(d);

    if (rims.count() == 1) {
        auto [e, t] = *rims.single();
        (void)e;
        t->rotation = rotation;
        return;
    }
    engine::render::DirectionalLight light;
    light.color = srgb_to_linear({0.75f, 0.85f, 1.0f});
    light.illuminance = 3500.0f * s;
    light.shadows_enabled = false;
    commands.spawn(Rim{}, light, engine::Transform::from_rotation(rotation));
}

void actor_materials(
    engine::OptRes<profile::Profile> profile, engine::Query<const engine::Parent&> parents,
    engine::Query<engine::Entity, const engine::render::MeshMaterial3d<StandardMaterial>&> all,
    engine::Query<engine::Entity, const engine::render::MeshMaterial3d<StandardMaterial>&,
                  engine::Changed<engine::render::MeshMaterial3d<StandardMaterial>>>
        changed,
    engine::Query<engine::Entity, engine::With<game::Motor>> characters,
    engine::ResMut<engine::Assets<StandardMaterial>> materials, engine::Local<bool> previous) {
    const bool on = graphics_of(profile.get()).light_actors > 0.0f;
    const bool was = *previous;
    *previous = on;
    if (!on && !was) return;

    auto examine = [&](engine::Entity e,
                       const engine::render::MeshMaterial3d<StandardMaterial>& link) {
        // E itself and up to seven ancestors.
        engine::Entity at = e;
        bool found = false;
        for (int step = 0; step < 8; ++step) {
            if (characters.contains(at)) {
                found = true;
                break;
            }
            auto parent = parents.get(at);
            if (!parent) break;
            at = parent->entity;
        }
        if (!found) return;
        const StandardMaterial* m = materials->get(link.material);
        if (!m || m->alpha_mode == AlphaMode::Premultiplied || m->alpha_mode == AlphaMode::Add)
            return;
        if (m->unlit != on) return;
        StandardMaterial* w = materials->get_mut(link.material);
        w->unlit = !on;
        if (on) {
            w->perceptual_roughness = 0.85f;
            w->metallic = 0.0f;
            w->reflectance = 0.12f;
        }
    };
    if (on != was) {
        for (auto [e, link] : all) examine(e, link);
    } else {
        for (auto [e, link] : changed) examine(e, link);
    }
}

void LightPlugin::build(engine::App& app) {
    // The lights dress the scene the frame's gameplay left; the HUD and the effects show it.
    game::order_stages(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(LightSystems{}).in_set(game::Stage::Dress));
    // The messages that make flashes belong to other modules; registering them twice is harmless.
    app.add_message<combat::Vfx>();
    app.add_message<game::Blast>();
    app.add_message<boom::Boom>();
    // Made at each match start from its map; they go with the match.
    phase::MatchApp::match_resource<Probes>(app);
    phase::MatchApp::match_resource<BlobAssets>(app);
    app.add_systems(phase::MatchStart{},
                    engine::systems(&probes, &blob_assets).in_set(level::SceneSystems{}));
    // The lights show the frame as the match rules, the profile and the cameras left it.
    app.add_systems(engine::Update,
                    engine::systems(&follow_level, &rig, &actor_materials, &fills, &flashes, &blobs)
                        .chain()
                        .in_set(LightSystems{})
                        .in_set(phase::MatchSystems{})
                        .run_if(engine::resource_exists<game::Settings>())
                        .after(session::SessionSystems{})
                        .after(profile::ProfileSystems{})
                        .after(actor::Stage::Camera));
}

}  // namespace vorl::light
