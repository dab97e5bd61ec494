#include "dashfx/dashfx.hpp"
#include "gfx/gfx.hpp"
#include "menu/chrome/chrome.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"
#include "menu/pace.hpp"
#include "menu/player.hpp"
#include "menu/preview.hpp"
#include "music/music.hpp"
#include "slashfx/slashfx.hpp"
#include "ui/ui.hpp"
#include "view/camera.hpp"

namespace vorl::menu {

using namespace engine;

SystemConfigs menu_frame(SystemConfigs&& s) {
    return std::move(s)
        .in_set(phase::MenuSystems{})
        .either_order_with(phase::MatchSystems{})
        .after(phase::PhaseSystems{})
        .before(ui::PaintSystems{})
        .before(profile::SaveSystems{})
        .before(music::MusicSystems{})
        .before(gfx::GfxSystems{})
        .before(dashfx::DashFxSystems{})
        .before(slashfx::SlashFxSystems{})
        .before(ui::CueSystems{})
        .before(view::ShotSystems{});
}

void MenuPlugin::build(App& app) {
    app.init_resource<Clips>();
    app.add_message<Toast>();
    // The clan page's state, which the actions touch; the clan's own plugin joins later.
    app.init_resource<clan::Ui>();
    app.add_systems(OnEnter(phase::Screen::Menu), systems(&prepare, &menu::build).chain());
    // The menu is drawn when it changes, at a capped rate while nothing is touched (pace, last
    // in the frame's chain).
    app.add_systems(OnEnter(phase::Screen::Menu), &start_pacing);
    app.add_systems(OnExit(phase::Screen::Menu), &stop_pacing);
    // The menu's frame: what the phases decided first, then the presses and their changes to the
    // profile and the launch record, then whatever paints, plays, saves or photographs them.
    app.add_systems(Update, menu_frame(systems(&auto_start, &act, &refresh, &chrome::tab_look,
                                               &chrome::quiet_look, &chrome::mark, &chrome::figures,
                                               &matchpage::bars, &matchpage::art_look,
                                               &matchpage::hero, &player::look, &player::fx_panel,
                                               &preview, &demo, &orbit, &chrome::toast, &fit, &pace)
                                           .chain()));
    // The flat buttons' hover and chosen looks, as the match has them: with the toolkit's
    // painters, after what the menu's presses and the settings panels change in the frame (so
    // not in the menu's own set, which those panels follow).
    app.add_systems(Update, SystemConfigs(&ui::hover)
                                .in_set(ui::PaintSystems{})
                                .run_if(engine::in_state(phase::Screen::Menu))
                                .either_order_with(phase::MatchSystems{}));
}

}  // namespace vorl::menu
