/*
 * Gives each combat stage a fixed name for text output. The stream operator goes through name_of,
 * so printed stages and looked-up names agree.
 */
#include "combat/combat.hpp"

namespace vorl::combat {

const char* name_of(CombatStage stage) {
    switch (stage) {
        case CombatStage::Fire:
            return "Fire";
        case CombatStage::Projectiles:
            return "Projectiles";
        case CombatStage::Damage:
            return "Damage";
        case CombatStage::Effects:
            return "Effects";
        case CombatStage::Overlay:
            return "Overlay";
        case CombatStage::Expire:
            return "Expire";
    }
    // Reached just by a value outside the enumerators, such as 6 cast to CombatStage.
    return "?";
}

std::ostream& operator<<(std::ostream& s, CombatStage stage) {
    return s << name_of(stage);
}

}  // namespace vorl::combat
