// The combo meter on the left, its floating points and the caption popup with its flash; the
// chime clips made at the first match; and the combo plugin.
#include <algorithm>
#include <cmath>
#include <memory>

#include "hud/combo/combo.hpp"
#include "hud/core/look.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::combo {

using engine::ChildBuilder;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

// Cubic easing for the animations below: 1 - cube(1 - x) starts fast and lands softly, while
// cube(1 - x) dies away.
float cube(float x) {
    return x * x * x;
}
// Falls from 1 at the event to 0 after `settle` seconds, and the clamp holds it at 0 from then on.
// Half way it is already down to 0.125, so with 0.12 s to settle the count is 1.0375 times its
// size after 0.06 s.
float pop(float since, float settle) {
    return cube(1.0f - std::clamp(since / settle, 0.0f, 1.0f));
}

engine::ui::TextFont tabular(float size) {
    return ui::font_tabular(size);
}

// Both stops share one colour and differ in alpha: clear out to half the radius, then rising to
// `alpha` at the corners, so the middle of the view is left uncovered.
engine::ui::RadialGradient flash_gradient(engine::ui::Color c, float alpha) {
    engine::ui::RadialGradient g;
    g.size = engine::ui::RadialSize::FarthestCorner;
    g.stops = {{c.with_alpha(0.0f), percent(50), 0.5f}, {c.with_alpha(alpha), percent(100), 0.5f}};
    return g;
}

template <class T, class F>
void with(Query<T&>& q, Entity e, F&& f) {
    if (auto item = q.get(e)) f(item);
}

}  // namespace

void set_transform(TransformQuery& transforms, Entity entity, const engine::ui::UiTransform& want) {
    auto t = transforms.get(entity);
    if (!t) return;
    // The comparison reads through get() and only a real difference goes through *t, so a node at
    // rest is not written every frame.
    if (t.get() != want) *t = want;
}

