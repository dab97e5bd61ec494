// The render probes and the scene statistics: their texts and the root breakdown.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "perf/render/systems.hpp"
#include "support/systems.hpp"

using namespace vorl::perf::render;
using engine::Entity;

TEST(PerfScene, BaseNamesAndRootBreakdown) {
    struct Case {
        const char* name;
        const char* base;
    };
    // Underscores and digits are cut from the end only. "a1b2" loses its 2 but keeps the inner 1,
    // and "12_3" has nothing else, so its base name is empty.
    for (const Case& c : {Case{"Barrel_01", "Barrel"}, Case{"Barrel_2", "Barrel"}, Case{"12_3", ""},
                          Case{"Lamp", "Lamp"}, Case{"a1b2", "a1b"}})
        EXPECT_EQ(base_name(c.name), c.base) << c.name;

    engine::World w;
    auto named = [&](const char* n) { return w.spawn(engine::Name{n}); };
    const Entity barrel1 = named("Barrel_01"), barrel2 = named("Barrel_2"), digits = named("7_7");
    const Entity nameless = w.spawn();
    std::vector<Entity> set;
    // One child goes under each of the four roots and only the children join the set, so a child
    // has to be counted under its parent's name. With barrel1 added below, Barrel gets 2 children
    // + 1 root = 3, though its roots are two separate entities: grouping is by base name, not by
    // entity.
    for (Entity root : {barrel1, barrel2, digits, nameless}) {
        const Entity child = w.spawn();
        engine::set_parent(w, child, root);
        set.push_back(child);
    }
    set.push_back(barrel1);  // a root is its own root
    std::string text;
    // The system is run at once, within this statement, so the references its lambda holds to
    // `set` and `text` are good and `text` is filled before the checks below. The test goes
    // through a system because root_breakdown takes queries.
    test_support::add_system(w, [&](engine::Query<const engine::Name&> names,
                                    engine::Query<const engine::Parent&> parents) {
        text = root_breakdown(set, 10, names, parents);
        EXPECT_EQ(root_breakdown({}, 10, names, parents), "");
        EXPECT_EQ(root_breakdown(set, 1, names, parents), "Barrel=3");
    }).run();
    // rfind from position 0 is a starts-with test. The space after the 3 shows that more groups
    // follow, and their order is left open because both have a count of 1.
    EXPECT_EQ(text.rfind("Barrel=3 ", 0), 0u) << text;
    EXPECT_NE(text.find("=1"), std::string::npos);  // the digits-only root: an empty key
    EXPECT_NE(text.find("-=1"), std::string::npos);

    // The second argument caps the entries: with 2, "c" is dropped without any mark in the result.
    EXPECT_EQ(format_count({{"a", 3}, {"b", 2}, {"c", 1}}, 2),
              (std::vector<std::string>{"a=3", "b=2"}));
}

TEST(PerfScene, NameChainsStopAtSixNames) {
    engine::World w;
    std::vector<Entity> line;
    for (int i = 0; i < 8; ++i) {
        // Each entity is the child of the one before, so line[0] is the root and line[7] the
        // deepest. Number 3 has no name, to show that a gap does not end the walk.
        line.push_back(i == 3 ? w.spawn() : w.spawn(engine::Name{"n" + std::to_string(i)}));
        if (i) engine::set_parent(w, line[i], line[i - 1]);
    }
    test_support::add_system(w, [&](engine::Query<const engine::Name&> names,
                                    engine::Query<const engine::Parent&> parents) {
        // The nameless entity prints as "-" and uses up one of the six places, so the chain ends
        // at n2, and n1 and n0 are left out.
        EXPECT_EQ(name_chain(line[7], names, parents), "n7 < n6 < n5 < n4 < - < n2");
        EXPECT_EQ(name_chain(line[0], names, parents), "n0");
    }).run();
}

