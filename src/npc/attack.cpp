// What the events of an NPC's action do in the world beyond shows and sounds: blows with guard
// blocking and knock-back, shots and grenades, skill missiles, skill casts and heals.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/angles.hpp"
#include "game/random.hpp"
#include "npc/detail/think.hpp"

namespace vorl::npc {

namespace {

using game::kPi;
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// At zero yaw the NPC faces -Z.
glm::vec3 forward_of(float yaw) {
    return game::yaw_rotation(yaw) * glm::vec3(0.0f, 0.0f, -1.0f);
}

// Height is ignored, so a caller that cares about it has to test it separately, as melee does.
float ground_distance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The unit ground direction from `a` to `b`, `fallback` when there is none.
glm::vec3 ground_dir(glm::vec3 a, glm::vec3 b, glm::vec3 fallback) {
    // Points that share x and z, or a length that is not finite, give the fallback. Callers choose
    // it to suit: melee passes zero so that there is no push, while the angle tests pass the
    // forward direction so that the angle comes out as 0.
    const glm::vec3 d(b.x - a.x, 0.0f, b.z - a.z);
    const float len = glm::length(d);
    return len > 0.0f && std::isfinite(len) ? d / len : fallback;
}

// Degrees between two ground directions, 0 to 180.
float angle_between(glm::vec3 a, glm::vec3 b) {
    // Both inputs must be unit vectors. Rounding can still lift the dot product of two equal
    // directions just above 1, where acos would return NaN, hence the clamp.
    return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)) * 180.0f / kPi;
}

glm::vec3 normalise_or(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 0.0f && std::isfinite(len) ? v / len : fallback;
}

// Only a classic mind carries a weapon item; the damage of other minds is reported with id 0.
std::uint32_t weapon_of(const NpcStats& stats) {
    const auto* classic = std::get_if<ClassicMind>(&stats.mind);
    return classic ? classic->def.weaponitem_id : 0;
}

// Null both when the brain has no target and when its target is not among this pass's candidates,
// so callers need just one check.
const Candidate* present_target(const Brain& brain, const ThinkContext& ctx) {
    return brain.target ? find_candidate(ctx.candidates, *brain.target) : nullptr;
}

// Without a present target the aim is a point 10 units ahead and 1.2 above the NPC's position, so
// shots still fly forward.
glm::vec3 aim_of(const Brain& brain, const ThinkContext& ctx, glm::vec3 pos, glm::vec3 forward) {
    if (const Candidate* t = present_target(brain, ctx)) return aim_point(*t);
    return pos + glm::vec3(0.0f, 1.2f, 0.0f) + 10.0f * forward;
}

const SkillDef* skill_of(const ThinkContext& ctx, std::uint32_t id) {
    const auto it = ctx.roster.tables.skills.find(id);
    return it == ctx.roster.tables.skills.end() ? nullptr : &it->second;
}

std::optional<MissileAfflict> afflict_of(const SkillDef& s, Entity source) {
    const bool stun = s.castingpreeffect == "ef_stun";
    // The skill's speed is a percentage: 60 gives a factor of 0.6, while 100 or more is capped at
    // 1, which counts as no slowing.
    const float slow = std::min(s.mod.speed / 100.0f, 1.0f);
    // A skill that neither slows, stuns, roots nor deals damage over time yields no affliction at
    // all.
    if (!(slow < 1.0f || stun || s.mod.root || s.mod.dot > 0.0f)) return std::nullopt;
    MissileAfflict a;
    a.source = source;
    // The effect time is in milliseconds, so 2500 lasts 2.5 seconds; zero or less falls back to
    // one second.
    a.duration = s.effecttime > 0.0f ? s.effecttime / 1000.0f : 1.0f;
    a.slow = slow;
    a.dot = s.mod.dot;
    a.stun = stun;
    a.root = s.mod.root;
    return a;
}

// Spawns the missile's entity. The scale has to be taken from the missile before it is moved into
// the spawn call.
void launch(ThinkContext& ctx, glm::vec3 at, Missile m, std::size_t glow) {
    Transform t = Transform::from_translation(at);
    // The smaller of the two sizes wins, then the limits apply. A radius of 0.1 with a trail scale
    // of 0.5 gives min(0.83, 0.5) = 0.5, which is raised to 0.6.
    t.scale = glm::vec3(std::clamp(std::min(m.radius / 0.12f, m.trail_scale), 0.6f, 8.0f));
    auto e =
        ctx.commands.spawn(std::move(m), t, GlobalTransform{t.matrix()},
                           engine::Visibility::Inherited, engine::render::Mesh3d{ctx.roster.orb});
    // An index past the end uses the last glow. The empty check must come first, because size() -
    // 1 would wrap around on an empty list.
    if (!ctx.roster.glows.empty())
        e.insert(engine::render::MeshMaterial3d<StandardMaterial>{
            ctx.roster.glows[std::min(glow, ctx.roster.glows.size() - 1)]});
}

