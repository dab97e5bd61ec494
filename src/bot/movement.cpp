// The bot's legs: routes over the navigation graph, following them, kick links, stuck
// detection, strafing, dashes, climbs and turning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/geometric.hpp>

#include "bot/detail/brain.hpp"
#include "bot/probes.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"
#include "game/trace.hpp"

namespace vorl::bot::detail {
namespace {

// Moves a bot along its route and turns the outcome into a move vector, a jump press and a
// heading. plan_route refreshes the path, spreading a search over frames; move follows that path
// to a steering point, picks a world direction and a facing, turns the yaw at a limited rate and
// projects the direction onto it. The dash, hold_back and climb steps then run in this order, and
// a later one may overwrite the move of an earlier one. Path, timers and running manoeuvres
// persist in BotAi, while Self holds one frame's results until write_motion copies them to the
// intent.
constexpr float kKickStep = 1.0f / 60.0f;  // one step of a kick plan
// Headings tried around an obstacle, radians either side of the way the bot wants to go.
constexpr float kDetours[] = {0.0f, 0.5f, 1.0f, 1.6f, 2.4f};

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}
// The horizontal unit direction from a to b; zero when b stands over a.
glm::vec3 towards(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = flat(b - a);
    const float l = glm::length(d);
    // The length check avoids a division by zero, which would put NaN into the move.
    return l > 0.0f ? d / l : glm::vec3(0.0f);
}
// A move in the bot's frame (x right, y forward) as a world direction.
glm::vec3 world_of(glm::vec2 m, float yaw) {
    return game::right_of(yaw) * m.x + game::forward_of(yaw) * m.y;
}
// Only shortens: (1, 1) becomes about (0.71, 0.71), while a slow (0.3, 0) passes unchanged, as the
// creeping walk onto a kick point needs.
glm::vec2 at_most_one(glm::vec2 m) {
    const float l = glm::length(m);
    return l > 1.0f ? m / l : m;
}
bool is_zero(glm::vec2 m) {
    return m.x == 0.0f && m.y == 0.0f;
}

std::string fixed(glm::vec3 v, int decimals) {
    return "(" + game::fixed(v.x, decimals) + ", " + game::fixed(v.y, decimals) + ", " +
           game::fixed(v.z, decimals) + ")";
}
std::string plain(glm::vec2 v) {
    return engine::str("(", v.x, ", ", v.y, ")");
}

template <class... A>
void say(const Self& b, const A&... a) {
    engine::debug("bot", "bot ", name_of(b), ": ", a...);
}

// The world's answer to "is there floor under this point", 2.5 m down from 0.5 m above it.
bool floor_under(const col::MapCollision& collision, glm::vec3 feet) {
    // The ray ends 2.0 m below the feet, so a ledge with a deeper drop counts as having no floor.
    return col::raycast(collision, feet + glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f),
                        2.5f)
        .has_value();
}

// Starts a new window at the bot's position. The remembered step (stuck_step) is left alone.
void reset_stuck_window(Self& b) {
    b.ai->stuck_time = 0.0f;
    b.ai->stuck_from = b.pos;
    b.ai->stuck_count = 0;
}

// What path following leaves for the movement vector.
struct Way {
    glm::vec3 line_up{0.0f};  // the slow walk onto a kick's take-off point
    // The heading the kick starts with; read only while the bot lines up.
    float line_up_yaw = 0.0f;
};

// A node index outside the graph yields the world origin instead of a read past the end.
glm::vec3 node_of(const nav::Nav& nav, const nav::Step& s) {
    return s.node < nav.nodes.size() ? nav.nodes[s.node] : glm::vec3(0.0f);
}

// Ends the throw, mine, guard tap, dash and aim run, since each could move, turn or stop the bot
// during the kick. The index is that of the step the kick leads to; play_kick resumes the path
// there.
void start_kick(Self& b, const nav::Step& n, std::size_t index) {
    BotAi& ai = *b.ai;
    say(b, "wall kick from ", fixed(b.pos, 3), " (start ", fixed(n.point, 3), ")");
    ai.throw_run = ThrowRun{};
    ai.mine.reset();
    ai.guard_tap.reset();
    ai.dash.reset();
    ai.aim_run.reset();
    ai.still_time = 0.0f;
    ai.kick_run = KickRun{n.plan->first_yaw,
                          n.plan->second_yaw,
                          n.plan->takeoff_step,
                          n.plan->second_press_step,
                          index,
                          0.0f,
                          0};
}

