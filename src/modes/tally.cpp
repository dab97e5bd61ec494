// Tournament: the damage each fighter of the current duel deals the other during the fight, and
// the stage the queue has come to.
#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

std::string stage_text(const Round& round) {
    const std::size_t n = round.queue.size();
    if (n <= 2) return "FINAL";
    if (n <= 4) return "SEMIFINAL";
    if (n <= 8) return "QUARTERFINAL";
    return "ROUND OF " + std::to_string(n);
}

void duel_damage(MessageReader<game::Damage> damage, ResMut<Round> round,
                 Query<Entity, With<game::Protected>> protected_) {
    for (const game::Damage& hit : damage.read()) {
        const Round& r = round.get();
        if (r.queue.size() < 2 || r.state != 1 || !(hit.amount > 0.0f)) continue;
        const Entity a = r.queue[0], b = r.queue[1];
        const bool between =
            (hit.attacker == a && hit.target == b) || (hit.attacker == b && hit.target == a);
        if (!between || protected_.contains(hit.target)) continue;
        auto& tally = round->tally;
        auto entry = std::find_if(tally.begin(), tally.end(),
                                  [&](const auto& t) { return t.first == hit.attacker; });
        if (entry == tally.end())
            tally.emplace_back(hit.attacker, hit.amount);
        else
            entry->second += hit.amount;
    }
}

}  // namespace vorl::modes
