// The trackers' mines: armed a second after planting, set off by the first living character
// hostile to the planter that comes within 1.5 m, when they leave a blast in their place.
#include <cmath>
#include <cstdio>

#include "game/trace.hpp"
#include "projectile/projectile.hpp"
#include "spy/detail/systems.hpp"

namespace vorl::spy {

using namespace engine;

namespace {

constexpr float kReach = 1.5f;  // horizontally and vertically, both strict
constexpr float kBlastRaise = 0.3f;
constexpr std::uint32_t kMineItem = 601005;

bool in_reach(glm::vec3 mine, glm::vec3 p) {
    const glm::vec3 d = p - mine;
    return std::abs(d.y) < kReach && std::sqrt(d.x * d.x + d.z * d.z) < kReach;
}

std::string position_text(glm::vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.1f, %.1f, %.1f]", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    return text;
}

}  // namespace

void trigger(Commands commands, Res<Time<>> time,
             Query<Entity, const GlobalTransform&, Mine&> mines,
             Query<Entity, const GlobalTransform&, With<game::Vitals>, Without<game::Dead>> living,
             Query<Entity, const game::Team*> teams) {
    std::vector<std::pair<Entity, glm::vec3>> candidates;
    for (auto [e, transform] : living) candidates.emplace_back(e, transform.translation());

    for (auto [e, transform, mine] : mines) {
        mine->arm -= time->delta_secs();
        if (mine.get().arm > 0.0f) continue;
        const Entity owner = mine.get().owner;
        // An owner who left has no team: everybody else is hostile to his mine.
        auto owner_row = teams.get(owner);
        std::optional<game::Team> owner_team;
        if (owner_row && std::get<1>(*owner_row)) owner_team = *std::get<1>(*owner_row);

        const glm::vec3 at = transform.translation();
        bool off = false;
        for (const auto& [candidate, p] : candidates) {
            if (candidate == owner || !in_reach(at, p)) continue;
            std::optional<game::Team> team;
            if (auto row = teams.get(candidate); row && std::get<1>(*row))
                team = *std::get<1>(*row);
            if (!game::friendly(owner_team, team)) {
                off = true;
                break;
            }
        }
        if (!off) continue;

        info("", "t=", game::fixed(time->elapsed_secs_f64(), 2), " mine: goes off at ",
             position_text(at));
        Transform blast;
        blast.translation = at + glm::vec3(0.0f, kBlastRaise, 0.0f);
        projectile::Projectile projectile;
        projectile.owner = owner;
        projectile.item = kMineItem;
        projectile.kind = actor::WeaponKind::Mine;
        projectile.resting = true;
        commands.spawn(blast, Visibility::Hidden, projectile);
        commands.entity(e).despawn();
    }
}

}  // namespace vorl::spy
