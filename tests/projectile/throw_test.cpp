// A grenade throw and a pick-up that can be seen: the program's application in screenshot mode on
// the sample arena, the player following an input script, with VORL_SEQ writing the frames as
// pictures. The character driver's parts (the throw on the fire key, walking on the move keys)
// are stood in for. The pictures stay in the test's folder as throw/throw_%.png, 320x180 unless
// VORL_SHOT_SIZE says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "actor/fixture.hpp"
#include "actor/script/script.hpp"
#include "actor/stage.hpp"
#include "bin/vorl-play/program.hpp"
#include "blitz/blitz.hpp"
#include "boom/requests/requests.hpp"
#include "combat/combat.hpp"
#include "engine/image/image.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "melee/melee.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "profile/profile.hpp"
#include "projectile/projectile.hpp"
#include "session/rules/rules.hpp"
#include "view/view.hpp"

namespace vorl {
namespace {

namespace fs = std::filesystem;
using engine::Entity;

constexpr std::uint32_t kFrag = 2200001;
// The script runs from the match's first frame plus the settling time before the shot.
constexpr double kSettle = 1.5;

struct Script {
    std::vector<actor::ScriptStep> steps;
};
struct Clock {
    std::optional<double> start;  // the match clock when the script's time began
};

// The script's step at the match clock, and the seconds into the script.
const actor::ScriptStep* step_at(const Script& script, double t) {
    double start = 0.0;
    for (const auto& s : script.steps) {
        if (t >= start && t < start + s.seconds) return &s;
        start += s.seconds;
    }
    return nullptr;
}
double script_time(const engine::Time<>& time, Clock& clock) {
    if (!clock.start) clock.start = time.elapsed_secs_f64() + kSettle;
    return time.elapsed_secs_f64() - *clock.start;
}

// What the throw produced, gathered every frame.
struct Thrown {
    std::vector<glm::vec3> flight;  // the grenade's place in every frame it was shown
    std::vector<game::Blast> blasts;
    std::vector<boom::Boom> booms;
    std::vector<std::string> models;  // the effect models asked for
    double thrown_at = -1.0, blast_at = -1.0;
};

// The throw on the first frame of a step that holds the score key (which throws nothing
// itself), a little upward.
void throw_on_fire(
    engine::Res<engine::Time<>> time, engine::Res<Script> script, engine::Local<Clock> clock,
    engine::ResMut<Thrown> seen, engine::MessageWriter<game::Fire> fire,
    engine::Query<Entity, const engine::GlobalTransform&, engine::With<game::Player>> players) {
    const double t = script_time(*time, *clock);
    const actor::ScriptStep* step = step_at(*script, t);
    if (!step || !step->score || seen->thrown_at >= 0.0) return;
    for (auto [e, place] : players) {
        const glm::vec3 ahead(0.0f, 0.35f, -1.0f);
        fire.write({e, kFrag, place.translation() + glm::vec3(0, 1.5f, 0), glm::normalize(ahead)});
        seen->thrown_at = time->elapsed_secs_f64();
    }
}

void watch_throw(engine::Res<engine::Time<>> time, engine::ResMut<Thrown> seen,
                 engine::MessageReader<game::Blast> blasts, engine::MessageReader<boom::Boom> booms,
                 engine::MessageReader<combat::Vfx> vfx,
                 engine::Query<const engine::Transform&, const engine::Visibility&,
                               engine::With<projectile::Projectile>>
                     grenades) {
    for (auto [place, visibility] : grenades)
        if (visibility != engine::Visibility::Hidden) seen->flight.push_back(place.translation);
    for (const game::Blast& b : blasts.read()) {
        seen->blasts.push_back(b);
        seen->blast_at = time->elapsed_secs_f64();
    }
    for (const boom::Boom& b : booms.read()) seen->booms.push_back(b);
    for (const combat::Vfx& v : vfx.read())
        if (const auto* f = std::get_if<combat::Facing>(&v)) seen->models.emplace_back(f->name);
}

// The graphics row "explosions" at 0, as the graphics page would set it: the explosion shows as
// its effect model rather than as the explosion effect.
void turn_explosions_down(engine::ResMut<profile::Profile> profile) {
    profile->graphics.sliders[18] = 0.0f;
}

std::vector<std::uint8_t> pixels(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto image = engine::image::decode(bytes, p.string());
    return image.ok() ? image->pixels : std::vector<std::uint8_t>{};
}

// The program in screenshot mode on the sample arena with VORL_SEQ over the whole script: the
// player 4 m in front of the match camera, facing left.
struct ProgramRun {
    fs::path out;
    std::unique_ptr<engine::App> app;
    bool sized = false;

