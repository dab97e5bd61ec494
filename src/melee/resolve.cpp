// Melee strike resolution: who a blow reaches, who guards it, and what a hit does.
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "game/angles.hpp"
#include "game/random.hpp"
#include "game/trace.hpp"
#include "melee/detail/rules.hpp"
#include "melee/detail/systems.hpp"

namespace vorl::melee {

using namespace engine;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// xorshift turns 0 into 0, so a generator whose state is still zero starts from this non-zero
// value instead.
constexpr std::uint32_t kSeed = 0x9E3779B9u;
constexpr const char* kSwordDamage[] = {"sword_damage1", "sword_damage2", "sword_damage3"};

// Both vectors must have unit length. Rounding can push the dot product just past 1, where acos
// gives NaN; a NaN angle fails every comparison, so the arc test in resolve would let the target
// through.
float angle_between(glm::vec3 a, glm::vec3 b) {
    return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
}

// A character as the strikes see it.
struct Body {
    // The pointers are borrowed from the components for one run of resolve. A null one means the
    // character lacks that component, so each is tested before use.
    Entity entity;
    glm::vec3 feet{0.0f};
    const game::Intent* intent = nullptr;
    const game::Motor* motor = nullptr;
    std::optional<game::Team> team;
    const game::Loadout* loadout = nullptr;
    game::HitShape shape;
    const std::string* name = nullptr;
    bool guarding = false;
    bool is_protected = false;

    // Selects the clip set in detail::Clips; a character without a motor counts as 0.
    std::uint8_t body() const { return motor && motor->woman ? 1 : 0; }
};

// The motion type of the weapon a character holds; 1 without one.
std::uint32_t motion_of(const Body& b, const actor::ItemCatalogue& catalogue) {
    // The current index may point past the weapon list, as it does when the list is empty, so it
    // is checked before it is used.
    if (!b.loadout || b.loadout->current >= b.loadout->weapons.size()) return 1;
    const actor::ItemDef* item = catalogue.item(b.loadout->weapons[b.loadout->current].item);
    if (!item || !item->weapon) return 1;
    return actor::motion_type_of(item->weapon->kind);
}

std::string velocity_text(const std::optional<glm::vec3>& v) {
    if (!v) return "None";
    return "(" + game::fixed(v->x, 2) + ", " + game::fixed(v->y, 2) + ", " + game::fixed(v->z, 2) +
           ")";
}

// Asks for a clip by message and plays nothing itself. A guard's block passes a cancel of 0, a
// hurt clip passes infinity.
void act(MessageWriter<game::ActionRequest>& actions, Entity e, std::string_view clip,
         float cancel) {
    game::ActionRequest r;
    r.actor = e;
    r.clip = clip;
    r.cancel = cancel;
    actions.write(r);
}

}  // namespace

