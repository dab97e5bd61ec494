// Aim assist: slows the player's own turning near an opponent in plain sight ahead and, while the
// player turns, moves or fires, pulls the view toward it.
#include <algorithm>
#include <cmath>

#include "actor/detail/systems.hpp"
#include "game/angles.hpp"

namespace vorl::actor {

namespace {

// A team-mate of the player, or a side of another duel: not aimed at.
bool spared(const game::Team* player, const game::Team* target) {
    if (!player || !target) return false;
    using Kind = game::Team::Kind;
    if (player->kind != Kind::Duel) return target->kind == player->kind;
    return target->kind == Kind::Duel && target->number != player->number;
}

}  // namespace

void aim_assist(engine::Res<engine::Time<>> time, engine::Res<game::Settings> settings,
                engine::OptRes<game::Frozen> frozen, engine::OptRes<col::MapCollision> map,
                AimPlayer player, AimTargets targets, engine::ResMut<AimLast> last) {
    const float s = std::min(settings->assist, 1.0f);
    if (frozen) {
        last->valid = false;
        return;
    }
    auto one = player.single();
    if (!one) return;
    auto [place, intent, team] = *one;
    const game::Intent& in = intent.get();

    const glm::quat q = view_rotation(in.yaw, in.pitch);
    const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 origin = place.translation + glm::vec3(0.0f, 1.75f, 0.0f) + 0.35f * right;

    // The candidate nearest the view direction; the first of equals stays.
    std::optional<glm::vec3> aim_at;
    float best = 0.0f;
    for (auto [target_place, target_team] : targets) {
        if (spared(team, target_team)) continue;
        const glm::vec3 d = target_place.translation + glm::vec3(0.0f, 1.2f, 0.0f) - origin;
        const float n = glm::length(d);
        if (!(n > 1.0f && n < 60.0f)) continue;
        const float angle = std::acos(std::clamp(glm::dot(forward, d / n), -1.0f, 1.0f));
        const float cone = std::min(std::atan((0.5f + 0.7f * s) / n) + 0.03f * s, 0.25f);
        if (!(angle < cone)) continue;
        if (map && col::raycast(*map, origin, d, n - 0.4f)) continue;
        if (!aim_at || angle < best) {
            aim_at = d;
            best = angle;
        }
    }

    // The player's own turn since the last run; a jump of 0.5 rad or more is not a turn.
    float dy = 0.0f;
    float dp = 0.0f;
    if (last.get().valid && std::fabs(in.yaw - last.get().yaw) < 0.5f &&
        std::fabs(in.pitch - last.get().pitch) < 0.5f) {
        dy = in.yaw - last.get().yaw;
        dp = in.pitch - last.get().pitch;
    }

    float yaw = in.yaw;
    float pitch = in.pitch;
    if (aim_at) {
        yaw -= 0.5f * s * dy;
        pitch -= 0.5f * s * dp;
        if (dy != 0.0f || dp != 0.0f || in.move != glm::vec2(0.0f) || in.fire) {
            const glm::vec3 d = *aim_at;
            const float n = glm::length(d);
            const float to_yaw = game::heading_of(d);
            const float to_pitch = std::asin(std::clamp(d.y / n, -1.0f, 1.0f));
            const float rate = (in.fire ? 9.6f : 6.0f) * s;
            const float k = 1.0f - std::exp(-rate * time->delta_secs());
            yaw += game::wrap_angle(to_yaw - yaw) * k;
            pitch += (to_pitch - pitch) * k * 0.6f;
        }
        intent->yaw = yaw;
        intent->pitch = std::clamp(pitch, -1.3f, 1.3f);
    }
    *last = AimLast{true, intent.get().yaw, intent.get().pitch};
}

}  // namespace vorl::actor
