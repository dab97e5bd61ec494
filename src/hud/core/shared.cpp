// Builders several widgets share: the graphics setting by row and the plate behind a text block.
#include "gfx/settings/settings.hpp"
#include "hud/core/core.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud {

float setting_value(const profile::Profile* profile, std::size_t row) {
    // Checked before either table is indexed, so an unknown row reads as 0 with or without a
    // profile.
    if (row >= gfx::SLIDERS.size()) return 0.0f;
    return profile ? profile->graphics.sliders[row] : gfx::SLIDERS[row].presets[0];
}

std::string_view kind_label(actor::WeaponKind kind) {
    static constexpr std::string_view kLabels[22] = {
        "SWORD",  "DAGGER",  "SWORD",  "PISTOL", "PISTOL", "PISTOL", "PISTOL", "SMG",
        "SMG",    "SHOTGUN", "MG",     "RIFLE",  "ROCKET", "FRAG",   "FLASH",  "SMOKE",
        "MEDKIT", "POTION",  "REPAIR", "CASE",   "STUN",   "MINE"};
    // The labels are indexed by the enumerator's value, so their order must follow
    // actor::WeaponKind.
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(kLabels) ? kLabels[i] : std::string_view();
}

BackdropBundle card_backdrop(engine::ui::Color color, std::uint8_t side, std::uint8_t size) {
    using engine::ui::px;
    BackdropBundle b;
    b.node.position_type = engine::ui::PositionType::Absolute;
    b.node.top = px(0);
    b.node.bottom = px(0);
    // A negative inset moves an edge outside the parent: size 12 with side 1 sets right to -12 px,
    // making the plate 12 px wider.
    const float extend = -static_cast<float>(size);
    b.node.left = px(side != 0 && side != 1 ? extend : 0);
    b.node.right = px(side == 1 ? extend : 0);
    const std::uint8_t step = ui::nearest_step(size);
    b.image.image = ui::slice_image(ui::SliceShape::Slant, step);
    b.image.color = color;
    b.image.mode = engine::ui::ImageMode::Sliced;
    // The border follows the step of the chosen image and not the requested size, so that the
    // slices fit that image: step 4 gives 16.
    b.image.slicer.left = b.image.slicer.right = 4.0f * step;
    b.image.slicer.max_corner_scale = 0.25f;
    return b;
}

}  // namespace vorl::hud
