// The reticle: built once under the HUD root with the three attacker arcs; every frame the gap,
// the markers and the damage numbers follow the player's shots, hits and kills.
#include "hud/reticle/reticle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/angles.hpp"
#include "hud/core/look.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"

namespace vorl::hud::reticle {

using engine::ChildBuilder;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

using game::kPi;
// Per-axis offset of a spoke's middle from the centre: 11.75 px along the diagonal, since 11.75 /
// sqrt(2) is about 8.3085. With a length of 10.5 px a spoke spans 6.5 to 17 px from the centre at
// scale 1.
constexpr float kSpokeReach = 8.3085041f;

// A half-opaque black rim, 1 px wide, that sets the white dot and arms off from a bright scene.
engine::ui::BoxShadow outline() {
    engine::ui::ShadowStyle s;
    s.color = engine::ui::Color::srgb(0, 0, 0, 0.5f);
    s.spread_radius = px(1);
    return {{s}};
}

// A node without a size pinned at the middle of its parent. Absolute children can then give their
// offsets in pixels from the screen centre, and scaling or turning the node pivots on that point.
Node centred() {
    Node n;
    n.position_type = engine::ui::PositionType::Absolute;
    n.left = percent(50);
    n.top = percent(50);
    return n;
}

// Missing data and an item the catalogue does not know both count as melee, so in doubt update
// keeps the fixed gap and adds no kick.
bool is_melee(const actor::ActorData* data, std::uint32_t item) {
    if (!data) return true;
    const actor::ItemDef* def = data->catalogue.item(item);
    return !def || actor::is_melee_item(*def);
}

// Cubic ease that starts fast and settles: t = 0.5 gives 1 - 0.125 = 0.875. The clamp holds the
// result in 0..1 for a t outside that range.
float ease_out(float t) {
    const float u = 1.0f - std::clamp(t, 0.0f, 1.0f);
    return 1.0f - u * u * u;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

std::size_t pick_slot(const std::array<Number, 6>& numbers) {
    // Free slots are taken first, so a running number is overwritten just when six are alive at
    // once.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i].phase == Number::Phase::Free) return i;
    // The >= lets later slots win a tie. Seven hits in one frame on an empty pool fill slots 0 to
    // 5, and the seventh then replaces slot 5, because the ages are still 0.
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i].age >= numbers[oldest].age) oldest = i;
    return oldest;
}

