#pragma once
// The bots: computer-controlled characters that play the match beside the local player. Their
// settings, their brain state, the spawner and the plugin. The brain drives each bot through
// the same game::Intent that player input fills, so the character driver moves a bot exactly
// as it moves the player.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "actor/script/script.hpp"
#include "bot/settings/settings.hpp"
#include "engine/app.hpp"
#include "game/game.hpp"
#include "nav/nav.hpp"

namespace vorl::bot {

// ---- the brain's records ----

inline constexpr float kLargest = std::numeric_limits<float>::max();

// A kick link being played, 1/60 s step by step.
struct KickRun {
    float first_yaw = 0.0f;
    float second_yaw = 0.0f;
    std::uint32_t takeoff_step = 0;
    std::uint32_t second_press_step = 0;
    std::size_t resume_index = 0;  // the path index to continue with afterwards
    float elapsed = 0.0f;
    std::uint32_t next_step = 0;  // the first step not yet handled
};

// A dash being keyed as a double tap; `dir` in the bot's own frame (x right, y forward).
struct DashRun {
    glm::vec2 dir{0.0f};
    float elapsed = 0.0f;
};

// A technique script being played into the intent.
struct ScriptRun {
    std::vector<actor::ScriptStep> steps;
    std::size_t index = 0;        // the current step
    float before = 0.0f;          // seconds covered by the steps before it
    float started = 0.0f;         // the frame clock's elapsed seconds when the script began
    std::uint32_t face_wall = 0;  // 1: a wall technique facing `wall_yaw`
    float wall_yaw = 0.0f;
};

// A grenade or smoke throw.
struct ThrowRun {
    enum Kind : std::uint8_t { Grenade = 0, Smoke = 1, None = 2 };
    std::size_t slot = 0;
    float elapsed = 0.0f;
    float released = kLargest;  // the elapsed time of the release
    Kind kind = None;
};

// A weapon-switch technique.
struct TechRun {
    enum Kind : std::int8_t { None = -1, SwitchCancel = 0, ReloadShot = 1, SwapShot = 2 };
    std::size_t slot = 0;
    float elapsed = 0.0f;
    Kind kind = None;
};

struct AimRun {
    glm::vec3 dir{0.0f};
    float left = 0.0f;
};

struct Climb {
    float elapsed = 0.0f;
    glm::vec3 dir{0.0f};  // horizontal, towards the wall
};

// One bot's memory, written only by the brain after spawning.
struct BotAi {
    std::optional<KickRun> kick_run;
    std::vector<nav::Step> path;
    std::optional<nav::Search> search;
    std::optional<ScriptRun> script;
    std::optional<DashRun> dash;
    std::optional<glm::vec3> goal;
    std::uint32_t stuck_step_valid = 0;
    std::uint32_t stuck_step = 0;
    std::optional<glm::vec3> pickup;
    std::optional<float> guard_tap;
    std::optional<float> mine;
    ThrowRun throw_run;  // "throw" is a keyword
    // The own action as last seen. The character driver takes game::Acting away in the step the
    // action reaches its end mark, so the frame after is when the bot sees it finished.
    std::optional<game::Acting> last_action;
    TechRun technique;
    std::size_t path_index = 0;
    glm::vec2 aim_error{0.0f};  // yaw, pitch
    glm::vec2 aim_error_goal{0.0f};
    std::optional<AimRun> aim_run;
    std::optional<Climb> climb;
    std::uint32_t rng = 1;
    float yaw = 0.0f;
    float unseen = kLargest;
    float reaction = 2.5f;
    float strafe = 1.0f;
    float strafe_time = 0.0f;
    float burst_time = 0.0f;
    float jump_time = 2.0f;
    float dash_time = 3.0f;
    float weapon_time = 0.0f;
    float side = 1.0f;
    glm::vec3 plan_goal{0.0f};
    float replan_time = 0.0f;
    float goal_time = 0.0f;
    float stuck_time = 0.0f;
    glm::vec3 stuck_from{0.0f};
    std::uint32_t stuck_count = 0;
    float trace_time = 0.0f;
    float guard_time = 0.0f;
    float guard_cooldown = 0.0f;
    float pickup_time = 0.0f;
    float pickup_cooldown = 0.0f;
    float throw_cooldown = 3.0f;
    float still_time = 0.0f;
    float butterfly_cooldown = 0.0f;
    float mine_cooldown = 4.0f;
    float kick_wait = 0.0f;
    float melee_hold = 0.0f;
    float kick_ban = 0.0f;
    float air_dash_time = 0.0f;
    float dash_break_cooldown = 0.0f;
    float slash_cancel_cooldown = 0.0f;
    float gun_tech_cooldown = 3.0f;
    float special_time = 0.0f;
    float launch_cooldown = 2.0f;
    float climb_cooldown = 3.0f;
    float script_cooldown = 3.0f;
    float aim_error_time = 0.0f;
    bool burst_on = false;
    bool walk_clear = false;
    bool fleeing = false;
    bool held = false;

    // One draw from the bot's own generator, in [0, 1).
    float draw();
};

// ---- the plugin ----

// The set of the spawner in MatchPostStart and of the brain in PreUpdate. Other modules order
// against it.
struct BotSystems {};

// The spawner at MatchPostStart and the brain in PreUpdate during the match.
struct BotPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::bot