TEST(PerfRender, ReportBlocks) {
    // Totals are divided by the frame count: 3 / 2 = 1.50 and 1 / 2 = 0.50. A kind with no changes
    // is still printed, as 0.00.
    Counters c;
    c.frames = 2;
    c.material_changes = 3;
    c.mesh_changes = 1;
    EXPECT_EQ(asset_line(c),
              "[perf] asset Modified events per frame: StandardMaterial=1.50 Mesh=0.50 "
              "MapMaterial=0.00");

    engine::DiagnosticsStore store;
    EXPECT_TRUE(gpu_lines(store).empty());
    store.add("render/main_pass/elapsed_gpu", 2.0);
    store.add("render/main_pass/elapsed_gpu", 4.0);
    store.add("render/bloom/downsample/elapsed_gpu", 5.0);  // not a top-level pass
    store.add("render/main_pass/elapsed_cpu", 50.0);        // not a GPU time
    // These make ten GPU series, two more than are printed. The sum in the heading still takes in
    // all eight of them: main_pass averages (2 + 4) / 2 = 3, and 3 + 8 * 0.5 = 7. The 5 ms of
    // bloom is listed, and first because it is the largest, but stays out of the sum.
    for (int i = 0; i < 8; ++i) store.add("render/p" + std::to_string(i) + "/elapsed_gpu", 0.5);
    const auto lines = gpu_lines(store);
    ASSERT_EQ(lines.size(), 9u);  // the heading and at most eight series
    EXPECT_EQ(lines[0], "[perf] gpu passes (avg ms, top-level sum 7.000):");
    EXPECT_EQ(lines[1], "[perf]   5.000 render/bloom/downsample/elapsed_gpu");
    EXPECT_EQ(lines[2], "[perf]   3.000 render/main_pass/elapsed_gpu");

    StampRecord r;
    // Slots 0 to 11 hold the phases and slot 12 the total. The phases run 0, 0.5, ... 5.5, which
    // add up to the 33 set here.
    std::array<float, 13> frame{};
    for (std::size_t i = 0; i < 12; ++i) frame[i] = float(i) * 0.5f;
    frame[12] = 33.0f;
    // Ninety records give no line and the 91st brings one. All records are equal, so p50 and p99
    // agree whichever frames are used.
    r.frames.assign(90, frame);
    EXPECT_EQ(schedule_line(r), "");
    r.frames.push_back(frame);
    const std::string line = schedule_line(r);
    EXPECT_EQ(
        line.rfind("[perf] render schedule p50/p99 ms: total=33.00/33.00 extract_cmds=0.00/0.00 "
                   "prep_assets=0.50/0.50 prep_meshes=1.00/1.00",
                   0),
        0u)
        << line;
    EXPECT_NE(line.find(" post_cleanup=5.50/5.50"), std::string::npos);
}

TEST(PerfRender, StampsRecordThePhasesOfAFrame) {
    // Thirteen boundaries, 0 to 12, enclose twelve phases, and each full round leaves one record.
    // The times are not known to the test, so it checks only that no phase is negative and that
    // the total matches their sum.
    Stamps s;
    for (std::size_t k = 0; k <= 12; ++k) stamp(s, k);
    stamp(s, 0);
    for (std::size_t k = 1; k <= 12; ++k) stamp(s, k);
    ASSERT_EQ(s.shared->record.frames.size(), 2u);
    const auto& f = s.shared->record.frames[1];
    float sum = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_GE(f[i], 0.0f);
        sum += f[i];
    }
    EXPECT_FLOAT_EQ(f[12], sum);
}