std::int32_t round_amount(float amount) {
    if (std::isnan(amount)) return 0;
    const float r = std::round(amount);
    // As a float, 2147483647 becomes 2147483648, so >= catches the first value that does not fit.
    // Converting an out-of-range float to an integer is undefined, hence both bounds are tested
    // before the cast.
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Expects movement in 0..1 and a vertical speed without sign. Movement 0.5, vertical speed 1.5 and
// kick 5 give 7 + 3.5 + 2 + 5 = 17.5 px; with the kick at its cap of 14 the gap reaches at most 32
// px.
float arm_gap(bool fixed, float movement, float vertical_speed, float kick) {
    if (fixed) return 7.0f;
    return 7.0f + 7.0f * movement + 4.0f * std::min(vertical_speed / 3.0f, 1.0f) + kick;
}

// Projects the offset to the source on the camera's right and forward axes, using x and z alone so
// that height does not count. A source directly to the right has ahead = 0 and yields pi/2; one
// straight ahead yields 0.
float arc_angle(const engine::GlobalTransform& camera, glm::vec3 source) {
    const glm::vec3 right = camera.right();
    const glm::vec3 forward = camera.forward();
    const glm::vec3 d = source - camera.translation();
    const float across = d.x * right.x + d.z * right.z;
    const float ahead = d.x * forward.x + d.z * forward.z;
    return std::atan2(across, ahead);
}

// ---- systems ----------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots) {
    // Without exactly one root there is nothing to attach to, and nothing is built.
    auto root = roots.single();
    if (!root) return;
    commands.entity(*root).with_children([](ChildBuilder& b) {
        // The dot, arms, markers and numbers hang under this node, so hiding it hides them
        // together. The arcs further down are its siblings and stay visible when update hides it.
        b.spawn(centred(), engine::Visibility::Inherited, Cross{})
            .with_children([](ChildBuilder& r) {
                const engine::ui::BackgroundColor white{engine::ui::kWhite};
                r.spawn(absolute_node(px(-1), px(-1), px(2), px(2)), white, outline());
                // Arms 0 and 2 are 2 x 9 px, arms 1 and 3 are 9 x 2 px. Their left and top stay
                // unset here because update works them out from the gap.
                for (std::uint32_t i = 0; i < 4; ++i) {
                    const bool upright = i % 2 == 0;
                    Node arm;
                    arm.position_type = engine::ui::PositionType::Absolute;
                    arm.width = px(upright ? 2 : 9);
                    arm.height = px(upright ? 9 : 2);
                    r.spawn(arm, white, outline(), Arm{i});
                }
                // One group per marker, scaled as a whole by update, so its four spokes grow and
                // shrink about the centre.
                for (bool kill : {false, true}) {
                    Node group;
                    group.position_type = engine::ui::PositionType::Absolute;
                    r.spawn(group, engine::ui::UiTransform{}, Burst{kill})
                        .with_children([&](ChildBuilder& g) {
                            const float dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
                            for (auto [dx, dy] : dirs) {
                                engine::ui::UiTransform turn;
                                // With y pointing down, equal signs mean the down-right or up-left
                                // diagonal. An upright bar turned by -45 degrees lies along it;
                                // the other two spokes need +45.
                                turn.rotation = dx * dy > 0 ? -kPi / 4 : kPi / 4;
                                // Subtracting 1 and 5.25, half of 2 x 10.5 px, puts the middle of
                                // the bar on the reach point.
                                g.spawn(
                                    absolute_node(px(dx * kSpokeReach - 1),
                                                  px(dy * kSpokeReach - 5.25f), px(2), px(10.5f)),
                                    turn, engine::ui::BackgroundColor{}, Spoke{kill});
                            }
                        });
                }
                // One text per entry of Reticle::numbers, so this count has to match the array's
                // size. The fully transparent colour is also what update takes as already hidden.
                for (std::uint32_t i = 0; i < 6; ++i) {
                    Node n;
                    n.position_type = engine::ui::PositionType::Absolute;
                    n.left = px(18);
                    n.top = px(-34);
                    r.spawn(n, engine::ui::UiTransform{}, engine::ui::Text{},
                            face(ui::FONT_DISPLAY, 22), engine::ui::TextColor{glm::vec4(0.0f)},
                            engine::ui::TextShadow{{0.0f, 2.0f}, glm::vec4(0.0f)},
                            engine::ui::TextLayout{engine::ui::Justify::Left,
                                                   engine::ui::LineBreak::NoWrap},
                            Num{i});
                }
            });
        for (std::uint32_t i = 0; i < 3; ++i) {
            b.spawn(centred(), engine::ui::UiTransform{}, engine::Visibility::Hidden, Indicator{i})
                .with_children([](ChildBuilder& a) {
                    // Nine segments 9 degrees apart, from -36 to +36, on a circle of 140 px. The
                    // middle one sits at left -12, top -142; the last at about 70.3, -115.3.
                    // Subtracting 12 and 2 centres the 24 x 4 px bar on the circle.
                    for (int k = 0; k < 9; ++k) {
                        const float angle = static_cast<float>(k - 4) * 9.0f * kPi / 180.0f;
                        engine::ui::UiTransform turn;
                        turn.rotation = angle;
                        // The shadow entry has to exist from the start, because indicators
                        // recolours the first entry and does not add one.
                        engine::ui::ShadowStyle glow;
                        glow.color = engine::ui::kTransparent;
                        glow.spread_radius = px(1);
                        glow.blur_radius = px(6);
                        a.spawn(absolute_node(px(140 * std::sin(angle) - 12),
                                              px(-2 - 140 * std::cos(angle)), px(24), px(4)),
                                turn, engine::ui::BorderRadius::all(px(2)),
                                engine::ui::BackgroundColor{}, engine::ui::BoxShadow{{glow}});
                    }
                });
        }
    });
}

