// Whom a dead player watches in the round modes: a living team-mate first, else anyone alive.
#include <algorithm>

#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"

namespace vorl::modes {

using namespace engine;

void spectate(OptRes<ButtonInput<KeyCode>> keys, OptRes<ButtonInput<MouseButton>> mouse,
              ResMut<game::Spectate> spectate,
              Query<Entity, const game::Team*, Has<game::Dead>, With<game::Player>> players,
              Query<Entity, const game::Team*, With<game::Vitals>, Without<game::Dead>> living) {
    auto player = players.single();
    if (!player) return;
    const auto [me, my_team, dead] = *player;
    const std::optional<Entity> watched = spectate.get().target;
    if (!dead) {
        if (watched) spectate->target.reset();
        return;
    }

    std::vector<Entity> mates, anyone;
    for (auto [e, team] : living) {
        if (e == me) continue;
        anyone.push_back(e);
        if (my_team && team && *team == *my_team) mates.push_back(e);
    }
    std::vector<Entity>& candidates = mates.empty() ? anyone : mates;
    std::sort(candidates.begin(), candidates.end(), detail::entity_before);

    const bool advance = (keys && keys->just_pressed(KeyCode::Space)) ||
                         (mouse && mouse->just_pressed(MouseButton::Left));
    std::optional<Entity> next;
    if (!candidates.empty()) {
        next = candidates.front();
        // Advancing moves on from a target that is still a candidate; a lost one gives the first.
        const auto at =
            watched ? std::find(candidates.begin(), candidates.end(), *watched) : candidates.end();
        if (at != candidates.end()) {
            const std::size_t k = static_cast<std::size_t>(at - candidates.begin());
            next = advance ? candidates[(k + 1) % candidates.size()] : candidates[k];
        }
    }
    if (next != watched) spectate->target = next;
}

}  // namespace vorl::modes
