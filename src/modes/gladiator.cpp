// Gladiator and team gladiator: every character holds only the first entry of its loadout.
#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

void gladiator(Res<session::Rules> rules, Query<game::Loadout&, Changed<game::Loadout>> loadouts) {
    if (rules->mode != session::Gladiator && rules->mode != session::TeamGladiator) return;
    for (Mut<game::Loadout> loadout : loadouts) {
        // Written even when it holds one entry: the cut counts as this system's own change.
        game::Loadout& l = loadout.get_mut();
        if (!l.weapons.empty()) l.weapons.resize(1);
        l.current = 0;
    }
}

}  // namespace vorl::modes