void update(engine::Res<engine::Time<engine::Real>> time, engine::OptRes<actor::ActorData> data,
            engine::OptRes<game::Settings> settings, engine::ResMut<Reticle> reticle,
            engine::MessageReader<game::Fire> fires, engine::MessageReader<game::Damage> damage,
            engine::MessageReader<game::Killed> kills, PlayerQuery players,
            Query<const engine::GlobalTransform&> placed,
            Query<engine::Visibility&, With<Cross>> roots,
            Query<const Arm&, engine::ui::Node&> arms,
            Query<const Burst&, engine::ui::UiTransform&, Without<Num>> groups,
            Query<const Spoke&, engine::ui::BackgroundColor&> spokes,
            Query<const Num&, engine::ui::UiTransform&, engine::ui::Text&, engine::ui::TextFont&,
                  engine::ui::TextColor&, engine::ui::TextShadow&, Without<Burst>>
                numbers) {
    // The floor keeps the speed divisions below from dividing by zero when no time has passed.
    const float dt = std::max(time->delta_secs(), 0.0001f);
    auto player = players.single();
    if (!player) {
        // The messages of a frame without one local player are not the reticle's.
        fires.clear();
        damage.clear();
        kills.clear();
        return;
    }
    auto [me, place, loadout, dead] = *player;
    Reticle& r = *reticle;
    // Zero marks a generator that has not been seeded yet.
    if (r.random == 0) r.random = kSeed;

    // An index past the weapon list falls back to item 0.
    const std::uint32_t item =
        loadout.current < loadout.weapons.size() ? loadout.weapons[loadout.current].item : 0;
    const bool melee = is_melee(data.get(), item);
    const bool fixed_spread = settings && settings->static_spread;

    // Shots within one frame add up: from 0, three of them give 5, 10 and then the cap of 14.
    // Melee and fixed spread leave the kick alone.
    for (const game::Fire& f : fires.read())
        if (f.shooter == me && !melee && !fixed_spread) {
            r.kick = std::min(r.kick + 5.0f, 14.0f);
            r.since_shot = 0.0f;
        }
    // The kick does not decay: it holds while own shots come within 0.18 s of one another, then
    // drops to 0 at once.
    r.since_shot += dt;
    if (r.since_shot > 0.18f) r.kick = 0.0f;
    // Timers and ages advance before the new messages are handled, so a hit of this frame starts
    // at its full time and an expired number has already freed its slot for pick_slot.
    r.hit_timer = std::max(r.hit_timer - dt, 0.0f);
    r.kill_timer = std::max(r.kill_timer - dt, 0.0f);
    for (Number& n : r.numbers) {
        if (n.phase == Number::Phase::Free) continue;
        n.age += dt / 0.75f;
        if (n.age >= 1.0f) n = Number{};
    }

    for (const game::Damage& d : damage.read()) {
        if (d.attacker != me || d.target == me) continue;
        r.hit_timer = 0.3f;
        // A headshot needs a known weapon that is not melee and a victim that still has a
        // transform. The point must lie 1.5 or more above the victim's origin: origin at y = 2 and
        // hit at 3.6 counts, at 3.4 it does not.
        bool headshot = false;
        if (data) {
            const actor::ItemDef* def = data->catalogue.item(d.weapon);
            if (def && !actor::is_melee_item(*def))
                if (auto victim = placed.get(d.target))
                    headshot = d.point.y - (*victim).translation().y >= 1.5f;
        }
        // The slot may still hold a running number, so its five fields are all set anew. Fresh
        // tells the text pass below to write the string.
        Number& n = r.numbers[pick_slot(r.numbers)];
        n.age = 0.0f;
        n.drift = draw(r.random) * 60.0f - 10.0f;
        n.amount = round_amount(d.amount);
        n.headshot = headshot;
        n.phase = Number::Phase::Fresh;
    }

    // At most one kill marker start a frame: what follows the first counted kill waits.
    for (const game::Killed& k : kills.read()) r.held_kills.push_back(k);
    // Counts how many queued kills this frame uses up, including those that are not the player's.
    // For the queue other, mine, mine it stops at 2, and the last one restarts the marker next
    // frame.
    std::size_t used = 0;
    while (used < r.held_kills.size()) {
        const game::Killed& k = r.held_kills[used++];
        if (k.attacker == me && k.victim != me) {
            r.kill_timer = 0.5f;
            break;
        }
    }
    r.held_kills.erase(r.held_kills.begin(), r.held_kills.begin() + static_cast<long>(used));

    // Inherited rather than forced visible, so the reticle still follows the HUD root when that is
    // hidden.
    const engine::Visibility want =
        dead ? engine::Visibility::Hidden : engine::Visibility::Inherited;
    for (auto v : roots) set_visibility(v, want);

    const glm::vec3 p = place.translation();
    // A copy, because last_position is overwritten before the vertical speed is taken from it.
    const glm::vec3 last = r.last_position;
    const float speed = std::hypot(p.x - last.x, p.z - last.z) / dt;
    // Eases towards the horizontal speed, which counts as full at 10 units per second. At 60
    // frames a second the weight is about 0.167, so from rest a speed of 5 gives roughly 0.083
    // after one frame. Capping the weight at 1 prevents overshoot on a long frame.
    r.movement += std::min(10.0f * dt, 1.0f) * (std::min(speed / 10.0f, 1.0f) - r.movement);
    r.last_position = p;
    const float gap =
        arm_gap(melee || fixed_spread, r.movement, std::abs(p.y - last.y) / dt, r.kick);

    for (auto [arm, node] : arms) {
        // Left and top by arm index. With gap 7 the top arm spans -16 to -7 and the right arm 7 to
        // 16; the -1 centres the 2 px thickness.
        const float at[4][2] = {{-1, -9 - gap}, {gap, -1}, {-1, gap}, {-9 - gap, -1}};
        const engine::ui::Val left = px(at[arm.index % 4][0]), top = px(at[arm.index % 4][1]);
        // Compared first, so a steady gap leaves the layout nodes unwritten.
        if (node.get().left != left || node.get().top != top) {
            node->left = left;
            node->top = top;
        }
    }

    // Turns time left into progress: a hit timer of 0.15 is halfway and eases to 0.875. The factor
    // 2 does the same for the kill timer's 0.5 s, so both constants belong with the start values
    // set above.
    const float e_hit = ease_out(1.0f - r.hit_timer / 0.3f);
    const float e_kill = ease_out(1.0f - 2.0f * r.kill_timer);
    for (auto [burst, transform] : groups) {
        const float e = burst.kill ? e_kill : e_hit;
        // The hit marker shrinks from 1.5 to 1, the kill marker from 1.95 to 1.3.
        const float scale = (1.5f - 0.5f * e) * (burst.kill ? 1.3f : 1.0f);
        if (transform.get().scale != glm::vec2(scale)) transform->scale = glm::vec2(scale);
    }
    for (auto [spoke, background] : spokes) {
        const float timer = spoke.kill ? r.kill_timer : r.hit_timer;
        const float alpha = timer > 0.0f ? 1.0f - (spoke.kill ? e_kill : e_hit) : 0.0f;
        background.set_if_neq({spoke.kill ? engine::ui::Color::srgb(1.0f, 0.302f, 0.239f, alpha)
                                          : engine::ui::Color::srgb(1.0f, 1.0f, 1.0f, alpha)});
    }

    for (auto [num, transform, text, font, color, shadow] : numbers) {
        if (num.slot >= r.numbers.size()) continue;
        Number& n = r.numbers[num.slot];
        // Cleared once on expiry; after that the colour test keeps an idle slot from being written
        // again.
        if (n.phase == Number::Phase::Free) {
            if (color.get().color != glm::vec4(0.0f)) {
                color->color = glm::vec4(0.0f);
                shadow->color = glm::vec4(0.0f);
            }
            continue;
        }
        // Text and font are set once per number; later frames just move and fade it.
        if (n.phase == Number::Phase::Fresh) {
            n.phase = Number::Phase::Shown;
            text->text = std::to_string(n.amount);
            *font = face(ui::FONT_DISPLAY, n.headshot ? 30.0f : 22.0f);
        }
        // At age 0.5, e is 0.875: the number has risen 52.5 px, its scale is 0.95 and its opacity
        // 0.125.
        const float e = ease_out(n.age);
        transform->translation_x = px(n.drift * e);
        transform->translation_y = px(-60.0f * e);
        transform->scale = glm::vec2(1.3f - 0.4f * e);
        color->color = n.headshot ? glm::vec4(1.0f, 0.478431374f, 0.180392161f, 1.0f - e)
                                  : glm::vec4(1.0f, 1.0f, 1.0f, 1.0f - e);
        shadow->color = glm::vec4(0.0f, 0.0f, 0.0f, 0.6f * (1.0f - e));
    }
}

