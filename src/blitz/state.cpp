// The conditions of the blitzkrieg systems: a missing resource makes them false.
#include "blitz/blitz.hpp"

namespace vorl::blitz {

bool on(engine::OptRes<session::Rules> rules) {
    return rules && rules->mode == session::Blitzkrieg;
}

bool live(engine::OptRes<session::Rules> rules, engine::OptRes<Blitz> blitz) {
    return on(rules) && blitz;
}

}  // namespace vorl::blitz
