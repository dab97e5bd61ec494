#include "effect/effect.hpp"

#include "anim/anim.hpp"

namespace vorl::effect {

void FxPlugin::build(engine::App& app) {
    app.insert_resource(clock);
    app.add_plugins(anim::AnimPlugin{});
}

}  // namespace vorl::effect
