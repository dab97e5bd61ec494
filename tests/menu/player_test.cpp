// The PLAYER page: its part rows, trail sections and floor rings as built, the look system that
// keeps its markers in step, and the trail sliders with their save after the release.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <glm/gtc/quaternion.hpp>

#include "engine/image/image.hpp"
#include "fixture.hpp"
#include "menu/player.hpp"
#include "menu/texts.hpp"
#include "support/temp_dir.hpp"
#include "ui/builders.hpp"

namespace menu_test {
namespace {

using namespace vorl;
using engine::Entity;
using engine::ui::Color;
using engine::ui::Interaction;
using test_support::add_system;
namespace pl = menu::player;
using A = menu::Act;
using K = menu::Knob;

// A built PLAYER page: hair has three options, the face none, the rest one each.
struct Page : BuiltPage {
    // setup changes the state before build() runs, so the nodes are built from the changed look
    // and not corrected later. The dash amount is set apart from the default 0.5 to tell rounding
    // from cutting off.
    explicit Page(std::function<void(menu::State&)> setup = {}) {
        catalog.parts[0][0] = {{"Cap", 11}, {"Helmet of the long name", 12}, {"Bandana", 13}};
        for (std::size_t p = 2; p < 6; ++p) catalog.parts[0][p] = {{"Plain", 40}};
        profile.dash.amount = 0.49f;
        if (setup) setup(state);
        build(1);
    }
    // The width of a part's position bar, in percent. A missing bar is reported as a failure and
    // gives -1, which no bar has as its width; an ASSERT is not possible in a function that
    // returns a value.
    float prog(std::size_t part) {
        for (const Entity e : having<pl::Prog>(w))
            if (w.get<pl::Prog>(e)->part == part) {
                const auto width = w.get<engine::ui::Node>(e)->width;
                EXPECT_EQ(width.unit, engine::ui::Val::Unit::Percent);
                return width.value;
            }
        ADD_FAILURE() << "no bar of part " << part;
        return -1;
    }
};

// A row counts one position more than its list has options, the first being no listed option. Id
// 12 is option 1 from zero, so it stands at 3 of 4, and the bar at 75 %. An unknown id falls back
// to the first position.
TEST(PlayerPageBuild, PartRowsStepTheirPartAndDyeAndSizeThePositionBar) {
    Page p([](menu::State& s) {
        s.setup.look.parts[0] = 12;  // option 1 of 3: position 3 of 4
        s.setup.look.parts[2] = 99;  // not in the list: position 1 of 2
    });
    const auto all = texts_under(p.w, p.root);
    for (const char* caption : {"Hair / hat", "Face", "Chest", "Hands", "Legs", "Feet", "SEX"})
        EXPECT_NE(std::find(all.begin(), all.end(), caption), all.end()) << caption;
    // A long name is cut to its first 15 characters and a full stop, 16 in all.
    EXPECT_NE(std::find(all.begin(), all.end(), "Helmet of the l."), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "3/4"), all.end());

    // The step sizes are grouped by knob and slot, in the order the buttons are found, so the
    // comparison below also checks that the row runs from the largest step down to the largest
    // step up.
    std::map<std::pair<int, std::size_t>, std::vector<std::int32_t>> steps;
    for (const auto& [e, step] : p.buttons<A::Step>())
        steps[{step.knob.tag, step.knob.slot}].push_back(step.delta);
    // Six parts with a part knob and a dye knob each. The count comes before the lookups, because
    // indexing a map adds the keys it lacks.
    ASSERT_EQ(steps.size(), 12u);
    for (std::size_t part = 0; part < 6; ++part) {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((steps[{K::Part, part}]), (std::vector<std::int32_t>{-10, -1, 1, 10}));
        EXPECT_EQ((steps[{K::Dye, part}]), (std::vector<std::int32_t>{-1, 1}));
    }
    EXPECT_FLOAT_EQ(p.prog(0), 75.0f);
    EXPECT_FLOAT_EQ(p.prog(1), 100.0f);  // no options: 1/1
    EXPECT_FLOAT_EQ(p.prog(2), 50.0f);
    // Nothing was chosen for this part, and it has one option: position 1 of 2.
    EXPECT_FLOAT_EQ(p.prog(3), 50.0f);

