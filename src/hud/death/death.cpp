// The death screen: its node tree under the HUD root, and each frame while the local player is
// dead the intro animation, the report of the life that ended and the respawn countdown.
#include "hud/death/death.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/ui/ui_plugin.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::death {

using engine::ChildBuilder;
using engine::Visibility;
using engine::ui::Color;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

constexpr Color kRed = Color::srgb(1.0f, 0.231f, 0.188f);
constexpr glm::vec4 kWarm{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kGrey{0.545f, 0.561f, 0.592f, 1.0f};
constexpr glm::vec4 kBlue{0.561f, 0.753f, 1.0f, 1.0f};

// A cubic ease-out, fast at first and slow at the end: 0.5 gives 0.875. Input outside 0..1 is
// clamped, so callers may pass a time that has run past its duration.
float ease(float x) {
    const float u = 1.0f - std::clamp(x, 0.0f, 1.0f);
    return 1.0f - u * u * u;
}

engine::ui::TextFont face(const ui::FontHandle& f, float size, float line = 1.2f) {
    engine::ui::TextFont t;
    t.font = f;
    t.font_size = size;
    t.line_height = engine::ui::LineHeight::relative(line);
    return t;
}

engine::ui::TextFont mono(float size) {
    return ui::font_tabular(size);
}

Node column(float gap) {
    Node n;
    n.flex_direction = engine::ui::FlexDirection::Column;
    n.align_items = engine::ui::AlignItems::Center;
    n.row_gap = px(gap);
    return n;
}

Node row(float gap, engine::ui::AlignItems align) {
    Node n;
    n.flex_direction = engine::ui::FlexDirection::Row;
    n.align_items = align;
    n.column_gap = px(gap);
    return n;
}

// Returns the entity so that spawn() can keep it for the texts update() rewrites; fixed words drop
// the result.
Entity label(ChildBuilder& b, std::string text, engine::ui::TextFont font, glm::vec4 color,
             float spacing = 0.0f) {
    return b
        .spawn(Node{}, engine::ui::Text{std::move(text)}, std::move(font),
               engine::ui::TextColor{color}, engine::ui::LetterSpacing{spacing})
        .id();
}

// "value HP · value AP", the two values' entities returned.
std::pair<Entity, Entity> value_row(ChildBuilder& b) {
    std::pair<Entity, Entity> out;
    b.spawn(row(5, engine::ui::AlignItems::Baseline)).with_children([&](ChildBuilder& r) {
        out.first = label(r, "", mono(16), kWarm);
        label(r, "HP", mono(11), kGrey);
        label(r, "\u00b7", mono(16), kWarm);
        out.second = label(r, "", mono(16), kBlue);
        label(r, "AP", mono(11), kGrey);
    });
    return out;
}

void caption(ChildBuilder& b, std::string text) {
    label(b, std::move(text), face(ui::FONT_BOLD, 9), kGrey, 2.16f);
}

// A hidden node keeps its room, so the blocks beside it do not move. Inherited is used instead of
// Visible so that a block switched on still vanishes with a hidden screen root.
void show(Query<engine::Visibility&>& q, Entity e, bool on) {
    if (auto v = q.get(e)) {
        const Visibility want = on ? Visibility::Inherited : Visibility::Hidden;
        if (v.get() != want) *v = want;
    }
}

// Laid out or not (display none).
void lay_out(Query<Node&>& q, Entity e, bool on) {
    // In contrast to show(), a node switched off here gives up its room and its siblings close the
    // gap.
    if (auto n = q.get(e)) {
        const auto want = on ? engine::ui::Display::Flex : engine::ui::Display::None;
        if (n.get().display != want) n->display = want;
    }
}

}  // namespace

