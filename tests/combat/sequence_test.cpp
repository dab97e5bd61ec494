// A sword fight that can be seen: the program's application in screenshot mode on the sample
// arena, the player following an input script of attacks, a combo and a guard against a rival
// who strikes at the guard, with VORL_SEQ writing the frames of the script as pictures. The
// character driver's parts (keys to intent, requested clips on the models) are stood in for.
// The pictures stay in the test's folder as fight/fight_%.png, 320x180 unless VORL_SHOT_SIZE says.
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
#include "actor/spawner.hpp"
#include "actor/stage.hpp"
#include "anim/anim.hpp"
#include "bin/vorl-play/program.hpp"
#include "bot/bot.hpp"
#include "combat/combat.hpp"
#include "engine/image/image.hpp"
#include "melee/melee.hpp"
#include "modes/modes.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "view/view.hpp"

namespace vorl {
namespace {

namespace fs = std::filesystem;
using engine::Entity;

constexpr std::uint32_t kKatana = 2010000;
// Four presses, each as the katana is ready again (its delay is 0.5 s), make the four-step combo;
// then the guard is held while the rival strikes at it, and an attack out of the held guard
// follows.
constexpr const char* kScript =
    "attack:0.1;wait:0.4;attack:0.1;wait:0.4;attack:0.1;wait:0.4;attack:0.1;wait:1.0;"
    "guard:1.2;guard+attack:0.1;wait:0.8";
// The script runs from the match's first frame plus the settling time before the shot.
constexpr double kSettle = 1.5;

// What the fight produced, gathered every frame.
struct Seen {
    std::vector<melee::Strike> strikes;
    std::vector<game::Blocked> blocks;
    std::vector<combat::Wounded> wounds;
    std::vector<std::string> player_clips;  // asked for the player, in order
    Entity player, rival;
};

struct Script {
    std::vector<actor::ScriptStep> steps;
};
struct Start {
    std::optional<double> at;  // the match clock when the script's time began
};

// The player's keys from the script; the rival presses fire in the middle of the guard.
void follow_script(engine::Res<engine::Time<>> time, engine::Res<Script> script,
                   engine::Local<Start> start_at,
                   engine::Query<game::Intent&, game::Motor&, engine::Has<game::Player>> fighters) {
    if (!start_at->at) start_at->at = time->elapsed_secs_f64() + kSettle;
    const double t = time->elapsed_secs_f64() - *start_at->at;
    const actor::ScriptStep* step = nullptr;
    double start = 0.0;
    for (const auto& s : script->steps) {
        if (t >= start && t < start + s.seconds) step = &s;
        start += s.seconds;
    }
    double guard_at = 0.0;  // the first guard step's start
    for (const auto& s : script->steps) {
        if (s.guard) break;
        guard_at += s.seconds;
    }
    for (auto [intent, motor, player] : fighters) {
        motor->grounded = true;  // both stand on the floor, as the driver's summary would say
        if (player) {
            intent->fire = step && step->fire;
            intent->guard = step && step->guard;
        } else {
            intent->fire = t >= guard_at + 0.5 && t < guard_at + 0.6;
        }
    }
}

// Brings the rival in 1.2 m in front of the player, facing it, once the player stands.
void bring_rival(
    actor::ActorSpawner spawner, engine::ResMut<Seen> seen,
    engine::Query<Entity, const engine::Transform&, const game::Intent&, engine::With<game::Player>>
        player) {
    if (!seen->rival.is_null()) return;
    auto one = player.single();
    if (!one) return;
    auto [e, place, intent] = *one;
    seen->player = e;
    const glm::vec3 facing(-std::sin(intent.yaw), 0.0f, -std::cos(intent.yaw));
    actor::SpawnSpec spec;
    spec.name = "Rival";
    spec.items = {kKatana};
    spec.position = place.translation + 1.2f * facing;
    spec.yaw = intent.yaw + 3.1415927f;
    spec.bot = true;
    seen->rival = actor::spawn_character(spawner, spec).value();
}

// Plays every requested clip as the character's action and on its model, and the stance again
// when the action has run, as the character driver does.
void play_clips(engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
                engine::MessageReader<game::ActionRequest> requests,
                engine::Query<Entity, game::Acting&> acting,
                engine::Query<const actor::Actor&, const game::Motor&, const game::Loadout&> who,
                engine::Query<anim::Animator&> animators, engine::Commands commands) {
    auto start = [&](Entity character, std::string_view name) -> const actor::Clip* {
        auto c = who.get(character);
        if (!c) return nullptr;
        auto [actor, motor, loadout] = *c;
        const auto* item = data->catalogue.item(loadout.weapons.at(loadout.current).item);
        const std::uint32_t motion = actor::motion_type_of(item->weapon->kind);
        const actor::Clip* clip = data->find_clip(motor.woman ? 1 : 0, motion, name);
        if (!clip) return nullptr;
        if (auto a = animators.get(actor.model))
            anim::play_blended(*a, clip->anim, static_cast<std::uint8_t>(clip->looping), 0.05f);
        return clip;
    };
    const float dt = time->delta_secs();
    for (auto [e, a] : acting) {
        a->elapsed += dt;
        if (a->elapsed < a->length) continue;
        commands.entity(e).remove<game::Acting>();
        start(e, "idle");
    }
    for (const game::ActionRequest& r : requests.read()) {
        const actor::Clip* clip = start(r.actor, r.clip);
        if (!clip) continue;
        const float length = clip->looping == actor::LoopMode::Loop
                                 ? game::kForever
                                 : clip->seconds / std::max(r.speed, 0.05f);
        commands.entity(r.actor).insert(game::Acting{r.clip, 0.0f, length, r.cancel});
    }
}

void gather(engine::ResMut<Seen> seen, engine::MessageReader<melee::Strike> strikes,
            engine::MessageReader<game::Blocked> blocks,
            engine::MessageReader<combat::Wounded> wounds,
            engine::MessageReader<game::ActionRequest> requests) {
    for (const game::ActionRequest& r : requests.read())
        if (r.actor == seen->player) seen->player_clips.emplace_back(r.clip);
    for (const auto& s : strikes.read()) seen->strikes.push_back(s);
    for (const auto& b : blocks.read()) seen->blocks.push_back(b);
    for (const auto& w : wounds.read()) seen->wounds.push_back(w);
}

std::vector<std::uint8_t> pixels(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto image = engine::image::decode(bytes, p.string());
    return image.ok() ? image->pixels : std::vector<std::uint8_t>{};
}

TEST(ScriptedFight, TheSwordComboAndTheGuardPlayInTheSequence) {
    const fs::path out = fs::current_path() / "fight";
    fs::remove_all(out);
    fs::create_directories(out);
    const auto steps = actor::parse_script(kScript).value();
    ::setenv("VORL_SEQ", std::to_string(actor::script_seconds(steps) + 0.3f).c_str(), 1);
    // Small pictures unless the caller asks for a size.
    const bool sized = std::getenv("VORL_SHOT_SIZE") == nullptr;
    if (sized) ::setenv("VORL_SHOT_SIZE", "320x180", 1);
    phase::Defaults defaults;
    defaults.loadout = {kKatana};
    auto line = phase::parse_command_line(
        // 4 m in front of the match camera (at the origin, looking along -Z), facing left, so that
        // the rival stands beside it in the picture.
        {"sample", "arena", "--at", "60,-400,0", "--yaw", "90", "--script", kScript, "--shot",
         (out / "fight_%.png").string()},
        defaults);
    ASSERT_TRUE(line) << line.error().text;
    phase::Launch launch = line->launch;
    launch.setup.bots = 0;

    auto app = view::app_plain("fight", launch.shot);
    app->insert_resource(phase::Mount{actor_test::sample(), "sample"});
    app->insert_resource(launch);
    add_program_plugins(*app);
    app->init_resource<Seen>();
    app->insert_resource(Script{steps});
    // The rival joins the match's scene after the world items are placed there.
    app->add_systems(phase::MatchPostStart{}, engine::SystemConfigs(&bring_rival)
                                                  .after(pickup::PickupSystems{})
                                                  .either_order_with(modes::ModeSystems{})
                                                  .either_order_with(bot::BotSystems{}));
    app->add_systems(engine::Update, engine::SystemConfigs(&follow_script)
                                         .in_set(phase::MatchSystems{})
                                         .before(actor::ActorSet::Input));
    app->add_systems(engine::Update, engine::SystemConfigs(&gather)
                                         .in_set(phase::MatchSystems{})
                                         .after(combat::CombatSystems{})
                                         .after(actor::ActorSet::Drive));
    const int code = app->run();
    const bool failed_saves = view::finish_saves(*app);
    ::unsetenv("VORL_SEQ");
    if (sized) ::unsetenv("VORL_SHOT_SIZE");
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(failed_saves);

    const Seen& seen = *app->world().resource<Seen>();
    EXPECT_EQ(seen.player_clips,
              (std::vector<std::string>{"attack1", "attack2", "attack3", "attack4", "attack4_ret",
                                        "guard_start", "guard_idle", "guard_block1",
                                        "guard_block1_ret", "uppercut"}));
    std::vector<std::string> blows;
    for (const auto& s : seen.strikes)
        if (s.attacker == seen.player) blows.emplace_back(s.blow.name);
    // The four-step combo ends in the finisher; out of the held guard comes the uppercut.
    EXPECT_EQ(blows, (std::vector<std::string>{"slash", "slash", "slash", "finisher", "uppercut"}));
    ASSERT_EQ(seen.blocks.size(), 1u);
    EXPECT_EQ(seen.blocks[0].defender, seen.player);
    std::size_t rival_hurt = 0;
    for (const auto& w : seen.wounds) rival_hurt += w.victim == seen.rival;
    EXPECT_EQ(rival_hurt, 5u);

    // One picture every third frame over the script, and the blades move between them.
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(out)) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 100u);
    EXPECT_NE(pixels(frames[frames.size() / 4]), pixels(frames[frames.size() / 4 + 3]));
}

}  // namespace
}  // namespace vorl
