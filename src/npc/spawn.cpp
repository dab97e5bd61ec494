// NPC spawning: each request resolved against the roster into stats, its model from the cache
// or loaded, and the entity with its brain. A request that fails leaves nothing behind.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "engine/number.hpp"
#include "game/trace.hpp"
#include "npc/detail/systems.hpp"

namespace vorl::npc {

namespace {

// For log lines, with one decimal: (1, 2.25, -3) starts as "[1.0, ". Very large coordinates are
// cut to fit the buffer, and snprintf still terminates the text.
std::string position_text(glm::vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.1f, %.1f, %.1f]", p.x, p.y, p.z);
    return buf;
}

std::string whole(float v) {
    return game::fixed(v, 0);
}

}  // namespace

std::optional<std::uint32_t> npc_id(std::string_view text) {
    return engine::parse_u32(text);
}

// Combines the request's own scale with the bonus for NPCs on a route: hp_scale 2 and a bonus of
// 0.5 give 2 * 1.5 = 3. A scale that is zero, negative or NaN counts as 1, and route 0 means no
// route and no bonus.
float health_factor(const game::SpawnNpc& request, const game::Routes& routes) {
    float f = request.hp_scale > 0.0f ? request.hp_scale : 1.0f;
    if (request.route != 0) {
        f *= 1.0f + routes.npc_bonus;
        // Written as a negation so that NaN is caught as well. A bonus of -1 or less also lands
        // here, and the result is then 1, not hp_scale.
        if (!(f > 0.0f)) f = 1.0f;
    }
    return f;
}

// Accepts the null that getenv returns for an unset variable; that and unreadable text both mean
// no hold.
float hold_seconds(const char* text) {
    if (!text) return 0.0f;
    const std::optional<float> v = engine::parse_f32(text);
    return v ? *v : 0.0f;
}

// Mixes the clock in milliseconds with the bits of the x position, so NPCs spawned in the same
// frame at different x start different random sequences. The same time and x give the same seed
// again.
std::uint32_t spawn_seed(float now, float x) {
    const double ms = static_cast<double>(now) * 1000.0;
    std::uint32_t t = 0;
    // Converting a double outside the 32-bit range would be undefined, so late times stick at the
    // maximum; a negative or NaN time leaves t at 0.
    if (ms >= 4294967295.0)
        t = 4294967295u;
    else if (ms > 0.0)
        t = static_cast<std::uint32_t>(ms);
    std::uint32_t b = 0;
    // Takes the bit pattern of x and not its rounded value, so positions that differ by a fraction
    // still differ here.
    std::memcpy(&b, &x, sizeof b);
    const std::uint32_t seed = t ^ b ^ 0x9E3779B9u;
    // xorshift never leaves 0: such a seed would give every draw 0.
    return seed != 0 ? seed : 0x9E3779B9u;
}

