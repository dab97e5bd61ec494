// The decal assets (one square mesh, one material per texture of the data set) and the decals
// themselves: bullet marks where shots hit the map, blood marks on the surface behind a hit
// character; at most 128 at once, the oldest going first.
#include <cmath>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "game/angles.hpp"
#include "glue/image.hpp"
#include "hud/core/core.hpp"
#include "pex/pex.hpp"

namespace vorl::hud {

namespace {

using game::kTwoPi;

// The range includes `last`, and a `first` above `last` gives an empty list. The number is
// appended without padding, because the stem already ends in the zero: 1 to 5 gives 01 to 05,
// while 10 would give "010".
std::vector<std::string> collect(std::string_view stem, int first, int last) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n)
        out.push_back(std::string(stem) + std::to_string(n) + ".tga");
    return out;
}

}  // namespace

std::vector<std::string> collect_decals_a(int first, int last) {
    return collect("blood-mark0", first, last);
}
std::vector<std::string> collect_decals_b(int first, int last) {
    return collect("vl_sfx_shotgun_bulletmark0", first, last);
}

std::string missing_image_text(std::string_view name) {
    return "sfx/" + std::string(name) + " missing or undecodable";
}

std::optional<engine::Handle<Image>> read_sfx_image(const pex::Index& data,
                                                    engine::Assets<Image>& images,
                                                    std::string_view name) {
    const std::string path = "sfx/" + std::string(name);
    auto bytes = pex::read(data, path);
    if (!bytes) return std::nullopt;
    // The extension is what follows the last dot, without the dot itself, so "a.b.tga" decodes as
    // "tga".
    const auto dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    auto image = glue::decode_image_bytes(*bytes, ext, true, engine::image::default_sampler, path);
    if (!image) return std::nullopt;
    return images.add(std::move(*image));
}

std::optional<engine::Handle<StandardMaterial>> load_decal_material(
    const pex::Index& data, engine::Assets<Image>& images,
    engine::Assets<StandardMaterial>& materials, std::string_view name) {
    auto image = read_sfx_image(data, images, name);
    if (!image) return std::nullopt;
    StandardMaterial m;
    m.base_color = glm::vec4(1.0f);
    m.base_color_texture = *image;
    // Blending lets the texture's alpha shape the mark, and with unlit set the scene's lights do
    // not change its colour. The depth bias works together with the small lift in decals() to keep
    // the mark from flickering against the surface it lies on.
    m.alpha_mode = engine::render::AlphaMode::Blend;
    m.cull_mode = engine::render::CullMode::None;
    m.double_sided = true;
    m.unlit = true;
    m.depth_bias = 2.0f;
    return materials.add(std::move(m));
}