// Draws slanted stripes as four bytes per pixel. The colour is the same everywhere and only the
// alpha varies, carrying both the stripe pattern and the fade at the two ends.
Image stripe_image(std::uint32_t width, std::uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t r = 0; r < height; ++r) {
        // The row's position in a strip four rows high, whatever the image's height: with 4 rows
        // the values are 0, 1, 2 and 3.
        const float v = ((static_cast<float>(r) + 0.5f) / height) * 4.0f - 0.5f;
        for (std::uint32_t j = 0; j < width; ++j) {
            const float u = (static_cast<float>(j) + 0.5f) / width;
            // Fades in over the first 8 percent of the width and out over the last: u of 0.04
            // gives 0.5, and the middle stays at 1.
            const float edge = std::min({u / 0.08f, (1.0f - u) / 0.08f, 1.0f});
            // Column plus row divided by the square root of 2 is the distance along the diagonal,
            // which slants the stripes by 45 degrees. They repeat every 28 units of it, measured
            // on a strip 1920 wide.
            float c = std::fmod((u * 1920.0f - 0.5f + v) * 0.70710677f, 28.0f);
            // fmod keeps the sign of its dividend, so a position just below zero is moved up into
            // the period.
            if (c < 0.0f) c += 28.0f;
            // The terms give one stripe per period with edges softened over one unit. At c = 7 the
            // sum is 1, at 14 it is 0.5 and at 20 it is 0. The last term starts the next stripe at
            // the period's end, where it meets the 0.5 of c = 0.
            const float stripe = std::clamp(c + 0.5f, 0.0f, 1.0f) -
                                 std::clamp(c - 13.5f, 0.0f, 1.0f) +
                                 std::clamp(c - 27.5f, 0.0f, 1.0f);
            const float a = std::clamp(stripe * edge, 0.0f, 1.0f);
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(r) * width + j) * 4];
            // The same red as kRed, in bytes: 0.231 * 255 is about 59.
            p[0] = 255;
            p[1] = 59;
            p[2] = 48;
            // Adding 0.5 rounds to the nearest byte instead of cutting down: an alpha of 0.5
            // becomes 128.
            p[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    return image;
}

std::string number(float value) {
    char buf[48];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 25.0 shows as "25" and 12.5 as "12.5". It adds no terminator, hence the string is built up
    // to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void set_text(Query<engine::ui::Text&>& texts, const Parts& parts, std::size_t index,
              const std::string& text) {
    // An entity without a Text is passed over, and equal text is not written, so the node is not
    // marked as changed.
    if (auto t = texts.get(parts.nodes[index]); t && t.get().text != text) t->text = text;
}

