// The quest plugin: the quest step of the match loading (tables, choice, plan, running quest),
// the start in the match's post-start set-up, and the chained group of frame systems, all gated
// on the running quest.
#include <memory>
#include <mutex>

#include "engine/log.hpp"
#include "game/order.hpp"
#include "level/level.hpp"
#include "level/scene.hpp"
#include "modes/modes.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "profile/profile.hpp"
#include "props/props.hpp"
#include "quest/detail/systems.hpp"
#include "ui/ui.hpp"

namespace vorl::quest {

using namespace engine;

namespace {

// What the loading job needs of the profile, noted on the main thread at the start of every
// frame and read by the job on its own thread.
struct ProfileView {
    std::mutex mutex;
    std::map<std::uint32_t, std::uint32_t> owned;
    std::uint64_t xp = 0;
};

struct ProfileNote {
    std::shared_ptr<ProfileView> view;
};

void note_profile(OptRes<profile::Profile> profile, Res<ProfileNote> note) {
    static const std::map<std::uint32_t, std::uint32_t> kNone;
    const auto& owned = profile ? profile->quest_items : kNone;
    const std::uint64_t xp = profile ? profile->xp : 0;
    std::lock_guard lock(note->view->mutex);
    if (note->view->owned != owned) note->view->owned = owned;
    note->view->xp = xp;
}

std::string quest_data_error(const std::string& text) {
    return text.starts_with("quest data: ") ? text : "quest data: " + text;
}

engine::Result<> quest_step(const std::shared_ptr<ProfileView>& view, phase::LoadContext& ctx,
                            phase::LoadResult& out) {
    ctx.set_step("Loading the quest");
    auto tables = load_quest_tables(ctx.data);
    if (!tables) return engine::Error(tables.error().kind, quest_data_error(tables.error().text));
    std::map<std::uint32_t, std::uint32_t> owned;
    std::uint64_t xp = 0;
    {
        std::lock_guard lock(view->mutex);
        owned = view->owned;
        xp = view->xp;
    }
    menu::MatchSetup& setup = ctx.launch.setup;
    auto choice = scenario_choices(*tables, setup.scenario, setup.sacrifices, owned,
                                   profile::level_for_xp(xp));
    // The player's choice cannot be played: a value of the launch, not damaged data.
    if (!choice) return engine::Error(engine::ErrorKind::InvalidInput, choice.error().text);
    if (!choice->spent.empty()) {
        std::string labels;
        for (const std::string& l : collect_item_labels(choice->spent, tables->items))
            labels += (labels.empty() ? "" : " + ") + l;
        engine::print("quest", "sacrificed ", labels);
    }
    const std::uint32_t seed = phase::seed();
    auto plan = check_tables(*tables, choice->name, setup.dice, seed);
    if (!plan) return plan.error();
    setup.scenario = choice->name;
    // The match loads the first sector's map.
    if (!plan->sectors.empty()) setup.map = plan->sectors.front().map;
    const auto bots = static_cast<std::uint32_t>(std::min<std::size_t>(setup.bots, 0xFFFFFFFEu));
    auto quest = load_item_tables(ctx.data, *tables, std::move(*plan), bots, seed);
    if (!quest) return quest.error();
    auto shared = std::make_shared<Quest>(std::move(*quest));
    auto spent = std::make_shared<Spent>(Spent{choice->spent});
    out.inserts.push_back([shared, spent](World& w, const phase::Launch&) {
        w.insert_resource(std::move(*shared));
        w.insert_resource(std::move(*spent));
    });
    return {};
}

}  // namespace

void QuestPlugin::build(App& app) {
    World& w = app.world();
    w.insert_resource(SectorSystems{app.register_system(&level::spawn_level),
                                    app.register_system(&props::spawn_props),
                                    app.register_system(&modes::spawn_table)});
    auto view = std::make_shared<ProfileView>();
    w.insert_resource(ProfileNote{view});
    app.add_systems(First, SystemConfigs(&note_profile));
    w.insert_resource(menu::QuestSource{&read_menu_tables});
    w.init_resource<phase::LoadSteps>().quest = [view](phase::LoadContext& ctx,
                                                       phase::LoadResult& out) {
        return quest_step(view, ctx, out);
    };
    phase::MatchApp::match_resource<Quest>(app);
    phase::MatchApp::match_resource<Spent>(app);

    app.add_systems(phase::MatchPostStart{}, SystemConfigs(&start)
                                                 .run_if(resource_exists<Quest>())
                                                 .after(pickup::PickupSystems{})
                                                 .after(modes::ModeSystems{}));
    app.add_systems(phase::MatchPostStart{},
                    SystemConfigs(&spend).run_if(resource_exists<Spent>()));
    // A frame's pick-ups come before its progress, so that the loot the quest's end sends holds
    // what the player took in that last frame.
    app.add_systems(Update,
                    systems(&allies, &kills, &collect, &drive, &banner, &change_sector, &wait_room)
                        .chain()
                        .in_set(QuestSystems{})
                        .in_set(phase::MatchSystems{}));
    app.configure_sets(Update, SetConfigs(QuestSystems{}).run_if(resource_exists<Quest>()));
    // The quest counts the frame's kills and NPCs once the NPCs have acted, and its banner and
    // status line are written before the toolkit paints them and the HUD shows them; the props'
    // cloth only adds assets.
    game::order_stages(app);
    app.configure_sets(Update, SetConfigs(QuestSystems{})
                                   .in_set(game::Stage::Tally)
                                   .before(ui::PaintSystems{})
                                   .either_order_with(level::PropSystems{}));
}

}  // namespace vorl::quest