    ProgramRun(const char* name, const char* script, std::vector<std::string> extra) {
        out = fs::current_path() / name;
        fs::remove_all(out);
        fs::create_directories(out);
        const auto steps = actor::parse_script(script).value();
        ::setenv("VORL_SEQ", std::to_string(actor::script_seconds(steps) + 0.3f).c_str(), 1);
        sized = std::getenv("VORL_SHOT_SIZE") == nullptr;
        if (sized) ::setenv("VORL_SHOT_SIZE", "320x180", 1);
        std::vector<std::string> args = {
            "sample",   "arena",
            "--at",     "60,-400,0",
            "--yaw",    "90",
            "--script", script,
            "--shot",   (out / (std::string(name) + "_%.png")).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto line = phase::parse_command_line(args, phase::Defaults{});
        EXPECT_TRUE(line) << line.error().text;
        phase::Launch launch = line->launch;
        launch.setup.bots = 0;
        app = view::app_plain(name, launch.shot);
        app->insert_resource(phase::Mount{actor_test::sample(), "sample"});
        app->insert_resource(launch);
        add_program_plugins(*app);
        app->insert_resource(Script{steps});
    }
    // Runs the program; the pictures it wrote, in order.
    std::vector<fs::path> play() {
        const int code = app->run();
        const bool failed_saves = view::finish_saves(*app);
        ::unsetenv("VORL_SEQ");
        if (sized) ::unsetenv("VORL_SHOT_SIZE");
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(failed_saves);
        std::vector<fs::path> frames;
        for (const auto& e : fs::directory_iterator(out)) frames.push_back(e.path());
        std::sort(frames.begin(), frames.end());
        return frames;
    }
};

TEST(ScriptedThrow, TheGrenadeFliesBouncesAndExplodesInTheSequence) {
    ProgramRun run("throw", "wait:0.2;tab:0.1;wait:2.2", {"--loadout", "2200001"});
    // Before the scene's builders, which read the profile (the explosion art, the clan's war).
    run.app->add_systems(
        phase::MatchStart{},
        engine::SystemConfigs(&turn_explosions_down).before(level::SceneSystems{}));
    run.app->init_resource<Thrown>();
    run.app->add_systems(engine::Update, engine::SystemConfigs(&throw_on_fire)
                                             .in_set(phase::MatchSystems{})
                                             .after(actor::ActorSet::Input)
                                             .either_order_with(melee::MeleeSystems{})
                                             .before(combat::CombatSystems{}));
    run.app->add_systems(engine::Update, engine::SystemConfigs(&watch_throw)
                                             .in_set(phase::MatchSystems{})
                                             .in_set(combat::CombatStage::Expire));
    const std::vector<fs::path> frames = run.play();

    const Thrown& seen = *run.app->world().resource<Thrown>();
    ASSERT_GE(seen.thrown_at, 0.0);
    ASSERT_GE(seen.flight.size(), 60u);
    // Out of the hand it rises, then falls back to the floor.
    const auto top = std::max_element(seen.flight.begin(), seen.flight.end(),
                                      [](glm::vec3 a, glm::vec3 b) { return a.y < b.y; });
    EXPECT_GT(top->y, seen.flight.front().y + 0.5f);
    EXPECT_LT(seen.flight.back().y, top->y - 1.0f);
    ASSERT_EQ(seen.blasts.size(), 1u);
    EXPECT_EQ(seen.blasts[0].sound, "we_grenade_explosion");
    EXPECT_NEAR(seen.blast_at - seen.thrown_at, 1.8, 0.1);
    ASSERT_EQ(seen.booms.size(), 1u);
    EXPECT_TRUE(seen.booms[0].fire);
    EXPECT_NE(std::find(seen.models.begin(), seen.models.end(), "ef_exgrenade"), seen.models.end());

    // One picture every third frame over the script; the grenade moves between them.
    ASSERT_GE(frames.size(), 40u);
    EXPECT_NE(pixels(frames[frames.size() / 4]), pixels(frames[frames.size() / 4 + 2]));
}

// Where the walk goes: the nearest health item.
struct Goal {
    std::optional<glm::vec3> item;
    std::uint32_t amount = 0;
};
// What the walk met.
struct Walk {
    std::vector<pickup::Picked> picked;
    std::optional<float> hp_before;
    float hp_after = 0.0f, max_hp = 0.0f;
};

// The walk while the script holds the score key (which moves nobody): the player goes straight
// at the nearest health item at 6 m/s, before the frame's own moves (given no move, the driver
// only keeps it on the floor).
// The items lie at the top of the map's hierarchy: their own place is their place in the world.
void walk_to_item(engine::Res<engine::Time<>> time, engine::Res<Script> script,
                  engine::Local<Clock> clock, engine::ResMut<Goal> walk,
                  engine::Query<const engine::Transform&, const pickup::WorldItem&> items,
                  engine::Query<engine::Transform&, engine::With<game::Player>> players) {
    const double t = script_time(*time, *clock);
    for (auto place : players) {
        {
            std::optional<float> best;
            for (auto [at, item] : items) {
                if (item.kind != pickup::WorldItemKind::Hp) continue;
                const float d = glm::length(at.translation - place->translation);
                if (!best || d < *best) {
                    best = d;
                    walk->item = at.translation;
                    walk->amount = item.amount;
                }
            }
        }
        const actor::ScriptStep* step = step_at(*script, t);
        if (!walk->item || !step || !step->score) continue;
        glm::vec3 to = *walk->item - place->translation;
        to.y = 0.0f;
        const float d = glm::length(to);
        const float stride = 6.0f * time->delta_secs();
        if (d > 1e-4f) place->translation += to / d * std::min(stride, d);
    }
}

void watch_walk(
    engine::ResMut<Walk> walk, engine::MessageReader<pickup::Picked> picked,
    engine::Query<const game::Vitals&, engine::With<game::Player>, engine::Without<game::Npc>>
        players) {
    for (const game::Vitals& vitals : players) {
        if (!walk->hp_before) walk->hp_before = vitals.hp;
        for (const pickup::Picked& p : picked.read()) {
            walk->picked.push_back(p);
            walk->hp_after = vitals.hp;
            walk->max_hp = vitals.max_hp;
        }
    }
}

TEST(ScriptedWalk, WalkingOverAHealthItemTakesWhatItsRecordGives) {
    // The team set has a health item on the floor.
    ProgramRun run("walk", "wait:0.2;tab:3;wait:0.3", {"--mode", "tdm", "--hp", "20"});
    run.app->init_resource<Goal>();
    run.app->init_resource<Walk>();
    run.app->add_systems(engine::Update, engine::SystemConfigs(&walk_to_item)
                                             .in_set(phase::MatchSystems{})
                                             .before(actor::ActorSet::Input)
                                             .before(combat::CombatSystems{})
                                             .before(pickup::PickupSystems{}));
    // After the session has given the player its start vitals and the driver has moved it; the
    // blitzkrieg's vitals bonuses never run in this match.
    run.app->add_systems(engine::Update, engine::SystemConfigs(&watch_walk)
                                             .in_set(phase::MatchSystems{})
                                             .after(actor::ActorSet::Drive)
                                             .after(session::SessionSystems{})
                                             .either_order_with(blitz::BlitzSystems{}));
    run.play();
    const Goal& goal = *run.app->world().resource<Goal>();
    const Walk& walk = *run.app->world().resource<Walk>();
    ASSERT_TRUE(goal.item) << "no health item on the sample arena";
    ASSERT_EQ(walk.picked.size(), 1u);
    EXPECT_EQ(walk.picked[0].kind, pickup::WorldItemKind::Hp);
    EXPECT_EQ(walk.picked[0].amount, goal.amount);
    EXPECT_EQ(walk.picked[0].position, *goal.item);
    ASSERT_TRUE(walk.hp_before);
    EXPECT_FLOAT_EQ(walk.hp_after,
                    std::min(*walk.hp_before + static_cast<float>(goal.amount), walk.max_hp));
}

}  // namespace
}  // namespace vorl
