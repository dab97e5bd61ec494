// Light flashes: short-lived point lights made by muzzle flames, sword flashes, shots striking
// the map and explosions.
#include <cmath>

#include <glm/geometric.hpp>

#include "light/detail/systems.hpp"

namespace vorl::light {

namespace {

// What a kind of flash looks like. Life and peak are copied into the Flash component, which fades
// the light from then on without this table.
struct Source {
    glm::vec3 colour;  // sRGB
    float range;
    float peak;
    float life;
};
constexpr Source kMuzzle{{1.0f, 0.72f, 0.38f}, 8.0f, 300000.0f, 0.08f};
constexpr Source kSword{{0.8f, 0.9f, 1.0f}, 4.0f, 120000.0f, 0.08f};
constexpr Source kImpact{{1.0f, 0.85f, 0.6f}, 3.0f, 60000.0f, 0.07f};
constexpr Source kBlast{{1.0f, 0.55f, 0.2f}, 16.0f, 4000000.0f, 0.6f};
constexpr Source kHeavyBoom{{1.0f, 0.75f, 0.5f}, 22.0f, 6000000.0f, 0.9f};
constexpr Source kLightBoom{{1.0f, 0.75f, 0.5f}, 14.0f, 5000000.0f, 0.3f};

}  // namespace

void flashes(engine::OptRes<profile::Profile> profile, engine::Res<engine::Time<>> time,
             engine::MessageReader<combat::Vfx> vfx, engine::MessageReader<game::Blast> blasts,
             engine::MessageReader<boom::Boom> booms,
             engine::Query<const engine::GlobalTransform&> globals,
             engine::Query<engine::Entity, engine::render::PointLight&, Flash&> lights,
             engine::Commands commands) {
    const Graphics g = graphics_of(profile.get());
    const float s = g.light_dynamic;
    const float dt = time->delta_secs();

    std::size_t live = 0;
    for (auto [e, light, aging] : lights) {
        Flash& flash = *aging;
        flash.age += dt;
        // A flash at the end of its life goes before the division below; those that remain have
        // age < life.
        if (s == 0.0f || flash.age >= flash.life) {
            commands.entity(e).despawn();
            continue;
        }
        ++live;
        // Quadratic fade. A muzzle flash halfway through its 0.08 s has k = 0.5, so at a slider of
        // 0.8 it shines with 0.25 * 300000 * 0.8 = 60000.
        const float k = 1.0f - flash.age / flash.life;
        light->intensity = k * k * flash.peak * s;
    }
    if (s == 0.0f) return;  // this frame's requests stay unread

    // Requests beyond the limit are consumed and dropped.
    auto make = [&](const Source& src, glm::vec3 at) {
        if (live >= kMaxFlashes) return;
        ++live;
        engine::render::PointLight light;
        light.color = srgb_to_linear(src.colour);
        light.intensity = src.peak * s;
        light.range = src.range;
        light.radius = 0.0f;
        light.shadows_enabled = false;
        light.affects_lightmapped_meshes = true;
        commands.spawn(Flash{0.0f, src.life, src.peak}, light,
                       engine::Transform::from_translation(at));
    };

    for (const combat::Vfx& r : vfx.read()) {
        if (const auto* m = std::get_if<combat::Muzzle>(&r)) {
            glm::vec3 at = m->origin;
            // While the shooter exists the flash sits 1.3 m above its current origin and 0.7 m
            // along the shot; otherwise the origin in the message is used.
            if (auto owner = globals.get(m->shooter)) {
                at = owner->translation() + glm::vec3(0, 1.3f, 0);
                const float len = glm::length(m->dir);
                // A zero or non-finite direction is left out, as dividing by its length would put
                // the light at a NaN position.
                if (len > 0.0f && std::isfinite(len)) at += 0.7f * (m->dir / len);
            }
            make(kMuzzle, at);
        } else if (const auto* model = std::get_if<combat::Model>(&r)) {
            // Only models with "flash" in their name make light; other model effects pass through
            // unlit.
            if (model->name.find("flash") != std::string_view::npos)
                make(kSword, model->transform.translation);
        } else if (const auto* spark = std::get_if<combat::Spark>(&r)) {
            // Moved off the surface along its normal, so the light reaches the surface instead of
            // lying in it.
            make(kImpact, spark->point + 0.15f * spark->normal);
        }
    }
    // The explosions slider decides which message makes the light: blasts at 0, booms above it.
    // The other reader is cleared, so its old messages do not flash when the slider changes.
    if (g.explosions <= 0.0f) {
        for (const game::Blast& b : blasts.read()) make(kBlast, b.position + glm::vec3(0, 0.4f, 0));
        booms.clear();
    } else {
        blasts.clear();
        for (const boom::Boom& b : booms.read())
            make(b.fire ? kHeavyBoom : kLightBoom, b.pos + glm::vec3(0, 0.6f, 0));
    }
}

}  // namespace vorl::light