// Skips passed steps, looks ahead along walkable steps and sets the steering point; arrives at
// take-off points (pressing jump) and lines up for kicks, starting one when exactly in place.
void follow_path(const Frame& f, Self& b, Way& way) {
    BotAi& ai = *b.ai;
    const nav::Nav& nav = *f.nav;
    const std::vector<nav::Step>& path = ai.path;
    // Drops the current step once the bot is nearer to the next node than the current node is.
    // With nodes 5 m apart and the bot 4 m from the next, it would otherwise walk back. The loop
    // stops at a link that is not walked, because its take-off point has to be reached first.
    while (ai.path_index + 1 < path.size()) {
        const nav::Step& next = path[ai.path_index + 1];
        if (next.kind != nav::LinkKind::Walk) break;
        const glm::vec3 to = node_of(nav, next);
        if (ground_distance(b.pos, to) > ground_distance(node_of(nav, path[ai.path_index]), to))
            break;
        ++ai.path_index;
    }
    while (ai.path_index < path.size()) {
        // c runs up to three steps past the current one, as long as the links are walked and a
        // straight line from the bot is walkable, so the bot cuts corners. The first step that
        // fails ends the look-ahead.
        std::size_t c = ai.path_index;
        while (c + 1 < path.size() && c + 1 - ai.path_index < 4 &&
               path[c + 1].kind == nav::LinkKind::Walk &&
               ground_probe(*f.collision, b.pos, node_of(nav, path[c + 1])))
            ++c;
        const std::size_t ni = c + 1;
        const nav::Step* n = ni < path.size() ? &path[ni] : nullptr;
        const bool takeoff =
            n && (n->kind == nav::LinkKind::Jump || n->kind == nav::LinkKind::Kick);
        // Before a jump or kick the goal is the link's take-off point, with a tighter radius, not
        // the node in front of it.
        const glm::vec3 point = takeoff ? n->point : node_of(nav, path[c]);
        const float radius = takeoff ? 0.4f : 0.6f;
        b.steer_point = point;

        if (n && n->plan) {
            // Starts within 3 m so that the blade can be in hand on arrival; the kick below does
            // not start without a melee profile.
            if (glm::distance(b.pos, point) < 3.0f) ai.melee_hold = 0.5f;
            const float dist = ground_distance(b.pos, n->point);
            const float dy = std::abs(b.pos.y - n->point.y);
            if (dist <= 1.0f && dy <= 0.5f) {
                b.lining_up = true;
                // The pace falls with the distance, 0.4 at half a metre and 0.08 at 10 cm, so the
                // bot settles on the point instead of overshooting it.
                way.line_up = towards(b.pos, n->point) * std::min(0.8f * dist, 1.0f);
                way.line_up_yaw = n->plan->first_yaw;
                // The plan is replayed by step numbers without correction, so it starts only
                // within 5 mm of the point and 0.001 rad of the first heading.
                if (b.profile.melee && dy < 0.1f && dist < 0.005f &&
                    std::abs(game::normal_angle(ai.yaw - n->plan->first_yaw)) < 0.001f)
                    start_kick(b, *n, ni);
                // Leaves path_index where it is: the link counts as passed only when play_kick
                // ends.
                return;
            }
        }
        // The height test keeps a bot on the floor below or above a node from counting as arrived.
        if (ground_distance(b.pos, point) > radius || std::abs(b.pos.y - point.y) > 1.2f) return;

        ai.path_index = ni;
        b.steer_point.reset();
        if (!takeoff) continue;
        // The index already names the landing node, so the next pass of the loop steers towards it
        // while the jump is pressed.
        b.press_jump = true;
        if (n->aim.dir != glm::vec3(0.0f)) {
            ai.aim_run = AimRun{n->aim.dir, n->aim.hold};
            say(b, "side wall run from ", fixed(b.pos, 1), " heading ", fixed(n->aim.dir, 2));
        }
    }
}