// Builds the whole tree once per HUD root, with empty texts where update() fills in values. The
// ids of the nodes that change later are collected in `parts`, which is the only link between the
// two systems.
void spawn(engine::Commands commands, Query<Entity, With<Root>> roots,
           engine::ResMut<engine::Assets<Image>> images) {
    auto root = roots.single();
    if (!root) return;
    auto stripe = images->add(stripe_image(1920, 4));
    Parts parts;
    auto& n = parts.nodes;

    commands.entity(*root).with_children([&](ChildBuilder& b) {
        // Starts hidden, so nothing shows until update() finds the player dead. The DeathRoot
        // marker closes the widget gate and so prevents a second tree.
        auto screen = b.spawn(DeathRoot{}, engine::ui::ZIndex{5}, Visibility::Hidden,
                              absolute_node(px(0), px(0), percent(100), percent(100)));
        n[kRoot] = screen.id();
        screen.with_children([&](ChildBuilder& s) {
            n[kVeil] = s.spawn(absolute_node(px(0), px(0), percent(100), percent(100)),
                               engine::ui::BackgroundColor{Color::linear(0, 0, 0, 0)})
                           .id();
            // An anchor of zero height at 19.5 percent of the window. The band, the strips and the
            // respawn block hang from it at fixed pixel offsets, so they keep their spacing at any
            // window height.
            s.spawn(absolute_node(px(0), percent(19.5f), percent(100), px(0)))
                .with_children([&](ChildBuilder& a) {
                    engine::ui::LinearGradient band;
                    // A quarter turn makes the gradient run across the screen. Its ends fade over
                    // 8 percent of the width, matching the fade of stripe_image().
                    band.angle = 1.5707964f;
                    const Color dark = Color::srgb_u8(10, 11, 13);
                    band.stops = {{dark.with_alpha(0.0f), percent(0)},
                                  {dark.with_alpha(0.88f), percent(8)},
                                  {dark.with_alpha(0.88f), percent(92)},
                                  {dark.with_alpha(0.0f), percent(100)}};
                    engine::ui::UiTransform flat;
                    // The band begins with no height, and update() opens it by raising the
                    // vertical scale to 1.
                    flat.scale = {1.0f, 0.0f};
                    n[kBand] = a.spawn(absolute_node(px(0), px(0), percent(100), px(240)), flat,
                                       engine::ui::BackgroundGradient{
                                           {engine::ui::Gradient::of(std::move(band))}})
                                   .id();
                    engine::ui::ImageNode strip;
                    // The node stores only the image's bare id, which does not keep the image
                    // alive. Each strip therefore also carries a HeldImage with the handle.
                    strip.image = stripe.id().value;
                    strip.color = Color::linear(1, 1, 1, 1);
                    a.spawn(absolute_node(px(0), px(0), percent(100), px(4)), strip,
                            HeldImage{stripe});
                    // 236 is the band's height of 240 less the strip's 4, so this strip lies along
                    // the lower edge.
                    a.spawn(absolute_node(px(0), px(236), percent(100), px(4)), strip,
                            HeldImage{stripe});

                    Node titles = column(12);
                    titles.position_type = engine::ui::PositionType::Absolute;
                    titles.left = px(0);
                    titles.top = px(20);
                    titles.width = percent(100);
                    a.spawn(titles).with_children([&](ChildBuilder& t) {
                        // The spacing of 6.6 px is where the intro ends, 0.06 of the font size
                        // 110. The transform is spawned along with the text because update()
                        // scales the title through it.
                        n[kTitle] =
                            t.spawn(Node{}, engine::ui::Text{"ELIMINATED"},
                                    face(ui::FONT_DISPLAY, 110, 0.85f),
                                    engine::ui::TextColor{{kRed.r, kRed.g, kRed.b, 1.0f}},
                                    engine::ui::LetterSpacing{6.6f}, engine::ui::UiTransform{})
                                .id();
                        auto killer = t.spawn(row(14, engine::ui::AlignItems::Center));
                        n[kKillerRow] = killer.id();
                        killer.with_children([&](ChildBuilder& k) {
                            label(k, "BY", face(ui::FONT_BOLD, 13), kGrey, 3.9f);
                            n[kKillerName] =
                                label(k, "", face(ui::FONT_DISPLAY, 34, 1.0f), kWarm, 2.04f);
                            engine::ui::ImageNode chip;
                            chip.image = ui::slice_image(ui::SliceShape::Slant, 4);
                            chip.color = Color::srgb(0.914f, 0.906f, 0.886f);
                            chip.mode = engine::ui::ImageMode::Sliced;
                            // Four times the slice step of 4, the same proportion as in
                            // card_backdrop().
                            chip.slicer.left = chip.slicer.right = 16;
                            chip.slicer.max_corner_scale = 0.25f;
                            Node chip_node;
                            chip_node.padding = engine::ui::UiRect::axes(px(8), px(3));
                            auto c = k.spawn(chip_node, chip);
                            n[kWeaponChip] = c.id();
                            c.with_children([&](ChildBuilder& w) {
                                n[kWeaponText] =
                                    label(w, "", mono(10), {0.043f, 0.047f, 0.055f, 1.0f}, 0.8f);
                            });
                        });
                        Node stats = row(40, engine::ui::AlignItems::Default);
                        stats.margin.top = px(6);
                        auto st = t.spawn(stats, Visibility::Inherited);
                        n[kStats] = st.id();
                        st.with_children([&](ChildBuilder& r) {
                            auto damage = r.spawn(column(2), Visibility::Inherited);
                            n[kDamageBlock] = damage.id();
                            damage.with_children([&](ChildBuilder& d) {
                                caption(d, "DAMAGE TAKEN");
                                // The pair's first value is health and its second armour, so the
                                // order of the slots in the tie matters.
                                std::tie(n[kHealthLost], n[kArmourLost]) = value_row(d);
                            });
                            auto left = r.spawn(column(2), Visibility::Inherited);
                            n[kLeftBlock] = left.id();
                            left.with_children([&](ChildBuilder& l) {
                                n[kLeftCaption] =
                                    label(l, "", face(ui::FONT_BOLD, 9), kGrey, 2.16f);
                                std::tie(n[kKillerHealth], n[kKillerArmour]) = value_row(l);
                            });
                            auto hits = r.spawn(column(2), Visibility::Inherited);
                            n[kHitsBlock] = hits.id();
                            hits.with_children([&](ChildBuilder& h) {
                                caption(h, "HITS");
                                n[kHits] = label(h, "", mono(16), kWarm);
                            });
                        });
                    });

                    Node respawn = column(8);
                    respawn.position_type = engine::ui::PositionType::Absolute;
                    respawn.left = px(0);
                    // Leaves 40 px between the band, which ends at 240, and the respawn line.
                    respawn.top = px(280);
                    respawn.width = percent(100);
                    a.spawn(respawn).with_children([&](ChildBuilder& r) {
                        r.spawn(row(10, engine::ui::AlignItems::Baseline))
                            .with_children([&](ChildBuilder& line) {
                                n[kRespawnCaption] =
                                    label(line, "", face(ui::FONT_BOLD, 11), kWarm, 3.3f);
                                n[kCountdown] = label(line, "", face(ui::FONT_DISPLAY, 30, 0.8f),
                                                      {1.0f, 0.478f, 0.18f, 1.0f});
                            });
                        Node track;
                        track.width = px(300);
                        track.height = px(3);
                        auto tr = r.spawn(track,
                                          engine::ui::BackgroundColor{Color::srgb(1, 1, 1, 0.03f)});
                        n[kTrack] = tr.id();
                        tr.with_children([&](ChildBuilder& f) {
                            Node fill;
                            // The fill's width is a share of the 300 px track, so update() only
                            // has to write a percentage: 50 gives 150 px.
                            fill.width = percent(0);
                            fill.height = percent(100);
                            engine::ui::ShadowStyle glow;
                            glow.color = ui::ACCENT;
                            glow.blur_radius = px(8);
                            n[kFill] = f.spawn(fill, engine::ui::BackgroundColor{ui::ACCENT},
                                               engine::ui::BoxShadow{{glow}})
                                           .id();
                        });
                    });
                });
        });
    });
    // Inserted after the builders above have filled in the ids. They point into this one tree and
    // mean nothing once it is gone.
    commands.insert_resource(parts);
}

