// Blood on the lens: a pool of 40 drop nodes (each with a streak child) and a vignette under the
// HUD root. Each hit on the local player throws a cluster of blots and drops onto one screen
// edge; they fade in, darken as they dry, some run down, and all fade out after 4 to 9 s.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/angles.hpp"
#include "hud/fx/fx.hpp"

namespace vorl::hud::fx {

using engine::Visibility;
using engine::ui::Color;
using engine::ui::percent;
using engine::ui::px;

namespace {

using game::kTwoPi;
// No drop reaches this age, so a drop with it never starts to run.
constexpr float kNever = std::numeric_limits<float>::max();

// Clamps its argument itself, unlike the helper of the same name in droplets.cpp, so callers here
// pass raw ratios.
float smooth(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void spawn_lens(Commands commands, Query<Entity, With<Root>> roots,
                ResMut<engine::Assets<Image>> images) {
    auto root = roots.single();
    if (!root) return;
    // The nodes are given only image ids; the handles stay in this resource, from which `lens`
    // later picks an image for each drop.
    LensArt art;
    art.streak = images->add(streak_image());
    art.ring = images->add(ring_image());
    for (std::uint32_t i = 1; i <= 4; ++i)
        art.drops.push_back(images->add(droplet_image(0x1E451000u + i, false)));
    for (std::uint32_t i = 1; i <= 2; ++i)
        art.streaks.push_back(images->add(droplet_image(0x1E452000u + i, true)));
    for (std::uint32_t i = 1; i <= 4; ++i)
        art.blots.push_back(images->add(pool_image(0x1E450000u + i)));

    // The ids are copied out here, before `art` is moved into the resource at the end.
    const engine::ui::ImageId streak = art.streak.id().value;
    const engine::ui::ImageId ring = art.ring.id().value;
    commands.entity(*root).with_children([&](engine::ChildBuilder& b) {
        for (std::size_t i = 0; i < kLenses; ++i) {
            engine::ui::Node node;
            node.position_type = engine::ui::PositionType::Absolute;
            engine::ui::ImageNode empty;
            empty.color = Color::srgb(1, 1, 1, 0);
            // A default Lens has age and life both 0, which counts as idle, so the node waits
            // hidden until a hit claims it.
            b.spawn(Lens{}, engine::ui::ZIndex{-1}, Visibility::Hidden, engine::ui::UiTransform{},
                    node, empty)
                .with_children([&](engine::ChildBuilder& s) {
                    engine::ui::Node run;
                    run.position_type = engine::ui::PositionType::Absolute;
                    // Anchors the streak's lower end at the middle of the drop, so added height
                    // grows upwards, back along the way the drop came.
                    run.bottom = percent(50);
                    engine::ui::ImageNode image;
                    image.image = streak;
                    image.mode = engine::ui::ImageMode::Stretch;
                    s.spawn(Trail{}, run, image);
                });
        }
        engine::ui::Node full;
        full.position_type = engine::ui::PositionType::Absolute;
        full.width = full.height = percent(100);
        engine::ui::ImageNode image;
        image.image = ring;
        image.mode = engine::ui::ImageMode::Stretch;
        // One layer below the drops, so the red edges do not cover them.
        b.spawn(Vignette{}, engine::ui::ZIndex{-2}, Visibility::Hidden, full, image);
    });
    commands.insert_resource(std::move(art));
}

// The order is ageing, then new hits, then the vignette. New drops thus keep their zero alpha for
// one frame, and the vignette shows the level with this frame's hits already in it.
void lens(MessageReader<combat::Wounded> wounds,
          Query<Entity, Has<game::Dead>, With<game::Player>> players, Res<game::Settings> settings,
          Res<RealTime> time, Res<LensArt> art,
          Query<const engine::ui::ComputedNode&, With<Root>> roots,
          Query<Lens&, engine::ui::Node&, engine::ui::UiTransform&, engine::ui::ImageNode&,
                Visibility&, const engine::Children*, Without<Trail>>
              drops,
          Query<engine::ui::Node&, engine::ui::ImageNode&, With<Trail>, Without<Lens>> trails,
          Query<engine::ui::ImageNode&, Visibility&, With<Vignette>, Without<Lens>, Without<Trail>>
              vignettes,
          ResMut<Blood> blood) {
    Blood& b = *blood;
    if (b.lens_rng == 0) b.lens_rng = 0x1E459A7Bu;
    const bool enabled = settings->screen_blood && settings->realistic_blood;
    const float dt = time->delta_secs();
    // The vignette's level falls by 0.8 a second, so the highest level is gone after one second.
    b.lens_level = std::max(b.lens_level - 0.8f * dt, 0.0f);

    float H = 720.0f, A = 1.7777778f;
    if (auto root = roots.single()) {
        const glm::vec2 size = (*root).logical_size();
        H = std::max(size.y, 1.0f);
        A = size.x / H;
    }

    for (auto [l, node, transform, image, visibility, children] : drops) {
        if (!(l.get().age < l.get().life)) continue;
        Lens& d = *l;
        d.age += dt;
        // Switching the setting off ends running drops on the next frame. Setting age to life
        // marks the slot idle, so the test above skips it from then on.
        if (!enabled || d.age >= d.life) {
            d.age = d.life;
            set_visibility(visibility, Visibility::Hidden);
            continue;
        }
        if (d.age > d.trickle_at) {
            // Covers 30 % of the remaining way per second, so the drop slows as it runs: with 100
            // px to go, a frame of 1/60 s moves it 0.5 px.
            d.trickle += (d.trickle_len - d.trickle) * 0.3f * dt;
            // `top` keeps the place of the hit; only the margin carries the slide, starting from
            // the -size / 2 that centres the drop.
            node->margin.top = px(d.trickle - d.size / 2.0f);
        }
        const float fade_in = smooth(d.age / 0.08f);
        const float fade_out = smooth((d.life - d.age) / 1.5f);
        // Scaling by the aspect measures both offsets in screen heights, so the clear zone is a
        // circle on a wide screen too.
        const float dx = (d.x - 0.5f) * A;
        const float dy = d.y + d.trickle / H - 0.5f;
        // Keeps the middle of the view free: nothing shows within 0.12 screen heights of the
        // centre and the full alpha returns at 0.3. A drop running towards the middle fades as it
        // gets there.
        const float centre = smooth((std::sqrt(dx * dx + dy * dy) - 0.12f) / 0.18f);
        const float dry = smooth(d.age / 6.0f);
        const Color tint = Color::srgb(1.0f - 0.35f * dry, 0.7f + 0.3f * dry, 0.7f + 0.3f * dry,
                                       centre * fade_out * fade_in * d.peak);
        image->color = tint;
        if (children)
            for (Entity c : children->list)
                if (auto t = trails.get(c)) {
                    auto [tn, ti] = *t;
                    // The streak is as long as the way covered, so its upper end stays where the
                    // drop began. It shares the drop's tint so that both fade together.
                    tn->height = px(d.trickle);
                    ti->color = tint;
                }
    }

    auto player = players.single();
    // Read even when the effect is off or there is no player, so old hits do not appear later.
    const auto hits = wounds.read();
    if (enabled && player) {
        const Entity me = std::get<0>(*player);
        for (const combat::Wounded& w : hits) {
            const float h = w.health_lost;
            if (w.victim != me || !(h > 0.0f)) continue;
            // A loss of 12 adds 0.4; one of 24 or more fills the level at once.
            b.lens_level = std::min(b.lens_level + h / 30.0f, 0.8f);
            const float u1 = draw(b.lens_rng), u2 = draw(b.lens_rng), u3 = draw(b.lens_rng);
            const float band = 0.22f * u2;
            const int side = static_cast<int>(4.0f * u3);
            // One centre for the whole cluster, at most 0.22 of the screen away from the chosen
            // edge. The marks of this hit scatter around it.
            const float cx = side == 0 || side == 1 ? u1 : side == 2 ? band : 1.0f - band;
            const float cy = side == 0 ? band : side == 1 ? 1.0f - band : u1;
            const double count = std::floor(static_cast<double>(h) / 6.0) + 3.0;
            // An infinite loss must stop here, before the conversions to int.
            if (!std::isfinite(count)) continue;
            // A loss of 20 gives 6 marks and one of 54 or more the full 12.
            const int n = static_cast<int>(std::min(count, 12.0));
            // The first marks of a cluster are the blots: none below a loss of 8, then 1, and 2
            // from a loss of 30.
            const int blots = h >= 8.0f ? static_cast<int>(std::floor(h / 30.0f)) + 1 : 0;
            for (int k = 0; k < n; ++k) {
                // The 40 nodes serve as a ring, so the oldest mark is replaced when a new one
                // needs its slot.
                const std::uint64_t slot = b.lenses % kLenses;
                ++b.lenses;
                auto it = drops.begin();
                for (std::uint64_t i = 0; i < slot && it != drops.end(); ++i) ++it;
                if (it == drops.end()) return;
                auto [l, node, transform, image, visibility, children] = *it;
                const bool blot = k < blots;
                float s = 0.0f, spread = 0.0f;
                if (blot) {
                    s = std::min((0.7f + 0.6f * draw(b.lens_rng)) * (180.0f + 4.0f * h), 460.0f);
                    spread = 0.2f;
                } else {
                    const float u = draw(b.lens_rng);
                    // Squaring u makes small drops the most common. At a loss of 20 the size runs
                    // from 22 to about 80 px, and u at 0.5 gives about 37. Only those above 30 px
                    // get a streaked image and run down.
                    s = 22.0f + 70.0f * std::min(0.5f + h / 60.0f, 1.5f) * u * u;
                    spread = 0.1f;
                }
                const bool streaked = !blot && s > 30.0f;
                const float ua = draw(b.lens_rng), ub = draw(b.lens_rng), uc = draw(b.lens_rng);
                Lens d;
                d.life = blot ? 4.0f + 3.0f * uc : 6.0f + 3.0f * uc;
                d.peak = blot ? 0.8f : 0.95f;
                // Runs begin 0.5 to 2.5 s after the hit. The extra draw happens for streaked drops
                // only, so the kind of one mark shifts the random numbers of those after it.
                d.trickle_at = streaked ? 0.5f + 2.0f * draw(b.lens_rng) : kNever;
                d.x = std::clamp(cx + (ua - 0.5f) * spread, 0.02f, 0.98f);
                d.y = std::clamp(cy + (ub - 0.5f) * spread, 0.02f, 0.98f);
                // Larger drops run further: 30 to 140 px at a size of 40, with 170 px as the
                // limit.
                d.trickle_len = std::min((30.0f + 110.0f * draw(b.lens_rng)) * s / 40.0f, 170.0f);
                d.size = s;
                *l = d;
                node->left = percent(100.0f * d.x);
                node->top = percent(100.0f * d.y);
                node->width = node->height = px(s);
                // Setting all four sides also clears the slide that the slot's previous drop left
                // in the top margin.
                node->margin = engine::ui::UiRect::all(px(-s / 2.0f));
                // Only blots are turned. The streak is a child of the drop and must stay upright
                // to look like it runs down.
                transform->rotation = blot ? kTwoPi * draw(b.lens_rng) : 0.0f;
                const auto& list = blot ? art->blots : streaked ? art->streaks : art->drops;
                const auto pick = static_cast<std::size_t>(
                    std::floor(static_cast<float>(list.size()) * draw(b.lens_rng)));
                // The remainder keeps the index in range should the product round up to the list's
                // size.
                image->image = list[pick % list.size()].id().value;
                image->color = Color::srgb(1.0f, 0.7f, 0.7f, 0.0f);
                *visibility = Visibility::Inherited;
                if (children)
                    for (Entity c : children->list)
                        if (auto t = trails.get(c)) {
                            auto [tn, ti] = *t;
                            tn->width = px(0.16f * s);
                            // 0.42 plus half the width of 0.16 is 0.5, which centres the streak on
                            // the drop.
                            tn->left = px(0.42f * s);
                            // Drops the length left from the slot's last use; the ageing loop sets
                            // it anew from `trickle`.
                            tn->height = px(0.0f);
                        }
            }
        }
    }

    if (auto one = vignettes.single()) {
        auto [image, visibility] = *one;
        const bool alive = player && !std::get<1>(*player);
        // Death or a missing player hides the vignette at once, while the level itself goes on
        // falling in `Blood`.
        const float v = alive && enabled ? b.lens_level : 0.0f;
        set_visibility(visibility, v > 0.0f ? Visibility::Inherited : Visibility::Hidden);
        image->color = Color::srgb(1, 1, 1, v);
    }
}

}  // namespace vorl::hud::fx