// One frame of a kick plan: jump at its two steps, never missed by a long frame.
void play_kick(const Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    KickRun& k = *ai.kick_run;
    // The small addend makes up for rounding: an elapsed time summed to just under 3/60 s still
    // counts as step 3.
    const float steps = std::floor(k.elapsed / kKickStep + 0.001f);
    // Clamped before the cast, as converting a float outside the target's range is undefined.
    const std::uint32_t n = steps <= 0.0f            ? 0u
                            : steps >= 4294967295.0f ? 4294967295u
                                                     : static_cast<std::uint32_t>(steps);
    // Tests the whole span of steps since the last frame. If a 0.05 s frame goes from step 0 to
    // step 3, next_step is 1, and a press planned for step 2 still happens.
    const auto due = [&](std::uint32_t step) { return step >= k.next_step && step <= n; };
    if (due(k.takeoff_step) || due(k.second_press_step)) b.press_jump = true;
    ai.yaw = n > k.takeoff_step ? k.second_yaw : k.first_yaw;
    ai.melee_hold = 0.5f;
    b.move = {0.0f, 1.0f};
    // Control returns to path following after the second press, and the bot steers for the step
    // behind the kick.
    if (n >= k.second_press_step) {
        ai.path_index = k.resume_index;
        ai.kick_run.reset();
        return;
    }
    k.elapsed += f.dt;
    k.next_step = n + 1;
}

void detect_stuck(const Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    // The line-up walk is slower than the progress asked for below and would be taken for being
    // stuck.
    if (b.lining_up) return reset_stuck_window(b);
    ai.stuck_time += f.dt;
    if (ai.stuck_time < 0.8f) return;

    bool stuck = false;
    // A steering point exists only while path_index is inside the path, so the lookup is in range.
    if (b.steer_point) {
        const std::uint32_t node = ai.path[ai.path_index].node;
        // Progress is compared only if the last window ended on the same node; a new node counts
        // as progress. Going from 5.0 m to 4.9 m away in one window gains 0.1 m and is stuck.
        if (ai.stuck_step_valid == 1 && ai.stuck_step == node)
            stuck = ground_distance(ai.stuck_from, *b.steer_point) -
                        ground_distance(b.pos, *b.steer_point) <
                    0.2f;
        ai.stuck_step_valid = 1;
        ai.stuck_step = node;
    } else {
        stuck = ground_distance(b.pos, ai.stuck_from) < 0.25f;
        ai.stuck_step_valid = 0;
    }

    if (!stuck) {
        // A bot that stands on purpose or still reacts is not counted, but its earlier count
        // stays.
        ai.stuck_count = 0;
    } else if (!is_zero(b.move) && ai.reaction <= 0.0f) {
        // The side decides which way free_heading tries first, so the next detour goes round the
        // other way.
        ai.side = -ai.side;
        b.press_jump = true;
        // After two stuck windows the link being walked is blocked and a new route is due at once.
        // At index 0 there is no link behind the bot to block, so it only replans.
        if (++ai.stuck_count >= 2) {
            if (ai.path_index > 0 && ai.path_index < ai.path.size())
                f.nav->block(ai.path[ai.path_index - 1].node, ai.path[ai.path_index].node);
            ai.replan_time = 0.0f;
            ai.stuck_count = 0;
        }
    }
    ai.stuck_time = 0.0f;
    ai.stuck_from = b.pos;
}