namespace {

// Runs a system of the probes, capturing what it reports.
std::string reported(const test_support::Sys& sys) {
    // Capture has to start before the run and is ended by the read below. GoogleTest allows one
    // stderr capture at a time, so calls must not be nested.
    testing::internal::CaptureStderr();
    sys.run();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// Modified materials are counted per material and reported by the chain of names of an entity
// that uses them; averages divide by every frame, the exit frame included.
TEST(PerfRender, SummaryReportsModifiedMaterialsByTheirUsers) {
    using engine::render::MeshMaterial3d;
    engine::World w;
    w.insert_resource(engine::Messages<engine::AppExit>{});
    w.insert_resource(engine::Messages<engine::AssetEvent<StandardMaterial>>{});
    w.insert_resource(engine::Messages<engine::AssetEvent<engine::render::Mesh>>{});
    w.insert_resource(engine::Messages<engine::AssetEvent<vorl::level::MapMaterial>>{});
    w.insert_resource(Stamps{});
    auto& store = w.init_resource<engine::Assets<StandardMaterial>>();
    const auto flag_a = store.add({}), flag_b = store.add({}), lamp = store.add({}),
               unused = store.add({});
    const Entity arena = w.spawn(engine::Name{"arena"});
    const Entity pole = w.spawn(engine::Name{"pole"});
    engine::set_parent(w, pole, arena);
    for (const auto& m : {flag_a, flag_b}) {  // two flags of one name share a chain
        const Entity flag = w.spawn(engine::Name{"flag"}, MeshMaterial3d<StandardMaterial>{m});
        engine::set_parent(w, flag, pole);
    }
    w.spawn(MeshMaterial3d<StandardMaterial>{lamp});  // no name, no parent

    // Events are written by hand and the materials in the store are never edited, so the counts
    // checked below come from the messages alone.
    auto send = [&](const engine::Handle<StandardMaterial>& m, engine::AssetEventKind kind) {
        w.resource_mut<engine::Messages<engine::AssetEvent<StandardMaterial>>>()->write(
            {kind, m.id()});
    };
    using Kind = engine::AssetEventKind;
    // The same system object is run twice, and its counts carry over from the first run. That
    // gives 4 modifications, then 1 more: 5 / 2 frames = 2.50. Had the Added event counted, it
    // would be 3.00.
    const auto sys = test_support::add_system(w, &summary);
    send(flag_a, Kind::Modified);
    send(flag_a, Kind::Modified);
    send(flag_b, Kind::Modified);
    send(lamp, Kind::Added);  // only modifications count
    send(unused, Kind::Modified);
    w.resource_mut<engine::Messages<engine::AssetEvent<engine::render::Mesh>>>()->write(
        {Kind::Modified, {}});
    EXPECT_EQ(reported(sys), "");
    send(lamp, Kind::Modified);
    w.resource_mut<engine::Messages<engine::AppExit>>()->write(engine::AppExit::success());
    std::vector<std::string> lines;
    std::istringstream text(reported(sys));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "[perf] asset Modified events per frame: StandardMaterial=2.50 Mesh=0.50 "
              "MapMaterial=0.00");
    // flag_a was modified twice and flag_b once. Their chains read the same, so they merge into 2
    // materials and 3 changes.
    EXPECT_EQ(lines[1], "[perf]   2 materials modified 3x total: flag < pole < arena");
    // Equal totals come in no fixed order; a material nobody uses has an empty chain.
    EXPECT_EQ(std::set<std::string>(lines.begin() + 2, lines.end()),
              (std::set<std::string>{"[perf]   1 materials modified 1x total: -",
                                     "[perf]   1 materials modified 1x total: "}));
}

// Changes per frame over the run and the scene at exit, both by hierarchy root.
TEST(PerfScene, ChurnAndSceneCountWhatChangesAndWhatIsThere) {
    engine::World w;
    w.insert_resource(engine::Messages<engine::AppExit>{});
    auto& meshes = w.init_resource<engine::Assets<engine::render::Mesh>>();
    const auto crate = meshes.add(engine::render::quad({1, 1}));
    const auto wall = meshes.add(engine::render::quad({2, 2}));
    const Entity props = w.spawn(engine::Name{"Props_01"});
    std::vector<Entity> crates;
    for (int i = 0; i < 3; ++i) {
        crates.push_back(w.spawn(engine::render::Mesh3d{crate}, engine::Transform{}));
        engine::set_parent(w, crates.back(), props);
    }
    // The wall is its own root and the one level mesh. Being hidden, it makes visible=3 out of 4
    // meshes and "visible 0" among the level's.
    w.spawn(engine::Name{"wall_2"}, engine::render::Mesh3d{wall}, vorl::game::MapEntity{},
            engine::InheritedVisibility{false}, engine::Transform{});
    w.spawn(engine::ui::Node{});

    const auto churn_sys = test_support::add_system(w, &churn);
    const auto scene_sys = test_support::add_system(w, &scene);
    EXPECT_EQ(reported(churn_sys), "");  // every transform is new: 4 changed
    EXPECT_EQ(reported(scene_sys), "");
    // This is the one change between the two churn runs, so the last-frame line has Props=1 and no
    // wall. The average is (4 + 1) / 2 = 2.5, and the single new ui node gives 1 / 2 = 0.5.
    test_support::edit<engine::Transform>(w, crates[0]).translation.x = 1;
    // One exit message serves both systems: churn reading it does not take it away from scene,
    // which runs after it and reports too.
    w.resource_mut<engine::Messages<engine::AppExit>>()->write(engine::AppExit::success());
    EXPECT_EQ(reported(churn_sys),
              "[perf] changed per frame: Transform=2.5 Visibility=0.0 ui Node=0.5 Text=0.0 "
              "BackgroundColor=0.0\n"
              "[perf] Transform changed in the last frame by root: Props=1\n");
    EXPECT_EQ(reported(scene_sys),
              "[perf] scene: entities=6 mesh3d=4 visible=3 level_meshes=1 (visible 0) "
              "unique_meshes=2 std_materials_used=0 ui_nodes=1\n"
              "[perf] mesh entities by root: Props=3 wall=1\n");
}
