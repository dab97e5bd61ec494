// Screen blood: the pool of 12 splat nodes and the 4 low-health corners under the HUD root, the
// splats placed near the screen edges when the local player loses health, and the corners'
// pulse below 30 % health.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/angles.hpp"
#include "hud/core/core.hpp"
#include "hud/fx/fx.hpp"

namespace vorl::hud::fx {

using engine::Visibility;
using engine::ui::Color;
using engine::ui::percent;
using engine::ui::px;

namespace {

using game::kTwoPi;

}  // namespace

// The splat nodes must come out of this in a fixed number and order, since `splat` finds a slot by
// its position in the pool, not by an id. Without exactly one root nothing is spawned.
void spawn_pools(Commands commands, Query<Entity, With<Root>> roots, Res<level::Level> level,
                 ResMut<engine::Assets<Image>> images,
                 engine::MessageWriter<engine::AppExit> exit) {
    auto root = roots.single();
    if (!root) return;
    std::vector<engine::Handle<Image>> marks;
    for (const std::string& name : collect_decals_a(1, 5)) {
        auto image = read_sfx_image(level->data, *images, name);
        if (!image) {
            engine::fatal(exit, 1, "hud", missing_image_text(name));
            // The pool stands empty, so that the gate does not try again while the run ends.
            commands.entity(*root).with_children(
                [](engine::ChildBuilder& b) { b.spawn(Splat{}, Visibility::Hidden); });
            return;
        }
        // The order of loading matters below: splats use all five marks in turn, while the corners
        // take the last two, indices 3 and 4.
        marks.push_back(*image);
    }
    commands.entity(*root).with_children([&](engine::ChildBuilder& b) {
        for (std::size_t i = 0; i < kSplats; ++i) {
            engine::ui::Node node;
            node.position_type = engine::ui::PositionType::Absolute;
            engine::ui::ImageNode image;
            // Twelve nodes over five marks: marks 0 and 1 get three nodes each, the others two.
            // The image of a slot stays fixed; `splat` changes only its size, place, turn and
            // colour.
            image.image = marks[i % 5].id().value;
            b.spawn(Splat{}, engine::ui::ZIndex{-1}, Visibility::Hidden, engine::ui::UiTransform{},
                    node, image, HeldImage{marks[i % 5]});
        }
        for (int c = 0; c < 4; ++c) {
            engine::ui::Node node;
            node.position_type = engine::ui::PositionType::Absolute;
            node.left = percent(c % 2 ? 100 : 0);
            node.top = percent(c < 2 ? 0 : 100);
            node.width = node.height = px(340);
            // Half the size as negative margin centres each image on its screen corner, so about a
            // quarter of it shows.
            node.margin = engine::ui::UiRect::all(px(-170));
            engine::ui::UiTransform turn;
            turn.rotation = 1.7f * static_cast<float>(c);
            const auto& mark = marks[c % 2 ? 4 : 3];
            engine::ui::ImageNode image;
            image.image = mark.id().value;
            b.spawn(Corner{}, engine::ui::ZIndex{-1}, Visibility::Hidden, turn, node, image,
                    HeldImage{mark});
        }
    });
}

// Running splats age first and new ones are placed after, so a new splat starts at age 0 and is
// first faded in on the next frame.
void splat(MessageReader<combat::Wounded> wounds, Query<Entity, With<game::Player>> players,
           Res<game::Settings> settings, Res<RealTime> time,
           Query<Splat&, engine::ui::Node&, engine::ui::UiTransform&, engine::ui::ImageNode&,
                 Visibility&, Without<Corner>>
               pool,
           ResMut<Blood> blood) {
    const float dt = time->delta_secs();
    for (auto [s, node, transform, image, visibility] : pool) {
        if (!(s.get().age < kSplatLife)) continue;
        s->age += dt;
        if (s.get().age >= kSplatLife) {
            set_visibility(visibility, Visibility::Hidden);
        } else {
            const float age = s.get().age;
            // Rises within 0.08 s while a straight fall runs over the whole life: with a peak of 1
            // the alpha is about 0.49 at 0.04 s and 0.5 at 0.9 s.
            image->color = Color::srgb(
                1, 1, 1, std::min(age / 0.08f, 1.0f) * s.get().peak * (1.0f - age / kSplatLife));
        }
    }
    // Read every frame, so that hits taken while there was no single player never splash later.
    const auto hits = wounds.read();
    auto player = players.single();
    if (!player) return;
    Blood& b = *blood;
    // Zero, the default in `Blood`, means not seeded yet.
    if (b.splat_rng == 0) b.splat_rng = 0x9E3779B9u;
    // With realistic blood on, `lens` answers the hits instead. Splats already showing still run
    // out, as the ageing above comes before this test.
    if (!settings->screen_blood || settings->realistic_blood) return;

    for (const combat::Wounded& w : hits) {
        const float h = w.health_lost;
        if (w.victim != *player || !(h > 0.0f)) continue;
        const double many = std::floor(static_cast<double>(h) / 25.0);
        // Keeps the conversion to an integer defined: an infinite loss is skipped here.
        if (!(many < static_cast<double>(std::numeric_limits<std::uint64_t>::max()))) continue;
        const auto n = static_cast<std::uint64_t>(many);
        // The loop includes n, so even a small hit gives one splat: a loss of 10 gives 1, 25 gives
        // 2, 60 gives 3.
        for (std::uint64_t k = 0; k <= n; ++k) {
            // The pool is used as a ring, so the 13th splat takes slot 0 again even if that one is
            // still showing.
            const std::uint64_t slot = b.splats % kSplats;
            ++b.splats;
            auto it = pool.begin();
            for (std::uint64_t i = 0; i < slot && it != pool.end(); ++i) ++it;
            if (it == pool.end()) return;
            auto [s, node, transform, image, visibility] = *it;
            const float u1 = draw(b.splat_rng), u2 = draw(b.splat_rng), u3 = draw(b.splat_rng),
                        u4 = draw(b.splat_rng);
            // A loss of 20 with u1 at 0.5 gives 300 px; 460 px is the cap.
            const float size = std::min((0.7f + 0.6f * u1) * (200.0f + 5.0f * h), 460.0f);
            const float band = 0.25f * u3;
            // 0 is the top edge, 1 the bottom, 2 the left and the rest the right. `band` keeps the
            // centre within a quarter of the screen from that edge, and u2 runs along it.
            const int side = static_cast<int>(4.0f * u4);
            const float x = side == 0 || side == 1 ? u2 : side == 2 ? band : 1.0f - band;
            const float y = side == 0 ? band : side == 1 ? 1.0f - band : u2;
            s->peak = std::min(0.6f + h / 60.0f, 1.0f);
            s->age = 0.0f;
            node->left = percent(100.0f * x);
            node->top = percent(100.0f * y);
            node->width = node->height = px(size);
            node->margin = engine::ui::UiRect::all(px(-size / 2.0f));
            transform->rotation = draw(b.splat_rng) * kTwoPi;
            image->color = Color::srgb(1, 1, 1, 0);
            *visibility = Visibility::Inherited;
        }
    }
}

// The base goes from 0.4 to 0.9 with g and the pulse takes off up to 30 %, faster as g grows. At g
// 0.5 it swings between 0.455 and 0.65. At g 0 it is still above zero, so `low_blood` must hide
// the corners itself.
float corner_opacity(float g, float t) {
    return (0.4f + 0.5f * g) * (0.85f + 0.15f * std::sin((2.0f + 3.0f * g) * t));
}

void low_blood(Res<game::Settings> settings, Res<RealTime> time,
               Query<const game::Vitals&, Has<game::Dead>, With<game::Player>> players,
               Query<engine::ui::ImageNode&, Visibility&, With<Corner>> corners) {
    float g = 0.0f;
    if (auto one = players.single(); one && settings->screen_blood) {
        auto [vitals, dead] = *one;
        const float ratio = vitals.hp / std::max(vitals.max_hp, 1.0f);
        // g goes from 0 at 30 % health to 1 at none; 15 % gives 0.5.
        if (!dead && ratio < 0.3f && !settings->realistic_blood) g = 1.0f - ratio / 0.3f;
    }
    const float a = corner_opacity(g, time->elapsed_secs());
    for (auto [image, visibility] : corners) {
        set_visibility(visibility, g > 0.0f ? Visibility::Inherited : Visibility::Hidden);
        if (g > 0.0f && image.get().color != Color::srgb(1, 1, 1, a))
            image->color = Color::srgb(1, 1, 1, a);
    }
}

}  // namespace vorl::hud::fx