// The sideways, backward or forward tumble and the jump dash.
void dash(const Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.dash_time -= f.dt;
    ai.dash_break_cooldown -= f.dt;
    ai.air_dash_time -= f.dt;
    const bool melee = b.profile.melee;
    // Requires walk_clear, which plan_route refreshes only when it replans, so it can be about a
    // second old.
    const bool dash_in =
        melee && b.visible && !b.fleeing && ai.walk_clear && b.d >= 3.0f && b.d < 8.0f;

    // The reaction delay holds dashes back as it holds back shots.
    if (!ai.dash && ai.dash_time <= 0.0f && !b.lining_up && ai.reaction <= 0.0f &&
        (dash_in || b.stance || (b.fleeing && b.visible))) {
        // Set before the space and chance tests, so a refused dash also waits for its next turn.
        // At skill 0.5 the wait is 1.5 to 4 s divided by 0.9, about 1.7 to 4.4 s for draws from 0
        // to 1.
        ai.dash_time = (1.5f + 2.5f * ai.draw()) / (f.s + 0.4f);
        // Forward to close in with a blade, backward with a gun when the enemy is under 4 m away,
        // else to the current strafe side.
        const glm::vec2 dir = dash_in                ? glm::vec2(0.0f, 1.0f)
                              : b.d < 4.0f && !melee ? glm::vec2(0.0f, -1.0f)
                                                     : glm::vec2(ai.strafe, 0.0f);
        const glm::vec3 w = world_of(dir, ai.yaw);
        const bool open = !col::raycast(*f.collision, b.pos + glm::vec3(0.0f, 0.6f, 0.0f), w, 3.0f);
        // Needs 3 m without a wall and floor 2.5 m along the way. At skill 0.5 a draw below 0.6
        // then goes ahead, and a further one below 0.3 makes it a jump dash.
        if (open && floor_under(*f.collision, b.pos + w * 2.5f) && ai.draw() < 0.3f + 0.6f * f.s) {
            if (dash_in && b.on_ground() && ai.draw() < f.s - 0.2f) {
                say(b, "jump dash");
                ai.air_dash_time = 0.6f;
                b.press_jump = true;
            } else {
                say(b, "tumble ", plain(dir));
                ai.dash = DashRun{dir, 0.0f};
            }
        }
    }

    // The second half of the jump dash: it waits up to 0.6 s for the jump to leave the ground,
    // then dashes forward.
    if (ai.air_dash_time > 0.0f && !b.on_ground() && !ai.dash) {
        say(b, "air dash");
        ai.air_dash_time = 0.0f;
        ai.dash = DashRun{{0.0f, 1.0f}, 0.0f};
    }

    if (melee && !b.lining_up && !ai.dash && ai.dash_break_cooldown <= 0.0f && !b.on_ground() &&
        b.own.acting) {
        const game::Acting& act = *b.own.acting;
        // Only once the aerial blow's clip has run out, so the dash does not cut it short.
        if ((act.clip == "attack_Jump" || act.clip == "jump_slash1") && act.elapsed >= act.length) {
            ai.dash_break_cooldown = 1.5f;
            if (ai.draw() < 0.6f * f.s) {
                say(b, "dash break after ", act.clip);
                ai.dash = DashRun{{ai.strafe, 0.0f}, 0.0f};
            }
        }
    }

    // Keyed as a double tap: held, released, held again.
    if (!ai.dash) return;
    ai.dash->elapsed += f.dt;
    const float t = ai.dash->elapsed;
    if (t >= 0.5f) {
        ai.dash.reset();
        return;
    }
    // Held until 0.08 s, released until 0.16 s, then held again until the run ends at 0.5 s. This
    // replaces the move computed from the path.
    b.move = t < 0.08f || t >= 0.16f ? ai.dash->dir : glm::vec2(0.0f);
    b.dash_attack = ai.dash->dir == glm::vec2(0.0f, 1.0f) && t > 0.35f;
}

// Standing still during the reaction delay and after a throw, stumbling while flashed, and
// stopping at ledges.
void hold_back(const Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    // A dash that is already running keeps its keys, as a gap would break the double tap.
    if (ai.reaction > 0.0f && !ai.dash) b.move = {0.0f, 0.0f};
    if (b.flashed) {
        b.move = at_most_one(b.move + glm::vec2(ai.strafe, 0.0f)) * 0.5f;
        b.press_jump = false;
    }
    ai.still_time -= f.dt;
    // Runs after the dash so that it can cancel it. Lining up is exempt, since the bot must still
    // creep onto the kick point.
    if ((ai.still_time > 0.0f || b.throwing() || b.laying_mine()) && !b.lining_up) {
        ai.dash.reset();
        b.move = {0.0f, 0.0f};
        b.press_jump = false;
    }
    // Only a fighting bot: a route's drop links walk off edges on purpose.
    const bool going = b.steer_point || b.steer_goal;
    if (b.stance && going && !is_zero(b.move)) {
        const glm::vec3 ahead = towards(glm::vec3(0.0f), world_of(b.move, ai.yaw));
        if (!floor_under(*f.collision, b.pos + ahead * 1.5f)) {
            b.move = {0.0f, 0.0f};
            // The other side is tried next frame, so the bot does not keep pressing towards the
            // same edge.
            ai.strafe = -ai.strafe;
        }
    }
}

