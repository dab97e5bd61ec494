// The menu's preparation on each entry, and the screenshot runs' start button presses.
#include <cmath>
#include <iostream>

#include "engine/exit.hpp"
#include "engine/number.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "map/map.hpp"
#include "menu/catalog.hpp"
#include "menu/menu.hpp"
#include "music/music.hpp"
#include "view/camera.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

// The menu's data: read once, on the first entry. False when the program has to stop.
bool build_catalog(World& w) {
    // Without a mounted data set there is nothing to read from, so this is checked before any
    // loader runs.
    const phase::Mount* mount = w.resource<phase::Mount>();
    if (!mount) {
        fatal(w, 1, "menu", "menu data: no data set");
        return false;
    }
    // The catalogue is filled in a local and inserted only at the end. A failure part way
    // therefore leaves no Catalog resource behind, and prepare never mistakes a half-read one for
    // a finished one.
    Catalog c;
    c.data = mount->index;
    auto arms = actor::load_item_catalogue(c.data);
    if (!arms) {
        fatal(w, 1, "menu", "menu data: ", arms.error().text);
        return false;
    }
    c.maps = menu_maps(c.data);
    // Quest tables that cannot be read leave the menu without a quest, and say nothing.
    if (const QuestSource* source = w.resource<QuestSource>(); source && source->load)
        c.quest = source->load(c.data);
    if (c.quest) c.scenarios = c.quest->labels;
    auto man = actor::read_character_xml(c.data, "heroman1");
    if (!man) {
        fatal(w, 1, "menu", "menu data: ", man.error().text);
        return false;
    }
    auto woman = actor::read_character_xml(c.data, "herowoman1");
    if (!woman) {
        fatal(w, 1, "menu", "menu data: ", woman.error().text);
        return false;
    }
    c.man = std::move(*man);
    c.woman = std::move(*woman);
    // Both part lists need the characters already moved into c and the item catalogue still whole,
    // so they come after those moves and before arms is taken apart below. Index 0 is the man and
    // 1 the woman.
    c.parts[0] = actor::load_actor_parts(c.man, *arms, 0);
    c.parts[1] = actor::load_actor_parts(c.woman, *arms, 1);
    c.models = std::move(arms->weapon_models);
    c.arms = std::move(arms->items);

    // The shop is checked against c's own item catalogue, so the items have to be in c by now.
    auto shop = load_catalog(c.data, c.item_catalogue());
    if (!shop) {
        fatal(w, 1, "menu", "shop data: ", shop.error().text);
        return false;
    }
    auto ranks = profile::read_ranks(c.data);
    if (!ranks) {
        fatal(w, 1, "menu", "menu data: ", ranks.error().text);
        return false;
    }
    // The counts are printed before the moves below, which leave c and the shop emptied.
    std::cout << "menu: " << c.maps.size() << " maps, " << shop->for_sale.size()
              << " items for sale\n";
    w.insert_resource(std::move(c));
    w.insert_resource(std::move(*shop));
    w.insert_resource(profile::Ranks{std::move(*ranks)});
    return true;
}

bool same_look(const character::Look& a, const character::Look& b) {
    return a.parts == b.parts && a.tints == b.tints;
}

// The standard sRGB curve: a straight line near black and a power above it. For the clear colour,
// 0.039 is under the limit and gives 0.039 / 12.92, about 0.0030, while 0.043 takes the power
// branch and gives about 0.0033.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

