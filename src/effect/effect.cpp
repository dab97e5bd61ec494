#include "effect/effect.hpp"

#include "anim/anim.hpp"
#include "game/order.hpp"

namespace vorl::effect {

void FxPlugin::build(engine::App& app) {
    app.insert_resource(clock);
    app.init_resource<TxaRegistry>();
    app.add_plugins(anim::AnimPlugin{});
    // In every state; a material tagged here flips in the frame of its tagging.
    app.add_systems(engine::Update,
                    engine::systems(&tag_txa, &flip_txa, &fade_nodes).chain().in_set(FxSystems{}));
    game::order_shown(app);
    app.configure_sets(engine::Update, engine::SetConfigs(FxSystems{}).in_set(game::Shown::Models));
}

}  // namespace vorl::effect