// A sword bot runs up a wall towards an enemy standing 2 to 3.5 m above it.
void climb(const Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.climb_cooldown -= f.dt;
    const float dy = b.target ? b.target->pos.y - b.pos.y : 0.0f;
    if (!ai.climb && b.profile.melee && ai.climb_cooldown <= 0.0f && f.s >= 0.3f && b.on_ground() &&
        !b.fleeing && !b.lining_up && !ai.walk_clear && !b.throwing() && !b.laying_mine() &&
        !b.flashed && b.visible && b.target && dy >= 2.0f && dy < 3.5f && b.d < 7.0f) {
        // Set before the wall test, so a failed test is repeated after 2 s and not in the next
        // frame.
        ai.climb_cooldown = 2.0f;
        const glm::vec3 dir = towards(b.pos, b.target->pos);
        const auto hit = col::raycast(*f.collision, b.pos + glm::vec3(0.0f, 0.9f, 0.0f), dir, 1.3f);
        // The surface must be nearly upright and face the bot within 60 degrees; its normal points
        // back at the bot, hence the minus.
        if (hit && std::abs(hit->normal.y) < 0.3f && -glm::dot(dir, hit->normal) > 0.5f) {
            say(b, "hang climb towards the enemy ", game::fixed(dy, 1), " m above");
            ai.climb = Climb{0.0f, dir};
        }
    }
    if (!ai.climb) return;

    // The climb ends 0.1 m above the enemy's feet, or when the target is lost.
    const bool below = b.target && b.pos.y < b.target->pos.y + 0.1f;
    if (!below || ai.climb->elapsed > 2.0f || !b.profile.melee || b.lining_up || b.flashed) {
        say(b, "hang climb ", below ? "gave up" : "done", " after ",
            game::fixed(ai.climb->elapsed, 1), " s at y ", game::fixed(b.pos.y, 1));
        ai.climb.reset();
        ai.climb_cooldown = 8.0f;
        return;
    }
    ai.climb->elapsed += f.dt;
    // Sets the yaw directly, past the turn limit, and runs last so that its move and jump stand.
    ai.yaw = game::heading_of(ai.climb->dir);
    b.move = {0.0f, 1.0f};
    ai.dash.reset();
    const auto tenths = static_cast<std::int64_t>(std::floor(ai.climb->elapsed * 10.0f));
    // In the air jump stays held. On the ground it alternates by tenths of a second, pressed at
    // 0.25 s and released at 0.35 s, so that a failed start gets a fresh press.
    b.press_jump = !b.on_ground() || ai.climb->elapsed < 0.1f || tenths % 2 == 0;
}

}  // namespace

void plan_route(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.replan_time -= f.dt;
    // Keeps a new search from starting during a kick and for half a second after it.
    if (ai.kick_run) ai.replan_time = std::max(ai.replan_time, 0.5f);
    // A target that moves a little keeps its search; past 4 m the result would lead to the wrong
    // place.
    if (ai.search && (!b.steer_goal || glm::distance(*b.steer_goal, ai.plan_goal) > 4.0f))
        ai.search.reset();

    // One bot per frame gets past this test; the others keep a timer below zero and try again next
    // frame.
    if (b.steer_goal && ai.replan_time <= 0.0f && !ai.search && !f.search_started) {
        const glm::vec3 goal = *b.steer_goal;
        ai.replan_time = 0.8f + 0.4f * ai.draw();
        ai.walk_clear = ground_probe(*f.collision, b.pos, goal);
        // A straight walk needs no route, so its search is not even made.
        if (!ai.walk_clear) {
            const bool allow_kick = b.melee_slot.has_value() && ai.kick_ban <= 0.0f;
            ai.search = nav::find_path(*f.nav, b.pos, goal, allow_kick);
        }
        ai.plan_goal = goal;
        // Without a search the old path would lead astray. An empty path makes move head straight
        // for the goal, whereas a running search leaves the old path in use.
        if (!ai.search) {
            ai.path.clear();
            ai.path_index = 0;
        }
        f.search_started = true;
    }

    // During a kick the path must not be replaced, because resume_index points into it.
    if (ai.kick_run || !ai.search) return;
    // The search goes on from where it stopped, on the budget that all bots of the frame share.
    if (auto path = nav::astar(*f.nav, *ai.search, f.budget)) {
        ai.path = std::move(*path);
        ai.path_index = 0;
        ai.search.reset();
    }
}

