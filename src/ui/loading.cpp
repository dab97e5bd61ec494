/*
 * Shows a loading screen whose bar follows elapsed time, not measured progress. The plugin
 * registers open_loading_screen as a callback, which spawns the node tree; while the Loading state
 * lasts, update_loading_screen finds the parts by their marker components and refreshes them. The
 * bar only receives a lit count here, and paint_segs turns that into cell colours.
 */
#include "ui/detail/systems.hpp"

#include <algorithm>
#include <cmath>

#include "ui/builders.hpp"
#include "ui/ui.hpp"

namespace vorl::ui {

using engine::ui::percent;
using engine::ui::px;

// The share is 1 - e^(-t/2): at 2 s it is 0.632, and 0.632 * 32 = 20.2 gives 20 cells. The 31st
// cell lights after about 6.9 s. For long waits the float share rounds to exactly 1, which would
// light all 32, hence the cap.
std::uint64_t loading_cells(float seconds) {
    const float share = 1.0f - std::exp(-std::max(seconds, 0.0f) / 2.0f);
    const auto lit = std::uint64_t(share * float(LOADING_CELLS));
    return std::min<std::uint64_t>(lit, LOADING_CELLS - 1);
}

engine::Entity spawn_loading_screen(engine::Commands& commands, engine::Entity camera) {
    Node root;
    root.width = percent(100);
    root.height = percent(100);
    root.flex_direction = engine::ui::FlexDirection::Column;
    root.align_items = AlignItems::Center;
    root.justify_content = engine::ui::JustifyContent::Center;
    engine::EntityCommands screen = commands.spawn(root, LoadingPage{});
    // Without a camera the component is left out altogether, because update_loading_screen looks
    // for pages lacking it and attaches the camera later.
    if (!camera.is_null()) screen.insert(engine::ui::UiTargetCamera{camera});

    Node bar;
    bar.width = percent(100);
    bar.height = px(14);
    bar.column_gap = px(5);
    bar.flex_direction = engine::ui::FlexDirection::Row;

    engine::ui::TextFont step_font;
    step_font.font_size = 16;

    screen.with_children([&](engine::ChildBuilder& page) {
        engine::EntityCommands panel = spawn(page, panel_node(560, AlignItems::Stretch));
        panel.with_children([&](engine::ChildBuilder& in) {
            spawn(in, wide_node());
            spawn(in, section_header(1, "LOADING"));
            in.spawn(Node{}, engine::ui::Text{""}, step_font,
                     engine::ui::TextColor{{TEXT_DIM.r, TEXT_DIM.g, TEXT_DIM.b, 1}}, LoadingStep{});
            // LoadingBar has to share an entity with Segs, since the update query asks for both.
            spawn(in, segs(LOADING_CELLS, 0, bar), LoadingBar{});
        });
    });
    return screen.id();
}

void open_loading_screen(engine::World& world) {
    engine::Commands commands(world);
    spawn_loading_screen(commands, engine::Entity::null());
    // A world without the message queue opens the screen silently.
    if (auto* sounds = world.resource_mut<engine::Messages<UiSound>>())
        sounds->write(UiSound{"match_enter"});
}

void update_loading_screen(
    engine::Res<engine::Time<engine::Real>> time, engine::OptRes<phase::LoadJob> job,
    engine::OptRes<engine::NextState<phase::Screen>> next, engine::Commands commands,
    engine::Query<engine::Entity, engine::With<LoadingPage>,
                  engine::Without<engine::ui::UiTargetCamera>>
        untargeted,
    engine::Query<engine::Entity, engine::With<engine::render::Camera>> cameras,
    engine::Query<LoadingBar&, Segs&> bars,
    engine::Query<engine::ui::Text&, engine::With<LoadingStep>> steps) {
    // The loading camera is spawned by the phase itself; the screen follows it once it exists
    // (in screenshot runs it draws into an image, not the window).
    if (auto camera = cameras.single())
        for (engine::Entity screen : untargeted)
            commands.entity(screen).insert(engine::ui::UiTargetCamera{*camera});

    // Seconds grow every frame, but Segs is written only when the count moves: a write marks it
    // changed and makes paint_segs walk all the cells.
    for (auto [bar, segs] : bars) {
        bar->seconds += time->delta_secs();
        const std::uint64_t want = loading_cells(bar.get().seconds);
        if (segs.get().lit != want) segs->lit = want;
    }

    // A present job supplies the text. With no job the text is empty, unless the match is the
    // pending state.
    std::string step = job ? job->context.current_step() : std::string();
    if (!job && next && next->pending == phase::Screen::Match) step = kPreparingStep;
    for (engine::Mut<engine::ui::Text> text : steps)
        if (text.get().text != step) text->text = step;
}

void LoadingScreenPlugin::build(engine::App& app) {
    using phase::Screen;
    app.insert_resource(phase::LoadingScreen{&open_loading_screen});
    // After the poll of the loading job; the bar's cells are painted in the same frame.
    app.add_systems(engine::Update, engine::SystemConfigs(&update_loading_screen)
                                        .in_set(PaintSystems{})
                                        .run_if(engine::in_state(Screen::Loading))
                                        .after(phase::PhaseSystems{})
                                        .before(&paint_segs));
}

}  // namespace vorl::ui