void indicators(
    engine::Res<Hurt> hurt, Query<const engine::GlobalTransform&> placed,
    Query<const engine::GlobalTransform&, With<engine::render::Camera3d>> cameras,
    Query<const Indicator&, engine::ui::UiTransform&, engine::Visibility&, const engine::Children*,
          Without<Cross>, Without<Num>, Without<Burst>>
        roots,
    Query<engine::ui::BackgroundColor*, engine::ui::BoxShadow*, Without<Spoke>, Without<Indicator>>
        segments) {
    auto camera = cameras.single();
    if (!camera) return;
    for (auto [indicator, transform, visibility, children] : roots) {
        // Arcs beyond the current number of records are hidden, so the list may be shorter than
        // three.
        if (indicator.index >= hurt->records.size()) {
            set_visibility(visibility, engine::Visibility::Hidden);
            continue;
        }
        const Hurt::Record& record = hurt->records[indicator.index];
        // Follows an attacker that still has a transform; otherwise the arc points at the position
        // stored in the record.
        glm::vec3 source = record.source;
        if (auto at = placed.get(record.attacker)) source = (*at).translation();
        if (const float angle = arc_angle(*camera, source); transform.get().rotation != angle)
            transform->rotation = angle;
        set_visibility(visibility, engine::Visibility::Inherited);
        if (!children) continue;
        // Full strength until time_left falls below 0.75, then a linear fade: 0.3 left gives 0.4.
        const float v = std::min(record.time_left / 0.75f, 1.0f);
        const float n = static_cast<float>(children->list.size());
        const float m = (n - 1.0f) / 2.0f;
        for (std::size_t k = 0; k < children->list.size(); ++k) {
            auto segment = segments.get(children->list[k]);
            if (!segment) continue;
            auto [background, shadow] = *segment;
            if (!background || !shadow) continue;
            // Brightest in the middle. With nine segments m is 4, so k = 4 weighs 1 and the ends
            // 0.2, which makes the fill opacity 0.95 and 0.47 before the fade.
            const float w = 1.0f - std::abs(static_cast<float>(k) - m) / (m + 1.0f);
            background.set_if_neq(
                {engine::ui::Color::srgb(1.0f, 0.302f, 0.239f, (0.6f * w + 0.35f) * v)});
            const engine::ui::Color glow =
                engine::ui::Color::srgb(1.0f, 0.302f, 0.239f, 0.5f * v * w);
            if (!shadow.get().shadows.empty() && shadow.get().shadows[0].color != glow)
                shadow->shadows[0].color = glow;
        }
    }
}

void plugin(engine::App& app) {
    phase::MatchApp::init_match_resource<Reticle>(app);
    // Chained so that the reticle is built before the two systems that write to its nodes.
    app.add_systems(
        engine::Update,
        engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<Cross>()),
                        engine::SystemConfigs(&update).run_if(engine::resource_exists<Hud>()),
                        engine::SystemConfigs(&indicators).run_if(engine::resource_exists<Hud>()))
            .chain()
            .in_set(ReticleSystems{})
            .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::reticle