void move(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    b.steer_point.reset();
    b.stance = b.lining_up = b.dash_attack = b.press_jump = false;
    b.move = {0.0f, 0.0f};

    Way way;
    if (!ai.kick_run) follow_path(f, b, way);
    // Tested again because follow_path may just have started the kick, whose first step belongs to
    // this frame.
    if (ai.kick_run) {
        // The run counts as lining up: a blow, guard or reload pressed now would spoil the kick.
        b.lining_up = true;
        play_kick(f, b);
        ai.kick_wait = 0.0f;
        reset_stuck_window(b);
        return;
    }
    if (b.lining_up) {
        ai.kick_wait += f.dt;
        // After 6 s without a start, kicks are banned for 30 s, and the replan this forces
        // searches without kick links.
        if (ai.kick_wait > 6.0f) {
            ai.kick_ban = 30.0f;
            ai.replan_time = 0.0f;
            ai.kick_wait = 0.0f;
        }
    } else {
        ai.kick_wait = 0.0f;
    }

    // The way to go (world, horizontal) and the heading to face.
    const glm::vec3 to_target = b.target ? towards(b.pos, b.target->pos) : glm::vec3(0.0f);
    const float target_heading = game::heading_of(to_target);
    const bool path_done = ai.path_index >= ai.path.size();
    glm::vec3 v(0.0f);
    float strafe = 0.0f;
    std::optional<float> facing;
    // With a preferred distance of 9 m the stance begins within 10 m. A pickup, flight or kick
    // line-up comes first.
    b.stance = b.visible && ai.walk_clear && !b.chosen_item && b.d <= b.profile.preferred + 1.0f &&
               !b.fleeing && !b.lining_up;
    if (b.stance) {
        facing = target_heading;
        if (b.profile.melee) {
            strafe = 0.4f;
            // A blade closes in until 0.6 of its reach; a gun that prefers 9 m backs away below 6
            // m. In between the bot only strafes.
            if (b.d > 0.6f * b.profile.engage) v = to_target;
        } else {
            strafe = 1.0f;
            if (b.d < b.profile.preferred - 3.0f) v = -to_target;
        }
        ai.strafe_time -= f.dt;
        if (ai.strafe_time <= 0.0f) {
            ai.strafe = ai.draw() >= 0.5f ? 1.0f : -1.0f;
            ai.strafe_time = 0.8f + 1.7f * ai.draw();
        }
    } else {
        if (b.lining_up)
            v = way.line_up;
        else if (b.steer_point)
            v = towards(b.pos, *b.steer_point);
        else if (path_done && b.steer_goal)
            v = towards(b.pos, *b.steer_goal);
        if (b.visible)
            facing = target_heading;
        else if (v != glm::vec3(0.0f))
            facing = game::heading_of(v);
    }
    // Off the route nothing has checked the way, so the heading is bent round obstacles. If no
    // detour is free, the widest one on the current side is taken anyway.
    if (path_done && v != glm::vec3(0.0f)) {
        const float travel = game::heading_of(v);
        const std::optional<float> h = free_heading(*f.collision, b.pos, travel, ai.side, kDetours);
        v = game::forward_of(h ? *h : travel + 2.4f * ai.side);
    }
    if (ai.aim_run) {
        v = ai.aim_run->dir;
        facing = game::heading_of(v);
        if (ai.aim_run->left < f.dt)
            ai.aim_run.reset();
        else
            ai.aim_run->left -= f.dt;
    }
    if (b.throwing() && b.target) facing = target_heading;

    // At skill 0.5 the turn is at most 6 rad/s, 0.1 rad in a 1/60 s frame.
    const float desired = b.lining_up ? way.line_up_yaw : facing.value_or(ai.yaw);
    const float turn = f.turn_step();
    ai.yaw += std::clamp(game::normal_angle(desired - ai.yaw), -turn, turn);
    // Projected on the yaw after turning, so the bot keeps its world direction while it still
    // turns towards its facing.
    b.move = at_most_one({glm::dot(v, game::right_of(ai.yaw)) + strafe * ai.strafe,
                          glm::dot(v, game::forward_of(ai.yaw))});

    // Runs before dashes and halts change the move, so it judges the walk that the path asked for.
    detect_stuck(f, b);

    ai.jump_time -= f.dt;
    if (ai.jump_time <= 0.0f && b.stance && ai.reaction <= 0.0f) {
        ai.jump_time = (1.5f + 2.5f * ai.draw()) / (f.s + 0.3f);
        if (ai.draw() < f.s + 0.2f) b.press_jump = true;
    }

    dash(f, b);
    hold_back(f, b);
    climb(f, b);
}

void write_motion(Frame&, Self& b) {
    b.intent->move = b.move;
    b.intent->jump = b.press_jump;
    b.intent->yaw = b.ai->yaw;  // the weapons add the aim error; they also guard during a climb
}

}  // namespace vorl::bot::detail
