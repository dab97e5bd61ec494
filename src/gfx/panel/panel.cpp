// The graphics and sound panel's node tree, value texts and preset descriptions.
#include "gfx/panel/panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/hierarchy.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::gfx {

using engine::ChildBuilder;
using engine::ui::AlignItems;
using engine::ui::Color;
using engine::ui::FlexDirection;
using engine::ui::FlexWrap;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

constexpr Color kDim = Color::srgb(0.545f, 0.561f, 0.592f, 1.0f);
constexpr Color kTrack = Color::srgb(0.165f, 0.176f, 0.2f, 1.0f);

// The builders below capture such bundles and other locals by reference in their child closures,
// which is valid only because with_children runs a closure before it returns.
ui::TextBundle text(std::string s, const ui::FontHandle& font, float size, Color color,
                    float spacing = 0.0f) {
    return ui::text_node(std::move(s), font, size, color, spacing);
}

// Returned by value, so callers such as choice_row can change their own copy before spawning it.
Node full_row(float gap) {
    Node n;
    n.width = percent(100);
    n.flex_direction = FlexDirection::Row;
    n.align_items = AlignItems::Center;
    n.column_gap = px(gap);
    return n;
}

void caption(ChildBuilder& p, std::string_view label) {
    ui::spawn(p, text(std::string(label), ui::FONT_MONO, 13, kDim, 1.82f));
}

// The fixed width, which may not shrink, makes the controls after the caption start at the same
// place in each row, however long the label is.
void caption_cell(ChildBuilder& p, std::string_view label) {
    Node cell;
    cell.width = px(190);
    cell.flex_shrink = 0;
    p.spawn(cell).with_children([&](ChildBuilder& c) { caption(c, label); });
}

// The control sits on the button node itself, not on its text. Ctl says which setting and value
// the button stands for, so this function needs no knowledge of either.
void choice_cell(ChildBuilder& p, float w, std::string_view label, Ctl ctl) {
    Node n;
    n.width = px(w);
    n.height = px(34);
    n.align_items = AlignItems::Center;
    n.justify_content = JustifyContent::Center;
    p.spawn(engine::ui::Button{}, ui::Flat{}, n, engine::ui::BackgroundColor{ui::CARD}, ctl)
        .with_children([&](ChildBuilder& c) {
            ui::spawn(c, text(std::string(label), ui::FONT_BOLD, 14, ui::TEXT_DIM, 0.84f),
                      ui::OnFill{});
        });
}

// make turns a table entry into its control; being a plain function pointer, it accepts only
// lambdas that capture nothing. Cells wrap when the line is full: at 102 px with gaps of 8, five
// need 542 px and six 652, so a 596 px section holds at most five a line.
template <std::size_t N>
void choice_row(ChildBuilder& p, float w, const std::array<Choice, N>& table, Ctl (*make)(Choice)) {
    Node r = full_row(8);
    r.row_gap = px(8);
    r.flex_wrap = FlexWrap::Wrap;
    r.margin.bottom = px(6);
    p.spawn(r).with_children([&](ChildBuilder& b) {
        for (const Choice& c : table) choice_cell(b, w, c.label, make(c));
    });
}

// d is the direction, -1 or 1: its sign picks the label, and the value itself goes into the
// control with the row.
void step_button(ChildBuilder& p, std::int8_t d, std::uint8_t row) {
    auto label = text(d < 0 ? "-" : "+", ui::FONT_BOLD, 16, ui::TEXT_DIM, 0.96f);
    ui::spawn(p, ui::card_node(30, 30, 2, 8), Ctl::step(d, row))
        .with_children([&](ChildBuilder& c) { ui::spawn(c, label, ui::OnFill{}); });
}