    std::vector<std::size_t> views;
    for (const auto& [e, view] : p.buttons<A::Frame>()) views.push_back(view.framing);
    EXPECT_EQ(views, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(having<pl::Frame>(p.w).size(), 1u);
    EXPECT_EQ(p.buttons<A::SaveLook>().size(), 1u);
    EXPECT_EQ(p.buttons<A::Randomize>().size(), 2u);
}

TEST(PlayerPageBuild, TrailSectionsOfBothTabs) {
    Page p;
    const auto sections = having<pl::TabShow>(p.w);
    ASSERT_EQ(sections.size(), 2u);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> tiles;
    for (const auto& [e, tile] : p.buttons<A::TrailColour>()) {
        tiles.push_back({tile.slash, tile.colour});
        EXPECT_TRUE(p.w.has<pl::HueTile>(e));
    }
    // Seven colours for the dash, then the same seven for the slash, so a tile's index is slash *
    // 7 + colour: 7 is the slash's first and 13 its last.
    ASSERT_EQ(tiles.size(), 14u);
    EXPECT_EQ(tiles[7], (std::pair<std::uint8_t, std::uint8_t>{1, 0}));
    EXPECT_EQ(tiles[13], (std::pair<std::uint8_t, std::uint8_t>{1, 6}));
    // Each trail tab's four style buttons carry the styles 0 to 3 in order.
    auto styles = [&]<class Style>() {
        std::vector<int> out;
        for (const auto& [e, b] : p.buttons<Style>()) out.push_back(b.style);
        return out;
    };
    // The lambda takes no argument from which Style could be deduced, so the type is given by
    // calling operator() by name.
    EXPECT_EQ(styles.operator()<A::DashStyle>(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(styles.operator()<A::SlashStyle>(), (std::vector<int>{0, 1, 2, 3}));

    // The team tile: two flat halves meeting at 50 %.
    const Entity team = p.buttons<A::TrailColour>().front().first;
    // The gradient sits on the tile's first child, not on the button itself; at() throws if that
    // child is missing.
    const Entity diamond = p.w.get<engine::Children>(team)->list.at(0);
    const auto& stops =
        p.w.get<engine::ui::BackgroundGradient>(diamond)->gradients.at(0).linear.stops;
    // The colours run a, a, b, b. With stops 1 and 2 at one point the colour jumps there instead
    // of blending, and the equal pairs keep both halves flat.
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_EQ(stops[0].color, stops[1].color);
    EXPECT_EQ(stops[1].point, stops[2].point);
    EXPECT_NE(stops[1].color, stops[2].color);

    // The rainbow tile: the six pure hues at full saturation and half lightness, a sixth apart,
    // and red again at the end.
    const Entity rainbow = p.buttons<A::TrailColour>().at(6).first;
    const auto& hues =
        p.w.get<engine::ui::BackgroundGradient>(p.w.get<engine::Children>(rainbow)->list.at(0))
            ->gradients.at(0)
            .linear.stops;
    // Seven stops for six hues, as red stands at both ends. Stop 1, yellow, lies at 16.67 % and
    // stop 3, cyan, at 50 %.
    const glm::vec3 pure[7] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                               {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    ASSERT_EQ(hues.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const engine::ui::Color c = hues[i].color;
        EXPECT_EQ(c.space, engine::ui::Color::Space::Srgb);
        EXPECT_NEAR(c.r, pure[i].r, 1e-5f) << i;
        EXPECT_NEAR(c.g, pure[i].g, 1e-5f) << i;
        EXPECT_NEAR(c.b, pure[i].b, 1e-5f) << i;
        EXPECT_NEAR(hues[i].point.value, float(i) * 100.0f / 6.0f, 1e-4f) << i;
    }

    // The dash amount 0.49 fills round(9.8) cells of 20; the slash amount the default 0.5.
    std::vector<std::uint64_t> fills;
    // A slider's first child is its bar, which has one child per cell and keeps the number of lit
    // cells in Segs.
    for (const Entity slider : having<pl::Slider>(p.w)) {
        const Entity bar = p.w.get<engine::Children>(slider)->list.at(0);
        EXPECT_EQ(p.w.get<engine::Children>(bar)->list.size(), 20u);
        fills.push_back(p.w.get<ui::Segs>(bar)->lit);
    }
    // Both come to 10: the slash from 0.5 * 20, the dash from 9.8, which would be 9 if it were cut
    // off instead of rounded.
    EXPECT_EQ(fills, (std::vector<std::uint64_t>{10, 10}));
    // An amount below zero lights no cell; the result is unsigned and must not wrap round.
    EXPECT_EQ(menu::amount_cells(-0.2f), 0u);
    EXPECT_EQ(menu::amount_cells(0.55f), 11u);
}

// Every button of the page is a card of its size, corner style and corner size.
TEST(PlayerPageBuild, ButtonsAreCardsOfTheirSizes) {
    Page p;
    struct Card {
        float w, h;
        std::uint8_t style, size;
    };
    // Counts the cards compared. A loop over a kind of button that is absent passes without
    // checking anything, so the totals below are what proves the buttons exist.
    std::size_t checked = 0;
    auto expect_card = [&](Entity e, Card c, const char* what) {
        ++checked;
        const auto& node = *p.w.get<engine::ui::Node>(e);
        EXPECT_EQ(node.width, engine::ui::px(c.w)) << what;
        EXPECT_EQ(node.height, engine::ui::px(c.h)) << what;
        // The image is compared with that of a card made here from the same four values, so this
        // relies on card_node giving equal images for equal arguments.
        EXPECT_EQ(p.w.get<engine::ui::ImageNode>(e)->image,
                  ui::card_node(c.w, c.h, c.style, c.size).image.image)
            << what;
    };
    for (const auto& [e, a] : p.buttons<A::Step>()) {
        if (a.knob.tag == K::Part) expect_card(e, {36, 50, 0, 4}, "part step");
        if (a.knob.tag == K::Dye) expect_card(e, {32, 50, 0, 4}, "dye step");
    }
    // Four part steps and two dye steps in each of six rows, 36 together. Steps of other knobs are
    // neither compared nor counted.
    EXPECT_EQ(checked, 6u * 4 + 6u * 2);
    for (const auto& [e, a] : p.buttons<A::Sex>()) expect_card(e, {288, 44, 2, 8}, "sex");
    for (const auto& [e, a] : p.buttons<A::Randomize>()) expect_card(e, {155, 52, 0, 10}, "random");
    for (const auto& [e, a] : p.buttons<A::ResetLook>()) expect_card(e, {155, 52, 0, 10}, "reset");
    for (const auto& [e, a] : p.buttons<A::SaveLook>()) expect_card(e, {216, 52, 0, 14}, "save");
    for (const auto& [e, a] : p.buttons<A::Frame>()) expect_card(e, {105.6f, 48, 2, 8}, "view");
    for (const auto& [e, a] : p.buttons<A::TrailTab>()) expect_card(e, {186, 44, 2, 8}, "tab");
    for (const auto& [e, a] : p.buttons<A::DashStyle>()) expect_card(e, {189, 44, 2, 8}, "dash");
    for (const auto& [e, a] : p.buttons<A::TrailAmount>()) expect_card(e, {40, 40, 0, 4}, "amount");
    // The terms follow the loops above: sex, random, reset, save, views, tabs, dash styles and
    // amount steps, 57 with the 36 row steps.
    EXPECT_EQ(checked, 36u + 2 + 2 + 1 + 1 + 5 + 2 + 4 + 4);

    // A dye's line between its buttons: 6 px in on both sides, not above or below.
    const Entity swatch = having<pl::Swatch>(p.w).at(0);
    const auto& line = *p.w.get<engine::ui::Node>(p.w.get<engine::Parent>(swatch)->entity);
    EXPECT_EQ(line.padding, (engine::ui::UiRect{engine::ui::px(6), engine::ui::px(6),
                                                engine::ui::px(0), engine::ui::px(0)}));
    EXPECT_EQ(line.column_gap, engine::ui::px(8));
}

// The twenty dyes: names and colours by number, modulo 20.
TEST(PlayerPageLook, TheDyePalette) {
    const struct {
        const char* name;
        float r, g, b;
    } dyes[20] = {
        {"None", 1.0f, 1.0f, 1.0f},     {"Ash", 0.75f, 0.75f, 0.75f},
        {"Slate", 0.55f, 0.6f, 0.68f},  {"Charcoal", 0.3f, 0.3f, 0.32f},
        {"Crimson", 1.0f, 0.25f, 0.3f}, {"Red", 1.0f, 0.42f, 0.35f},
        {"Orange", 1.0f, 0.6f, 0.3f},   {"Gold", 1.0f, 0.82f, 0.4f},
        {"Lime", 0.7f, 1.0f, 0.4f},     {"Green", 0.4f, 0.85f, 0.45f},
        {"Olive", 0.65f, 0.7f, 0.4f},   {"Teal", 0.35f, 0.85f, 0.8f},
        {"Sky", 0.5f, 0.8f, 1.0f},      {"Blue", 0.4f, 0.55f, 1.0f},
        {"Navy", 0.3f, 0.35f, 0.7f},    {"Violet", 0.65f, 0.45f, 1.0f},
        {"Magenta", 1.0f, 0.45f, 0.9f}, {"Pink", 1.0f, 0.7f, 0.8f},
        {"Brown", 0.65f, 0.45f, 0.3f},  {"Tan", 0.9f, 0.78f, 0.6f},
    };
    // Going round twice shows the wrap: 23 has to give the same entry as 3, Charcoal. The colours
    // are compared exactly, without a tolerance.
    for (std::uint32_t n = 0; n < 40; ++n) {
        const menu::Dye& d = menu::dye_of(n);
        const auto& want = dyes[n % 20];
        EXPECT_STREQ(d.name, want.name) << n;
        EXPECT_EQ(d.r, want.r) << n;
        EXPECT_EQ(d.g, want.g) << n;
        EXPECT_EQ(d.b, want.b) << n;
    }
}

// The page is built first and look then runs over it, so what is checked here is the system's own
// work on the markers: borders, swatches, sections, captions and bars.
TEST(PlayerPageLook, FollowsTheStateTheViewAndTheTrailTab) {
    Page p([](menu::State& s) { s.setup.look.tints[2] = 23; });
    // The system reads the catalogue and the state from the world, so the page's own ones have to
    // be put there before it runs.
    p.w.insert_resource(p.catalog);
    p.w.insert_resource(p.state);
    // View 3 is the one captioned LEGS below, and the true in Fx selects the slash tab.
    p.w.insert_resource(menu::Orbit{3, 1.0f});
    p.w.insert_resource(menu::Fx{true});
    auto sys = add_system(p.w, &pl::look);

    const auto tiles = p.buttons<A::TrailColour>();
    // The first tile is both chosen and hovered, the second only pressed and the third left alone,
    // so that the three borders show which state wins.
    p.w.insert(tiles[0].first, ui::Chosen{});
    *p.w.get_mut<Interaction>(tiles[0].first) = Interaction::Hovered;
    *p.w.get_mut<Interaction>(tiles[1].first) = Interaction::Pressed;
    const Entity ghost = having<pl::Ghost>(p.w).at(0);
    *p.w.get_mut<Interaction>(ghost) = Interaction::Hovered;
    sys.run();

    using engine::ui::BorderColor;
    const Color accent = Color::srgb(1.0f, 0.416f, 0.122f);
    // Being chosen outranks the pointer: the border is the accent and not the lighter grey that
    // the pressed tile gets.
    EXPECT_EQ(*p.w.get<BorderColor>(tiles[0].first), BorderColor::all(accent));
    EXPECT_EQ(*p.w.get<BorderColor>(tiles[1].first),
              BorderColor::all(Color::srgb(0.298f, 0.314f, 0.345f)));
    EXPECT_EQ(*p.w.get<BorderColor>(tiles[2].first),
              BorderColor::all(Color::srgb(0.165f, 0.176f, 0.2f)));
    EXPECT_EQ(p.w.get<engine::ui::BackgroundColor>(ghost)->color, accent.with_alpha(0.15f));

    // Only part 2 was dyed. The others keep dye 0, None, whose swatch is plain white.
    for (const Entity e : having<pl::Swatch>(p.w)) {
        const std::size_t part = p.w.get<pl::Swatch>(e)->part;
        const menu::Dye& d = menu::dye_of(part == 2 ? 3 : 0);  // 23 reads as 3
        EXPECT_EQ(p.w.get<engine::ui::BackgroundColor>(e)->color, Color::srgb(d.r, d.g, d.b))
            << part;
    }
    std::vector<engine::ui::Display> shown;
    for (const Entity e : having<pl::TabShow>(p.w))
        shown.push_back(p.w.get<engine::ui::Node>(e)->display);
    // The dash section comes first and is taken out of the layout, while the slash section is
    // shown.
    EXPECT_EQ(shown, (std::vector{engine::ui::Display::None, engine::ui::Display::Flex}));
    std::vector<std::string> lives;
    for (const Entity e : having<pl::Live>(p.w))
        lives.push_back(p.w.get<engine::ui::Text>(e)->text);
    EXPECT_EQ(lives, (std::vector<std::string>{"3D CHARACTER VIEWPORT · LEGS", "▶ PREVIEW SLASH"}));

    // A new part choice moves its bar in the same frame.
    p.w.increment_change_tick();
    p.w.resource_mut<menu::State>()->setup.look.parts[0] = 13;
    sys.run();
    // Id 13 is the last of three options, position 4 of 4.
    EXPECT_FLOAT_EQ(p.prog(0), 100.0f);
}

// One slider with its bar, run by fx_panel without a built page. The profile's path lies in a
// temporary folder where no file exists yet, so finding one means that the system has saved.
struct Sliders {
    engine::World w;
    test_support::TempDir dir{"menu-sliders"};
    Entity slider, bar;
    test_support::Sys sys;
    Sliders() {
        profile::Profile p;
        p.path = dir.path / "profile.txt";
        w.insert_resource(std::move(p));
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        bar = w.spawn(ui::Segs{0});
        // Slider 0 drives the dash amount, which is why amount() reads that one. The bar is linked
        // as the first child, as on the built page.
        slider = w.spawn(Interaction::None, engine::ui::RelativeCursorPosition{}, pl::Slider{0},
                         engine::Children{{bar}});
        sys = add_system(w, &pl::fx_panel);
    }
    // Sets the button, the slider's interaction and the cursor, then runs the system once. x is
    // the cursor's place relative to the slider, -0.5 at its left end and 0.5 at its right;
    // nullopt stands for no known place.
    void frame(bool held, Interaction interaction, std::optional<float> x) {
        auto& mouse = *w.resource_mut<engine::ButtonInput<engine::MouseButton>>();
        if (held)
            mouse.press(engine::MouseButton::Left);
        else
            mouse.release(engine::MouseButton::Left);
        *w.get_mut<Interaction>(slider) = interaction;
        w.get_mut<engine::ui::RelativeCursorPosition>(slider)->normalized =
            x ? std::optional(glm::vec2(*x, 0.0f)) : std::nullopt;
        w.increment_change_tick();
        sys.run();
    }
    float amount() { return w.resource<profile::Profile>()->dash.amount; }
    bool saved() { return std::filesystem::exists(*w.resource<profile::Profile>()->path); }
};

// A drag begins with a press on the slider and lasts until the button is released, wherever the
// cursor goes. The amount is x + 0.5, held within 0 to 1, and the file is written only when the
// drag is over.
TEST(PlayerPageSliders, DragFollowsTheCursorAndSavesOnceAfterTheRelease) {
    Sliders s;
    s.frame(false, Interaction::None, std::nullopt);
    EXPECT_FALSE(s.saved());  // the loaded settings are not written back
    s.frame(true, Interaction::Pressed, -0.2f);
    // -0.2 + 0.5 gives 0.3, which lights 6 of the 20 cells.
    EXPECT_FLOAT_EQ(s.amount(), 0.3f);
    EXPECT_EQ(s.w.get<ui::Segs>(s.bar)->lit, 6u);
    // Off the slider, still held: the amount follows, clamped at the ends.
    s.frame(true, Interaction::None, 0.9f);
    EXPECT_FLOAT_EQ(s.amount(), 1.0f);
    s.frame(true, Interaction::None, -3.0f);
    EXPECT_FLOAT_EQ(s.amount(), 0.0f);
    s.frame(true, Interaction::None, 0.05f);
    EXPECT_FLOAT_EQ(s.amount(), 0.55f);
    // Four changes have been made by now and none has reached the disk, as the button is still
    // down.
    EXPECT_FALSE(s.saved());
    s.frame(false, Interaction::None, 0.4f);
    // The cursor's 0.4 would have given 0.9 if the release frame still counted as dragging. The
    // save happens in this same frame.
    EXPECT_FLOAT_EQ(s.amount(), 0.55f);  // released: no longer dragging
    ASSERT_TRUE(s.saved());
    // With the file gone, a second save would show by bringing it back.
    std::filesystem::remove(*s.w.resource<profile::Profile>()->path);
    s.frame(false, Interaction::None, std::nullopt);
    EXPECT_FALSE(s.saved());  // nothing changed since
    // The two ends of the slider map to exactly 0 and 1.
    EXPECT_FLOAT_EQ(menu::amount_at(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(menu::amount_at(0.5f), 1.0f);
}

TEST(PlayerPageFloor, TwoFlatRingsAboveTheGroundHiddenUnlitAndBlended) {
    engine::World w;
    engine::Assets<engine::render::Mesh> meshes;
    engine::Assets<engine::render::StandardMaterial> materials;
    engine::Commands commands(w);
    menu::spawn_floor(meshes, materials, commands);
    // Commands only queue the spawns; until they are flushed the world holds no ring to find.
    w.flush_commands();
    const auto rings = having<pl::Floor>(w);
    ASSERT_EQ(rings.size(), 2u);
    // In spawn order: the first ring is nearly solid and the second barely visible.
    const float alphas[2] = {0.9f, 0.03f};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& t = *w.get<engine::Transform>(rings[i]);
        EXPECT_EQ(t.translation, glm::vec3(0.0f, 0.004f, 0.0f));
        // The ring's normal (+Z) turns to face up.
        const glm::vec3 up = t.rotation * glm::vec3(0, 0, 1);
        EXPECT_NEAR(up.y, 1.0f, 1e-5f);
        EXPECT_EQ(*w.get<engine::Visibility>(rings[i]), engine::Visibility::Hidden);
        const auto* look = materials.get(
            w.get<engine::render::MeshMaterial3d<engine::render::StandardMaterial>>(rings[i])
                ->material.id());
        // get() gives a null pointer for an id that the assets do not hold, so this stops the test
        // before the material is read.
        ASSERT_NE(look, nullptr);
        EXPECT_TRUE(look->unlit);
        // The alpha checked below takes effect only with blending; an opaque material would draw
        // both rings solid.
        EXPECT_EQ(look->alpha_mode, engine::render::AlphaMode::Blend);
        EXPECT_FLOAT_EQ(look->base_color.a, alphas[i]);
    }
    // Each ring has a mesh of its own.
    EXPECT_EQ(meshes.size(), 2u);
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// A world for the orbit system: one preview to turn, one camera to place and a full-size window.
// The tab decides whether the system takes itself to be on the PLAYER page, which is tab 1.
struct Turntable {
    engine::World w;
    Entity preview, camera;
    test_support::Sys sys;
    explicit Turntable(std::uint8_t tab = 1) {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(menu::Demo{});
        w.insert_resource(menu::Fx{});
        menu::State s;
        s.tab = tab;
        w.insert_resource(s);
        w.insert_resource(menu::Orbit{});
        w.insert_resource(engine::ButtonInput<engine::MouseButton>{});
        w.insert_resource(engine::AccumulatedMouseMotion{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        engine::window::Window window;
        window.physical_width = 1920;
        window.physical_height = 1080;
        w.insert_resource(window);
        preview = w.spawn(menu::Preview{}, engine::Transform{});
        engine::Transform at;
        at.translation = {0.0f, 1.05f, 3.6f};
        camera = w.spawn(engine::render::Camera3d{}, at);
        sys = add_system(w, &menu::orbit);
    }
    // Sets the wheel anew on each call, so a notch does not last into the next frame. The mouse
    // motion is left alone and stays as a test last set it.
    void frame(float dt, float wheel = 0.0f) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        w.resource_mut<engine::AccumulatedMouseScroll>()->lines.y = wheel;
        sys.run();
    }
    glm::vec3 at() { return w.get<engine::Transform>(camera)->translation; }
};

// Checks the target by itself, with no easing or world: the camera is shifted so that the
// character appears in the middle of its frame on the page, not in the middle of the window.
TEST(PreviewOrbit, FramesTheViewOnTheCharacterFrame) {
    menu::OrbitInput in;
    in.on_page = true;
    in.framing = 1;  // HEAD
    in.screen = {1920, 1080};
    // This is the exact centre of the 1920 x 1080 screen, so the view needs no sideways shift and
    // stays at the height of the head.
    in.frame_centre = glm::vec2(960, 540);
    auto t = menu::orbit_target(in);
    ASSERT_TRUE(t.camera);
    EXPECT_NEAR(t.camera->x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.camera->y, 1.62f, 1e-6f);
    EXPECT_NEAR(t.camera->z, 1.0f, 1e-6f);
    // A frame right of and below the centre: the camera moves left and up.
    in.frame_centre = glm::vec2(1440, 810);
    t = menu::orbit_target(in);
    ASSERT_TRUE(t.camera);
    // The frame lies halfway from the centre to the right and bottom edges, hence the factor 0.5.
    // That makes x -0.5 and y 1.90125. Screen y grows downwards, so a lower frame raises the
    // camera.
    EXPECT_NEAR(t.camera->x, -(1920.0f / 1080.0f) * 0.5625f * 1.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(t.camera->y, 0.5625f * 0.5f + 1.62f, 1e-5f);
    // Off the page: FULL, no zoom, no frame offset; the slash pull backs off by 1 + 1.5 blend.
    in.on_page = false;
    // The zoom, the view and the off-centre frame are left set on purpose: off the page none of
    // them may show in the result.
    in.zoom = 0.5f;
    in.slash = true;
    in.blend = 1.0f;
    in.shift = 0.5f;
    t = menu::orbit_target(in);
    // The full pull gives 3.2 * 2.5 = 8. The shift and the height grow by the same factor, to 1.25
    // and 2, so the picture keeps its composition while the camera backs off.
    EXPECT_FLOAT_EQ(t.distance, 3.2f * 2.5f);
    EXPECT_FLOAT_EQ(t.shift_x, 0.5f * 8.0f / 3.2f);
    EXPECT_NEAR(t.camera->x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.camera->y, 0.8f * 2.5f, 1e-5f);
    // A target of no size gives no place at all (no NaN).
    in.screen = {0, 0};
    // With no height there is no aspect ratio to divide out, so the camera is left empty and the
    // caller has to keep the one it has.
    EXPECT_FALSE(menu::orbit_target(in).camera);

    // The blend turns the character to the front by the shorter way: no blend leaves 6.0 alone, a
    // full one goes on to a whole turn at 6.283 instead of back through 6 radians, and 2.0 at half
    // blend goes down to 1.0.
    EXPECT_FLOAT_EQ(menu::facing(6.0f, 0.0f), 6.0f);
    EXPECT_NEAR(menu::facing(6.0f, 1.0f), 6.28318531f, 1e-5f);
    EXPECT_NEAR(menu::facing(2.0f, 0.5f), 1.0f, 1e-6f);
}

TEST(PreviewOrbit, ZoomStepsOnThePageAndAMinimisedWindowKeepsTheCamera) {
    Turntable t;
    // Wheel up lowers the zoom from 1 towards its lower end, 0.3: nine notches stay above it and
    // the tenth lands on it.
    for (int i = 0; i < 9; ++i) t.frame(0.016f, 1.0f);
    EXPECT_GT(t.w.resource<menu::Orbit>()->zoom, 0.3f);
    t.frame(0.016f, 1.0f);
    EXPECT_FLOAT_EQ(t.w.resource<menu::Orbit>()->zoom, 0.3f);
    t.w.resource_mut<menu::Orbit>()->zoom = 1.0f;  // as a view button sets it
    // The other way the end is 1.6, short of it after four frames and on it after the fifth.
    for (int i = 0; i < 4; ++i) t.frame(0.016f, -3.0f);
    EXPECT_LT(t.w.resource<menu::Orbit>()->zoom, 1.6f);
    t.frame(0.016f, -3.0f);
    EXPECT_FLOAT_EQ(t.w.resource<menu::Orbit>()->zoom, 1.6f);

    // Minimised: the camera keeps its place, and after the restore it goes on from there.
    auto window = t.w.resource_mut<engine::window::Window>();
    // A minimised window has no size, so there is no target and the camera must not move at all.
    window->physical_width = 0;
    window->physical_height = 0;
    const glm::vec3 before = t.at();
    t.frame(0.016f);
    EXPECT_EQ(t.at(), before);
    window = t.w.resource_mut<engine::window::Window>();
    window->physical_width = 1280;
    window->physical_height = 720;
    t.frame(0.016f);
    // A NaN stored while minimised would spread to every later place, as the camera moves on from
    // its last one.
    EXPECT_FALSE(std::isnan(t.at().x) || std::isnan(t.at().y) || std::isnan(t.at().z));
    EXPECT_NE(t.at(), before);

    // Off the page the wheel does nothing.
    Turntable off(0);
    off.frame(0.016f, 1.0f);
    EXPECT_FLOAT_EQ(off.w.resource<menu::Orbit>()->zoom, 1.0f);
}

// The preview spins by itself until the first drag. glm::angle gives the size of the turn without
// its direction, so only the amount is checked here.
TEST(PreviewOrbit, DragTurnsOnlyWithAFreePointerAndEndsTheSpin) {
    Turntable t;
    t.frame(1.0f);
    const glm::quat spun = t.w.get<engine::Transform>(t.preview)->rotation;
    EXPECT_NEAR(glm::angle(spun), 0.5f, 1e-4f);  // 0.5 rad/s
    t.w.resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(engine::MouseButton::Left);
    // This motion stays in place for the next two frames, and the button stays down to the end.
    // What changes between the frames is whether the pointer is free.
    t.w.resource_mut<engine::AccumulatedMouseMotion>()->delta = {30.0f, 0.0f};
    // A hovered element claims the pointer, so the press turns nothing and the spin goes on from
    // 0.5 to 1.0.
    const Entity button = t.w.spawn(Interaction::Hovered);
    t.frame(1.0f);
    EXPECT_NEAR(glm::angle(t.w.get<engine::Transform>(t.preview)->rotation), 1.0f, 1e-4f);
    t.w.despawn(button);
    t.frame(1.0f);  // the first drag starts from 0
    // The turn is 30 * 0.01 = 0.3 and replaces the spin's 1.0 instead of adding to it.
    EXPECT_NEAR(glm::angle(t.w.get<engine::Transform>(t.preview)->rotation), 0.3f, 1e-4f);
    t.w.resource_mut<engine::AccumulatedMouseMotion>()->delta = {0.0f, 0.0f};
    // Five seconds of spinning would add 2.5 radians; the angle has to stay where the drag left
    // it.
    t.frame(5.0f);  // no more spinning
    EXPECT_NEAR(glm::angle(t.w.get<engine::Transform>(t.preview)->rotation), 0.3f, 1e-4f);
}

}  // namespace
}  // namespace menu_test