// A key that parses as a number is looked up among the monsters and nowhere else; other keys name
// an actor, which also needs its state machine. An empty result means that the key or the machine
// is unknown, and spawn then skips the request.
std::optional<NpcStats> resolve_stats(const Roster& roster, const game::SpawnNpc& request,
                                      float factor) {
    const NpcTables& t = roster.tables;
    NpcStats s;
    s.key = request.npc;
    s.group = request.group;
    if (const std::optional<std::uint32_t> id = npc_id(request.npc)) {
        const auto it = t.monsters.find(*id);
        if (it == t.monsters.end()) return std::nullopt;
        const NpcDef& d = it->second;
        const auto name = t.strings.find(d.name);
        // A translated name is used when it is plain ASCII; otherwise the mesh name is shown.
        s.name = name != t.strings.end() && is_ascii(name->second) ? name->second : d.meshname;
        s.mesh = d.meshname;
        // The request's drop table wins over the one from the monster's record. Actors, further
        // down, have just the request's.
        s.drop_table = request.drop_table.empty() ? d.drop_table : request.drop_table;
        s.mind = ClassicMind{d};
        s.scale = d.scale;
        // Table lengths are in hundredths of the unit used here: a radius of 150 becomes 1.5.
        s.radius = d.radius * 0.01f;
        s.height = d.height * 0.01f;
        s.speed = d.speed * 0.01f;
        // A negative or NaN turn rate would give the turn clamp swapped bounds.
        s.turn = d.rotate ? sane_rate(*d.rotate, 6.0f) : 6.0f;
        s.dying_time = d.dyingtime;
        s.max_hp = d.max_hp * factor;
        s.max_ap = d.max_ap * factor;
        // 255 in a request means that no team was chosen.
        s.team = request.team == 255 ? 1 : request.team;
        s.never_pushed = d.never_pushed;
        s.never_blasted = d.never_blasted;
        s.boss = request.boss || d.grade == "boss";
        return s;
    }
    const auto it = t.actors.find(request.npc);
    if (it == t.actors.end()) return std::nullopt;
    const ActorDef& a = it->second;
    const auto fsm = t.fsms.find(a.fsm);
    if (fsm == t.fsms.end()) return std::nullopt;
    s.name = a.name;
    s.mesh = a.model;
    s.drop_table = request.drop_table;
    s.die_sound = a.die_sound;
    if (a.never_blasted) {
        std::string sound = a.never_blasted_sound;
        for (char& c : sound)
            if (c == '\\') c = '/';
        // An actor that is never blasted gets a sound in any case, the default one if its record
        // names none.
        s.never_blasted_sound = sound.empty() ? "fx_bullethit_mt_met" : sound;
    }
    s.kind = a.kind;
    s.mind = FsmMind{fsm->second, a.groggy_recover};
    s.scale = 1.0f;
    s.radius = a.radius * 0.01f;
    s.height = a.height * 0.01f;
    s.speed = a.speed * 0.01f;
    s.turn = std::max(a.rot_speed, 0.5f);
    // std::max(NaN, 0.5f) returns its first argument, so a NaN rate gets through the line above
    // and is caught by this negated test.
    if (!(s.turn >= 0.5f)) s.turn = 0.5f;  // NaN
    s.dying_time = 4.0f;
    s.max_hp = a.max_hp * factor;
    s.max_ap = a.max_ap * factor;
    // The requested team comes first; without one, an actor whose name ends in "_red" joins team 0
    // and the others team 1.
    s.team = request.team != 255 ? request.team : a.name.ends_with("_red") ? 0 : 1;
    s.never_blasted = a.never_blasted;
    s.boss = request.boss || a.boss;
    return s;
}

