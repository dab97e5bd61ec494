// Effect sprites: blood puffs, sparks and smoke puffs as short-lived quads that drift, grow,
// fade and face the camera.
#include <cmath>

#include "combat/detail/fx_systems.hpp"
#include "game/random.hpp"

namespace vorl::combat {

namespace {

using engine::render::AlphaMode;
using engine::render::CullMode;
using engine::render::StandardMaterial;

// Must not be zero, because xorshift maps zero to zero and every draw would then be the same.
constexpr std::uint32_t kSeed = 0x9e3779b9u;
constexpr int kBloodSprites = 6;
constexpr int kSmokeSprites = 14;
constexpr float kDrag = 3.0f;  // the share of its velocity a sprite loses per second

// The sRGB transfer curve: the smoke's grey of 0.75 becomes about 0.52.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

namespace detail {

// Each call advances the state by one step, so adding or removing a draw shifts all the later
// ones.
float draw(std::uint32_t& state) {
    state = game::xorshift(state);
    return game::unit_of(state);
}

// Every sprite shares the quad but gets a material of its own, because update_sprites fades a
// sprite by writing the alpha of its material; with a shared one, sprites of different ages would
// overwrite each other's fade.
void spawn_sprite(engine::Commands& commands, StandardMaterials& materials, const Fx& fx,
                  Handle<Image> texture, glm::vec4 tint, bool additive, glm::vec3 position,
                  const Sprite& sprite) {
    StandardMaterial m;
    m.unlit = true;
    m.base_color = tint;
    m.base_color_texture = std::move(texture);
    m.alpha_mode = additive ? AlphaMode::Add : AlphaMode::Blend;
    // Without a camera the quad is never turned and keeps facing +Z, so it has to be visible from
    // behind too.
    m.double_sided = true;
    m.cull_mode = CullMode::None;
    engine::Transform t = engine::Transform::from_translation(position);
    t.scale = glm::vec3(sprite.size_start);
    commands.spawn(engine::render::Mesh3d{fx.quad},
                   engine::render::MeshMaterial3d<StandardMaterial>{materials.add(std::move(m))}, t,
                   engine::GlobalTransform{}, engine::Visibility::Inherited, sprite);
}

}  // namespace detail

// Turns blood, spark and smoke requests into sprites and passes over the other kinds. The random
// state lives on between frames, so successive hits look different.
void spawn_sprites(engine::MessageReader<Vfx> requests, engine::Res<Fx> fx,
                   engine::ResMut<StandardMaterials> materials, engine::Commands commands,
                   engine::Local<std::uint32_t> random, engine::Res<game::Settings> settings) {
    std::uint32_t& state = *random;
    // A Local starts at zero, so this seeds the generator on the first run.
    if (state == 0) state = kSeed;
    for (const Vfx& request : requests.read()) {
        if (const auto* b = std::get_if<Blood>(&request)) {
            // With realistic blood the gore spray shows the hit instead.
            if (settings->realistic_blood) continue;
            for (int i = 0; i < kBloodSprites; ++i) {
                // Picks one of five images: a draw of 0.5 gives floor(2.5) = 2. The modulo below
                // keeps the index inside the array.
                const auto pick = static_cast<std::size_t>(std::floor(5.0f * detail::draw(state)));
                // Named variables fix the order of the draws; as arguments of a single call they
                // could be evaluated in any order.
                const float u1 = detail::draw(state), u2 = detail::draw(state);
                const float u3 = detail::draw(state);
                // Sideways jitter is centred on zero, while the vertical part runs from -0.3 to
                // 0.7, so puffs tend to rise.
                const glm::vec3 j(u1 - 0.5f, u2 - 0.3f, u3 - 0.5f);
                Sprite s;
                s.velocity = 2.0f * (b->dir + j);
                s.size_start = 0.15f + 0.1f * detail::draw(state);
                s.size_end = 0.5f + 0.3f * detail::draw(state);
                s.life = 0.7f;
                detail::spawn_sprite(commands, *materials, *fx, fx->blood[pick % fx->blood.size()],
                                     {2.0f, 0.3f, 0.3f, 1.0f}, false, b->point + 0.15f * j, s);
            }
        } else if (const auto* k = std::get_if<Spark>(&request)) {
            Sprite s;
            s.velocity = 0.3f * k->normal;
            s.size_start = 0.25f;
            s.size_end = 0.6f;
            s.life = 0.3f;
            detail::spawn_sprite(commands, *materials, *fx, fx->spark, glm::vec4(1.0f), true,
                                 k->point + 0.05f * k->normal, s);
        } else if (const auto* m = std::get_if<Smoke>(&request)) {
            const float grey = srgb_to_linear(0.75f);
            for (int i = 0; i < kSmokeSprites; ++i) {
                const float u1 = detail::draw(state), u2 = detail::draw(state);
                const float u3 = detail::draw(state), u4 = detail::draw(state);
                const float r = m->radius;
                // Puffs start at or above the point, never below it. For a radius of 2 they lie
                // within 1 m sideways and 1 m up, and grow from 1 m to 2.2 m. The velocity follows
                // this offset, so the cloud widens as it ages.
                const glm::vec3 o(r * (u1 - 0.5f), 0.5f * r * u2, r * (u3 - 0.5f));
                Sprite s;
                s.velocity = 0.05f * o;
                s.size_start = 0.5f * r;
                s.size_end = 1.1f * r;
                // Lives vary between 70 and 100 percent of the duration, so the cloud thins out
                // instead of vanishing at once.
                s.life = m->duration * (0.7f + 0.3f * u4);
                detail::spawn_sprite(commands, *materials, *fx, fx->smoke, {grey, grey, grey, 1.0f},
                                     false, m->point + o, s);
            }
        }
    }
}

void update_sprites(
    CameraQuery cameras,
    engine::Query<Entity, engine::Transform&, Sprite&,
                  const engine::render::MeshMaterial3d<engine::render::StandardMaterial>&>
        sprites,
    engine::Res<engine::Time<>> time, engine::ResMut<StandardMaterials> materials,
    engine::Commands commands) {
    // The first camera found turns all sprites; with none, they keep their rotation.
    std::optional<glm::quat> facing;
    for (const engine::GlobalTransform& c : cameras) {
        facing = c.to_transform().rotation;
        break;
    }
    const float dt = time->delta_secs();
    sprites.each([&](Entity e, engine::Mut<engine::Transform> place, engine::Mut<Sprite> sprite,
                     const engine::render::MeshMaterial3d<StandardMaterial>& material) {
        sprite->age += dt;
        // The share of life used drives size and fade alike. A spark of life 0.3 s at age 0.15 s
        // has t = 0.5, edge 0.425 m and alpha 0.5.
        const float t = sprite->age / sprite->life;
        if (t >= 1.0f) {
            // Sprites carry no Lifetime, so expire does not touch them and they have to be removed
            // here.
            commands.entity(e).despawn();
            return;
        }
        place->translation += sprite->velocity * dt;
        // Drag acts after the move, so it shows from the next frame on. At 60 frames a second each
        // step keeps 95 percent of the velocity.
        sprite->velocity *= 1.0f - kDrag * dt;
        const float s = sprite->size_start + (sprite->size_end - sprite->size_start) * t;
        place->scale = glm::vec3(s);
        // The quad faces +Z and the camera looks along its own -Z.
        if (facing) place->rotation = *facing;
        if (StandardMaterial* m = materials->get_mut(material.material)) m->base_color.a = 1.0f - t;
    });
}

}  // namespace vorl::combat
