#pragma once
// The HUD's own systems: the listener of gameplay events and the camera shake, the decal assets
// and the decals on the map, the widget gate and two small builders several widgets share.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actor/catalogue/catalogue.hpp"
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "level/level.hpp"
#include "profile/profile.hpp"

namespace vorl::hud {

using engine::Commands;
using engine::Entity;
using engine::Has;
using engine::MessageReader;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::With;
using engine::Without;
using RealTime = engine::Time<engine::Real>;

// ---- shared builders --------------------------------------------------------------------------

// The value of one row of the graphics settings (the profile's, else the first preset's).
float setting_value(const profile::Profile* profile, std::size_t row);

// A tinted slanted plate behind a block of text, filling its parent and extended by `size`
// pixels to the right (side 1), to the left (other non-zero sides) or not at all (side 0).
struct BackdropBundle {
    engine::ui::Node node;
    engine::ui::ImageNode image;
    auto parts() const { return std::tuple(node, image); }
};
BackdropBundle card_backdrop(engine::ui::Color color, std::uint8_t side, std::uint8_t size);

// The short label of a weapon kind ("SWORD", "PISTOL", ... "MINE"), shown as the weapon box's
// class and on the kill feed's chip; empty for a value outside the kinds.
std::string_view kind_label(actor::WeaponKind kind);

// ---- listener and camera shake ----------------------------------------------------------------

// Seconds a hurt record and a notice stay.
inline constexpr float kHurtTime = 1.5f;
inline constexpr float kNoticeTime = 1.5f;

void track(Res<RealTime> time, MessageReader<game::Damage> damage,
           MessageReader<game::Blast> blasts, MessageReader<Notice> notices,
           MessageReader<game::CameraShake> shakes,
           Query<Entity, const engine::GlobalTransform&, With<game::Player>> players,
           Query<const engine::GlobalTransform&> placed, ResMut<Marks> marks, ResMut<Hurt> hurt,
           ResMut<Shake> shake);

// The shake's rotation and offset (camera-local metres) at amount a and real time t.
struct ShakePose {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 offset{0.0f};
};
ShakePose shake_pose(float amount, float t);

void shake_camera(
    Res<Shake> shake, Res<RealTime> time,
    Query<const engine::Transform&, engine::GlobalTransform&, With<engine::render::Camera3d>>
        cameras);

// ---- assets and decals ------------------------------------------------------------------------

using engine::render::Mesh;
using engine::render::StandardMaterial;
using Image = engine::image::Image;

inline constexpr std::size_t kMaxDecals = 128;
inline constexpr std::uint32_t kDecalSeed = 0x2545F491u;

struct Decals {
    std::vector<engine::Handle<StandardMaterial>> bullet;
    std::vector<engine::Handle<StandardMaterial>> blood;
    std::deque<Entity> live;  // oldest first
    engine::Handle<Mesh> mesh;
    std::uint32_t rng = kDecalSeed;
};

// "blood-mark0N.tga" and "vl_sfx_shotgun_bulletmark0N.tga" for N over first..last.
std::vector<std::string> collect_decals_a(int first, int last);
std::vector<std::string> collect_decals_b(int first, int last);

// The one text for a HUD image that cannot be had: "sfx/NAME missing or undecodable".
std::string missing_image_text(std::string_view name);

// Reads "sfx/" + name from the data set and decodes it by its extension into the image store;
// nothing when the file is missing or does not decode.
std::optional<engine::Handle<Image>> read_sfx_image(const pex::Index& data,
                                                    engine::Assets<Image>& images,
                                                    std::string_view name);
// The decal material of one texture; nothing when the texture cannot be had.
std::optional<engine::Handle<StandardMaterial>> load_decal_material(
    const pex::Index& data, engine::Assets<Image>& images,
    engine::Assets<StandardMaterial>& materials, std::string_view name);

// The 1 m square in its XY plane facing +Z.
Mesh decal_mesh();

// Builds the decal assets once and then marks the HUD's assets ready. A texture that cannot be
// had ends the run (exit 1) with the text naming the file.
void load(Commands commands, Res<level::Level> level, ResMut<engine::Assets<Image>> images,
          ResMut<engine::Assets<Mesh>> meshes, ResMut<engine::Assets<StandardMaterial>> materials,
          engine::MessageWriter<engine::AppExit> exit, engine::Local<bool> failed);

// One decal to lay: a point on a surface, its normal, the size in metres, the kind.
struct DecalRequest {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float size = 0.0f;
    bool blood = false;
};
// The rotation laying the square onto the normal, turned first by `spin` about its own normal.
glm::quat decal_rotation(glm::vec3 normal, float spin);

// Lays the frame's decals; a map replaced within the match (its collision new) took the old
// decals with it, so the queue starts again.
void decals(Commands commands, ResMut<Decals> decals, Res<col::MapCollision> collision,
            MessageReader<game::Impact> impacts, MessageReader<game::Damage> damage,
            Res<game::Settings> settings);

// On leaving a match: the decals went with the map, so none of their ids may be despawned later.
void forget_decals(ResMut<Decals> decals);

}  // namespace vorl::hud
