// The vitals panel: built once under the HUD root, then filled every frame from the local
// player's vitals, status and name. The bars are images rebuilt only when their pixel widths
// change.
#include "hud/vitals/vitals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/ui/ui_plugin.hpp"
#include "game/angles.hpp"
#include "game/trace.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::vitals {

using engine::ChildBuilder;
using engine::Visibility;
using engine::ui::Color;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

using game::kTwoPi;
constexpr glm::vec4 kWarmWhite{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kDark{0.078f, 0.031f, 0.012f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kAlert{1.0f, 0.302f, 0.239f, 1.0f};
constexpr engine::ui::TextShadow kShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};

// Brings a stat and its maximum to 0..1 for the bars. The divisor is at least 1, so a maximum of
// zero cannot divide by zero, and 0 of 0 gives 0. A NaN becomes 0 before the clamp, which would
// let it through.
float fraction(float value, float max) {
    const float f = value / std::max(max, 1.0f);
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

engine::ui::TextFont font(const ui::FontHandle& face, float size) {
    engine::ui::TextFont f;
    f.font = face;
    f.font_size = size;
    return f;
}

// Spawns a text node with no words in it; the Txt tag tells update which line it holds, and update
// fills it.
void text(ChildBuilder& b, Line kind, engine::ui::TextFont f, glm::vec4 color, float spacing = 0.0f,
          Node node = {}) {
    b.spawn(node, engine::ui::Text{}, std::move(f), engine::ui::TextColor{color},
            engine::ui::LetterSpacing{spacing}, kShadow, Txt{kind});
}

Node row(float gap) {
    Node n;
    n.width = percent(100);
    n.flex_direction = engine::ui::FlexDirection::Row;
    n.column_gap = px(gap);
    n.align_items = engine::ui::AlignItems::Center;
    return n;
}

// Builds one bar with its number. The image is larger than its box by the border that the drawing
// code leaves round the bar: 8 units on each side, and 4 above and below for health (280 + 16 =
// 296, 16 + 8 = 24) or 6 for armour (8 + 12 = 20), room for its glow. These sizes and offsets must
// change together with the pixel mapping in health_spots and armour_spots.
void bar_row(ChildBuilder& b, Meter kind, engine::Handle<Image> image) {
    const bool health = kind == Meter::Health;
    b.spawn(row(10)).with_children([&](ChildBuilder& r) {
        Node box;
        box.width = px(health ? 280 : 281);
        box.height = px(health ? 16 : 8);
        box.margin.left = px(health ? 4 : 3);
        box.flex_shrink = 0;
        r.spawn(box).with_children([&](ChildBuilder& bx) {
            engine::ui::ImageNode node;
            // ImageNode takes just the id, so the handle itself is kept in HeldImage on the same
            // entity. The update reads the id back from the node to find the image it repaints.
            node.image = image.id().value;
            bx.spawn(absolute_node(px(-8), px(health ? -4 : -6), px(health ? 296 : 297),
                                   px(health ? 24 : 20)),
                     node, Bar{kind}, HeldImage{image});
        });
        Node number;
        // A fixed width with the text at its far end keeps the digits lined up on the right as the
        // number grows or shrinks.
        number.width = px(40);
        number.justify_content = engine::ui::JustifyContent::FlexEnd;
        r.spawn(number).with_children([&](ChildBuilder& n) {
            if (health)
                text(n, Line::Health, font(ui::FONT_DISPLAY, 28), kWhite);
            else
                text(n, Line::Armour, ui::font_tabular(14), kArmourColor);
        });
    });
}

// Reads through get() and writes only on a difference, so a line that stays the same is not
// written every frame.
void set_text(engine::Mut<engine::ui::Text>& t, const std::string& want) {
    if (t.get().text != want) t->text = want;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

std::int32_t pixel_width(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

float trail_value(float start, float target, float timer) {
    const float u = std::clamp((timer - 0.35f) / 0.6f, 0.0f, 1.0f);
    return start + (3.0f * u * u - 2.0f * u * u * u) * (target - start);
}

// Level n needs 50 * n * (n - 1) xp in total: 100 for level 2, 300 for level 3, 600 for level 4.
// So 299 xp is still level 2, and the loop's bound caps the level at 99, reached at 485100. The
// ull constant keeps the product in 64 bits, like xp.
std::uint32_t level_of(std::uint64_t xp) {
    std::uint32_t level = 1;
    for (std::uint32_t n = 2; n <= 99; ++n)
        if (50ull * n * (n - 1) <= xp) level = n;
    return level;
}

// Takes the first UTF-8 character, not the first byte, so an accented letter is not cut in half.
// The top bits of the lead byte give the length: 0xC3 >> 5 is 6, hence two bytes. A name shorter
// than that length yields the bytes it has.
std::string initial_of(const std::string& name) {
    if (name.empty()) return {};
    const auto lead = static_cast<unsigned char>(name[0]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    return name.substr(0, std::min(n, name.size()));
}

// Writes the shortest digits that read back as the same float, so 40.0 gives "40" and 12.5 gives
// "12.5". Rounding noise would show in full, so a computed value has to be rounded before it comes
// here. to_chars adds no terminator, hence the explicit end pointer.
std::string short_float(float value) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Gives one line for each effect with time left, in the fixed order stun, root, slow, burn, with
// newlines between lines but none at the end. With no effect running the result is empty, which
// blanks the status text.
std::string status_line(const game::Status& s) {
    auto one = [](float v) { return game::fixed(v, 1); };
    std::vector<std::string> lines;
    if (s.stun_left > 0.0f) lines.push_back("STUNNED " + one(s.stun_left) + "s");
    if (s.root_left > 0.0f) lines.push_back("ROOTED " + one(s.root_left) + "s");
    if (s.slow_left > 0.0f) {
        // The character keeps the speed factor left to it; the strength is what is taken away,
        // in hundredths of a percent so that a factor of 0.6 reads 40.
        const float strength = std::round((1.0f - s.slow) * 10000.0f) / 100.0f;
        lines.push_back("SLOWED " + short_float(strength) + "% " + one(s.slow_left) + "s");
    }
    if (s.burn_left > 0.0f)
        lines.push_back("BURNING " + short_float(s.burn_rate) + "/s " + one(s.burn_left) + "s");
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// Builds the red edge glow at strength k. The alphas are cut down to whole 255ths: at k = 1 the
// middle stop is 0.22 * 255 = 56.1, stored as 56/255. The inner stop is the same red at alpha 0,
// so between the first two stops only the opacity changes.
engine::ui::BackgroundGradient vignette_gradient(float k) {
    auto q = [](float x) { return std::floor(std::clamp(255.0f * x, 0.0f, 255.0f)) / 255.0f; };
    engine::ui::RadialGradient g;
    g.size = engine::ui::RadialSize::Explicit;
    g.ellipse = true;
    g.radius_x = percent(80);
    g.radius_y = percent(75);
    g.stops = {{Color::srgb(200 / 255.0f, 20 / 255.0f, 12 / 255.0f, 0.0f), percent(55)},
               {Color::srgb(200 / 255.0f, 20 / 255.0f, 12 / 255.0f, q(0.22f * k)), percent(85)},
               {Color::srgb(140 / 255.0f, 0.0f, 0.0f, q(0.45f * k)), percent(100)}};
    return {{engine::ui::Gradient::of(std::move(g))}};
}

// Registers the per-match state and the two systems. They are chained so that spawn comes before
// update in a frame.
void plugin(engine::App& app) {
    phase::MatchApp::init_match_resource<Shown>(app);
    app.add_systems(
        engine::Update,
        engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<Panel>()),
                        engine::SystemConfigs(&update).run_if(engine::resource_exists<Hud>()))
            .chain()
            .in_set(VitalsSystems{})
            .in_set(phase::MatchSystems{}));
}

// ---- systems ----------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots,
           engine::ResMut<engine::Assets<Image>> images) {
    auto root = roots.single();
    if (!root) return;
    auto health = images->add(health_image(1.0f, 1.0f, kBarWhite, 28.0f));
    auto armour = images->add(armour_image({1, 1, 1, 1, 1}, kArmourColor));

    commands.entity(*root).with_children([&](ChildBuilder& b) {
        // Covers the whole root, with a ZIndex of -1 to lie beneath the panel. It starts hidden,
        // and update shows it while health is low.
        b.spawn(absolute_node(px(0), px(0), percent(100), percent(100)), engine::ui::ZIndex{-1},
                Visibility::Hidden, vignette_gradient(1.0f), Vignette{});

        Node panel;
        panel.position_type = engine::ui::PositionType::Absolute;
        panel.left = px(28);
        panel.bottom = px(28);
        panel.width = px(420);
        panel.flex_direction = engine::ui::FlexDirection::Row;
        panel.column_gap = px(14);
        panel.align_items = engine::ui::AlignItems::FlexEnd;
        b.spawn(panel, Panel{}).with_children([&](ChildBuilder& p) {
            Node portrait;
            portrait.width = px(72);
            portrait.height = px(88);
            portrait.flex_shrink = 0;
            portrait.justify_content = engine::ui::JustifyContent::Center;
            portrait.align_items = engine::ui::AlignItems::Center;
            engine::ui::ImageNode card;
            card.image = ui::slice_image(ui::SliceShape::Notch, 12);
            card.color = Color::srgb(0.02f, 0.025f, 0.03f, 0.6f);
            card.mode = engine::ui::ImageMode::Sliced;
            // Corners of 48 scaled by at most 0.25 come to 48 * 0.25 = 12, the same size asked of
            // slice_image above.
            card.slicer = {48, 48, 48, 48};
            card.slicer.max_corner_scale = 0.25f;
            p.spawn(portrait, card).with_children([&](ChildBuilder& pt) {
                engine::ui::ImageNode stripes;
                stripes.image = ui::STRIPES;
                stripes.mode = engine::ui::ImageMode::Tiled;
                stripes.stretch_value = 1.0f;
                stripes.color = Color::srgb(1, 1, 1, 0.008f);
                pt.spawn(absolute_node(px(0), px(0), percent(100), percent(100)), stripes);
                text(pt, Line::Initial, font(ui::FONT_DISPLAY, 44),
                     {0.914f, 0.906f, 0.886f, 0.18f});
                Node accent;
                accent.position_type = engine::ui::PositionType::Absolute;
                accent.left = px(0);
                accent.bottom = px(0);
                accent.width = px(62);
                accent.height = px(3);
                pt.spawn(accent, engine::ui::BackgroundColor{ui::ACCENT});
            });

            Node info;
            info.flex_direction = engine::ui::FlexDirection::Column;
            info.row_gap = px(6);
            info.flex_grow = 1;
            // A flex item does not normally shrink below its content; a zero minimum lets this
            // column do so when a long name would otherwise widen it.
            info.min_width = px(0);
            p.spawn(info).with_children([&](ChildBuilder& c) {
                // Placed absolutely with its bottom at the top of the column, the status text
                // grows upward as lines are added and never pushes the rows below it.
                Node status;
                status.position_type = engine::ui::PositionType::Absolute;
                status.bottom = percent(100);
                status.margin.bottom = px(6);
                text(c, Line::Status, font(ui::FONT_SEMIBOLD, 16), kAlert, 0.0f, status);

                c.spawn(row(10)).with_children([&](ChildBuilder& r) {
                    Node badge;
                    badge.width = px(26);
                    badge.height = px(26);
                    badge.flex_shrink = 0;
                    badge.justify_content = engine::ui::JustifyContent::Center;
                    badge.align_items = engine::ui::AlignItems::Center;
                    r.spawn(badge).with_children([&](ChildBuilder& bd) {
                        engine::ui::LinearGradient lg;
                        // The gradient runs at 135 degrees, and the square is turned by an eighth
                        // of a turn into a diamond. Its 18-unit side has a diagonal of about 25.5,
                        // which just fits the 26-unit badge. The level text is a sibling, not a
                        // child, so it stays upright.
                        lg.angle = 2.3561945f;
                        lg.stops = {{Color::srgb_u8(255, 138, 61), percent(0)},
                                    {Color::srgb_u8(184, 64, 12), percent(100)}};
                        engine::ui::UiTransform turn;
                        turn.rotation = kTwoPi / 8.0f;
                        bd.spawn(absolute_node(px(4), px(4), px(18), px(18)), turn,
                                 engine::ui::BackgroundGradient{
                                     {engine::ui::Gradient::of(std::move(lg))}});
                        text(bd, Line::Level, font(ui::FONT_DISPLAY, 14), kDark);
                    });
                    text(r, Line::Name, font(ui::FONT_DISPLAY, 26), kWarmWhite, 1.56f);
                    Node critical;
                    // An automatic left margin takes up the free space in the row and pushes the
                    // tag to its right end.
                    critical.margin.left = engine::ui::Auto;
                    critical.padding = engine::ui::UiRect::axes(px(8), px(2));
                    r.spawn(critical,
                            engine::ui::BackgroundColor{Color::srgb(1.0f, 0.231f, 0.188f)},
                            Visibility::Hidden, Tag{})
                        .with_children([&](ChildBuilder& l) {
                            l.spawn(Node{}, engine::ui::Text{"CRITICAL"}, font(ui::FONT_BOLD, 10),
                                    engine::ui::TextColor{kDark}, engine::ui::LetterSpacing{2.0f});
                        });
                });
                bar_row(c, Meter::Armour, armour);
                bar_row(c, Meter::Health, health);
            });
        });
    });
}

// Takes the first entity that matches the player query and leaves the panel as it was when there
// is none. It advances the animation state in Shown first, since the bar keys and the repainting
// below are worked out from the new values.
void update(
    engine::Res<engine::Time<engine::Real>> time,
    Query<const game::Vitals&, engine::Has<game::Dead>, const game::Status*, const engine::Name*,
          With<game::Player>>
        players,
    engine::OptRes<profile::Profile> profile, engine::ResMut<engine::Assets<Image>> images,
    engine::ResMut<Shown> shown, Query<const Bar&, const engine::ui::ImageNode&> bars,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    Query<engine::ui::BackgroundColor&, engine::Visibility&, With<Tag>, Without<Vignette>> badges,
    Query<engine::ui::BackgroundGradient&, engine::Visibility&, With<Vignette>> vignettes) {
    auto first = players.begin();
    if (first == players.end()) return;
    auto [vitals, dead, status, name] = *first;

    const float h = fraction(vitals.hp, vitals.max_hp);
    const float a = fraction(vitals.ap, vitals.max_ap);
    // A dead player does not count as low, so the red bar, the tag and the vignette all go away on
    // death. Exactly 0.3 is not low either.
    const bool low = h < 0.3f && !dead;
    const float dt = time->delta_secs();

    Shown& s = *shown;
    // The first run starts the fill and the trail at the current health, so a player who begins at
    // 60% sees no sweep from some other value.
    if (!s.initialised) {
        s = Shown{};
        s.shown = s.trail_start = s.trail_target = s.last_health = h;
        s.initialised = true;
    }
    // On a change of health the trail sets off again from where it stands now, so its position
    // must be worked out before target and timer are overwritten. If it has reached 0.75 on its
    // way to 0.5 when health drops to 0.4, it holds at 0.75 for another 0.35 s and then eases to
    // 0.4. last_health moves only here, so changes too small to count add up until they do.
    if (std::abs(h - s.last_health) > 0.0001f) {
        s.trail_start = trail_value(s.trail_start, s.trail_target, s.trail_timer);
        s.trail_target = h;
        s.trail_timer = 0.0f;
        s.last_health = h;
    }
    s.trail_timer += dt;
    const float trail = trail_value(s.trail_start, s.trail_target, s.trail_timer);
    // Closes a share of the remaining gap each frame: at dt = 0.03 a quarter of it. The cap at 1
    // makes a frame longer than 0.12 s land on h instead of overshooting.
    s.shown += std::min(dt / 0.12f, 1.0f) * (h - s.shown);

    // Widths are in image pixels, two per logical unit, so half health gives 0.5 * 280 * 2 = 280.
    // The low flag is part of the key because the colour can change while both widths stay the
    // same.
    const BarKey health_key{pixel_width(s.shown * 280.0f * 2.0f),
                            pixel_width(trail * 280.0f * 2.0f), low};
    const BarKey armour_key{pixel_width(a * 281.0f * 2.0f), 0, false};
    for (auto [bar, node] : bars) {
        BarKey& stored = bar.kind == Meter::Health ? s.health_key : s.armour_key;
        const BarKey& want = bar.kind == Meter::Health ? health_key : armour_key;
        if (stored == want) continue;
        stored = want;
        if (bar.kind == Meter::Health) {
            // Only the pixels between the old and the new ends change while the colour stays.
            const engine::AssetId<Image> id{node.image};
            const glm::vec4 colour = low ? kBarRed : kBarWhite;
            // Patching is right only over an image this state has already painted, with the same
            // id and the same colour; otherwise pixels outside the changed spans would keep wrong
            // contents. In all other cases, or when the lookup yields null, the bar is drawn
            // whole.
            Image* have = s.health_drawn && s.health_image == node.image && s.drawn_low == low
                              ? images->get_mut(id)
                              : nullptr;
            if (have)
                redraw_health(*have, s.drawn_trail, s.drawn_main, trail, s.shown, colour, 28.0f);
            else
                images->insert(id, health_image(trail, s.shown, colour, 28.0f));
            s.health_drawn = true;
            s.health_image = node.image;
            // These are the exact ends now in the image, not merely last frame's values: frames
            // with an unchanged key paint nothing while the animation moves on. The next patch
            // must start from these, or a strip of old colour could remain.
            s.drawn_trail = trail;
            s.drawn_main = s.shown;
            s.drawn_low = low;
        } else {
            // Splits the armour over five cells filled from the left: at a = 0.5, 5 * a is 2.5 and
            // the fills are 1, 1, 0.5, 0, 0.
            std::array<float, 5> fills{};
            for (int i = 0; i < 5; ++i)
                fills[i] = std::clamp(5.0f * a - static_cast<float>(i), 0.0f, 1.0f);
            images->insert(engine::AssetId<Image>{node.image}, armour_image(fills, kArmourColor));
        }
    }

    // The name on the entity wins, even if it is empty; the profile's name is used only when the
    // entity has none.
    const std::string display = name ? name->value : profile ? profile->name : std::string();
    for (auto [txt, t, color] : texts) {
        switch (txt.kind) {
            case Line::Health:
                // Rounding up keeps a living player with 0.2 health from reading 0. Adding 0.0
                // turns the negative zero that ceil gives for -0.4 into plain zero, which would
                // otherwise print as "-0".
                set_text(t, short_float(std::ceil(vitals.hp) + 0.0f));
                if (const glm::vec4 want = low ? kBarRed : kWhite; color.get().color != want)
                    color->color = want;
                break;
            case Line::Armour:
                set_text(t, short_float(std::ceil(vitals.ap) + 0.0f));
                break;
            case Line::Name:
                set_text(t, display);
                break;
            case Line::Level:
                set_text(t, profile ? std::to_string(level_of(profile->xp)) : "");
                break;
            case Line::Initial:
                set_text(t, initial_of(display));
                break;
            case Line::Status:
                set_text(t, status ? status_line(*status) : "");
                break;
            default:
                break;
        }
    }

    // Inherited rather than an outright visible state, so that hiding a parent still hides these
    // nodes.
    const Visibility v = low ? Visibility::Inherited : Visibility::Hidden;
    const float t = time->elapsed_secs();
    for (auto [background, visibility] : badges) {
        if (visibility.get() != v) *visibility = v;
        // Hidden, its colour is not seen: it is written again the frame it shows.
        if (low)
            background.set_if_neq(
                {Color::srgb(1.0f, 0.231f, 0.188f, 0.675f + 0.325f * std::cos(kTwoPi * t / 0.8f))});
    }
    for (auto [gradient, visibility] : vignettes) {
        if (visibility.get() != v) *visibility = v;
        // Strength swings between 0.4 and 0.95 once a second, while the tag's alpha above swings
        // between 0.35 and 1 every 0.8 s. While health is not low the gradient is left alone, as
        // the node is hidden.
        if (low) *gradient = vignette_gradient(0.675f - 0.275f * std::cos(kTwoPi * t));
    }
}

}  // namespace vorl::hud::vitals
