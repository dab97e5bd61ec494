// Healing over time from potions, and flash blindness with the white overlay it shows.
#include <cmath>

#include "projectile/detail/rules.hpp"
#include "projectile/detail/systems.hpp"

namespace vorl::projectile {

void regen(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Query<Entity, Regen&, game::Vitals&, engine::Has<game::Dead>> characters) {
    const float dt = std::min(time->delta_secs(), detail::kMaxStep);
    characters.each(
        [&](Entity e, engine::Mut<Regen> regen, engine::Mut<game::Vitals> vitals, bool dead) {
            const float step = std::isnan(regen->left) ? dt : std::min(dt, regen->left);
            vitals->hp = detail::restore(vitals->hp, regen->hp_rate * step, vitals->max_hp);
            vitals->ap = detail::restore(vitals->ap, regen->ap_rate * step, vitals->max_ap);
            regen->left -= dt;
            // The step of this frame is given first, also to a character that just died.
            if (dead || regen->left <= 0.0f) commands.entity(e).remove<Regen>();
        });
}

void flash_overlay(engine::Commands commands, engine::Res<engine::Time<>> time,
                   engine::Query<Entity, Flashed&, engine::Has<game::Player>> characters,
                   engine::Query<Entity, engine::ui::BackgroundColor&,
                                 const engine::ui::UiTargetCamera*, engine::With<FlashOverlay>,
                                 engine::Without<engine::Parent>, engine::Without<::vorl::ui::Flat>>
                       overlay,
                   Cameras cameras) {
    auto node = overlay.single();
    if (!node) return;
    auto [entity, background, target] = *node;
    float alpha = 0.0f;
    const float dt = time->delta_secs();
    characters.each([&](Entity e, engine::Mut<Flashed> flashed, bool player) {
        flashed->left -= dt;
        if (flashed->left <= 0.0f) {
            commands.entity(e).remove<Flashed>();
        } else if (player) {
            alpha = std::min(2.0f * flashed->left / flashed->total, 1.0f);
        }
    });
    background.set_if_neq(engine::ui::BackgroundColor{engine::ui::kWhite.with_alpha(alpha)});
    // The node covers the match camera's picture, which is an image in screenshot mode.
    if (!target)
        for (auto [camera, place] : cameras) {
            commands.entity(entity).insert(engine::ui::UiTargetCamera{camera});
            break;
        }
}

}  // namespace vorl::projectile