Missile base_missile(const Brain& brain, const ThinkContext& ctx) {
    Missile m;
    m.owner_name = brain.def->name;
    m.owner = ctx.self;
    m.team = brain.def->team;
    m.group = brain.def->group;
    return m;
}

// Strikes each hostile candidate in reach and inside the arc, not just the brain's target. The
// distance and angle tests run before the line of sight, and the guard is asked last, so only a
// blow that would have landed can be blocked.
void melee(Brain& brain, const MeleeShot& shot, ThinkContext& ctx, glm::vec3 pos) {
    const NpcStats& stats = *brain.def;
    const glm::vec3 forward = forward_of(brain.yaw);
    const glm::vec3 mouth = pos + kUp;
    ctx.out.sound_at(shot.sound, mouth);
    // The arc is at least 16 degrees wide, so an angle of 10 still covers 8 degrees to either
    // side; 90 covers 45, and anything from 360 up covers the full circle.
    const float half_arc = std::min(std::max(shot.angle, 16.0f) / 2.0f, 180.0f);
    const float reach = shot.range * 0.01f;
    const float height_limit = std::max(stats.height, 2.0f);
    for (const Candidate& c : ctx.candidates) {
        if (c.entity == ctx.self || !is_hostile(stats, c)) continue;
        const float g = ground_distance(pos, c.pos);
        // Reach is measured to the edge of the body: with a range of 250 the reach is 2.5, so a
        // centre 2.8 away with a hit radius of 0.4 is still struck.
        if (g - c.hit_radius > reach || std::fabs(c.pos.y - pos.y) > height_limit) continue;
        // The arc is not tested once the attacker stands within the victim's hit radius, where the
        // direction between the two centres says little.
        if (g > c.hit_radius && angle_between(forward, ground_dir(pos, c.pos, forward)) > half_arc)
            continue;
        if (!line_of_sight(ctx.world.collision, mouth, c)) continue;
        // A guard works when the victim faces against the attacker's forward direction within 60
        // degrees; where the attacker stands plays no part. A facing without a ground component is
        // taken as head-on and blocks. A blocked blow causes neither damage nor knock-back.
        if (c.guarding &&
            angle_between(normalise_or(glm::vec3(c.facing.x, 0.0f, c.facing.z), -forward),
                          -forward) <= 60.0f) {
            ctx.out.blocked.write(game::Blocked{c.entity});
            ctx.out.vfx.write(
                combat::Model{Transform::from_translation(aim_point(c)), "ef_sword_flash"});
            continue;
        }
        const glm::vec3 n = ground_dir(pos, aim_point(c), glm::vec3(0.0f));
        // An uppercut takes precedence over a thrust. If attacker and victim share a ground
        // position, n is zero: a thrust then pushes nobody, but an uppercut still lifts by 8.
        const glm::vec3 knock = shot.uppercut ? glm::vec3(2.0f * n.x, 8.0f, 2.0f * n.z)
                                : shot.thrust ? glm::vec3(6.0f * n.x, 0.0f, 6.0f * n.z)
                                              : glm::vec3(0.0f);
        ctx.out.hit(ctx.commands, ctx.self, c, shot.damage, weapon_of(stats), shot.pierce, mouth,
                    knock);
    }
}

// A named bone without a valid position falls back to the body point at 0.6 of the height. Any
// other word starts the shot at that height too, but moved forward by the NPC's radius.
glm::vec3 bone_point(const Brain& brain, const std::string& word, glm::vec3 pos) {
    const NpcStats& stats = *brain.def;
    const int bone = word == "lhand" ? 0 : word == "rhand" ? 1 : word == "head" ? 2 : -1;
    const glm::vec3 body = pos + glm::vec3(0.0f, 0.6f * stats.height, 0.0f);
    if (bone >= 0) return brain.bones[bone].valid ? brain.bones[bone].pos : body;
    return body + stats.radius * forward_of(brain.yaw);
}

void range_shot(Brain& brain, const RangeShot& shot, ThinkContext& ctx, glm::vec3 pos) {
    const glm::vec3 forward = forward_of(brain.yaw);
    ctx.out.sound_at(shot.sound, pos + kUp);
    const glm::vec3 from = bone_point(brain, shot.posparts, pos);
    const glm::vec3 d = normalise_or(aim_of(brain, ctx, pos, forward) - from, forward);
    // Forward turned a quarter on the ground: facing -Z, right is +X.
    const glm::vec3 right(-forward.z, 0.0f, forward.x);
    Missile m = base_missile(brain, ctx);
    // The offsets are added to the unit aim direction and the sum is normalised again, so they
    // bend the path without changing the speed. A speed of 2000 gives a velocity of length 20.
    m.velocity =
        normalise_or(d + shot.dirmod.x * right + shot.dirmod.y * kUp + shot.dirmod.z * forward,
                     forward) *
        shot.speed * 0.01f;
    m.trail = shot.mesh;
    m.pierce = shot.pierce;
    m.damage = shot.damage;
    m.radius = std::max(shot.collradius * 0.01f, 0.1f);
    m.trail_scale = 0.5f;
    m.knockback = shot.thrust ? 6.0f : 0.0f;
    launch(ctx, from, std::move(m), 5);
}