// row indexes SLIDERS and is repeated in both step controls, Slider, Fill and Show, which is what
// ties the parts together; they must all get the same number. No value is set here: the fill
// starts at 0% and the text empty. The fixed parts and four gaps take 374 px, which leaves the
// track at most 222 px of a 596 px section.
void option_row(ChildBuilder& p, std::uint8_t row) {
    p.spawn(full_row(10)).with_children([&](ChildBuilder& b) {
        caption_cell(b, SLIDERS[row].label);
        step_button(b, -1, row);
        Node track;
        track.flex_grow = 1;
        track.flex_basis = px(0);
        // The button is the whole 30 px track while the visible bar is only 14 px high, so the
        // pointer need not hit the bar exactly.
        track.height = px(30);
        track.align_items = AlignItems::Center;
        track.justify_content = JustifyContent::Center;
        Node bar;
        bar.width = percent(100);
        bar.height = px(14);
        Node fill;
        fill.height = percent(100);
        fill.width = percent(0);
        b.spawn(track, engine::ui::Button{}, engine::ui::RelativeCursorPosition{}, Slider{row})
            .with_children([&](ChildBuilder& t) {
                t.spawn(bar, engine::ui::BackgroundColor{kTrack})
                    .with_children([&](ChildBuilder& f) {
                        f.spawn(fill, engine::ui::BackgroundColor{ui::ACCENT}, Fill{row});
                    });
            });
        step_button(b, 1, row);
        Node box;
        // A fixed box with its text at the end keeps the track from changing length when a value
        // grows from 5% to 100%.
        box.width = px(84);
        box.flex_shrink = 0;
        box.justify_content = JustifyContent::End;
        box.flex_direction = FlexDirection::Row;
        b.spawn(box).with_children([&](ChildBuilder& v) {
            auto value = text("", ui::FONT_MONO, 16, ui::ACCENT);
            // Replaces the font given to text above; digits of equal width keep the number from
            // jittering while it changes.
            value.font = ui::font_tabular(16);
            ui::spawn(v, value, Show{row});
        });
    });
}

// The audio output: its steps round the system's devices and the chosen one's name.
void output_row(ChildBuilder& p) {
    p.spawn(full_row(10)).with_children([](ChildBuilder& b) {
        caption_cell(b, "Output");
        // The name is spawned in the second round, before the plus button, because children are
        // laid out in the order they are spawned: minus, name, plus.
        for (std::int8_t d : {-1, 1}) {
            if (d > 0) {
                Node name;
                name.flex_grow = 1;
                name.flex_basis = px(0);
                // Show holds a slider's row in option_row and kShowOutput here, so that constant
                // must stay different from every row shown; the same holds for kShowPreset.
                b.spawn(name).with_children([](ChildBuilder& n) {
                    ui::spawn(n, text("", ui::FONT_DEFAULT, 16, ui::TEXT_LIGHT), Show{kShowOutput});
                });
            }
            auto label = text(d < 0 ? "-" : "+", ui::FONT_BOLD, 16, ui::TEXT_DIM, 0.96f);
            ui::spawn(b, ui::card_node(30, 30, 2, 8), Ctl::output(d))
                .with_children([&](ChildBuilder& c) { ui::spawn(c, label, ui::OnFill{}); });
        }
    });
}

void sub_heading(ChildBuilder& p, std::string_view label) {
    Node spacer;
    spacer.height = px(8);
    p.spawn(spacer);
    auto t = text(std::string(label), ui::FONT_DISPLAY, 24, ui::TEXT_LIGHT, 0.48f);
    t.node.width = percent(100);
    t.node.margin.bottom = px(4);
    ui::spawn(p, t);
}

void help_text(ChildBuilder& p, std::string_view s) {
    auto t = text(std::string(s), ui::FONT_DEFAULT, 14, kDim);
    t.node.width = percent(100);
    t.node.margin.top = px(4);
    ui::spawn(p, t);
}

// Spawns the header first and then runs body on the same panel, so whatever body adds stands below
// the title.
template <class Body>
void section(ChildBuilder& p, float width, std::uint32_t number, std::string title, Body body) {
    ui::spawn(p, ui::panel_node(width, AlignItems::Stretch)).with_children([&](ChildBuilder& s) {
        ui::spawn(s, ui::section_header(number, std::move(title)));
        body(s);
    });
}

