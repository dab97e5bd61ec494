// The bot brain: one system drives every bot through its intent, frame by frame, from its
// memory, its senses and the map. Here: the order of a bot's steps, and its senses, goals,
// pickups and trace.
#include <algorithm>
#include <cmath>

#include "actor/catalogue/catalogue.hpp"
#include "bot/detail/brain.hpp"
#include "bot/probes.hpp"
#include "engine/log.hpp"
#include "game/random.hpp"
#include "game/trace.hpp"

namespace vorl::bot::detail {

namespace {

// Runs one bot through one frame. think calls the steps in a fixed order, and they hand results on
// through Self: the target feeds sight and the goal, and goal and pickup settle the point to steer
// for. BotAi keeps what must outlast the frame, such as timers, the goal and the random state. The
// outcome is written to the bot's intent. A change of destination sets replan_time to zero, so the
// old timer does not delay a new route.
constexpr glm::vec3 kEye{0.0f, 1.55f, 0.0f};
constexpr glm::vec3 kChest{0.0f, 1.1f, 0.0f};
constexpr float kSightRange = 80.0f;
constexpr float kSightSlack = 0.4f;  // a hit this close before the chest still sees it
constexpr float kSeenAgain = 1.0f;   // out of sight longer than this: a new reaction delay
constexpr float kArrived = 1.5f;
constexpr float kFleeMargin = 10.0f;
constexpr float kFightClose = 3.0f;
constexpr float kPickupGap = 6.0f;  // a target this close leaves no time for pickups
constexpr float kPickupReach = 40.0f;
constexpr float kPickupRise = 8.0f;
// Going for one item longer than this gives it up, and kPickupRest then blocks all pickups for a
// while.
constexpr float kPickupPatience = 15.0f;
constexpr float kPickupRest = 20.0f;
constexpr float kTraceEvery = 2.0f;

// Some firearm slot has no reserve rounds left.
bool out_of_reserve(const game::Loadout& loadout, const actor::ActorData& data) {
    for (const game::Weapon& w : loadout.weapons) {
        const auto type = weapon_type(data, w.item);
        // Rounds still loaded do not count, and items that are unknown or not weapons are skipped.
        if (type && actor::is_gun(*type) && w.reserve == 0) return true;
    }
    return false;
}

std::string team_text(const std::optional<game::Team>& team) {
    if (!team) return "none";
    switch (team->kind) {
        case game::Team::Kind::Red:
            return "red";
        case game::Team::Kind::Blue:
            return "blue";
        // Leaves the switch for the line below, which appends the number, as in "duel 3".
        case game::Team::Kind::Duel:
            break;
    }
    return "duel " + std::to_string(team->number);
}

std::string vec_text(glm::vec3 v) {
    return "(" + game::fixed(v.x, 1) + ", " + game::fixed(v.y, 1) + ", " + game::fixed(v.z, 1) +
           ")";
}

const char* kind_text(nav::LinkKind kind) {
    switch (kind) {
        case nav::LinkKind::Walk:
            return "Walk";
        case nav::LinkKind::Jump:
            return "Jump";
        case nav::LinkKind::Drop:
            return "Drop";
        case nav::LinkKind::Kick:
            return "Kick";
    }
    return "Walk";
}

}  // namespace

// The order matters: later steps read b.target, b.d, b.visible and b.fleeing as set earlier in the
// same frame. choose_pickup must follow choose_goal because it picks between the item, the target
// and the goal. trace comes last to report the final movement.
void think(Frame& f, Self& b) {
    held(f, b);
    choose_target(f, b);
    mine_bookkeeping(f, b);
    find_melee_slot(f, b);
    choose_weapon(f, b);
    sight(f, b);
    smoke_check(f, b);
    throws(f, b);
    choose_goal(f, b);
    choose_pickup(f, b);
    plan_route(f, b);
    move(f, b);
    write_motion(f, b);
    aim(f, b);
    fight(f, b);
    lay_mine(f, b);
    techniques(f, b);
    // Has to follow the combat steps, since it overrides whatever they wrote to these three
    // buttons.
    if (b.lining_up) {
        b.intent->fire = false;
        b.intent->guard = false;
        b.intent->reload = false;
    }
    trace(f, b);
}

// Lets go of the controls and drops moves that span several frames, so none resumes half played.
// With the goal cleared, a bot that does not wish to flee picks a new one at its next choose_goal.
void rest(Self& b) {
    b.intent->jump = false;
    b.intent->fire = false;
    b.intent->reload = false;
    b.intent->move = glm::vec2(0.0f);
    b.ai->path.clear();
    b.ai->search.reset();
    b.ai->dash.reset();
    b.ai->goal.reset();
    b.ai->kick_run.reset();
}

void held(Frame&, Self& b) {
    BotAi& ai = *b.ai;
    if (b.status && (b.status->stun_left > 0.0f || b.status->root_left > 0.0f)) {
        // Standing still under a stun or root is forced, so the stuck measurement restarts from
        // here and does not count it.
        ai.stuck_time = 0.0f;
        ai.stuck_from = b.pos;
        ai.stuck_count = 0;
        ai.held = true;
        ai.kick_run.reset();
        return;
    }
    // ai.held still has last frame's value here, so this runs once, on the first free frame.
    if (ai.held) ai.replan_time = 0.0f;
    ai.held = false;
    if (b.flashed) ai.kick_run.reset();
}

// A character without a team is everyone's enemy. Red and Blue fight whoever is not on their own
// team.
bool hostile(const std::optional<game::Team>& own, const std::optional<game::Team>& other) {
    if (!own || !other) return true;
    if (own->kind != game::Team::Kind::Duel) return !(*own == *other);
    // Duel opponents share a number: duel 2 fights duel 2 but ignores duel 3. Non-duel teams are
    // hostile as well.
    return other->kind != game::Team::Kind::Duel || other->number == own->number;
}

// Picks the nearest hostile candidate afresh each frame, with no memory of the last one.
void choose_target(Frame& f, Self& b) {
    b.target.reset();
    b.target_motion = Motion{};
    float best = kLargest;
    for (std::size_t i = 0; i < f.targets.size(); ++i) {
        const Candidate& c = f.targets[i];
        if (c.entity == b.entity || !hostile(b.team, c.team)) continue;
        const float d = glm::distance(c.pos, b.pos);
        // The strict comparison keeps the earlier candidate on a tie.
        if (b.target && !(d < best)) continue;
        best = d;
        b.target = c;
        // Motions match targets by index, and a shorter list leaves the default motion.
        b.target_motion = i < f.motions.size() ? f.motions[i] : Motion{};
    }
    // Choosing uses the full 3D distance, but later steps read this ground distance. With no
    // target it is huge, so tests for a far enemy pass.
    b.d = b.target ? ground_distance(b.target->pos, b.pos) : kLargest;
}

void sight(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    b.visible = false;
    if (b.target && !b.flashed) {
        const glm::vec3 eye = b.pos + kEye;
        const glm::vec3 chest = b.target->pos + kChest;
        const float dist = glm::distance(eye, chest);
        if (dist < kSightRange) {
            // The ray ends at the chest. At a distance of 20, a hit at 19.7 still counts as seen,
            // while one at 19.5 blocks the view.
            const auto hit = col::raycast(*f.collision, eye, chest - eye, dist);
            std::vector<SmokeBall> clouds;
            for (const Smoke& c : f.smokes) clouds.push_back({c.centre, c.radius});
            b.visible =
                (!hit || hit->distance >= dist - kSightSlack) && !smoke_blocks(clouds, eye, chest);
        }
    }
    if (b.visible) {
        // With a draw of 0.5 and f.s at 0.5 the delay is 0.9. The max keeps a longer delay that is
        // still pending.
        if (ai.unseen > kSeenAgain)
            ai.reaction = std::max(ai.reaction, (0.6f + 0.6f * ai.draw()) * (1.5f - f.s));
        ai.unseen = 0.0f;
    } else {
        // unseen starts at kLargest, where adding a frame's time changes nothing, so the first
        // sighting counts as a long absence.
        ai.unseen += f.dt;
    }
}

void choose_goal(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    // At f.s = 0.5 the limit is 30 percent of full health.
    const bool wish = b.target && b.vitals->hp < b.vitals->max_hp * (0.15f + 0.3f * f.s);
    ai.goal_time -= f.dt;
    // A goal lasts until its time runs out or the wish to flee flips. A roaming bot also drops it
    // when it is missing or reached; a fleeing one does not.
    const bool keep = ai.goal_time > 0.0f && wish == ai.fleeing &&
                      (wish || (ai.goal && ground_distance(*ai.goal, b.pos) >= kArrived));
    if (!keep) {
        ai.fleeing = wish;
        ai.replan_time = 0.0f;
        ai.goal_time = 6.0f + 6.0f * ai.draw();
        ai.goal.reset();
        const std::vector<glm::vec3> none;
        const std::vector<glm::vec3>& points = f.spawns ? *f.spawns : none;
        if (wish) {
            const glm::vec3 enemy = b.target->pos;
            const float own = glm::distance(b.pos, enemy);
            float best = 0.0f;
            for (const glm::vec3& p : points) {
                const float away = glm::distance(p, enemy);
                // A refuge must be more than 10 farther from the enemy than the bot is now.
                if (!(away > own + kFleeMargin)) continue;
                // Favours points far from the enemy but near the bot: 40 from the enemy and 20
                // from the bot scores 30.
                const float value = away - 0.5f * glm::distance(p, b.pos);
                if (!ai.goal || value >= best) {
                    best = value;
                    ai.goal = p;
                }
            }
        } else {
            const auto index =
                static_cast<std::size_t>(static_cast<float>(points.size()) * ai.draw());
            // With no points the index is 0 and the check leaves the goal empty. It also covers a
            // product that rounds up to the size.
            if (index < points.size()) ai.goal = points[index];
        }
    }
    // With no refuge, or an enemy within 3, the bot does not run, though ai.fleeing keeps the wish
    // for the next frame.
    b.fleeing = wish && ai.goal && b.d > kFightClose;
}

void choose_pickup(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.pickup_cooldown -= f.dt;
    std::optional<glm::vec3> chosen;
    if (ai.pickup_cooldown <= 0.0f && (!b.target || b.d > kPickupGap)) {
        const game::Vitals& v = *b.vitals;
        // Indexed by the item's kind, so the order must match the kind's values: health, armour,
        // reserve rounds. Kinds above 2 share the last entry.
        const bool want[3] = {v.hp < 0.7f * v.max_hp, v.ap < 0.5f * v.max_ap,
                              out_of_reserve(*b.loadout, *f.data)};
        float best = kLargest;
        for (const Item& it : f.items) {
            const auto kind = std::min<std::size_t>(static_cast<std::size_t>(it.item->kind), 2);
            if (!want[kind] || !wants_pickup(*it.item, v, *b.loadout, *f.data)) continue;
            const float d = ground_distance(it.pos, b.pos);
            if (d > kPickupReach || !(std::fabs(it.pos.y - b.pos.y) < kPickupRise)) continue;
            if (chosen && !(d < best)) continue;
            best = d;
            chosen = it.pos;
        }
        if (chosen) {
            // Compares positions exactly, so an item that moves counts as a new choice and
            // restarts the patience timer.
            if (ai.pickup && *ai.pickup == *chosen) {
                ai.pickup_time += f.dt;
                if (ai.pickup_time > kPickupPatience) {
                    ai.pickup_cooldown = kPickupRest;
                    ai.pickup.reset();
                    ai.replan_time = 0.0f;
                    chosen.reset();
                }
            } else {
                ai.pickup = chosen;
                ai.pickup_time = 0.0f;
                ai.replan_time = 0.0f;
            }
        }
    }
    // Also reached right after giving up, when the pickup is already cleared and just the timer is
    // left to reset.
    if (!chosen) {
        ai.pickup_time = 0.0f;
        if (ai.pickup) {
            ai.pickup.reset();
            ai.replan_time = 0.0f;
        }
    }
    // An item comes first, then the target unless fleeing, then the goal, which may be empty.
    b.chosen_item = chosen;
    if (chosen)
        b.steer_goal = chosen;
    else if (b.target && !b.fleeing)
        b.steer_goal = b.target->pos;
    else
        b.steer_goal = ai.goal;
}

const char* state_word(const Self& b) {
    if (b.fleeing) return "flee";
    if (b.stance) return "fight";
    // Also covers having no target, since sight then leaves b.visible false.
    if (!b.visible) return "hunt";
    return "see";
}

void trace(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    ai.trace_time -= f.dt;
    if (ai.trace_time > 0.0f) return;
    ai.trace_time = kTraceEvery;
    // Leaves before the text is built, so the formatting costs nothing when debug logging is off.
    if (engine::log_level() > engine::LogLevel::Debug) return;
    // Null when the path is empty or already walked to its end; the message then says "none".
    const nav::Step* step = ai.path_index < ai.path.size() ? &ai.path[ai.path_index] : nullptr;
    const glm::vec2 move = b.intent->move;
    engine::debug(
        "bot", "bot ", name_of(b), " ", team_text(b.team), ": pos ", vec_text(b.pos), " dist ",
        game::fixed(b.d, 1), " dy ", game::fixed(b.target ? b.target->pos.y - b.pos.y : 0.0f, 1),
        " ", state_word(b), " path ", ai.path_index, "/", ai.path.size(), " ",
        step ? kind_text(step->kind) : "none", "->",
        step && f.nav && step->node < f.nav->nodes.size() ? vec_text(f.nav->nodes[step->node])
                                                          : std::string("none"),
        " way ", b.steer_point ? vec_text(*b.steer_point) : std::string("none"), " walk (",
        game::fixed(move.x, 1), ", ", game::fixed(move.y, 1), ") stuck ", ai.stuck_count);
}

// Gives nothing both for an unknown item and for one that is not a weapon.
std::optional<actor::WeaponKind> weapon_type(const actor::ActorData& data, std::uint32_t item) {
    const actor::ItemDef* def = data.catalogue.item(item);
    if (!def || !def->weapon) return std::nullopt;
    return def->weapon->kind;
}

}  // namespace vorl::bot::detail

namespace vorl::bot {

// Each draw advances the stored state, so sight and choose_goal share one sequence and an added
// draw shifts all later ones. An xorshift state of 0 never changes, so the seed must not be 0.
float BotAi::draw() {
    rng = game::xorshift(rng);
    return game::unit_of(rng);
}

}  // namespace vorl::bot
