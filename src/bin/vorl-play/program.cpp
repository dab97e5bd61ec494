#include "bin/vorl-play/program.hpp"

#include "bot/bot.hpp"
#include "clan/page/page.hpp"
#include "clan/war/war.hpp"
#include "effect/effect.hpp"
#include "effect/prewarm/prewarm.hpp"
#include "game/plugin/plugin.hpp"
#include "level/level.hpp"
#include "menu/menu.hpp"
#include "phase/phase.hpp"
#include "props/props.hpp"
#include "shop/shop.hpp"
#include "ui/loading.hpp"
#include "ui/ui.hpp"

namespace vorl {

void add_program_plugins(engine::App& app) {
    // The UI toolkit and the loading screen join after the engine's own plugins.
    app.add_plugins(phase::PhasePlugin{});
    app.add_plugins(ui::UiPlugin{}, ui::LoadingScreenPlugin{});
    app.add_plugins(level::LevelPlugin{phase::MatchStart{}},
                    props::PropsPlugin{phase::MatchStart{}});
    app.add_plugins(effect::FxPlugin{effect::Clock{false, 0.0f}});
    app.add_plugins(game::GamePlugin{});
    // The clan war's match side, beside the gameplay it names and settles.
    app.add_plugins(clan::ClanPlugin{});
    app.add_plugins(bot::BotPlugin{});
    app.add_plugins(effect::WarmFxPlugin{});
    app.add_plugins(menu::MenuPlugin{});
    // The shop builds on the menu (its state, toasts and page roots), so it joins here.
    app.add_plugins(shop::ShopPlugin{});
    // So does the clan's page.
    app.add_plugins(clan::ClanMenuPlugin{});
}

}  // namespace vorl
