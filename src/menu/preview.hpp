#pragma once
// The PLAYER page's 3-D character: the model of the chosen sex and look with its sword, kept in
// step with the menu state and the profile, the menu's cached clip look-up, and the dash and
// slash demonstration that the character plays on the page.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "anim/anim.hpp"
#include "dashfx/requests/requests.hpp"
#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "menu/menu.hpp"
#include "menu/player.hpp"
#include "profile/profile.hpp"
#include "slashfx/requests/requests.hpp"

namespace vorl::menu {

// The default sword: the profile's starter melee item.
inline constexpr std::uint32_t kDefaultSword = 2010000;
// The clips' motion types: the idle and the tumbles, and the sword's blows.
inline constexpr std::uint32_t kPreviewMotion = 8;
inline constexpr std::uint32_t kBlowMotion = 1;

// The sword the preview holds: the profile's melee item when the catalogue knows it as a
// katana, else the default sword.
std::uint32_t preview_weapon(const profile::Profile& profile, const Catalog& catalog);

// The clip of that name and motion type of the sex's character with its loop mode, read once
// per run; a clip that could not be had is remembered as missing.
std::optional<std::pair<anim::ClipRef, std::uint8_t>> find_clip(Clips& clips,
                                                                const Catalog& catalog,
                                                                std::uint8_t sex,
                                                                std::uint32_t motion,
                                                                std::string_view name);

// Shows the preview (and its floor) on the PLAYER tab and builds its model again whenever the
// look, the sex or the sword changes.
void preview(
    engine::Commands commands, engine::Res<State> state, engine::Res<Catalog> catalog,
    engine::ResMut<Clips> clips,
    engine::Query<engine::Entity, engine::Visibility&, engine::With<Preview>> roots,
    engine::ResMut<Shown> shown, engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::render::SkinnedMeshInverseBindposes>> bindposes,
    engine::ResMut<engine::Assets<engine::render::Image>> images,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
    engine::Res<profile::Profile> profile,
    engine::Query<engine::Visibility&, engine::With<player::Floor>, engine::Without<Preview>>
        floors,
    engine::MessageWriter<engine::AppExit> exit);

// The trail settings and the trail choice as the demonstration last saw them.
struct DemoSeen {
    struct Seen {
        profile::TrailStyle dash;
        profile::TrailStyle slash;
        bool slash_shown = false;
    };
    std::optional<Seen> seen;
};

// Tumbles with dash trails or swings the sword with its slash trail on the PLAYER tab, and
// publishes the sideways shift and the facing weight the camera applies.
void demo(engine::Res<engine::Time<>> time, engine::Res<State> state,
          engine::Res<profile::Profile> profile, engine::Res<Fx> fx, engine::Res<Catalog> catalog,
          engine::ResMut<Clips> clips, engine::ResMut<Demo> demo,
          engine::Query<engine::Entity, anim::Animator&> animators,
          engine::Query<engine::Entity, engine::With<Sword>> swords,
          engine::MessageWriter<dashfx::Dash> dashes, engine::Commands commands,
          engine::Local<DemoSeen> seen);

}  // namespace vorl::menu
