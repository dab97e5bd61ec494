/*
 * Builds the menu's entities on entry and keeps what they show in step afterwards. build spawns
 * the camera, the preview's root, the floor and the interface tree, in which page_roots makes a
 * page for each tab and fill_page gives it its content. From then on refresh rewrites labels,
 * chosen marks and visibility from the state, profile, orbit and trail settings, so changing tabs
 * shows and hides pages without building them again. build needs the Catalog, State and Profile
 * resources, so prepare has to run first.
 */
#include <string>

#include "controls/panel/panel.hpp"
#include "engine/exit.hpp"
#include "engine/transform.hpp"
#include "gfx/panel/panel.hpp"
#include "glue/image.hpp"
#include "menu/chrome/chrome.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"
#include "menu/player.hpp"
#include "menu/texts.hpp"
#include "view/camera.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

constexpr const char* kLogo = "vorl_logo_hq.png";

}  // namespace

// Called once per tab while the tree is built, not when a tab is opened. The page is a flex row,
// so what is spawned first stands further left.
void fill_page(ChildBuilder& page, std::uint8_t tab, const PageContext& context) {
    switch (tab) {
        case 0:
            matchpage::quest_panel(page, context);
            matchpage::page(page, context);
            break;
        case 1:
            character_page(page, context);
            break;
        // The panel gets a row of its own inside the page, whose Stretch gives its columns one
        // height; the page itself aligns its children to the top.
        case 5: {
            engine::ui::Node row;
            row.flex_direction = engine::ui::FlexDirection::Row;
            row.column_gap = engine::ui::px(20);
            row.align_items = engine::ui::AlignItems::Stretch;
            EntityCommands panel = page.spawn(row);
            controls::build_panel(panel, false);
            break;
        }
        case 6: {
            engine::ui::Node column;
            column.flex_direction = engine::ui::FlexDirection::Column;
            column.width = engine::ui::px(gfx::kPanelWidth);
            column.row_gap = engine::ui::px(16);
            // Up into the room under the tabs: the page is taller than the others, and its last
            // row, the audio output, would end under the deploy bar.
            column.margin.top = engine::ui::px(-32);
            page.spawn(column).with_children(
                [](ChildBuilder& panel) { gfx::build_panel(panel, gfx::kPanelWidth, false); });
            break;
        }
        default:
            // SHOP (2) and INVENTORY (3): the shop fills them after the build; CLAN (4): the
            // clan's page.
            break;
    }
}

// A file that is missing and one that cannot be decoded both give nullopt without a message; the
// caller decides how serious that is, and build stops the program over the logo.
std::optional<Handle<image::Image>> load_interface_image(const pex::Index& data,
                                                         Assets<image::Image>& images,
                                                         std::string_view file) {
    const std::string path = "interface/default/" + std::string(file);
    auto bytes = pex::read(data, path);
    if (!bytes) return std::nullopt;
    // The decoder is told the format by the extension: "vorl_logo_hq.png" gives "png". A name
    // without a dot is passed on whole.
    const std::size_t dot = file.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? file : file.substr(dot + 1);
    auto decoded = glue::decode_image_bytes(*bytes, ext, true, image::Sampler{}, path);
    if (!decoded) return std::nullopt;
    return images.add(std::move(*decoded));
}

// Tells whether a button stands for the current choice. Kinds of action without a branch here,
// such as Act::Start, are never chosen; a new kind that can be chosen needs a branch of its own.
bool is_chosen(const Act& action, const State& state, const profile::Profile& profile,
               const Catalog& catalog, const Orbit& orbit, const Fx& fx) {
    const MatchSetup& setup = state.setup;
    return std::visit(
        [&](const auto& a) -> bool {
            using A = std::decay_t<decltype(a)>;
            // The branches are if constexpr because the lambda is compiled once for each kind of
            // action, and each kind has only its own fields.
            if constexpr (std::is_same_v<A, Act::Tab>) {
                return a.tab == state.tab;
            } else if constexpr (std::is_same_v<A, Act::Map>) {
                // The setup stores the map by name and the button by index. The index is checked
                // before the look-up, and with no map set no button is chosen.
                return setup.map && a.index < catalog.maps.size() &&
                       *setup.map == catalog.maps[a.index];
            } else if constexpr (std::is_same_v<A, Act::Mode>) {
                return a.mode == setup.mode;
            } else if constexpr (std::is_same_v<A, Act::Sex>) {
                return a.sex == setup.sex;
            } else if constexpr (std::is_same_v<A, Act::Frame>) {
                return a.framing == orbit.framing;
            } else if constexpr (std::is_same_v<A, Act::DashStyle>) {
                return a.style == profile.dash.style;
            } else if constexpr (std::is_same_v<A, Act::SlashStyle>) {
                return a.style == profile.slash.style;
            } else if constexpr (std::is_same_v<A, Act::TrailColour>) {
                // The action says which of the two trails its colour belongs to, so the same
                // colour can be chosen for one and not for the other.
                return a.colour == (a.slash ? profile.slash.color : profile.dash.color);
            } else if constexpr (std::is_same_v<A, Act::TrailTab>) {
                return (a.slash != 0) == fx.slash;
            } else {
                return false;
            }
        },
        action.what);
}