void preset_done(ChildBuilder& p, bool with_done) {
    Node r = full_row(16);
    p.spawn(r).with_children([&](ChildBuilder& b) {
        // The index i serves as position in PRESET_NAMES and as the control's preset number, and
        // preset_description uses the same order: 0 ORIGINAL, 1 ENHANCED, 2 ULTRA.
        for (std::uint8_t i = 0; i < 3; ++i) {
            auto label =
                text(std::string(PRESET_NAMES[i]), ui::FONT_DISPLAY, 36, ui::TEXT_DIM, 1.44f);
            ui::spawn(b, ui::card_node(236, 76, 2, 14), Ctl::preset(i))
                .with_children([&](ChildBuilder& c) { ui::spawn(c, label, ui::OnFill{}); });
        }
        Node description;
        // Growing from a basis of 0 gives the description just the space the buttons leave, so a
        // longer text wraps instead of pushing DONE aside.
        description.flex_grow = 1;
        description.flex_basis = px(0);
        description.padding.left = px(20);
        description.padding.right = px(20);
        b.spawn(description).with_children([&](ChildBuilder& d) {
            ui::spawn(d, text("", ui::FONT_DEFAULT, 16, kDim), Show{kShowPreset});
        });
        if (with_done) {
            auto label = text("DONE", ui::FONT_DISPLAY, 24, ui::TEXT_DARK, 0.96f);
            ui::spawn(b, ui::card_node(180, 64, 0, 14), Ctl::done(), ui::Primary{})
                .with_children([&](ChildBuilder& c) { ui::spawn(c, label, ui::OnFill{}); });
        }
    });
}

// Three sections and the two 16 px gaps of build_panel come to 1820 px. That row does not wrap, so
// a change here counts three times in the panel's width.
constexpr float kSection = 596.0f;

void image_page(ChildBuilder& p) {
    section(p, kSection, 2, "IMAGE", [](ChildBuilder& s) {
        caption(s, "Tonemapping");
        // The cast narrows the table's value to 8 bits, so entries of TONEMAPS, like those of
        // AA_MODES below, must stay under 256. The filtering levels and frame limits are passed on
        // uncast.
        choice_row(s, 102, TONEMAPS, [](Choice c) { return Ctl::tonemap(std::uint8_t(c.value)); });
        for (std::uint8_t r : {kExposure, kContrast, kSaturation, kBloom}) option_row(s, r);
        caption(s, "Anti-aliasing");
        choice_row(s, 102, AA_MODES,
                   [](Choice c) { return Ctl::anti_alias(std::uint8_t(c.value)); });
        option_row(s, kSharpen);
        caption(s, "Anisotropic filtering");
        choice_row(s, 102, ANISO_LEVELS, [](Choice c) { return Ctl::aniso(c.value); });
        option_row(s, kFog);
    });
}

void effects_page(ChildBuilder& p) {
    section(p, kSection, 3, "SCREEN EFFECTS", [](ChildBuilder& s) {
        // The order of this list is the order on screen; the rows can be moved here without
        // touching SLIDERS.
        for (std::uint8_t r :
             {kVignette, kGrain, kAberration, kMotionBlur, kSpeedFx, kLowHealth, kHitFlash})
            option_row(s, r);
        help_text(s,
                  "An effect set to OFF costs nothing. Motion blur follows the camera's turn; "
                  "speed effects (radial blur, light rays, a dash's wider view) a tumble or a "
                  "fast fall; low health drains the colour and throbs; a hit flashes red. The "
                  "HUD is never touched. The dash trail has its own settings on the PLAYER page.");
        sub_heading(s, "Sound");
        for (std::uint8_t r : {kMusic, kEffects, kAnnouncer}) option_row(s, r);
        output_row(s);
    });
}

void lighting_page(ChildBuilder& p) {
    section(p, kSection, 4, "LIGHTING", [](ChildBuilder& s) {
        for (std::uint8_t r : {kLightActors, kLightDynamic, kLightShadow}) option_row(s, r);
        sub_heading(s, "Display");
        option_row(s, kFov);
        option_row(s, kHudScale);
        s.spawn(full_row(8)).with_children([](ChildBuilder& b) {
            caption_cell(b, "Vertical sync");
            // Both states have a button of their own that carries the value to set, 1 or 0, so
            // pressing the same one twice asks for the same state and does not toggle.
            choice_cell(b, 70, "ON", Ctl::vsync(1));
            choice_cell(b, 70, "OFF", Ctl::vsync(0));
        });
        caption(s, "Frame limit");
        choice_row(s, 70, FRAME_LIMITS, [](Choice c) { return Ctl::frame_limit(c.value); });
        sub_heading(s, "World effects");
        option_row(s, kExplosions);
        help_text(s,
                  "Fireball, smoke plume, sparks, debris and scorch for rockets, grenades and "
                  "mines. RETAIL draws only the game's own sprite.");
    });
}