Mesh decal_mesh() {
    Mesh m;
    // The corners run counter-clockwise seen from +Z, which agrees with the normals, and v grows
    // downwards so the texture stands upright. The side is 1, so a transform's scale is directly
    // the decal's size in metres.
    m.positions = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
    m.uv0 = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

void load(Commands commands, Res<level::Level> level, ResMut<engine::Assets<Image>> images,
          ResMut<engine::Assets<Mesh>> meshes, ResMut<engine::Assets<StandardMaterial>> materials,
          engine::MessageWriter<engine::AppExit> exit, engine::Local<bool> failed) {
    // The flag outlives the call, so after a failure later runs neither try the textures again nor
    // repeat the fatal message.
    if (*failed) return;
    Decals d;
    d.mesh = meshes->add(decal_mesh());
    // The sets are gathered in the local `d`, so the early return on a bad texture leaves neither
    // Decals nor Hud inserted.
    for (auto [names, into] : {std::pair{collect_decals_b(1, 2), &d.bullet},
                               std::pair{collect_decals_a(1, 5), &d.blood}}) {
        for (const std::string& name : names) {
            auto m = load_decal_material(level->data, *images, *materials, name);
            if (!m) {
                // The run cannot show its decals: it ends, said once, and no HUD is built.
                engine::fatal(exit, 1, "hud", missing_image_text(name));
                *failed = true;
                return;
            }
            into->push_back(*m);
        }
    }
    // Reached only when every texture has loaded. Both resources are queued together, so whoever
    // waits for Hud can count on Decals as well.
    commands.insert_resource(std::move(d));
    commands.insert_resource(Hud{});
}

glm::quat decal_rotation(glm::vec3 normal, float spin) {
    const glm::quat turn = glm::angleAxis(spin, glm::vec3(0, 0, 1));
    // The normal must not be zero: normalising it would give NaN and with it an unusable rotation.
    const glm::vec3 n = glm::normalize(normal);
    glm::quat align;
    // The two poles are handled apart. Near +Z no turn is needed. Near -Z the shortest arc has no
    // single axis, so a half turn about Y is chosen, which carries +Z to -Z.
    if (n.z > 0.99999976f)
        align = glm::quat(1, 0, 0, 0);
    else if (n.z < -0.99999976f)
        align = game::yaw_rotation(game::kPi);
    else
        align = glm::quat(glm::vec3(0, 0, 1), n);
    // The spin has to act first, while the square still lies in its XY plane. With the factors
    // swapped, a normal of +X and a spin of 90 degrees would leave the decal facing +Y.
    return align * turn;
}

void decals(Commands commands, ResMut<Decals> decals, Res<col::MapCollision> collision,
            MessageReader<game::Impact> impacts, MessageReader<game::Damage> damage,
            Res<game::Settings> settings) {
    // A new map's collision: the decals of the map before went with its entities.
    if (collision.is_added()) decals->live.clear();
    std::vector<DecalRequest> requests;
    // Blade impacts leave no mark on the map.
    for (const game::Impact& i : impacts.read())
        if (!i.blade) requests.push_back({i.point, i.normal, 0.22f, false});
    std::unordered_set<Entity, engine::EntityHash> seen;
    const bool realistic = settings->realistic_blood;
    Decals& d = *decals;
    for (const game::Damage& hit : damage.read()) {
        // Only a target's first hit in this batch is tried, so a volley of pellets leaves one
        // blood mark per victim. The target counts as seen even if the ray below finds no surface.
        if (realistic || !seen.insert(hit.target).second) continue;
        // The ray goes on from the hit along the shot, so the blood lands on what is behind the
        // victim. With nothing within reach there is no mark.
        auto ray = col::raycast(*collision, hit.point, hit.direction, 2.5f);
        if (!ray) continue;
        const float u = draw(d.rng);
        // The size is spread over 0.5 to 0.9 m: a draw of 0.5 gives 0.7 m.
        requests.push_back({ray->point, ray->normal, 0.5f + (0.9f - 0.5f) * u, true});
    }

    for (const DecalRequest& r : requests) {
        const auto& list = r.blood ? d.blood : d.bullet;
        // An empty list has to be skipped here, since the index below is taken modulo its size.
        if (list.empty()) continue;
        const std::size_t n = list.size();
        // With 5 materials a draw of 0.63 gives 3.15 and so index 3. The modulo below keeps the
        // index in range even if the float product rounds up to n.
        const auto pick = static_cast<std::size_t>(std::floor(static_cast<float>(n) * draw(d.rng)));
        const auto& material = list[pick % n];
        const float spin = kTwoPi * draw(d.rng);
        engine::Transform t;
        t.rotation = decal_rotation(r.normal, spin);
        // Lifted 6 mm off the surface along the normal, which is used as given and so should have
        // unit length.
        t.translation = r.point + 0.006f * r.normal;
        t.scale = glm::vec3(r.size);
        const Entity e = commands
                             .spawn(game::MapEntity{}, engine::render::Mesh3d{d.mesh},
                                    engine::render::MeshMaterial3d<StandardMaterial>{material}, t)
                             .id();
        // The new id goes in before the check, so the 129th decal pushes out the first and the
        // queue is back at 128.
        d.live.push_back(e);
        if (d.live.size() > kMaxDecals) {
            commands.entity(d.live.front()).despawn();
            d.live.pop_front();
        }
    }
}

void forget_decals(ResMut<Decals> decals) {
    // Only the ids are dropped. The mesh, the materials and the random state stay for the next
    // match.
    decals->live.clear();
}

}  // namespace vorl::hud
