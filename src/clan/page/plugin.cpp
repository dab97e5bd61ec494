// The menu side of the clan: the page state and the CLAN page's systems.
#include "clan/page/page.hpp"
#include "phase/phase.hpp"
#include "shop/shop.hpp"

namespace vorl::clan {

using namespace engine;

void ClanMenuPlugin::build(App& app) {
    Ui page;
    if (const auto* p = app.world().resource<profile::Profile>(); p && p->clan)
        page.name = p->clan->name;
    app.insert_resource(std::move(page));
    // A press reaches the profile file and the page in its own frame, and a press on the name
    // box focuses it before that frame's keys are read. The menu's presses come between the
    // clan's presses and its typing: the Enter that ends the typing finds the box still focused
    // there, so it does not also start a match.
    using menu::menu_frame;
    // The shop's buttons write the profile and the toasts too: its presses come first.
    app.add_systems(Update, menu_frame(SystemConfigs(&act)
                                           .run_if(resource_exists<ClanArt>())
                                           .after(&shop::act)
                                           .after(&shop::refresh)
                                           .before(&menu::auto_start)));
    app.add_systems(
        Update,
        menu_frame(SystemConfigs(&typing).after(&act).after(&menu::act).before(&menu::refresh)));
    app.add_systems(Update, menu_frame(SystemConfigs(&refresh)
                                           .run_if(resource_exists<ClanArt>())
                                           .after(&typing)
                                           .after(&act)
                                           .before(&menu::refresh)
                                           // Both write pictures of their own pages only.
                                           .either_order_with(&shop::paint_rows)));
    // The clan pictures are loaded and the CLAN tab's panels built whenever the menu screen is.
    app.add_systems(OnEnter(phase::Screen::Menu),
                    SystemConfigs(&build_page).after(&menu::build).after(&shop::build_pages));
}

}  // namespace vorl::clan