// format must take exactly one double. Text beyond 47 characters is cut, not written past the
// buffer, and the result is copied into the string before buf goes away.
std::string printed(const char* format, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    return buf;
}

// On the row's grid of steps, two decimals, in its range (f32, halves away from zero).
float on_grid(std::uint8_t row, float v) {
    const SliderRow& s = SLIDERS[row];
    // The inner rounding picks the nearest multiple of the step, counted from 0 and not from the
    // minimum; the outer one removes the float noise of the multiplication. With a step of 0.05,
    // 0.63 becomes 13 steps, 0.65. The step must not be 0, and one finer than 0.01 would be lost.
    // The clamp comes last, so a limit off the grid can still be reached.
    const float u = std::round(std::round(v / s.step) * s.step * 100.0f) / 100.0f;
    return std::clamp(u, s.min, s.max);
}

}  // namespace

// width applies only to the preset section; the three pages below keep their own, so the caller
// has to choose a width that matches their row.
void build_panel(ChildBuilder& parent, float width, bool with_done) {
    section(parent, width, 1, "PRESET", [&](ChildBuilder& s) { preset_done(s, with_done); });
    Node r;
    r.flex_direction = FlexDirection::Row;
    r.align_items = AlignItems::Stretch;
    r.column_gap = px(16);
    r.flex_wrap = FlexWrap::NoWrap;
    parent.spawn(r).with_children([](ChildBuilder& b) {
        image_page(b);
        effects_page(b);
        lighting_page(b);
    });
}

// Turns a row's stored value into the text shown beside its slider. Rows without a case of their
// own, and those whose OFF or RETAIL does not apply, reach the percentage at the end: 0.65 prints
// as 65%.
std::string value_text(std::uint8_t row, float v) {
    switch (row) {
        case kExposure:
            // Adding 0 turns a negative zero, which rounding a small negative value can leave,
            // into a positive one; otherwise the sign flag would print -0.0 EV.
            return printed("%+.1f EV", v + 0.0f);
        case kFov:
            return printed("%.0f deg", v);
        case kHudScale:
            return printed("x%.1f", v);
        case kExplosions:
            // The exact comparison works for values from on_grid, whose rounding yields a true
            // zero.
            if (v == 0.0f) return "RETAIL";
            break;
        case kMusic:
        case kEffects:
        case kAnnouncer:
            if (v == 0.0f) return "OFF";
            break;
        default:
            break;
    }
    const float percent = v * 100.0f;
    return printed("%.0f%%", percent);
}

// Any number other than 0 to 2 means a custom mix. The views point at string literals, so they
// stay valid for the whole run.
std::string_view preset_description(std::uint8_t preset) {
    switch (preset) {
        case 0:
            return "ORIGINAL: no tonemapping, no effects, no lighting, the game's own explosions, "
                   "4x MSAA; the image as the game always drew it.";
        case 1:
            return "ENHANCED: HDR with tonemapping, bloom, sharpening, vignette, lit characters, "
                   "dynamic lights, contact shadows, realistic explosions.";
        case 2:
            return "ULTRA: all of that, stronger, plus SMAA, 16x filtering, fog, film grain, "
                   "chromatic aberration, motion blur, richer explosions.";
        default:
            return "CUSTOM: your own mix. A preset keeps the field of view, vsync and frame limit.";
    }
}

// The sum is put on the grid again, so a value that was off it is corrected by the first press:
// with a step of 0.05, 0.63 goes up to 0.70. At either end of the range the clamp holds the value.
float stepped(std::uint8_t row, float v, std::int8_t d) {
    return on_grid(row, v + static_cast<float>(d) * SLIDERS[row].step);
}

// t is the position along the track, 0 at the minimum and 1 at the maximum; a pointer dragged past
// an end counts as that end. On a range of 0 to 2, t 0.3 gives 0.6 before it is put on the grid.
float track_value(std::uint8_t row, float t) {
    const SliderRow& s = SLIDERS[row];
    return on_grid(row, std::clamp(t, 0.0f, 1.0f) * (s.max - s.min) + s.min);
}

}  // namespace vorl::gfx