void load(engine::Commands commands) {
    // The clips are synthesised here and stored by a command, so that this system shares no
    // access with the other users of the clip store.
    auto bytes = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
    // The position in the list is the clip index that track plays by: 0 to 3 are the short chimes,
    // 4 to 8 the stings of tiers 0 to 4. Index 6, for example, is sting 2. Keep the order in step
    // with kChimeKeys.
    for (std::size_t i = 0; i < kChimeKeys.size(); ++i)
        bytes->push_back(i < 4 ? encode_wav(chime_samples(i), chime_peak(i))
                               : synth_stings(static_cast<std::uint32_t>(i - 4)));
    // The command may run after load has returned, so it holds the bytes by shared pointer. It
    // moves them out as it stores them and therefore serves for one run.
    commands.queue([bytes](engine::World& w) {
        auto* clips = w.resource_mut<engine::Assets<engine::audio::AudioClip>>();
        // Without a store Chimes is not inserted, and the run condition in plugin lets load try
        // again.
        if (!clips) return;
        Chimes chimes;
        for (auto& b : *bytes)
            chimes.clips.push_back(clips->add(
                engine::audio::AudioClip::from_bytes(engine::audio::share_bytes(std::move(b)))));
        // Inserting Chimes is also what stops load from running again, so it comes after the list
        // is complete.
        w.insert_resource(std::move(chimes));
    });
}

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots) {
    auto root = roots.single();
    if (!root) return;
    // The nested builders below fill these entities in by reference. They must all have run before
    // the copy is inserted as a resource at the end.
    Parts p;
    commands.entity(*root).with_children([&](ChildBuilder& b) {
        Node meter;
        meter.position_type = engine::ui::PositionType::Absolute;
        meter.left = px(24);
        meter.top = percent(34);
        meter.flex_direction = engine::ui::FlexDirection::Column;
        meter.row_gap = px(4);
        // Starts hidden and is shown by animate once there is a hit to count. The floaters are its
        // children and so vanish with it.
        p.meter =
            b.spawn(meter, engine::Visibility::Hidden, Meter{})
                .with_children([&](ChildBuilder& m) {
                    Node top;
                    top.align_items = engine::ui::AlignItems::Center;
                    top.column_gap = px(10);
                    m.spawn(top).with_children([&](ChildBuilder& t) {
                        p.count = t.spawn(Node{}, engine::ui::Text{"0"}, tabular(64),
                                          engine::ui::TextColor{kWarmWhite}, kTextShadow,
                                          engine::ui::UiTransform{})
                                      .id();
                        Node col;
                        col.flex_direction = engine::ui::FlexDirection::Column;
                        col.row_gap = px(2);
                        t.spawn(col).with_children([&](ChildBuilder& c) {
                            c.spawn(Node{}, engine::ui::Text{"COMBO"}, face(ui::FONT_BOLD, 16),
                                    engine::ui::TextColor{kGrey}, kTextShadow);
                            Node badge;
                            badge.padding.left = badge.padding.right = px(8);
                            badge.align_self = engine::ui::AlignSelf::Start;
                            engine::ui::ShadowStyle none;
                            none.color = engine::ui::kTransparent;
                            // The badge has a transform of its own, so that it can pop on a new
                            // level without moving the count, and a transparent shadow that
                            // show_meter replaces with the coloured glow.
                            p.badge = c.spawn(badge, engine::ui::UiTransform{},
                                              engine::ui::BackgroundColor{srgb(kWarmWhite)},
                                              engine::ui::BoxShadow{{none}})
                                          .with_children([&](ChildBuilder& bd) {
                                              p.mult = bd.spawn(Node{}, engine::ui::Text{"x1"},
                                                                tabular(26),
                                                                engine::ui::TextColor{kDarkText})
                                                           .id();
                                          })
                                          .id();
                        });
                    });
                    Node track;
                    track.width = px(200);
                    track.height = px(4);
                    m.spawn(track,
                            engine::ui::BackgroundColor{engine::ui::Color::srgb(1, 1, 1, 0.07f)})
                        .with_children([&](ChildBuilder& tr) {
                            Node fill;
                            fill.width = percent(100);
                            fill.height = percent(100);
                            // The fill is sized in percent of its 200 px track, so show_meter
                            // drains it by changing the width alone.
                            p.bar = tr.spawn(fill, engine::ui::BackgroundColor{srgb(kAccent)}).id();
                        });
                    Node line;
                    line.align_items = engine::ui::AlignItems::Baseline;
                    line.column_gap = px(8);
                    m.spawn(line).with_children([&](ChildBuilder& l) {
                        p.score = l.spawn(Node{}, engine::ui::Text{"0"}, tabular(28),
                                          engine::ui::TextColor{kWarmWhite}, kTextShadow)
                                      .id();
                        l.spawn(Node{}, engine::ui::Text{"PTS"}, face(ui::FONT_BOLD, 13),
                                engine::ui::TextColor{kGrey}, kTextShadow);
                    });
                    // One node for each slot of Popups, matched by index. They are placed
                    // absolutely so that they take no room in the column, and their top and font
                    // size are set anew whenever a slot is restarted.
                    for (Entity& f : p.floaters) {
                        Node n;
                        n.position_type = engine::ui::PositionType::Absolute;
                        n.left = px(216);
                        n.top = px(70);
                        f = m.spawn(n, engine::Visibility::Hidden, engine::ui::Text{}, tabular(20),
                                    engine::ui::TextColor{kWarmWhite}, kTextShadow,
                                    engine::ui::UiTransform{})
                                .id();
                    }
                })
                .id();

        // A full-width row that centres its content, so a caption of any length stays in the
        // middle. It carries the visibility, while the body inside it carries the scale and the
        // shake.
        Node banner;
        banner.position_type = engine::ui::PositionType::Absolute;
        banner.left = px(0);
        banner.top = percent(19);
        banner.width = percent(100);
        banner.justify_content = engine::ui::JustifyContent::Center;
        p.banner =
            b.spawn(banner, engine::Visibility::Hidden)
                .with_children([&](ChildBuilder& bn) {
                    Node body;
                    body.flex_direction = engine::ui::FlexDirection::Column;
                    body.align_items = engine::ui::AlignItems::Center;
                    body.row_gap = px(2);
                    p.banner_body =
                        bn.spawn(body, engine::ui::UiTransform{})
                            .with_children([&](ChildBuilder& c) {
                                p.caption =
                                    c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_DISPLAY, 44),
                                            engine::ui::TextColor{kAccent}, kTextShadow)
                                        .id();
                                p.sub = c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 22),
                                                engine::ui::TextColor{kWarmWhite}, kTextShadow)
                                            .id();
                            })
                            .id();
                })
                .id();
        // A child of the root rather than of the banner, so that it covers the whole HUD, stays
        // still while the banner shakes and can be hidden earlier.
        p.flash =
            b.spawn(absolute_node(px(0), px(0), percent(100), percent(100)),
                    engine::Visibility::Hidden,
                    engine::ui::BackgroundGradient{
                        {engine::ui::Gradient::of(flash_gradient(engine::ui::kTransparent, 0.0f))}})
                .id();
    });
    commands.insert_resource(p);
}

