#pragma once
// The root gameplay plugin: registers the shared messages and resources, then adds every
// gameplay plugin in a fixed order.
#include "engine/app.hpp"

namespace vorl::game {

struct GamePlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::game
