// The brain's system: each frame it gathers what the bots may see (characters, world items,
// smoke clouds) and runs every bot's steps in the bot query's order.
#include <algorithm>
#include <vector>

#include "bot/detail/brain.hpp"
#include "bot/detail/systems.hpp"

namespace vorl::bot {

using namespace engine;

namespace {

detail::Motion motion_of(MotionQuery& motions, Entity e) {
    detail::Motion m;
    if (auto entry = motions.get(e)) {
        auto [acting, guarding, motor] = *entry;
        m = {acting, motor, guarding};
    }
    return m;
}

// A little over the rounding of one frame's time added to an action's elapsed seconds.
constexpr float kEndSlack = 1e-3f;

// The own action the bot reads this frame: the one the driver shows, else the one it showed
// last frame when that has since run to its end mark (kept in `ended`); none otherwise.
const game::Acting* own_action(BotAi& ai, const game::Acting* shown, float dt,
                               std::optional<game::Acting>& ended) {
    if (shown) {
        ai.last_action = *shown;
        return shown;
    }
    if (!ai.last_action) return nullptr;
    ended = std::move(ai.last_action);
    ai.last_action.reset();
    ended->elapsed += dt;
    return ended->elapsed + kEndSlack >= ended->length ? &*ended : nullptr;
}

}  // namespace

void bot_ai(Res<Time<>> time, OptRes<BotSkill> skill, Res<actor::ActorData> data,
            Res<col::MapCollision> collision, OptResMut<nav::Nav> nav, OptRes<Spawns> spawns,
            MotionQuery motions, ItemQuery items, SmokeQuery smokes, TargetQuery targets,
            BotQuery bots) {
    if (!nav || !spawns) return;

    std::vector<detail::Candidate> candidates;
    std::vector<detail::Motion> candidate_motions;
    for (auto [e, place, team] : targets) {
        candidates.push_back({e, place.translation, team ? std::optional(*team) : std::nullopt});
        candidate_motions.push_back(motion_of(motions, e));
    }
    std::vector<detail::Item> seen_items;
    for (auto [item, place] : items) seen_items.push_back({place.translation, &item});
    std::vector<detail::Smoke> clouds;
    for (auto [cloud, place] : smokes) clouds.push_back({place.translation, cloud.radius});

    detail::Frame f;
    f.dt = time->delta_secs();
    f.now = time->elapsed_secs();
    f.s = std::clamp(skill ? skill->value : 0.5f, 0.0f, 1.0f);
    f.data = &*data;
    f.collision = &*collision;
    f.nav = &nav.get_mut();
    f.spawns = &spawns->points;
    f.targets = candidates;
    f.motions = candidate_motions;
    f.items = seen_items;
    f.smokes = clouds;

    for (auto [e, name, place, intent, ai, loadout, vitals, team, dead, flashed, status, motor] :
         bots) {
        detail::Self b;
        b.entity = e;
        b.name = &name.value;
        b.pos = place.translation;
        b.intent = &intent.get_mut();
        b.ai = &ai.get_mut();
        b.loadout = &loadout;
        b.vitals = &vitals;
        if (team) b.team = *team;
        b.flashed = flashed;
        b.status = status;
        b.motor = &motor;
        b.own = motion_of(motions, e);
        std::optional<game::Acting> ended;
        b.own.acting = own_action(*b.ai, b.own.acting, f.dt, ended);
        if (dead)
            detail::rest(b);
        else
            detail::think(f, b);
    }
}

}  // namespace vorl::bot