namespace {

// The queries the animation writes through, with the writes it repeats.
struct Writes {
    Query<engine::Visibility&>& visibility;
    Query<engine::ui::Text&>& texts;
    Query<engine::ui::TextFont&>& fonts;
    Query<engine::ui::TextColor&>& colors;
    TransformQuery& transforms;
    Query<engine::ui::Node&>& nodes;
    Query<engine::ui::BackgroundColor&>& backgrounds;
    Query<engine::ui::BoxShadow&>& shadows;
    Query<engine::ui::BackgroundGradient&>& gradients;

    void show(Entity e, bool on) {
        // Inherited, not Visible: a floater switched on here must still stay hidden while its
        // meter is.
        if (auto v = visibility.get(e))
            set_visibility(v, on ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    }
    void text(Entity e, const std::string& want) {
        if (auto t = texts.get(e)) set_text(t, want);
    }
    void color(Entity e, glm::vec4 want) {
        if (auto t = colors.get(e)) set_color(t, want);
    }
};

engine::ui::UiTransform scaled(float s) {
    engine::ui::UiTransform t;
    t.scale = glm::vec2(s);
    return t;
}

// Floater intake: points join the newest slot of their kind within 0.4 s, else restart one.
void take_floaters(Writes& w, const Parts& p, Combo& c, Popups& slots, float now) {
    for (const Floater& f : c.floaters) {
        const Popups::Kind kind = f.kill ? Popups::Kind::Kill : Popups::Kind::Hit;
        std::optional<std::size_t> join;
        // Looks for the latest start among the slots of this kind; on a tie the higher index wins.
        for (std::size_t i = 0; i < slots.slots.size(); ++i)
            if (slots.slots[i].kind == kind &&
                (!join || slots.slots[i].start >= slots.slots[*join].start))
                join = i;
        // The age is taken from the slot's start, not from its last sum, so steady fire opens a
        // new floater about every 0.4 s instead of feeding one for good. With hits at 0, 0.3 and
        // 0.5 s the first two share a floater and the third gets its own.
        if (!join || !(now - slots.slots[*join].start < 0.4f)) {
            std::optional<std::size_t> slot;
            for (std::size_t i = 0; i < slots.slots.size() && !slot; ++i)
                if (slots.slots[i].kind == Popups::Kind::Free) slot = i;
            // With all five slots busy the one that started first is given up, whatever its kind.
            if (!slot) {
                slot = 0;
                for (std::size_t i = 1; i < slots.slots.size(); ++i)
                    if (slots.slots[i].start < slots.slots[*slot].start) slot = i;
            }
            // The sum starts at zero because the points are added below, on the path shared with
            // joining.
            slots.slots[*slot] = {now, now, 0, kind};
            const Entity e = p.floaters[*slot];
            // A slot may have served the other kind before, so size and height are set on each
            // restart: kills are larger and start at the top of the meter, hits lower down.
            if (auto font = w.fonts.get(e)) *font = tabular(f.kill ? 28 : 20);
            if (auto node = w.nodes.get(e)) node->top = px(f.kill ? 0 : 70);
            join = slot;
        }
        Popups::Slot& s = slots.slots[*join];
        // Points can be as large as an unsigned 32-bit value and the sum is signed, so the
        // addition is done in 64 bits and held at the largest signed value.
        const std::int64_t sum = std::int64_t{s.sum} + f.points;
        s.sum = static_cast<std::int32_t>(std::min<std::int64_t>(sum, 2147483647));
        // Only `last` moves on a join. The number pops again, but its rise and fade go on from the
        // original start.
        s.last = now;
        w.text(p.floaters[*join], "+" + std::to_string(s.sum));
    }
    // Emptied every frame, or the same points would be added again in the next one.
    c.floaters.clear();
}

// The floaters rise, fade and pop on each new sum, and free their slot after 0.8 s.
void move_floaters(Writes& w, const Parts& p, Popups& slots, float now) {
    for (std::size_t i = 0; i < slots.slots.size(); ++i) {
        Popups::Slot& s = slots.slots[i];
        if (s.kind == Popups::Kind::Free) continue;
        const Entity e = p.floaters[i];
        // Progress through the 0.8 s life, counted from the start. Since joining ends at 0.4 s,
        // even the last sum to join has about half the life left to be read.
        const float n = (now - s.start) / 0.8f;
        if (n >= 1.0f) {
            s.kind = Popups::Kind::Free;
            w.show(e, false);
            continue;
        }
        w.show(e, true);
        const glm::vec4 base = s.kind == Popups::Kind::Kill ? kAccent : kWarmWhite;
        // The fade is slow at first and quick at the end, while the rise below does the opposite.
        // Half way, at 0.4 s, alpha is still 0.75 and the floater has already climbed 29.75 of its
        // 34 px.
        w.color(e, {base.r, base.g, base.b, 1.0f - n * n});
        engine::ui::UiTransform t = scaled(1.0f + 0.25f * pop(now - s.last, 0.1f));
        t.translation_y = px(-34.0f * (1.0f - cube(1.0f - n)));
        set_transform(w.transforms, e, t);
    }
}

// The meter: count, multiplier, score easing to its value, badge and the draining bar.
void show_meter(Writes& w, const Parts& p, Combo& c, float now, float dt) {
    const std::uint32_t level = combo_level(c.hits);
    // Level 0 to 7 becomes 0 to 1 and drives the colour as well as the glow, so the whole meter
    // heats up together.
    const float f = static_cast<float>(level) / 7.0f;
    const engine::ui::Color h = heat_color(f);
    // Closes a share of the gap that depends on the frame time, so the speed is the same at any
    // frame rate: about 18 percent in a frame of 1/60 s. Below one point, or when the score has
    // dropped, it jumps to the value, as the easing alone would never arrive.
    if (static_cast<float>(c.score) - c.shown_score >= 1.0f)
        c.shown_score +=
            (static_cast<float>(c.score) - c.shown_score) * (1.0f - std::exp(-12.0f * dt));
    else
        c.shown_score = static_cast<float>(c.score);
    w.text(p.count, std::to_string(c.hits));
    w.color(p.count, h.rgba());
    set_transform(w.transforms, p.count, scaled(1.0f + 0.3f * pop(now - c.hit_time, 0.12f)));
    // The same level + 1 by which track multiplies points; the two must stay equal for the badge
    // to tell the truth.
    w.text(p.mult, "x" + std::to_string(level + 1));
    w.text(p.score, std::to_string(static_cast<std::uint64_t>(std::llround(c.shown_score))));
    set_transform(w.transforms, p.badge, scaled(1.0f + 0.6f * pop(now - c.step_time, 0.3f)));
    if (auto bg = w.backgrounds.get(p.badge))
        if (bg.get().color != h) bg->color = h;
    if (auto sh = w.shadows.get(p.badge)) {
        engine::ui::ShadowStyle s;
        // The glow grows from alpha 0.3, spread 2 px and blur 8 px at level 0 to 0.9, 6 px and 24
        // px at level 7.
        s.color = h.with_alpha(0.3f + 0.6f * f);
        s.spread_radius = px(2 + 4 * f);
        s.blur_radius = px(8 + 16 * f);
        sh->shadows = {s};
    }
    if (auto bg = w.backgrounds.get(p.bar))
        if (bg.get().color != h) bg->color = h;
    if (auto node = w.nodes.get(p.bar)) {
        // The 2.5 s must match the time after which track ends the combo, so that the bar runs out
        // just as the meter goes. One second after a hit it stands at 60 percent.
        const engine::ui::Val width =
            percent(100.0f * std::clamp(1.0f - (now - c.last_hit) / 2.5f, 0.0f, 1.0f));
        if (node.get().width != width) node->width = width;
    }
}

// The spree banner with its shake and flash, for 2 s from its popup.
void show_banner(Writes& w, const Parts& p, Combo& c, Popups& slots, bool on, float now) {
    // Expiry comes before the check of the setting, so a popup that arrives while the meter is
    // switched off still runs out and does not turn up stale later.
    if (c.popup && now - c.popup->time >= 2.0f) c.popup.reset();
    if (!c.popup || !on) {
        w.show(p.banner, false);
        w.show(p.flash, false);
        return;
    }
    const Popup& pu = *c.popup;
    const float a = now - pu.time;
    // Tiers 0 to 4 map to 1/3 up to 1, so even the lowest banner has some heat in its colour.
    const engine::ui::Color hp = heat_color(static_cast<float>(pu.tier + 2) / 6.0f);
    // The popup's time serves as its identity: texts and font are written once for a new popup,
    // and the later frames only animate it.
    if (pu.time != slots.shown_at) {
        slots.shown_at = pu.time;
        w.text(p.caption, pu.caption);
        w.text(p.sub, pu.text);
        constexpr float sizes[5] = {44, 52, 60, 70, 82};
        if (auto font = w.fonts.get(p.caption))
            *font = face(ui::FONT_DISPLAY, sizes[std::min(pu.tier, 4u)]);
    }
    w.show(p.banner, true);
    // Slams in from 2.2 times the size to 0.92 within 0.12 s, then settles at 1 by 0.24 s. Both
    // branches give 0.92 at the seam, so a change to one must be carried to the other.
    const float c_scale =
        a < 0.12f
            ? 2.2f - 1.28f * (1.0f - cube(1.0f - a / 0.12f))
            : 0.92f + 0.08f * (1.0f - cube(1.0f - std::clamp((a - 0.12f) / 0.12f, 0.0f, 1.0f)));
    // Fades in over 0.06 s and out between 1.6 and 2.0 s, reaching zero just when the popup is
    // dropped above, so it does not cut off.
    const float alpha = (1.0f - cube(1.0f - std::clamp(a / 0.06f, 0.0f, 1.0f))) *
                        cube(1.0f - std::clamp((a - 1.6f) / 0.4f, 0.0f, 1.0f));
    // The shake dies out in 0.4 s. Its two axes swing at different rates, so the motion does not
    // look like a plain line or circle.
    const float k = std::max(0.0f, 1.0f - a / 0.4f);
    engine::ui::UiTransform body = scaled(c_scale);
    body.translation_x = px(10.0f * k * std::sin(120.0f * a));
    body.translation_y = px(6.0f * k * std::cos(95.0f * a));
    set_transform(w.transforms, p.banner_body, body);
    w.color(p.caption, hp.with_alpha(alpha).rgba());
    w.color(p.sub, {kWarmWhite.r, kWarmWhite.g, kWarmWhite.b, alpha});
    // The flash is over after 0.45 s; from then on the node is hidden and its gradient no longer
    // rebuilt.
    const float g = std::max(0.0f, 1.0f - a / 0.45f);
    w.show(p.flash, g > 0.0f);
    if (g > 0.0f)
        if (auto gradient = w.gradients.get(p.flash))
            gradient->gradients = {engine::ui::Gradient::of(flash_gradient(hp, 0.32f * g))};
}

}  // namespace

void animate(engine::Res<engine::Time<>> time, engine::Res<game::Settings> settings,
             engine::Res<Parts> parts, engine::ResMut<Combo> combo,
             Query<engine::Visibility&> visibility, Query<engine::ui::Text&> texts,
             Query<engine::ui::TextFont&> fonts, Query<engine::ui::TextColor&> colors,
             TransformQuery transforms, Query<engine::ui::Node&> nodes,
             Query<engine::ui::BackgroundColor&> backgrounds, Query<engine::ui::BoxShadow&> shadows,
             Query<engine::ui::BackgroundGradient&> gradients, engine::ResMut<Popups> popups) {
    const float now = time->elapsed_secs();
    const Parts& p = *parts;
    Combo& c = *combo;
    Writes w{visibility, texts, fonts, colors, transforms, nodes, backgrounds, shadows, gradients};
    const bool visible = settings->combo && c.hits > 0;
    w.show(p.meter, visible);
    // The next combo then counts up from zero instead of from the old score.
    if (c.hits == 0) c.shown_score = 0.0f;
    // Runs even while the meter is hidden, because this is what empties the queue that track
    // fills. Intake comes before movement, so a restarted slot is placed and shown in the same
    // frame.
    take_floaters(w, p, c, *popups, now);
    move_floaters(w, p, *popups, now);
    if (visible) show_meter(w, p, c, now, time->delta_secs());
    // Gets the setting rather than `visible`, so the banner plays to its end even if the combo
    // runs out first.
    show_banner(w, p, c, *popups, settings->combo, now);
}

void plugin(engine::App& app) {
    phase::MatchApp::init_match_resource<Combo>(app);
    phase::MatchApp::init_match_resource<Popups>(app);
    // The meter's nodes go with the match's HUD root.
    phase::MatchApp::init_match_resource<Parts>(app);
    // The chain puts track ahead of animate, so hits and kills are drawn in the frame in which
    // they are counted. track takes Chimes and Parts as optional and can count before either
    // exists, whereas animate needs Parts and is gated on it.
    app.add_systems(
        engine::Update,
        engine::systems(
            // Presence tests only: the clip store is not read here, so the interface sounds, which
            // also add clips, need no order against this.
            engine::SystemConfigs(&load).run_if(
                engine::Condition([](engine::HasRes<engine::Assets<engine::audio::AudioClip>> store,
                                     engine::HasRes<Chimes> chimes) { return store && !chimes; })),
            engine::SystemConfigs(&spawn).run_if(widget_gate<Meter>()),
            engine::SystemConfigs(&track).run_if(engine::resource_exists<actor::ActorData>() &&
                                                 engine::resource_exists<game::Settings>()),
            engine::SystemConfigs(&animate).run_if(any_with<Meter>() &&
                                                   engine::resource_exists<Parts>() &&
                                                   engine::resource_exists<game::Settings>()))
            .chain()
            .in_set(ComboSystems{})
            .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::combo