// The throw follows the NPC's yaw and the shot's own angles; the target's position is not
// consulted.
void grenade_shot(Brain& brain, const GrenadeShot& shot, ThinkContext& ctx, glm::vec3 pos) {
    const glm::vec3 forward = forward_of(brain.yaw);
    ctx.out.sound_at(shot.sound, pos + kUp);
    const glm::vec3 from =
        pos + 0.3f * forward + glm::vec3(0.0f, std::max(shot.posmod.z * 0.01f, 1.0f), 0.0f);
    const float up = shot.yaxis * kPi / 180.0f;
    // The y angle is the elevation and the z angle is subtracted from the yaw. With 30 degrees of
    // elevation and a force of 1000, the velocity is about 8.66 along the ground and 5 upwards.
    const glm::vec3 dir =
        std::cos(up) * forward_of(brain.yaw - shot.zaxis * kPi / 180.0f) + std::sin(up) * kUp;
    Missile m = base_missile(brain, ctx);
    m.velocity = dir * shot.force * 0.01f;
    m.burst_sound = "we_grenade_explosion";
    m.pierce = shot.pierce;
    m.damage = shot.damage;
    m.radius = 0.15f;
    m.gravity = 14.0f;
    m.fuse = 1.5f;
    m.splash = 3.5f;
    m.burst_on_contact = shot.grenadetype;
    launch(ctx, from, std::move(m), 0);
}

void skill_shot(Brain& brain, const SkillShot& shot, ThinkContext& ctx, glm::vec3 pos) {
    const SkillDef* s = skill_of(ctx, shot.skill);
    if (!s) return;
    const glm::vec3 forward = forward_of(brain.yaw);
    const glm::vec3 from =
        pos + glm::vec3(0.0f, 0.6f * brain.def->height, 0.0f) + brain.def->radius * forward;
    // The shot's angle is applied after aiming, so shots of one skill with different angles spread
    // around the line to the target.
    const glm::vec3 d = game::yaw_rotation(-shot.angle) *
                        normalise_or(aim_of(brain, ctx, pos, forward) - from, forward);
    Missile m = base_missile(brain, ctx);
    m.velocity = d * s->velocity * 0.01f;
    m.trail = s->traileffect;
    m.burst_sound = s->sound_explosion;
    m.afflict = afflict_of(*s, ctx.self);
    // This takes the brain's target directly, without asking whether it is among the candidates.
    if (s->guidable) m.homing = brain.target;
    m.damage = s->mod.damage;
    m.radius = std::max(s->colradius * 0.01f, 0.1f);
    // Milliseconds become seconds; a skill without a lifetime gets 6 seconds.
    m.life = s->lifetime > 0.0f ? s->lifetime * 0.001f : 6.0f;
    m.trail_scale = s->traileffectscale * 0.5f;
    m.knockback = s->knockback * 0.01f;
    m.crit = s->mod.criticalrate;
    // The resist type doubles as the glow index, which launch limits to the list.
    launch(ctx, from, std::move(m), s->resisttype);
}

