#pragma once
// The actor module's plugin: the player's set-up and the aim memory, the character data loaded
// with every match, the player and camera at match start, and the character systems in
// ActorSet inside the match.
#include "engine/app.hpp"

namespace vorl::actor {

struct ActorPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::actor
