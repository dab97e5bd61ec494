// The markers over team mates: a health bar, an armour bar and the rounds loaded, floating over
// the head of each living character of the local player's side that the camera can see.
#include <algorithm>
#include <cmath>
#include <variant>

#include <glm/gtc/matrix_transform.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "hud/fx/fx.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::fx {

using engine::Visibility;
using engine::ui::Color;
using engine::ui::percent;
using engine::ui::px;

namespace {

// The track colour is partly transparent, so the scene still shows faintly through the part of a
// bar that is not filled.
constexpr Color kTrack = Color::srgb(0.02f, 0.025f, 0.03f, 0.6f);
constexpr Color kGreen = Color::srgb(0.608f, 0.89f, 0.235f, 1.0f);

// The viewport point (logical px, origin top-left) of a world point; none behind the camera.
std::optional<glm::vec2> project(const engine::render::Projection& projection,
                                 const engine::GlobalTransform& camera, glm::vec2 viewport,
                                 glm::vec3 point) {
    // An empty viewport would make the aspect ratio below divide by zero, so it gives no point at
    // all.
    if (viewport.x <= 0.0f || viewport.y <= 0.0f) return std::nullopt;
    const glm::mat4 view = glm::inverse(camera.matrix);
    glm::mat4 clip(1.0f);
    if (const auto* p = std::get_if<engine::render::Perspective>(&projection)) {
        // The aspect ratio comes from the viewport passed in, so the result matches the picture
        // only if that viewport is the camera's own target.
        clip = glm::perspective(p->fov_y, viewport.x / viewport.y, p->near, p->far);
    } else {
        const auto& o = std::get<engine::render::Orthographic>(projection);
        // This is half the visible height, since glm::ortho takes distances from the centre. A
        // height of 10 at scale 2 gives h = 10, so the view runs from -10 to 10; with no height
        // set, the viewport's own height is used.
        const float h = (o.height > 0.0f ? o.height : viewport.y) * o.scale / 2.0f;
        const float w = h * viewport.x / viewport.y;
        clip = glm::ortho(-w, w, -h, h, o.near, o.far);
    }
    const glm::vec4 c = clip * view * glm::vec4(point, 1.0f);
    // Written as a negated test so that a NaN w is refused too, as well as zero and the negative
    // values of points behind a perspective camera. It has to come before the division by w.
    if (!(c.w > 0.0f)) return std::nullopt;
    const glm::vec3 ndc = glm::vec3(c) / c.w;
    if (!std::isfinite(ndc.x) || !std::isfinite(ndc.y)) return std::nullopt;
    // Maps -1..1 to the viewport and turns y over, because clip space points up and the UI points
    // down. In a 1920 by 1080 viewport, (0, 0) gives (960, 540) and (-1, 1) gives (0, 0). Points
    // outside the view are still returned; mate_bars drops them.
    return glm::vec2((ndc.x + 1.0f) * 0.5f * viewport.x, (1.0f - ndc.y) * 0.5f * viewport.y);
}

// The fill inside has its width in percent of this node, so the track must span the whole marker.
// Clipping keeps the fill within it.
engine::ui::Node track(float height) {
    engine::ui::Node n;
    n.width = percent(100);
    n.height = px(height);
    n.overflow = engine::ui::Overflow::clip();
    return n;
}

}  // namespace

// Each bound belongs to the better colour: exactly 0.5 is still yellow, 0.49 is orange. A NaN
// fails all three tests and comes out red.
Color mate_health_color(float f) {
    if (f >= 0.75f) return Color::srgb_u8(212, 212, 212);
    if (f >= 0.5f) return Color::srgb_u8(232, 190, 58);
    if (f >= 0.25f) return Color::srgb_u8(232, 128, 58);
    return Color::srgb_u8(242, 69, 56);
}

