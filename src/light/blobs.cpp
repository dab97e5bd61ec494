// Blob shadows: a soft dark disc on the surface under every character.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/angles.hpp"
#include "light/detail/systems.hpp"

namespace vorl::light {

using engine::render::StandardMaterial;

engine::render::Image blob_texture() {
    engine::render::Image im;
    im.width = im.height = 32;
    im.srgb = true;
    im.pixels.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The half texel measures from texel centres, which keeps the disc symmetric about the
            // middle of the image.
            const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
            const float c = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 16.0f, 0.0f, 1.0f);
            // Smoothstep of the linear falloff, so the edge and the middle have no visible crease.
            // Texel (16, 16) lies 0.71 from the centre, giving c = 0.956 and alpha 253; a corner
            // lies beyond 16 and gets 0.
            const float a = std::clamp(c * c * (3.0f - 2.0f * c) * 255.0f, 0.0f, 255.0f);
            std::uint8_t* p = &im.pixels[std::size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(a);
        }
    return im;
}

// The square lies in the XY plane facing +Z, which is the axis that blobs turns onto the surface
// normal.
engine::render::Mesh blob_mesh() {
    engine::render::Mesh m;
    m.positions = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    m.uv0 = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// Fades linearly to nothing at 2.5 m and rounds up to one of five steps, so that shadows can share
// five materials. At height 1.25 with light_shadow 0.6, f is 0.5 and 1.5 rounds up to 2; for a
// dead character f is 0.3 and 0.9 rounds up to 1.
std::uint32_t blob_level(float height, bool dead, float light_shadow) {
    float f = std::clamp(1.0f - height / 2.5f, 0.0f, 1.0f);
    if (dead) f *= 0.6f;
    const float level = std::ceil(f * light_shadow * 5.0f);
    // Written as a negation so that a NaN height or slider also gives 0 and never reaches the
    // integer conversion.
    if (!(level > 0.0f)) return 0;
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::min(level, 5.0f)), 5);
}

void blob_assets(engine::ResMut<engine::Assets<engine::render::Image>> images,
                 engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
                 engine::ResMut<engine::Assets<StandardMaterial>> materials,
                 engine::Commands commands) {
    BlobAssets out;
    const engine::Handle<engine::render::Image> disc = images->add(blob_texture());
    out.mesh = meshes->add(blob_mesh());
    for (std::size_t n = 1; n <= 5; ++n) {
        StandardMaterial m;
        // Black at alpha 0.18, 0.36, 0.54, 0.72 and 0.9; level n is stored at index n - 1.
        m.base_color = {0.0f, 0.0f, 0.0f, 0.9f * float(n) / 5.0f};
        m.base_color_texture = disc;
        m.alpha_mode = engine::render::AlphaMode::Blend;
        m.unlit = true;
        m.fog_enabled = false;
        m.cull_mode = engine::render::CullMode::None;
        m.depth_bias = 1.0f;
        out.materials[n - 1] = materials->add(std::move(m));
    }
    commands.insert_resource(std::move(out));
}

// Keeps one pass over the existing shadows and one over the characters: the first places, hides or
// removes shadows and notes their targets, the second spawns a shadow for each character not
// noted.
void blobs(
    engine::OptRes<profile::Profile> profile, engine::OptRes<BlobAssets> assets,
    engine::OptRes<col::MapCollision> collision,
    engine::Query<engine::Entity, const Blob&, engine::Transform&,
                  const engine::render::MeshMaterial3d<StandardMaterial>&, engine::Visibility&>
        shadows,
    engine::Query<engine::Entity, const engine::GlobalTransform&,
                  const engine::InheritedVisibility&, engine::Has<game::Dead>,
                  engine::With<game::Motor>>
        characters,
    engine::Local<std::vector<engine::Entity>> served, engine::Commands commands) {
    const float s = graphics_of(profile.get()).light_shadow;
    // Without assets, collision or a positive slider all shadows go; the last loop makes them
    // again once the three are back.
    if (!assets || !collision || !(s > 0.0f)) {
        for (auto [e, b, t, m, v] : shadows) commands.entity(e).despawn();
        return;
    }

    served->clear();
    for (auto [e, blob, transform, material, visibility] : shadows) {
        auto target = characters.get(blob.target);
        if (!target) {
            commands.entity(e).despawn();
            continue;
        }
        // Noted before the visibility tests, so a hidden shadow still counts and its character
        // does not get a second one.
        served->push_back(blob.target);
        auto [who, global, inherited, dead] = *target;
        const glm::vec3 p = global.translation();
        // Starting 0.5 m above the character's origin still finds a floor that the origin has sunk
        // slightly into. The ray then reaches 3.5 m below the origin, past the 2.5 m where the
        // shadow has faded out.
        const auto hit = col::raycast(*collision, p + glm::vec3(0, 0.5f, 0), {0, -1, 0}, 4.0f);
        if (!inherited.visible || !hit) {
            *visibility = engine::Visibility::Hidden;
            continue;
        }
        const float h = std::max(0.0f, p.y - hit->point.y);
        const std::uint32_t level = blob_level(h, dead, s);
        if (level == 0) {
            *visibility = engine::Visibility::Hidden;
            continue;
        }
        *visibility = engine::Visibility::Inherited;
        const auto& wanted = assets->materials[level - 1];
        // Inserting only on a difference spares a command and a change mark on the component in
        // frames where the level stays the same.
        if (!(material.material == wanted))
            commands.entity(e).insert(engine::render::MeshMaterial3d<StandardMaterial>{wanted});

        // The shortest rotation taking +Z onto the surface normal.
        const glm::vec3 n = hit->normal;
        const float dot = n.z;
        glm::quat rotation(1, 0, 0, 0);
        // For a normal along -Z both 1 + n.z and the cross product vanish and the quaternion could
        // not be normalised, so a fixed half turn is used. Close to +Z the identity stays.
        if (dot < -0.99999976f) {
            rotation = game::yaw_rotation(game::kPi);
        } else if (dot <= 0.99999976f) {
            const glm::vec3 axis = glm::cross(glm::vec3(0, 0, 1), n);
            rotation = glm::normalize(glm::quat(1.0f + n.z, axis.x, axis.y, axis.z));
        }
        // The 2 cm along the normal lift the disc off the surface it would otherwise coincide
        // with.
        transform->translation = hit->point + 0.02f * n;
        transform->rotation = rotation;
        // The disc widens as it fades: 1.15 m across on the ground, 1.4 m at a height of 1 m.
        transform->scale = glm::vec3((dead ? 1.6f : 1.15f) + 0.25f * h);
    }
    // The binary search below needs the list sorted.
    std::sort(served->begin(), served->end());
    for (auto [e, global, inherited, dead] : characters) {
        if (std::binary_search(served->begin(), served->end(), e)) continue;
        // Starts hidden with a default transform; the next run finds it among the shadows and
        // places it.
        commands.spawn(Blob{e}, engine::render::Mesh3d{assets->mesh},
                       engine::render::MeshMaterial3d<StandardMaterial>{assets->materials[0]},
                       engine::Transform{}, engine::Visibility::Hidden);
    }
}

}  // namespace vorl::light