// Decides first whether the screen shows at all, then advances the intro and copies the report and
// the countdown into the nodes. The order matters: the root's visibility must be written before
// the early returns, or a revived player would keep the screen.
void update(engine::Res<Parts> parts, engine::Res<engine::Time<engine::Real>> time,
            engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
            engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
            engine::OptRes<controls::Pad> pad, engine::OptRes<profile::Profile> profile,
            engine::OptRes<session::Clock> clock, engine::Res<fx::Report> report,
            Query<const game::Dead*, With<game::Player>> players, engine::Local<Clock> local,
            Query<engine::Visibility&> visibility, Query<engine::ui::BackgroundColor&> backgrounds,
            Query<engine::ui::UiTransform&> transforms, Query<engine::ui::TextColor&> colors,
            Query<engine::ui::LetterSpacing&> spacing, Query<engine::ui::Node&> layout,
            Query<engine::ui::Text&> texts) {
    const Parts& p = *parts;
    const game::Dead* dead = nullptr;
    auto first = players.begin();
    // The query yields a null pointer for a player without the Dead component, so `dead` stays
    // null both for a living player and when there is none.
    if (first != players.end()) dead = *first;

    bool score_held = pad && pad->is_held(controls::Action::Score);
    // Keyboard and mouse are only consulted when both resources exist. Without a profile the
    // default bindings apply, and a button held on the pad counts by itself.
    if (keys && mouse) {
        const auto& bindings = profile ? profile->controls.bindings : controls::default_bindings();
        const controls::BindingContext bound{*keys, *mouse, bindings, 0.0f};
        score_held = score_held || controls::binding_active(bound, controls::Action::Score, false);
    }
    // Holding the score action or having a match result hides the screen even though the player is
    // still dead.
    const bool shown = dead && !(clock && clock->result) && !score_held;
    show(visibility, p.nodes[kRoot], shown);
    if (!dead) {
        *local = Clock{};
        return;
    }
    // Returning here leaves the local clock as it is, so the intro pauses while the screen is
    // covered and goes on from the same point. Only a living or absent player resets it, which
    // makes the next death start afresh.
    if (!shown) return;

    Clock& c = *local;
    c.elapsed += time->delta_secs();
    const float t = dead->respawn_in;
    // The longest wait seen during this death becomes the full length of the progress bar. The
    // no-respawn value and NaN are kept out, as either would spoil that length.
    if (t < kNoRespawn && !std::isnan(t)) c.longest = std::max(c.longest, t);

    // The veil darkens within 0.3 s to an alpha of 0.87; halfway through, the easing already has
    // it at about 0.76.
    if (auto v = backgrounds.get(p.nodes[kVeil]))
        v->color = Color::srgb_u8(5, 5, 6).with_alpha(0.87f * ease(c.elapsed / 0.3f));
    // The factor of 4 makes the band open in a quarter of a second.
    if (auto b = transforms.get(p.nodes[kBand]))
        b->scale = {1.0f, ease(std::min(4.0f * c.elapsed, 1.0f))};
    // One eased value drives the title for 0.35 s: the scale falls from 1.3 to 1, the alpha rises
    // from 0 to 1 and the letter spacing narrows from 33 to 6.6 px.
    const float e = ease(c.elapsed / 0.35f);
    if (auto s = transforms.get(p.nodes[kTitle])) s->scale = glm::vec2(1.3f - 0.3f * e);
    if (auto col = colors.get(p.nodes[kTitle])) col->color = {kRed.r, kRed.g, kRed.b, e};
    if (auto sp = spacing.get(p.nodes[kTitle])) sp->px = (0.3f - 0.24f * e) * 110.0f;

    const fx::Report& r = *report;
    set_text(texts, p, kTitle, r.killer ? "ELIMINATED" : "YOU DIED");
    // Taken out of the layout and not just hidden, so that without a killer the stats move up
    // under the title.
    lay_out(layout, p.nodes[kKillerRow], r.killer.has_value());
    lay_out(layout, p.nodes[kWeaponChip], r.killer && !r.killer->weapon.empty());
    // Without a killer these texts keep their old content. The name and the weapon sit in the row
    // removed above, and the hits need a killer as well.
    if (r.killer) {
        set_text(texts, p, kKillerName, r.killer->name);
        set_text(texts, p, kWeaponText, r.killer->weapon);
        set_text(texts, p, kLeftCaption, r.killer->name + " LEFT ON");
    }
    // The block goes away only when both losses are exactly zero; either one alone keeps it, with
    // the other shown as "0".
    const bool damage = !(r.taken_health == 0.0f && r.taken_armour == 0.0f);
    show(visibility, p.nodes[kDamageBlock], damage);
    set_text(texts, p, kHealthLost, number(r.taken_health));
    set_text(texts, p, kArmourLost, number(r.taken_armour));
    show(visibility, p.nodes[kLeftBlock], r.killer_left.has_value());
    if (r.killer_left) {
        set_text(texts, p, kKillerHealth, number(r.killer_left->health));
        set_text(texts, p, kKillerArmour, number(r.killer_left->armour));
    }
    const bool hits = r.killer && r.hits != 0;
    show(visibility, p.nodes[kHitsBlock], hits);
    set_text(texts, p, kHits, std::to_string(r.hits));
    // Goes by the same conditions as the three blocks, so the row is hidden when none of them has
    // anything to show.
    show(visibility, p.nodes[kStats], damage || r.killer_left || hits);

    // A wait this large means that no respawn is counted down, so the number and the track go. NaN
    // fails the comparison and takes the other branch.
    if (t >= kNoRespawn) {
        set_text(texts, p, kRespawnCaption, "WAITING TO REJOIN");
        set_text(texts, p, kCountdown, "");
        lay_out(layout, p.nodes[kTrack], false);
    } else {
        set_text(texts, p, kRespawnCaption, "RESPAWN IN");
        // Rounding up shows 3 for 2.1 s left and holds 1 until the wait is over. NaN has to be
        // caught before the cast, since converting it to an integer is undefined.
        const float up = std::ceil(t);
        set_text(texts, p, kCountdown,
                 std::isnan(t) || up <= 0.0f ? "0" : std::to_string(static_cast<long long>(up)));
        lay_out(layout, p.nodes[kTrack], true);
    }
    if (auto f = layout.get(p.nodes[kFill])) {
        // The share of the wait that has passed: with a longest wait of 5 s and 2 s left it is
        // 0.6, or 60 percent of the track. The floor of 0.01 avoids a division by zero, and the
        // clamp turns a very large remaining wait into an empty bar.
        const float share = std::clamp(1.0f - t / std::max(c.longest, 0.01f), 0.0f, 1.0f);
        if (f.get().width != percent(share * 100.0f)) f->width = percent(share * 100.0f);
    }
}

void plugin(engine::App& app) {
    // The nodes of the screen go with the match's HUD root.
    phase::MatchApp::init_match_resource<Parts>(app);
    // Chained so that spawn comes before update. Since update takes Parts and fx::Report as
    // required resources, its conditions hold it back until both exist and a DeathRoot is present.
    app.add_systems(engine::Update,
                    engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<DeathRoot>()),
                                    engine::SystemConfigs(&update).run_if(
                                        any_with<DeathRoot>() && engine::resource_exists<Parts>() &&
                                        engine::resource_exists<fx::Report>()))
                        .chain()
                        .in_set(DeathSystems{})
                        .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::death