// Does nothing on frames where none of the four watched resources changed. A label or mark that
// comes to depend on something else needs that added to the test below. The Without<ModeShow> on
// the pages keeps the two queries that write Node apart.
void refresh(Res<State> state, Res<profile::Profile> profile, Res<Catalog> catalog,
             Res<Orbit> orbit, Res<Fx> fx, Commands commands,
             Query<const Value&, engine::ui::Text&> values,
             Query<Entity, const Act&, Has<ui::Chosen>> buttons,
             Query<const PageRoot&, engine::ui::Node&, Without<ModeShow>> pages,
             Query<const ModeShow&, engine::ui::Node&> variants) {
    if (!state.is_changed() && !profile.is_changed() && !orbit.is_changed() && !fx.is_changed())
        return;
    for (auto [value, text] : values) {
        std::string want = rule_labels(state->setup, *catalog, *profile, value.knob);
        // Labels whose text stays the same are not written.
        if (text.get().text != want) text->text = std::move(want);
    }
    // The mark is a component, added or removed only when the wanted state and the present one
    // differ.
    for (auto [e, action, chosen] : buttons) {
        const bool want = is_chosen(action, *state, *profile, *catalog, *orbit, *fx);
        if (want && !chosen) commands.entity(e).insert(ui::Chosen{});
        if (!want && chosen) commands.entity(e).remove<ui::Chosen>();
    }
    using engine::ui::Display;
    // The pages lie on top of each other at the same place, so only the current one may be
    // displayed. None takes a page out of the layout as well as out of sight.
    for (auto [page, node] : pages)
        node->display = page.tab == state->tab ? Display::Flex : Display::None;
    // Mode 8 is the quest; parts tagged with ModeShow are displayed for the quest or for the other
    // modes, according to their flag.
    const bool quest = state->setup.mode == 8;
    for (auto [variant, node] : variants)
        node->display = variant.quest == quest ? Display::Flex : Display::None;
}

void page_roots(ChildBuilder& root, const PageContext& context) {
    // Spawn order, which is also the drawing order; the tab numbers are those of the state.
    static constexpr std::uint8_t kOrder[7] = {0, 1, 4, 5, 6, 2, 3};
    // Every tab gets its root, including 2, 3 and 4, which fill_page leaves empty, so that their
    // content has a PageRoot to go under and refresh can show and hide them like the rest.
    for (const std::uint8_t tab : kOrder) {
        engine::ui::Node node;
        node.position_type = engine::ui::PositionType::Absolute;
        node.left = engine::ui::px(40);
        node.right = engine::ui::px(40);
        node.top = engine::ui::px(136);
        node.flex_direction = engine::ui::FlexDirection::Row;
        node.align_items = engine::ui::AlignItems::Start;
        node.column_gap = engine::ui::px(tab == 1 ? 20.0f : 24.0f);
        root.spawn(node, PageRoot{tab}).with_children([&](ChildBuilder& page) {
            fill_page(page, tab, context);
        });
    }
}

// Spawns are queued in commands, while images are added to the asset store directly.
void build(World& w) {
    Commands commands(w);
    auto& images = w.init_resource<Assets<render::Image>>();
    const Catalog* catalog = w.resource<Catalog>();
    const State* state = w.resource<State>();
    const profile::Profile* profile = w.resource<profile::Profile>();
    // When prepare has stopped early these can be absent, and then nothing is spawned.
    if (!catalog || !state || !profile) return;

    // Map previews, once per run.
    std::vector<std::optional<Handle<image::Image>>> previews;
    // The list runs parallel to catalog->maps, entry i belonging to map i. On later entries the
    // stored handles are copied and no picture is read again.
    if (const auto* stored = w.resource<matchpage::Previews>()) {
        previews = stored->images;
    } else {
        // Each map pushes an entry, even an empty one, as skipping a map would shift the pictures
        // of those after it.
        for (const std::string& map : catalog->maps)
            previews.push_back(phase::load_preview_image(profile->path, map, images));
        commands.insert_resource(matchpage::Previews{previews});
    }

    auto logo = load_interface_image(catalog->data, images, kLogo);
    if (!logo) {
        fatal(w, 1, "menu", "interface/default/", kLogo, " missing");
        return;
    }
    // The id is taken before the handle is moved into ScreenArt, which holds on to the image while
    // the interface refers to it by id.
    const engine::ui::ImageId logo_id = logo->id().value;
    commands.insert_resource(ScreenArt{std::move(*logo)});

    const Entity camera = view::camera_bundle(commands, images, w.contains_resource<view::Shot>(),
                                              {0.0f, 1.05f, 3.6f}, {0.0f, 0.0f, -1.0f})
                              .id();
    // Only an empty, hidden root: the preview system puts the character under it and shows it on
    // tab 1.
    commands.spawn(Preview{}, Transform{}, Visibility::Hidden);
    auto* meshes = w.resource_mut<Assets<render::Mesh>>();
    auto* materials = w.resource_mut<Assets<render::StandardMaterial>>();
    // Without the mesh or material store the menu is built without a floor.
    if (meshes && materials) spawn_floor(*meshes, *materials, commands);

    engine::ui::Node root;
    root.width = engine::ui::percent(100);
    root.height = engine::ui::percent(100);
    // The interface is built from copies of the state and the profile, so all its parts start from
    // the same values.
    const State here = *state;
    const profile::Profile player = *profile;
    commands.spawn(root, engine::ui::UiTargetCamera{camera}, chrome::Root{})
        .with_children([&](ChildBuilder& b) {
            // Children are drawn in the order they are spawned, so the deploy bar comes after the
            // frame and the pages and lies over them.
            chrome::frame(b, logo_id, player, here.tab);
            page_roots(b, PageContext{here, *catalog, player, previews});
            chrome::deploy_container(b, here, player);
        });
    // Carries out the queued spawns and inserts now, so the whole menu exists when build returns.
    w.flush_commands();
}

}  // namespace vorl::menu