// Gives a marker to each character that has none yet. Barred is both the filter and the note that
// the work is done, so a character gets one marker however often this runs. The local player is
// left out by Without<Player>.
void spawn_mates(Commands commands, Query<Entity, With<Root>> roots,
                 Query<Entity, With<game::Team>, With<game::Vitals>, With<game::Loadout>,
                       Without<game::Player>, Without<Barred>>
                     characters) {
    auto root = roots.single();
    // Leaving before any Barred is inserted means the characters still match on a later run, once
    // there is a root to hang the markers on.
    if (!root) return;
    for (Entity c : characters) {
        commands.entity(c).insert(Barred{});
        engine::ui::Node node;
        node.position_type = engine::ui::PositionType::Absolute;
        node.width = px(64);
        node.flex_direction = engine::ui::FlexDirection::Column;
        node.align_items = engine::ui::AlignItems::Center;
        node.row_gap = px(1);
        commands.entity(*root).with_children([&](engine::ChildBuilder& b) {
            // Starts hidden because it has no position yet; mate_bars places it and decides
            // whether it shows. The negative z index puts it beneath siblings on the root that
            // have the default index.
            b.spawn(MateRoot{}, Mate{c}, node, engine::ui::ZIndex{-1}, Visibility::Hidden)
                .with_children([&](engine::ChildBuilder& m) {
                    for (const Meter kind : {Meter::Health, Meter::Armour}) {
                        m.spawn(track(kind == Meter::Health ? 7.0f : 4.0f),
                                engine::ui::BackgroundColor{kTrack},
                                engine::ui::BorderRadius::all(px(1)))
                            .with_children([&](engine::ChildBuilder& t) {
                                engine::ui::Node fill;
                                fill.height = percent(100);
                                // Fill and text carry their own Mate, so mate_bars looks up the
                                // character from each piece directly, without climbing to the
                                // marker's root. The width is left for mate_bars to set.
                                t.spawn(Mate{c}, MateBar{kind}, fill,
                                        engine::ui::BackgroundColor{kGreen});
                            });
                    }
                    engine::ui::TextFont font = ui::font_tabular(13);
                    m.spawn(Mate{c}, MateAmmo{}, engine::ui::Node{}, engine::ui::Text{}, font,
                            engine::ui::TextColor{{0.914f, 0.906f, 0.886f, 1.0f}},
                            engine::ui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}});
                });
        });
    }
}

