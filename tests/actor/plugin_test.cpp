// The player and the camera at match start, and the plugin over a whole match on the sample
// arena: loading the character data, the player's set-up from the launch, systems that run only
// in the match, the aim memory reset when it is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

#include "actor/detail/systems.hpp"
#include "actor/plugin.hpp"
#include "fixture.hpp"
#include "phase/phase.hpp"
#include "stores.hpp"
#include "support/damage.hpp"
#include "support/systems.hpp"

namespace vorl::actor {
namespace {

using engine::Entity;
using engine::World;
using namespace engine::render;

// Builds player characters and the match camera from the sample data set and checks what ends up
// in the world, on stderr and among the exit messages. The character data is loaded once and
// shared as a constant; tests that alter it work on a copy. PlayerWorld runs the spawn system
// alone, on a prepared level and set-up, while Match runs the phase and actor plugins from launch
// through loading to the match and back to the menu. Failure cases change data, set-up or a
// mounted file before the spawn and then read the log and the exit code.
const ActorData& sample_data() {
    static const ActorData data = [] {
        level::Level l;
        l.data = actor_test::sample();
        return *load_actor_data(l);
    }();
    return data;
}

struct PlayerWorld {
    engine::App app;
    // Bound to the app declared above it, which therefore has to stay the earlier member.
    World& w = app.world();
    explicit PlayerWorld(std::vector<level::SpawnPoint> points) {
        actor_test::init_character_stores(app);
        w.insert_resource(actor_test::sample_level());
        w.insert_resource(engine::Messages<engine::AppExit>{});
        // A copy, so that a test can change the models or clips in its world without spoiling the
        // shared data for the tests after it.
        ActorData data = sample_data();
        data.spawn_points = std::move(points);
        w.insert_resource(std::move(data));
    }
    std::vector<int> exit_codes() const {
        // The cursor starts at zero on every call, so reading the codes does not use them up.
        std::uint64_t cursor = 0;
        std::vector<int> out;
        for (const auto* e : w.resource<engine::Messages<engine::AppExit>>()->collect(cursor))
            out.push_back(e->code);
        return out;
    }
    // The set-up must be in the world before the system runs, since that is where spawn_player
    // takes it from. Anything but exactly one player fails the test and gives a null entity.
    Entity spawn(PlayerSetup setup) {
        w.insert_resource(std::move(setup));
        test_support::add_system(w, &spawn_player).run();
        engine::Query<Entity, engine::With<game::Player>> players(w);
        auto one = players.single();
        EXPECT_TRUE(one);
        return one ? *one : Entity::null();
    }
};

// Position and facing are chosen separately. A given position is used exactly, without the 0.1 m
// lift, but the facing still comes from the first spawn point unless a yaw is given too. With no
// spawn points the character stands 0.1 m above the origin with yaw 0.
TEST(SpawnPlayer, AtTheFirstSpawnPointUnlessTheSetUpSaysOtherwise) {
    // Each point is a position and a direction. The second differs in both, so a wrong choice
    // would show.
    const std::vector<level::SpawnPoint> points = {{{4, 1, -2}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}}};
    struct Case {
        const char* what;
        std::vector<level::SpawnPoint> points;
        std::optional<glm::vec3> at;
        std::optional<float> yaw;
        glm::vec3 position;
        float facing;
    } cases[] = {
        // Facing +X is a quarter turn right of -Z: yaw -pi/2.
        {"the spawn point, 0.1 m up", points, {}, {}, {4, 1.1f, -2}, -1.5707964f},
        {"at, exactly", points, glm::vec3(4, 1, -2), {}, {4, 1, -2}, -1.5707964f},
        {"yaw without at", points, {}, 0.25f, {4, 1.1f, -2}, 0.25f},
        {"no spawn points", {}, {}, {}, {0, 0.1f, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        PlayerWorld p(c.points);
        PlayerSetup setup;
        setup.at = c.at;
        setup.yaw = c.yaw;
        const Entity e = p.spawn(setup);
        ASSERT_FALSE(e.is_null()) << c.what;
        const auto* t = p.w.get<engine::Transform>(e);
        EXPECT_NEAR(glm::distance(t->translation, c.position), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(p.w.get<game::Intent>(e)->yaw, c.facing, 1e-6f) << c.what;
        // The set-up gives no name here, so this is the default one.
        EXPECT_EQ(p.w.get<engine::Name>(e)->value, "Player") << c.what;
    }

    // The rest of the set-up: name, body and items. Body 1 is the woman's, and the single item
    // makes a loadout of one weapon.
    PlayerWorld p({});
    PlayerSetup setup;
    setup.name = "Kim";
    setup.woman = true;
    setup.items = {2100001};
    const Entity e = p.spawn(setup);
    EXPECT_EQ(p.w.get<engine::Name>(e)->value, "Kim");
    EXPECT_EQ(p.w.get<Actor>(e)->body, 1);
    EXPECT_EQ(p.w.get<game::Loadout>(e)->weapons.size(), 1u);
}

// A player character that cannot be built ends the run with code 1 and a line saying why, the
// file named where one is at fault, or with 2 when the command line chose the item at fault;
// nothing of it is left in the world.
TEST(SpawnPlayer, ACharacterThatCannotBeBuiltEndsTheRun) {
    const struct {
        const char* what;
        // Gets both the data and the set-up, so that a row can break either one before the spawn.
        std::function<void(ActorData&, PlayerSetup&)> change;
        const char* says;
        int code = 1;
    } cases[] = {
        {"base model not there",
         [](ActorData& d, PlayerSetup&) { d.characters[0].base = "model/man/gone.elu"; },
         "character heroman1: model/man/gone.elu"},
        {"no such item", [](ActorData&, PlayerSetup& s) { s.items = {999}; }, "no item 999"},
        {"an item of the profile",
         [](ActorData&, PlayerSetup& s) {
             // The source of the items is added to the message in brackets, so the player knows
             // where to correct them. It does not change the exit code.
             s.items = {999};
             s.items_from = "the profile p.txt";
         },
         "no item 999 (the items of the profile p.txt)"},
        {"an item of the command line",
         [](ActorData&, PlayerSetup& s) {
             // The first item exists, so the message has to pick out the second. The flag set
             // below, not the text of the source, turns the exit code into 2.
             s.items = {2010000, 999};
             s.items_from = "--loadout";
             s.items_from_line = true;
         },
         "no item 999 (the items of --loadout)", 2},
        {"weapon model not there",
         [](ActorData& d, PlayerSetup&) {
             // Every weapon model is redirected, so the row does not depend on which weapon the
             // default set-up carries.
             for (auto& [name, model] : d.catalogue.weapon_models)
                 model.filename = "model/weapon/gone.elu";
         },
         "model/weapon/gone.elu: "},
        {"no idle clip",
         [](ActorData& d, PlayerSetup&) {
             // Idle is removed for every motion type of body 0, leaving no other motion's idle
             // clip to fall back on.
             for (auto& [motion, clips] : d.clips[0]) clips.erase("idle");
         },
         " could not be loaded"},
    };
    for (const auto& c : cases) {
        PlayerWorld p({});
        PlayerSetup setup;
        // The data is changed in place in this world. The set-up is still a local here and goes
        // into the world afterwards.
        c.change(*p.w.resource_mut<ActorData>(), setup);
        p.w.insert_resource(std::move(setup));
        testing::internal::CaptureStderr();
        test_support::add_system(p.w, &spawn_player).run();
        // Applies whatever is still queued, so that the count at the end sees a half-built
        // character if one was left behind.
        p.w.flush_commands();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.exit_codes(), std::vector<int>{c.code}) << c.what << "\n" << log;
        EXPECT_NE(log.find("the player's character cannot be built: "), std::string::npos)
            << c.what << "\n"
            << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << c.what << "\n" << log;
        // Counts all entities, not just players, so weapon or part entities left over would fail
        // too.
        EXPECT_EQ(engine::Query<Entity>(p.w).count(), 0u) << c.what;
    }
}

// Damaged files of the player's character, each over the sample's: the run ends with code 1 and
// a line naming the file and what is wrong with it.
TEST(SpawnPlayer, ADamagedFileOfTheCharacterIsNamedAndEndsTheRun) {
    namespace d = test_support::damage;
    const std::string base = "model/man/heroman1.elu", katana = "model/weapon/katana01.elu",
                      idle = "model/man/ani/idle.ani", head = "model/man/heroman1-head03.elu";
    // Offset 12 holds the node count of an elu header. Overwritten, it reads 4294967295, the
    // number the expected messages repeat. The row that damages byte 15 hits the last byte of the
    // same count.
    const auto count_max = [](d::Bytes b) { return d::patched(std::move(b), 12, 0xffffffff); };
    const struct {
        std::string file;
        std::function<d::Bytes(d::Bytes)> damage;
        std::string says;
    } cases[] = {
        {base, d::cut, base + ": elu: truncated"},
        {base, [](d::Bytes b) { return d::flipped(std::move(b), 0, 5); },
         base + ": elu: bad magic"},
        {base, count_max, base + ": elu: header: 4294967295 nodes do not fit"},
        {base, [](d::Bytes b) { return d::flipped(std::move(b), 15, 6); }, "nodes do not fit"},
        {base, d::nan_place, "is not at a finite place"},
        {katana, d::cut, katana + ": elu: "},
        {katana, count_max, katana + ": elu: header: 4294967295 nodes do not fit"},
        {katana, d::nan_place, "is not at a finite place"},
        // The idle clip is read with the character data: its warning says why, the end names it.
        {idle, d::cut, "no idle clip for motion type 1: " + idle + " could not be loaded"},
        {idle, count_max, idle + ": ani: "},
        // A part file the look chooses (the head): named, and the character wears the default
        // look instead.
        {head, d::cut, "Player's clothes: " + head + ": elu: truncated"},
        {head, d::nan_place, "is not at a finite place"},
    };
    for (const auto& c : cases) {
        auto original = pex::read(actor_test::sample(), c.file);
        ASSERT_TRUE(original) << c.file;
        // Damage is done to a copy of the bytes; the shared sample mount keeps the good file for
        // the other rows.
        const d::Bytes bytes = c.damage(d::Bytes(original->begin(), original->end()));
        level::Level level = actor_test::sample_level();
        // The damaged file is laid over the sample, so every other file of the character still
        // loads and the error can only come from this one.
        level.data = actor_test::mount({{c.file, std::string(bytes.begin(), bytes.end())}},
                                       actor_test::sample());
        // Capturing starts before the data is loaded, because the warning about a damaged idle
        // clip is written during that load and not during the spawn.
        testing::internal::CaptureStderr();
        // Only the idle row needs a fresh load. The other files are read when the character is
        // built, so the shared data will do and saves loading everything for each row.
        auto data =
            c.file == idle ? load_actor_data(level) : engine::Result<ActorData>(sample_data());
        ASSERT_TRUE(data) << data.error().text;
        PlayerWorld p({});
        // These two replace the level and the data the constructor put in. Without the new level
        // the spawn would read the undamaged files.
        p.w.insert_resource(std::move(level));
        p.w.insert_resource(std::move(*data));
        PlayerSetup setup;
        // A look stores a part as its index in this list, so the head file is looked up by name to
        // make the character really wear it.
        const auto& parts = sample_data().characters[0].parts;
        if (c.file == head)
            setup.look.parts[0] = static_cast<std::uint16_t>(
                std::find(parts.begin(), parts.end(), head) - parts.begin());
        p.w.insert_resource(std::move(setup));
        test_support::add_system(p.w, &spawn_player).run();
        const std::string log = testing::internal::GetCapturedStderr();
        // Clothes can be replaced and a body, weapon or idle clip cannot: a damaged head gives a
        // warning and no exit message, the others end the run with code 1.
        EXPECT_EQ(p.exit_codes(), c.file == head ? std::vector<int>{} : std::vector<int>{1})
            << c.file << "\n"
            << log;
        if (c.file == head) {
            auto one = engine::Query<Entity, engine::With<game::Player>>(p.w).single();
            ASSERT_TRUE(one) << log;
            EXPECT_EQ(p.w.get<Actor>(*one)->look, Look{});
        }
        // File name and reason must stand on the same line. Some expected texts, such as the one
        // about a finite place, do not name the file, so finding the two on separate lines would
        // prove nothing.
        bool named = false;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            named |=
                line.find(c.file) != std::string::npos && line.find(c.says) != std::string::npos;
        EXPECT_TRUE(named) << c.says << " in:\n" << log;
    }
}

// The Shot resource decides where the camera draws: with it the camera gets an image as its
// target, without it none. In both modes it starts at the origin looking along -Z.
TEST(SpawnCamera, RendersOffScreenOnlyInScreenshotMode) {
    for (bool shot : {false, true}) {
        engine::App app;
        // The off-screen target is an image asset, so the store for it has to exist before the
        // system runs.
        app.init_asset<Image>();
        if (shot) app.world().insert_resource(view::Shot{"x.png"});
        test_support::add_system(app.world(), &spawn_camera).run();
        engine::Query<const Camera&, const engine::Transform&, engine::With<Camera3d>> cams(
            app.world());
        ASSERT_EQ(cams.count(), 1u);
        auto [camera, place] = *cams.single();
        EXPECT_EQ(camera.target.image.has_value(), shot);
        EXPECT_EQ(place.translation, glm::vec3(0.0f));
        EXPECT_NEAR(glm::dot(place.rotation * glm::vec3(0, 0, -1), glm::vec3(0, 0, -1)), 1.0f,
                    1e-6f);
    }
}

// The phases with the actor plugin over the sample data set, headless.
struct Match {
    engine::App app;
    World& w = app.world();
    explicit Match(phase::Launch launch) {
        app.add_plugins(engine::CorePlugin{});
        // Every update advances the clock by the same 16.67 ms, however long it really took, so
        // results do not depend on the speed of the machine.
        app.insert_resource(engine::TimeUpdateStrategy{16'666'667});
        app.insert_resource(phase::Mount{actor_test::sample(), "sample"});
        app.insert_resource(std::move(launch));
        actor_test::init_character_stores(app);
        // Only the core, phase and actor plugins are added, so the message types shared with the
        // rest of the game are registered by hand, before the plugins go in.
        app.add_message<game::Equip>().add_message<game::Afflict>().add_message<game::Damage>();
        app.add_message<game::NewRound>().add_message<combat::Vfx>();
        app.add_plugins(phase::PhasePlugin{}, ActorPlugin{});
        app.finish_plugins();
    }
    phase::Screen screen() { return w.resource<engine::State<phase::Screen>>()->get(); }
    // Gives up after 2000 updates, so a load that never finishes fails the test instead of hanging
    // it. The clock is simulated, and the sleep leaves real time for work going on beside the
    // updates. If the screen is already the wanted one, no update runs.
    bool run_until(phase::Screen s) {
        for (int i = 0; i < 2000 && screen() != s; ++i) {
            app.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return screen() == s;
    }
    Entity player() {
        auto one = engine::Query<Entity, engine::With<game::Player>>(w).single();
        return one ? *one : Entity::null();
    }
};

TEST(ActorPlugin, AMatchOnTheSampleArena) {
    phase::Launch launch;
    launch.setup.map = "arena";
    // The 0 is an empty slot between two items, placed in the middle to show that the later item
    // moves up.
    launch.setup.loadout = {2100001, 0, 2010000};
    launch.setup.sex = 1;
    launch.setup.look.tints[2] = 7;
    launch.yaw = 90.0f;
    launch.at = glm::vec3(1, 2, 3);
    Match m(launch);
    ASSERT_TRUE(m.run_until(phase::Screen::Match));

    // The set-up from the launch: empty slots left out, degrees turned to radians.
    const PlayerSetup& setup = *m.w.resource<PlayerSetup>();
    EXPECT_EQ(setup.items, (std::vector<std::uint32_t>{2100001, 2010000}));
    EXPECT_TRUE(setup.woman);
    EXPECT_NEAR(*setup.yaw, 1.5707964f, 1e-6f);
    EXPECT_EQ(setup.at, glm::vec3(1, 2, 3));
    EXPECT_EQ(setup.look.tints[2], 7);

    // The data of the loaded map, the player built from it, one camera.
    const ActorData* data = m.w.resource<ActorData>();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->spawn_points.empty());
    // The height below which a character dies lies more than 39 m under the first spawn point, so
    // standing at the start cannot kill.
    EXPECT_LT(data->kill_height, data->spawn_points.front().position.y - 39.0f);
    const Entity player = m.player();
    ASSERT_FALSE(player.is_null());
    EXPECT_EQ(m.w.get<engine::Transform>(player)->translation, glm::vec3(1, 2, 3));
    // The weapon models already match the items carried, with no Equip message needed after the
    // spawn.
    EXPECT_EQ(m.w.get<Actor>(player)->model_items, setup.items);
    using Cameras = engine::Query<Entity, engine::With<Camera3d>>;
    EXPECT_EQ(Cameras(m.w).count(), 1u);

    // Equipment runs in the match.
    m.w.resource_mut<engine::Messages<game::Equip>>()->write({{{2010000, {}}}, player, 0});
    m.app.update();
    EXPECT_EQ(m.w.get<game::Loadout>(player)->weapons.front().item, 2010000u);

    // Leaving: a fresh aim memory, the set-up kept, the character gone; nothing of the actor
    // runs in the menu.
    m.w.resource_mut<AimLast>()->valid = true;
    m.w.resource_mut<engine::Messages<phase::Leave>>()->write({false});
    ASSERT_TRUE(m.run_until(phase::Screen::Menu));
    EXPECT_FALSE(m.w.resource<AimLast>()->valid);
    EXPECT_EQ(m.w.resource<PlayerSetup>()->items, setup.items);
    EXPECT_TRUE(m.player().is_null());
    EXPECT_FALSE(m.w.contains_resource<ActorData>());

    // A character whose models differ from its loadout, so equipment code would have work to do on
    // it.
    Actor actor;
    actor.model_items = {1};
    game::Loadout five;
    five.weapons = {{5, 0, 0}};
    const Entity idle = m.w.spawn(actor, five);
    // Leaving removed the data. It is put back so that missing data cannot be the reason nothing
    // happens: only the current screen may hold the systems back.
    m.w.insert_resource(sample_data());
    m.w.resource_mut<engine::Messages<game::Equip>>()->write({{{1, {}}}, idle, 0});
    // Two updates, so that a system picking up the message one frame late would be noticed as
    // well.
    m.app.update();
    m.app.update();
    EXPECT_EQ(m.w.get<game::Loadout>(idle)->weapons.front().item, 5u);
}

TEST(ActorPlugin, TheSetNamesAndTheStepOfTheLoadingJob) {
    EXPECT_STREQ(name_of(ActorSet::Input), "Input");
    EXPECT_STREQ(name_of(ActorSet::Drive), "Drive");
    EXPECT_STREQ(name_of(ActorSet::Camera), "Camera");

    engine::App app;
    // Adding the plugins is enough here: no data is mounted and no update runs, so this checks
    // only what they register.
    app.add_plugins(phase::PhasePlugin{}, ActorPlugin{});
    EXPECT_TRUE(app.world().resource<phase::LoadSteps>()->characters);
    EXPECT_TRUE(app.world().contains_resource<PlayerSetup>());
    // The number covers everything both plugins run at match start, so adding or removing a system
    // there means changing it.
    EXPECT_EQ(app.world().schedules().entry(phase::MatchStart{}).system_count(), 2u);
}

}  // namespace
}  // namespace vorl::actor
