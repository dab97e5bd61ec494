// The dash trail: an after-image request every 0.04 s of the first 0.3 s of a dash.
#include <cmath>

#include "actor/detail/systems.hpp"

namespace vorl::actor {

void dash_trail(engine::Res<engine::Time<>> time, TrailCharacters characters,
                engine::MessageWriter<dashfx::Dash> dashes) {
    constexpr float kGrid = 0.04f;
    const float dt = time->delta_secs();
    for (auto [actor, motor, team, player] : characters) {
        if (!motor.dash || !(*motor.dash <= 0.3f)) continue;
        const float t = *motor.dash;
        // Positive multiples of the grid only: the dash's own first frame is no after-image.
        if (std::floor(t / kGrid) == std::floor(std::max(t - dt, 0.0f) / kGrid)) continue;
        dashfx::Dash dash;
        // The model root: the meshes of the character, not the shadows and markers beside them.
        dash.entity = actor.model;
        const glm::vec3 flat(motor.velocity.x, 0.0f, motor.velocity.z);
        const float len = glm::length(flat);
        if (len > 0.0f && std::isfinite(len)) dash.dir = flat / len;
        if (team) {
            dash.team = static_cast<std::uint8_t>(team->kind);
            dash.team_aux = team->number;
        }
        dash.player = player;
        dashes.write(dash);
    }
}

}  // namespace vorl::actor