// Act::Map refers to a map by its index in this list, so the order must stay the same between
// building the page and handling a press. Names are moved out of the temporary list.
std::vector<std::string> menu_maps(const pex::Index& data) {
    std::vector<std::string> out;
    for (std::string& name : map::map_names(data)) {
        // A name becomes the folder of the map's read paths.
        if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
            continue;
        out.push_back(std::move(name));
    }
    // std::unique only drops equal neighbours, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Turns a delay in seconds into frames at 60 a second, rounded to the nearest: "1.5" gives 90 and
// "0.51" gives 31. A missing or unreadable value gives 120 frames, two seconds.
std::uint32_t menu_shot_delay(std::optional<std::string_view> value) {
    if (!value) return 120;
    const auto v = engine::parse_f32(*value);
    if (!v) return 120;
    const double frames = std::round(static_cast<double>(*v) * 60.0);
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends up as
    // 0 along with the negative values.
    if (!(frames >= 0.0)) return 0;
    // 4294967040 is the largest float below 2^32. Anything above it is pinned to the largest
    // 32-bit value, because converting a double that does not fit is undefined.
    if (frames > 4294967040.0) return 4294967295u;
    return static_cast<std::uint32_t>(frames);
}

// Runs before menu::build, which needs the Catalog and State inserted here. Later entries find the
// Catalog and skip the reading; the page state is made anew from the launch record each time.
void prepare(World& w) {
    if (!w.contains_resource<Catalog>() && !build_catalog(w)) return;
    const Catalog& catalog = *w.resource<Catalog>();

    phase::Launch* launch = w.resource_mut<phase::Launch>();
    if (!launch) return fatal(w, 1, "menu", "menu data: no launch record");
    State state;
    // 255 means that no page was asked for and opens tab 0. Resetting the record makes a request
    // count once: a 5 opens tab 5 now, and the next entry opens tab 0 unless it is set again.
    state.tab = launch->menu_page == 255 ? 0 : launch->menu_page;
    launch->menu_page = 255;
    state.setup = launch->setup;

    MatchSetup& setup = state.setup;
    const auto& maps = catalog.maps;
    // Stays empty when there are no maps at all, and then setup.map ends up empty too.
    std::optional<std::string> fallback;
    if (std::find(maps.begin(), maps.end(), "mansion") != maps.end())
        fallback = "mansion";
    else if (!maps.empty())
        fallback = maps.front();
    if (!setup.map || std::find(maps.begin(), maps.end(), *setup.map) == maps.end())
        setup.map = fallback;
    // Short loadouts are padded with zeros to four entries; longer ones are kept as they are.
    if (setup.loadout.size() < 4) setup.loadout.resize(4, 0);

    // The launch record wins over the profile. The profile is opened for writing only when sex or
    // look differ, so an entry with nothing to copy leaves it untouched.
    if (const profile::Profile* p = w.resource<profile::Profile>()) {
        const bool woman = setup.sex == 1;
        if (p->woman != woman || !same_look(p->look, setup.look)) {
            profile::Profile* edit = w.resource_mut<profile::Profile>();
            edit->woman = woman;
            edit->look = setup.look;
        }
    }

    // A match that could not be loaded says why where the player looks, not only in the log.
    if (auto failed = w.take_resource<phase::LoadFailed>()) {
        // The failure was taken out of the world above, so it is told once. Either message queue
        // may be absent, and then only its half is skipped.
        if (auto* toasts = w.resource_mut<Messages<Toast>>())
            toasts->write(Toast{std::move(failed->reason), kLongToast});
        if (auto* sounds = w.resource_mut<Messages<ui::UiSound>>())
            sounds->write(ui::UiSound{"if_error"});
    }

    // This picks the trail tab inside the demonstration settings, not the menu page, which came
    // from the launch record.
    const auto tab_env = view::env("VORL_MENU_TAB");
    const bool slash = tab_env && *tab_env == "slash";

    // The setup reference above points into state, so it must not be used after this move.
    w.insert_resource(std::move(state));
    w.insert_resource(Orbit{});
    w.insert_resource(Demo{});
    w.insert_resource(Fx{slash});
    // The previous visit's record of the built character is dropped, because menu::build spawns a
    // new, empty Preview root that has to be filled even if the look is the same.
    w.insert_resource(Shown{});
    w.insert_resource(render::ClearColor{
        {srgb_to_linear(0.039f), srgb_to_linear(0.043f), srgb_to_linear(0.051f), 1.0f}});
    w.insert_resource(music::list_tracks(w.resource<Catalog>()->data, "vorlmatching", false));

    // The screenshot of the menu, unless the menu is to start a match by itself.
    const phase::Hooks* hooks = w.resource<phase::Hooks>();
    const bool queued = hooks && !hooks->menu_start.empty();
    const auto at_env = view::env("VORL_MENU_AT");
    const std::uint32_t delay =
        menu_shot_delay(at_env ? std::optional<std::string_view>(*at_env) : std::nullopt);
    view::Shot* shot = w.resource_mut<view::Shot>();
    if (!shot) return;
    // With a start queued the frame is left undecided. Otherwise, entering at frame 1000 with the
    // default delay takes the picture at frame 1120.
    shot->shot_frame = queued ? view::kUndecided : shot->frame + delay;
    // auto_start counts its waiting time from this frame.
    if (phase::Hooks* h = w.resource_mut<phase::Hooks>()) h->menu_entered = shot->frame;
}

// The front of menu_start is a time in seconds since the menu was entered. With entry at frame
// 200, a 1.5 is held back until frame 290. The press is written straight into the buttons'
// Interaction, and as this system is first in the chain, act runs after it in the same frame.
void auto_start(OptResMut<phase::Hooks> hooks, OptRes<view::Shot> shot,
                Query<const Act&, engine::ui::Interaction&> buttons) {
    if (!hooks || !shot || hooks.get().menu_start.empty()) return;
    const float elapsed = static_cast<float>(shot->frame - hooks.get().menu_entered);
    const float t = hooks.get().menu_start.front();
    if (t * 60.0f > elapsed) return;
    // The entry is used up even if no start button is found, and at most one is used per frame.
    hooks->menu_start.pop_front();
    for (auto [action, interaction] : buttons)
        if (std::holds_alternative<Act::Start>(action.what))
            *interaction = engine::ui::Interaction::Pressed;
}

}  // namespace vorl::menu