// Works in three passes: roots are placed, shown or removed, then the bars are filled, then the
// round counts written. The later passes also run for hidden markers, so a marker that comes into
// view is already up to date. Values are compared before they are written, leaving unchanged nodes
// untouched.
void mate_bars(
    Commands commands, Res<game::Settings> settings, Res<actor::ActorData> data,
    OptRes<col::MapCollision> collision,
    Query<Entity, const engine::render::Projection&, const engine::GlobalTransform&,
          With<engine::render::Camera3d>>
        cameras,
    Query<const game::Team*, With<game::Player>> player,
    Query<const engine::GlobalTransform&, const game::Vitals&, const game::Loadout&,
          Has<game::Dead>, const game::Team*>
        characters,
    Query<Entity, const Mate&, engine::ui::Node&, engine::Visibility&, With<MateRoot>> roots,
    Query<const Mate&, const MateBar&, engine::ui::Node&, engine::ui::BackgroundColor&,
          Without<MateRoot>>
        fills,
    Query<const Mate&, MateAmmo&, engine::ui::Text&> rounds, Res<engine::ui::UiScale> scale,
    Res<engine::ui::UiTargets> targets) {
    auto camera = cameras.single();
    if (!camera) return;
    auto [cam, projection, cam_at] = *camera;

    std::optional<game::Team::Kind> side;
    if (auto one = player.single(); one && *one) side = (*one)->kind;
    // With no team, or in a duel, nobody counts as a mate and all markers hide. The flag also
    // guards *side below, which must not be read while empty.
    const bool none = !side || *side == game::Team::Kind::Duel;
    const glm::vec3 eye = cam_at.translation();
    const float s = scale->value > 0.0f ? scale->value : 1.0f;
    // The camera's target (its image, or the window) in logical px.
    const engine::ui::UiTarget& target = targets->of(cam);
    const float factor = target.scale_factor > 0.0f ? target.scale_factor : 1.0f;
    // Turns the target's size into logical pixels: 2560 by 1440 at a factor of 2 becomes 1280 by
    // 720.
    const glm::vec2 viewport = target.size / factor;

    for (auto [root, mate, node, visibility] : roots) {
        auto c = characters.get(mate.character);
        if (!c) {
            // Gone, or briefly without vitals or a loadout: the marker goes, and the character
            // is marked again should it come back.
            commands.entity(root).despawn();
            // The character may no longer exist, so it is looked up before its tag is removed.
            if (auto e = commands.get_entity(mate.character)) e->remove<Barred>();
            continue;
        }
        auto [at, vitals, loadout, dead, team] = *c;
        // The marker hangs 2.05 units above the character's origin. The range, sight and screen
        // tests all use this same point.
        const glm::vec3 head = at.translation() + glm::vec3(0.0f, 2.05f, 0.0f);
        // The order matters: team is checked for null and none is ruled out before team->kind is
        // compared with *side.
        bool shown = team && !dead && settings->team_bars && !none && team->kind == *side;
        const float distance = glm::distance(eye, head);
        shown = shown && distance < 120.0f;
        std::optional<glm::vec2> point;
        if (shown) point = project(projection, cam_at, viewport, head);
        // The bounds are strict, so a point exactly on the edge hides the marker. From here on,
        // shown implies that point holds a value.
        shown = shown && point && point->x > 0.0f && point->x < viewport.x && point->y > 0.0f &&
                point->y < viewport.y;
        // The costliest test comes last, for markers that passed the others. The ray ends 0.3
        // short of the point, so that geometry right beside the head does not count as cover.
        // Without a collision map the markers show through walls.
        if (shown && collision) shown = !col::raycast(*collision, eye, head - eye, distance - 0.3f);
        const Visibility want = shown ? Visibility::Inherited : Visibility::Hidden;
        if (visibility.get() != want) *visibility = want;
        if (shown) {
            // Node offsets are multiplied by the UI scale, so the point is divided by it first.
            // Taking off 32, half the 64 px width, centres the marker; 27 lifts it above the
            // point. At scale 1.25, (960, 540) gives left 736 and top 405.
            const engine::ui::Val left = px(point->x / s - 32.0f), top = px(point->y / s - 27.0f);
            if (node.get().left != left || node.get().top != top) {
                node->left = left;
                node->top = top;
            }
        }
    }

    for (auto [mate, bar, node, background] : fills) {
        auto c = characters.get(mate.character);
        // Pieces of a marker whose removal was queued above may still be visited here, and their
        // character no longer matches.
        if (!c) continue;
        const game::Vitals& v = std::get<1>(*c);
        // A maximum below 1 counts as 1, so a character without armour divides 0 by 1 and shows an
        // empty bar.
        const float f = bar.kind == Meter::Health ? v.hp / std::max(v.max_hp, 1.0f)
                                                  : v.ap / std::max(v.max_ap, 1.0f);
        const Color color = bar.kind == Meter::Health ? mate_health_color(f) : kGreen;
        const engine::ui::Val width =
            percent(std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f) * 100.0f);
        // The width is clamped to 0..100 percent with NaN as 0. Health of 45 out of 100 gives 45
        // percent in orange.
        if (node.get().width != width) node->width = width;
        if (background.get().color != color) background->color = color;
    }

    for (auto [mate, ammo, text] : rounds) {
        auto c = characters.get(mate.character);
        if (!c) continue;
        const game::Loadout& l = std::get<2>(*c);
        // The index is checked against the list, so an empty loadout or a stale index means no
        // weapon in hand.
        const game::Weapon* held = l.current < l.weapons.size() ? &l.weapons[l.current] : nullptr;
        const auto* item = held ? data->catalogue.item(held->item) : nullptr;
        if (!item || actor::is_melee_item(*item)) {
            // A melee weapon, an unknown item or empty hands leave the text blank, whereas an
            // empty gun shows 0. The count is reset too, so that drawing a gun again always
            // differs from it and rewrites the text.
            if (ammo.get().count) {
                ammo->count.reset();
                text->text.clear();
            }
            continue;
        }
        const std::uint32_t n = held->loaded;
        if (ammo.get().count == n) continue;
        ammo->count = n;
        text->text = std::to_string(n);
    }
}

}  // namespace vorl::hud::fx