// Takes one snapshot of the living characters, then tests each strike against all of them: cheap
// filters first, then reach, arc and walls, then guard, then the hit. Damage leaves as a message,
// so a target struck hard by one strike is still there for the next strike of the same run.
// Changes to Melee are made at once, so later strikes do see the new state and juggle count.
void resolve(MessageReader<Strike> strikes, Res<Time<>> time, Res<actor::ActorData> data,
             Res<col::MapCollision> collision, Commands commands,
             MessageWriter<game::Damage> damage, MessageWriter<game::Blocked> blocked,
             MessageWriter<game::Impact> impacts, MessageWriter<game::ActionRequest> actions,
             MessageWriter<combat::Vfx> vfx, MessageWriter<slashfx::Hit> slashes,
             Query<Melee&> fighters,
             Query<Entity, const GlobalTransform&, const game::Intent*, const game::Motor*,
                   const game::Team*, const game::Loadout*, const game::HitShape*, const Name*,
                   Has<game::Guarding>, Has<game::Protected>, Has<game::Npc>, With<game::Vitals>,
                   Without<game::Dead>>
                 characters,
             Local<HitRandom> random) {
    auto arrived = strikes.read();
    if (arrived.empty()) return;
    const float now = time->elapsed_secs();
    const actor::ItemCatalogue& catalogue = data->catalogue;

    // The strike loop keeps a pointer into this vector for the attacker, so nothing may be added
    // to it once that loop has begun.
    std::vector<Body> bodies;
    characters.each([&](Entity e, const GlobalTransform& place, const game::Intent* intent,
                        const game::Motor* motor, const game::Team* team,
                        const game::Loadout* loadout, const game::HitShape* shape, const Name* name,
                        bool guarding, bool is_protected, bool npc) {
        Body b;
        b.entity = e;
        b.feet = place.translation();
        b.intent = intent;
        b.motor = motor;
        if (team) b.team = *team;
        b.loadout = loadout;
        // Blades strike an NPC as a character of standard size, whatever its hit shape.
        if (shape && !npc) b.shape = *shape;
        b.name = &game::name_or_unknown(name);
        b.guarding = guarding;
        b.is_protected = is_protected;
        bodies.push_back(b);
    });

    for (const Strike& s : arrived) {
        const actor::ItemDef* item = catalogue.item(s.weapon);
        if (!item || !item->weapon) continue;
        const actor::WeaponDef& w = *item->weapon;
        const Body* attacker = nullptr;
        for (const Body& b : bodies)
            if (b.entity == s.attacker) attacker = &b;
        // The attacker is looked up among the living, so the strike of a character that is now
        // dead is dropped. Without an intent there is no yaw to aim by.
        if (!attacker || !attacker->intent) continue;

        const Blow& blow = s.blow;
        const glm::vec3 origin = attacker->feet + glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 f = game::forward_of(attacker->intent->yaw);
        // Weapon range is in hundredths of a metre: a range of 200 with a blow reach of 1 gives 2
        // m. A weapon without a range counts as 1.5 m.
        const float reach = (w.range ? static_cast<float>(*w.range) * 0.01f : 1.5f) * blow.reach;
        // The weapon's own angle replaces the blow's arc. Both are full widths in degrees, so 90
        // becomes about 0.785 radians to each side.
        const float half_arc =
            (w.angle ? static_cast<float>(*w.angle) : blow.arc) * game::kPi / 180.0f * 0.5f;
        float amount = static_cast<float>(w.damage) * blow.damage;
        // Charge matters to the massive blow alone: damage 40, blow factor 2 and charge 0.5 give
        // 80 * 1.25 = 100.
        if (blow.effect == Effect::Massive) amount *= 1.0f + 0.5f * s.charge;
        const bool dagger = w.kind == actor::WeaponKind::Dagger;

        std::size_t hits = 0;
        bool any_blocked = false;
        for (const Body& target : bodies) {
            // Protected targets leave before the candidate line below is logged, which is why that
            // line can print a fixed "protected false".
            if (target.entity == s.attacker || target.is_protected) continue;
            if (game::friendly(attacker->team, target.team)) continue;

            const float radius = target.shape.radius, height = target.shape.height;
            const glm::vec3 p = target.feet + glm::vec3(0.0f, height / 2.0f, 0.0f);
            const glm::vec3 to_p = p - origin;
            // Two distances are kept: d is level and serves reach and arc, dist is the full length
            // to the body's centre and serves the wall test.
            const float d = std::hypot(to_p.x, to_p.z);
            const float dy = to_p.y;
            const float dist = glm::length(to_p);
            // When attacker and target share a point there is no direction to normalise, so the
            // attacker's facing stands in and the division by zero is avoided. The same holds for
            // n, which stays level.
            const glm::vec3 u = dist > 0.0f ? to_p / dist : f;
            const glm::vec3 n = d > 0.0f ? glm::vec3(to_p.x / d, 0.0f, to_p.z / d) : f;
            const float off = angle_between(f, n);
            // Every body is a candidate of every blow: its line's numbers are written only for
            // a log that prints it.
            if (log_level() <= LogLevel::Debug)
                debug("melee", "t=", game::fixed(now, 2), " melee: candidate ", *target.name, ": ",
                      game::fixed(d, 2), " m (reach ", game::fixed(reach + radius, 2), "), ",
                      game::shortest(off * 180.0f / game::kPi), " deg off (half ",
                      game::shortest(half_arc * 180.0f / game::kPi), "), dy ", game::fixed(dy, 2),
                      ", protected false");

            // Reach is measured to the near side of the body: with reach 1.5 and radius 0.4 the
            // centre may be 1.9 m away. Height is tested apart, up to 1.2 m above or below the
            // strike's origin.
            if (d - radius > reach || std::abs(dy) > 1.2f) continue;
            // An attacker standing inside the target's radius skips the arc test, since the
            // direction to the centre says little at that range.
            if (radius < d && off > half_arc) continue;
            // A wall shields the target only if it is nearer than the near side of the body. At 2
            // m with radius 0.4, a wall at 1.5 m stops the blow and one at 1.7 m does not.
            if (auto wall = col::raycast(*collision, origin, u, dist))
                if (dist - radius > wall->distance) continue;

            // Set only for targets with an intent, a motor and a Melee, so the code under it may
            // use both pointers. Other targets still take damage, but cannot guard, flinch or be
            // pushed.
            auto fighter =
                target.intent && target.motor ? fighters.get(target.entity) : Maybe<Mut<Melee>>();
            const std::uint32_t target_motion = motion_of(target, catalogue);
            const detail::Clips clips{&*data, target.body(), target_motion};

            // A facing guard blocks every blow but the massive one.
            if (fighter && target.guarding && blow.effect != Effect::Massive &&
                angle_between(game::forward_of(target.intent->yaw), -n) <= game::kPi / 2.0f) {
                // The target's facing is compared with -n, the level direction back to the
                // attacker, so a guard covers the front half, 90 degrees to each side.
                Melee& m = *fighter;
                // Repeated blocks alternate between two clips. The flag is shared with the flinch
                // clips below, so a block also changes which flinch comes next.
                const std::string_view clip = m.alt_clip ? "guard_block2" : "guard_block1";
                m.alt_clip = !m.alt_clip;
                // Without the clip the blow is still blocked and reported; only the guard's state
                // and timing stay as they were.
                if (const actor::Clip* c = clips.find(clip)) {
                    m.state = state::Guard{GuardPhase::Block};
                    m.since = now;
                    m.length = c->seconds;
                    act(actions, target.entity, clip, 0.0f);
                }
                blocked.write({target.entity});
                vfx.write(combat::Model{Transform::from_translation(p), "ef_sword_flash"});
                debug("melee", "t=", game::fixed(now, 2), " melee: ", *attacker->name,
                      " blocked by ", *target.name, " (", clip, ")");
                // Remembered for the dagger recoil after the loop, which thus happens at most once
                // per strike, however many targets blocked. The loop goes on, so the same blow may
                // still hit somebody else.
                any_blocked = true;
                continue;
            }

            damage.write({std::nullopt, target.entity, s.attacker, amount, s.weapon, p, u});
            vfx.write(combat::Blood{p, u, amount});
            slashes.write({s.attacker, p, u});
            const std::uint32_t x = game::xorshift(random->state == 0 ? kSeed : random->state);
            random->state = x;
            // Maps the unit number to 0, 1 or 2, for example 0.7 to 2. The min below holds the
            // index in the table should the number reach 1.
            const auto pick = static_cast<std::size_t>(std::floor(game::unit_of(x) * 3.0f));
            vfx.write(combat::Model{Transform::from_translation(p),
                                    kSwordDamage[std::min<std::size_t>(pick, 2)]});

            // Stays empty for a launched target that is on the ground or out of juggles: it takes
            // the damage but no push.
            std::optional<glm::vec3> knock;
            if (fighter) {
                Melee& m = *fighter;
                const bool launch = blow.effect == Effect::Launch;
                if (target.motor->launched) {
                    // A launch sets the count to 1, so two more blows can lift the target (to 2,
                    // then 3) before this test refuses. Its state and clip are left alone while it
                    // is launched.
                    if (!target.motor->grounded && m.juggles < 3) {
                        m.juggles += 1;
                        debug("melee", "t=", game::fixed(now, 2), " melee: tech: juggle ",
                              *target.name, " x", int(m.juggles), " (", blow.name, ")");
                        knock = glm::vec3(1.5f * n.x, launch ? 7.0f : 5.5f, 1.5f * n.z);
                    }
                } else if (launch) {
                    // Idle ends whatever the target was doing, be it a blow, a charge or a guard,
                    // before the push lifts it.
                    m.state = state::Idle{};
                    m.juggles = 1;
                    knock = glm::vec3(3.0f * n.x, 7.0f, 3.0f * n.z);
                } else if (blow.effect == Effect::Massive) {
                    m.state = state::Idle{};
                    knock = glm::vec3(5.0f * n.x, 5.5f, 5.0f * n.z);
                } else {
                    const bool down = blow.effect == Effect::Knockdown;
                    std::string_view clip = "damage_down";
                    if (!down) {
                        clip = m.alt_clip ? "damage2" : "damage";
                        m.alt_clip = !m.alt_clip;
                    }
                    const float speed = down ? 3.5f : 1.5f;
                    // Must be read before the state is replaced below, or every dagger flinch
                    // would look like a repeated one.
                    if (dagger && std::holds_alternative<state::Hurt>(m.state))
                        debug("melee", "t=", game::fixed(now, 2), " melee: tech: dagger machine (",
                              *target.name, " is stabbed again inside its flinch)");
                    // A missing clip skips the hurt state and its timing, but the push below is
                    // still given.
                    if (const actor::Clip* c = clips.find(clip)) {
                        // True for a knockdown, false for a flinch; text_of prints it as "stand".
                        m.state = state::Hurt{down};
                        m.since = now;
                        m.length = c->seconds;
                        m.attack_until = 0.0f;
                        act(actions, target.entity, clip, kInf);
                    }
                    knock = glm::vec3(speed * n.x, 0.0f, speed * n.z);
                }
                if (knock) commands.entity(target.entity).insert(game::Push{*knock});
            }
            if (log_level() <= LogLevel::Debug)
                debug("melee", "t=", game::fixed(now, 2), " melee: ", *attacker->name, " ",
                      blow.name, " hits ", *target.name, " for ", game::shortest(amount), " (",
                      velocity_text(knock), ")");
            ++hits;
        }

        // A blocked dagger throws its wielder back, unless it looked up or down.
        if (any_blocked && dagger) {
            if (std::abs(attacker->intent->pitch) >= 1.2f) {
                debug("melee", "t=", game::fixed(now, 2), " melee: tech: block tap ",
                      *attacker->name, " (looking up or down, no recoil)");
            } else if (auto m =
                           attacker->motor ? fighters.get(attacker->entity) : Maybe<Mut<Melee>>()) {
                // The motion is given as a constant because motion_of would read the weapon held
                // now, which need not be the dagger that struck.
                const detail::Clips own{&*data, attacker->body(), 7};
                if (const actor::Clip* c = own.find("damage")) {
                    debug("melee", "t=", game::fixed(now, 2), " melee: ", *attacker->name,
                          " recoils off the block");
                    m->state = state::Hurt{false};
                    m->since = now;
                    m->length = c->seconds;
                    m->attack_until = 0.0f;
                    act(actions, attacker->entity, "damage", kInf);
                    // Pushes the wielder against its own facing. Unlike a struck target, it gets
                    // no push when the clip is missing.
                    commands.entity(attacker->entity).insert(game::Push{-1.5f * f});
                }
            }
        }

        // A blow that hit nobody marks the wall in front.
        if (hits == 0)
            if (auto wall = col::raycast(*collision, origin, f, std::min(reach, 1.3f)))
                impacts.write({wall->point, wall->normal, s.weapon, true});
    }
}

}  // namespace vorl::melee