void skill_cast(Brain& brain, const SkillCast& cast, ThinkContext& ctx, glm::vec3 pos) {
    const SkillDef* s = skill_of(ctx, cast.skill);
    if (!s) return;
    const NpcStats& stats = *brain.def;
    const glm::vec3 forward = forward_of(brain.yaw);
    const glm::vec3 mouth = pos + kUp;
    const Candidate* target = present_target(brain, ctx);
    // Effect type 2 is centred on the target, but on the caster when no target is present.
    const glm::vec3 centre = s->effecttype == 2 && target ? target->pos : pos;
    std::size_t count = 0;
    for (const Candidate& c : ctx.candidates) {
        if (c.entity == ctx.self || !is_hostile(stats, c)) continue;
        const float g = ground_distance(centre, c.pos);
        bool hit = false;
        // Three shapes. Without an area only the target can be hit, recognised by its address, so
        // present_target must point into this same list. Type 2 hits a full disc without a line of
        // sight. Otherwise it is a ring sector: area 6, inner radius 2 and angle 90 hit at
        // distance 4 up to 45 degrees off forward, but not at distance 1. Areas are compared
        // unscaled, unlike the ranges in hundredths elsewhere.
        if (s->effectarea <= 0.0f)
            hit = target == &c && g <= 12.0f && line_of_sight(ctx.world.collision, mouth, c);
        else if (s->effecttype == 2)
            hit = g <= s->effectarea;
        else
            hit = std::min(s->effectarea, s->effectareamin) <= g && g <= s->effectarea &&
                  (s->effectangle >= 360.0f ||
                   angle_between(forward, ground_dir(centre, c.pos, forward)) <=
                       s->effectangle / 2.0f) &&
                  line_of_sight(ctx.world.collision, mouth, c);
        if (!hit) continue;
        ++count;
        // The push leads away from the caster even when the area is centred on the target.
        const glm::vec3 n = ground_dir(pos, c.pos, forward);
        if (s->mod.damage > 0.0f) {
            // The roll depends only on the target and the time, so the brain's own random sequence
            // does not advance here.
            const bool critical = s->mod.criticalrate > critical_roll(c.entity, ctx.now);
            if (critical)
                engine::debug("", "t=", time_text(ctx.now), " npc: ", log_text(stats.name), " ",
                              log_text(s->name), " crits");
            ctx.out.hit(ctx.commands, ctx.self, c, s->mod.damage * (critical ? 1.5f : 1.0f),
                        weapon_of(stats), std::nullopt, mouth, n * s->knockback * 0.01f);
        }
        // Independent of the damage, so a skill that deals none can still slow or stun.
        if (const auto a = afflict_of(*s, ctx.self))
            ctx.out.afflict.write(
                game::Afflict{c.entity, a->source, a->duration, a->slow, a->dot, a->stun, a->root});
    }
    engine::debug("", "t=", time_text(ctx.now), " npc: ", log_text(stats.name), " ",
                  log_text(s->name), " hits ", count);
    if (s->camera.range > 0.0f) {
        // The strength is power times duration over 4.5, at most 1: power 3 for 0.75 seconds gives
        // 0.5. The range turns from centimetres into metres.
        ctx.out.shake.write(
            game::CameraShake{pos, std::min(s->camera.power * s->camera.duration / 4.5f, 1.0f),
                              s->camera.range * 0.01f});
        engine::debug("", "t=", time_text(ctx.now), " npc: ", log_text(stats.name), " ",
                      log_text(s->name), " shakes the camera (power ", s->camera.power, " x ",
                      s->camera.duration, " s within ", s->camera.range, " cm)");
    }
    // Played even when the cast hit nobody.
    ctx.out.sound_at(s->sound_explosion, pos);
}

}  // namespace

// A pure function of target and time: asking again for the same target in the same millisecond
// gives the same answer.
float critical_roll(Entity target, double now) {
    const double ms = now * 1000.0;
    // The negated comparison sends NaN to 0 along with zero and negative times. The upper bound
    // matters because converting a double that does not fit the integer is undefined.
    const std::uint32_t t = !(ms > 0.0)          ? 0u
                            : ms >= 4294967295.0 ? 4294967295u
                                                 : static_cast<std::uint32_t>(ms);
    // Xorshift maps zero to zero, so the lowest bit is forced on. As a result, times that differ
    // only in that bit, such as 1000 and 1001 ms, share a roll.
    std::uint32_t x = (t ^ (target.index * 0x9E3779B1u)) | 1u;
    return game::unit_of(game::xorshift(x));
}

// Event kinds not listed here fall through without effect.
void carry_out_attack(Brain& brain, const ActionEvent& event, ThinkContext& ctx, glm::vec3 pos) {
    if (const auto* m = std::get_if<MeleeShot>(&event.kind))
        melee(brain, *m, ctx, pos);
    else if (const auto* r = std::get_if<RangeShot>(&event.kind))
        range_shot(brain, *r, ctx, pos);
    else if (const auto* g = std::get_if<GrenadeShot>(&event.kind))
        grenade_shot(brain, *g, ctx, pos);
    else if (const auto* s = std::get_if<SkillShot>(&event.kind))
        skill_shot(brain, *s, ctx, pos);
    else if (const auto* c = std::get_if<SkillCast>(&event.kind))
        skill_cast(brain, *c, ctx, pos);
    else if (const auto* h = std::get_if<HealEvent>(&event.kind)) {
        // Healing is only queued here, with the caster's team and group, for whoever reads the
        // list. An unknown skill or a null list drops the request.
        if (const SkillDef* s = skill_of(ctx, h->skill); s && ctx.heals)
            ctx.heals->push_back(HealRequest{pos, std::max(s->effectarea, 0.5f), s->mod.heal,
                                             brain.def->team, brain.def->group});
    }
}

}  // namespace vorl::npc