void spawn(Commands commands, MessageReader<game::SpawnNpc> spawns, MessageReader<Summon> summons,
           ResMut<Roster> roster_mut, Res<level::Level> level, Res<col::MapCollision> collision,
           OptRes<nav::Nav> nav, Res<engine::Time<>> time, Res<game::Routes> routes,
           ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<SkinnedMeshInverseBindposes>> bindposes,
           ResMut<engine::Assets<Image>> images,
           ResMut<engine::Assets<StandardMaterial>> materials) {
    // Both message kinds are brought into one form so that a single loop handles them: direct
    // requests first, then summons, which also carry their summoner.
    std::vector<Request> requests;
    for (const game::SpawnNpc& s : spawns.read()) requests.push_back({s, std::nullopt});
    for (const Summon& s : summons.read())
        requests.push_back(
            {{s.npc, s.drop_table, s.pos, s.yaw, s.hp_scale, s.route, s.team, s.group, s.boss},
             s.summoner});
    // Leaves before the navigation data is built and the asset stores are opened, so a run without
    // requests costs almost nothing.
    if (requests.empty()) return;

    // Built once, before the loop, when the first spawn finds no navigation resource.
    if (!nav) commands.insert_resource(nav::load_or_build(*level, *collision));

    Roster& roster = roster_mut.get_mut();
    model::BuildContext ctx = model::make_context(level->data);
    const model::Stores stores{&meshes.get_mut(), &bindposes.get_mut(), &images.get_mut(),
                               &materials.get_mut()};
    const float now = time->elapsed_secs();

    for (const Request& r : requests) {
        const game::SpawnNpc& q = r.spawn;
        const float factor = health_factor(q, *routes);
        std::optional<NpcStats> stats = resolve_stats(roster, q, factor);
        if (!stats) {
            engine::warn("npc", "no monster ", log_text(q.npc), " in npc.xml or npc2.xml");
            continue;
        }
        auto model = get_model(roster, level->data, stats->mesh);
        if (!model) {
            engine::warn("npc", log_text(stats->key), " model ", log_text(stats->mesh), ": ",
                         log_text(model.error().text));
            continue;
        }
        if ((*model)->anims.empty()) {
            engine::error("", "npc ", log_text(stats->key), ": model ", log_text(stats->mesh),
                          " has no clips");
            continue;
        }
        // Everything that can reject a request must stay above this call, which is the first step
        // to receive the commands and the asset stores.
        const BuiltModel built = build_model(commands, stores, ctx, **model, stats->scale);

        Brain brain;
        brain.anim = "idle";
        brain.yaw = q.yaw;
        brain.accel = INFINITY;
        brain.orbit_sign = 1.0f;
        brain.state_since = now;
        brain.next_melee = now + 1.0f;
        if (const auto route = routes->routes.find(q.route); route != routes->routes.end())
            brain.route = route->second;
        brain.anims = *model;
        brain.model = built.root;
        brain.bone_entities = built.bones;
        // Has to come before the first draw_random below, which draws from this state.
        brain.rng = spawn_seed(now, q.pos.x);
        if (const auto* fsm = std::get_if<FsmMind>(&stats->mind)) {
            // One slot per state, each marked as entered infinitely long ago, so time measured
            // since then exceeds any finite wait.
            brain.state_entered.assign(fsm->fsm->states.size(), -INFINITY);
            brain.state = fsm->fsm->entry;
        } else {
            const NpcDef& d = std::get<ClassicMind>(stats->mind).def;
            for (const std::uint32_t id : d.skills) {
                const auto skill = roster.tables.skills.find(id);
                const float delay =
                    skill != roster.tables.skills.end() ? skill->second.delay * 0.001f : 0.0f;
                // Skills start partly cooled down, by a different amount each: with a delay of
                // 4000 ms and a draw of 0.5 the skill is ready after 4 * 0.375 = 1.5 s. An id
                // missing from the skill table gets delay 0 and is ready at once.
                brain.cooldowns[id] = now + delay * (0.25f + 0.25f * draw_random(brain));
            }
        }
        // A random offset keeps NPCs that spawn together from all thinking in the same frame.
        brain.think_clock = draw_random(brain) * 0.1f;
        brain.roll = 0.0f;
        brain.hold_until = now + hold_seconds(std::getenv("VORL_NPC_HOLD"));

        // The brain and the code below share this one constant copy. The brain is moved into the
        // entity, so later lines read from shared and not from brain.
        const StatsRef shared = std::make_shared<const NpcStats>(*stats);
        brain.def = shared;
        Transform place = Transform::from_translation(q.pos);
        // A turn about the y axis, with w first and half the angle in each term: a yaw of 90
        // degrees gives w and y of about 0.707.
        place.rotation = glm::quat(std::cos(q.yaw / 2.0f), 0.0f, std::sin(q.yaw / 2.0f), 0.0f);
        auto npc = commands.spawn(
            engine::Name{shared->name}, place, GlobalTransform{}, engine::Visibility::Inherited,
            game::Npc{shared->key, shared->drop_table, shared->kind, shared->boss},
            game::Vitals{shared->max_hp, shared->max_ap, shared->max_hp, shared->max_ap},
            game::HitShape{shared->radius, shared->height}, std::move(brain));
        // As a child of the NPC, the model follows the transform set above.
        npc.add_child(built.root);
        if (shared->kind != "honor_item") {
            const game::Team team{
                static_cast<game::Team::Kind>(std::min<std::uint8_t>(shared->team, 2)),
                shared->group};
            npc.insert(team);
        }
        if (r.summoner) npc.insert(Summoned{*r.summoner});

        std::string mind;
        if (const auto* fsm = std::get_if<FsmMind>(&shared->mind))
            mind = "FSM " + log_text(fsm->fsm->name);
        else
            mind = engine::str(std::get<ClassicMind>(shared->mind).def.skills.size(), " skills");
        std::string route;
        // Route 0 means none, so the team and route are logged just for NPCs that have one.
        if (q.route != 0)
            route = engine::str(
                ", ",
                game::debug_text(game::Team{
                    static_cast<game::Team::Kind>(std::min<std::uint8_t>(shared->team, 2)),
                    shared->group}),
                " route ", q.route);
        engine::info("npc", "spawned ", log_text(shared->name), " (", log_text(shared->key),
                     ") at ", position_text(q.pos), ": hp ", whole(shared->max_hp), " ap ",
                     whole(shared->max_ap), ", scale ", shared->scale, ", ", mind, route);
    }
}

}  // namespace vorl::npc
