// A panel with a metal button and a bar, laid out by the engine's UI and drawn headless by its UI
// pass, checked at chosen pixels; and the metal plate's coverage from its shader alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/embedded.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_pass.hpp"
#include "support/ui_pass.hpp"
#include "ui/detail/systems.hpp"
#include "ui/ui.hpp"

using namespace vorl::ui;
using engine::ui::percent;
using engine::ui::px;

namespace {

engine::ui::UiPass& pass() {
    return test_support::headless_ui_pass();
}

struct Rgba {
    int r, g, b, a;
};

Rgba at(const Image& im, float x, float y) {
    const std::uint8_t* p = im.pixels.data() + (std::size_t(y) * im.width + std::size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int to_u8(float linear) {
    return int(std::lround(engine::ui::linear_to_srgb(linear) * 255.0f));
}

// A toolkit colour drawn over opaque black.
Rgba over_black(Color c) {
    const glm::vec4 l = c.to_linear();
    return {to_u8(l.r * l.a), to_u8(l.g * l.a), to_u8(l.b * l.a), 255};
}

void expect_px(const Image& im, glm::vec2 p, Rgba want, const char* what, int tol = 3) {
    const Rgba got = at(im, p.x, p.y);
    EXPECT_NEAR(got.r, want.r, tol) << what << " at " << p.x << "," << p.y;
    EXPECT_NEAR(got.g, want.g, tol) << what << " at " << p.x << "," << p.y;
    EXPECT_NEAR(got.b, want.b, tol) << what << " at " << p.x << "," << p.y;
}

struct Marker {};

// The app with the toolkit, its UI laid out on a primary target of the given size.
struct ToolkitApp {
    engine::App app;
    ToolkitApp(float width, float height) {
        app.add_plugins(engine::CorePlugin{});
        app.init_asset<Image>();
        app.add_plugins(engine::ui::TextPlugin{}, vorl::ui::UiPlugin{});
        app.world().resource_mut<engine::ui::UiTargets>()->primary.size = {width, height};
    }
};

// The primary target's draw list drawn over black, with every image asset uploaded first.
engine::Result<Image> draw(engine::World& w) {
    const auto& lists = w.resource<engine::ui::UiDrawLists>()->targets;
    if (lists.size() != 1) return engine::Error("not one UI target");
    w.resource<engine::Assets<Image>>()->for_each([&](engine::AssetId<Image> id, const Image& im) {
        EXPECT_TRUE(pass().set_image(id.value, im).ok());
    });
    return pass().draw_to_image(lists[0].list, {0, 0, 0, 1});
}

// One metal plate of 100 x 40 px drawn alone over `clear`, with the material's values.
Image draw_metal(const MetalMaterial& m, glm::vec4 clear) {
    engine::ui::DrawList list;
    list.target_size = {100, 40};
    engine::ui::DrawListBuilder b(list);
    engine::ui::NodeBox box;
    box.size = {100, 40};
    box.transform = engine::ui::Affine2::translate({50, 20});
    std::uint8_t bytes[sizeof m];
    std::memcpy(bytes, &m, sizeof m);
    b.material(box, *metal_source(), bytes, glm::vec4(0));
    auto im = pass().draw_to_image(list, clear);
    EXPECT_TRUE(im.ok()) << im.error().text;
    return im.ok() ? *im : Image{};
}

}  // namespace

TEST(Screen, PanelWithMetalButtonAndBar) {
    ToolkitApp t(320, 200);
    engine::App& app = t.app;
    engine::World& w = app.world();
    // Real time steps of 1.5 s: the sweep is between its passes, so the plate is still.
    w.insert_resource(engine::TimeUpdateStrategy{1'500'000'000});

    engine::Entity panel, button, bar;
    {
        engine::Commands cmd(w);
        engine::ui::Node root;
        root.width = percent(100);
        root.height = percent(100);
        root.align_items = AlignItems::Center;
        root.justify_content = engine::ui::JustifyContent::Center;
        cmd.spawn(root).with_children([&](engine::ChildBuilder& page) {
            engine::EntityCommands p = spawn(page, panel_node(260, AlignItems::Stretch));
            panel = p.id();
            p.with_children([&](engine::ChildBuilder& in) {
                spawn(in, wide_node());
                engine::ui::Node face;
                face.width = px(216);
                face.height = px(48);
                button =
                    in.spawn(engine::ui::Button{}, face, UiTransform{}, Metal{216, 48, 14}).id();
                engine::ui::Node cells;
                cells.width = percent(100);
                cells.height = px(14);
                cells.column_gap = px(5);
                bar = spawn(in, segs(8, 3, cells)).id();
            });
        });
    }
    app.update();
    app.update();

    auto shot = draw(w);
    ASSERT_TRUE(shot.ok()) << shot.error().text;
    const Image& im = *shot;
    ASSERT_EQ(im.width, 320u);
    if (const char* path = std::getenv("VORL_UI_SHOT")) (void)engine::image::save_rgb(im, path);

    const auto* pn = w.get<engine::ui::ComputedNode>(panel);
    const auto* bn = w.get<engine::ui::ComputedNode>(button);
    const auto* rn = w.get<engine::ui::ComputedNode>(bar);
    ASSERT_TRUE(pn && bn && rn);
    EXPECT_EQ(pn->size, glm::vec2(260, 22 + 48 + 10 + 14 + 22));
    const glm::vec2 p0 = pn->position, p1 = pn->position + pn->size;

    // The panel's face, and its cut bottom-right corner.
    expect_px(im, {p0.x + 10.5f, p0.y + 60.5f}, over_black(PANEL), "panel face");
    expect_px(im, {p1.x - 2.5f, p1.y - 2.5f}, {0, 0, 0, 255}, "panel cut");
    // The hazard strip along the top edge: orange, then near-black 14 px on.
    expect_px(im, {p0.x + 7.5f, p0.y + 3.5f}, {255, 106, 31, 255}, "strip orange");
    expect_px(im, {p0.x + 20.5f, p0.y + 3.5f}, {10, 11, 13, 255}, "strip black");
    expect_px(im, {p0.x + 20.5f, p0.y + 12.5f}, over_black(PANEL), "below the strip");
    expect_px(im, {p0.x + 3.5f, p0.y + 12.5f}, {0, 0, 0, 255}, "the panel's top-left cut");

    // The metal plate: orange metal in the middle, the panel beyond its notch.
    const glm::vec2 b0 = bn->position, b1 = bn->position + bn->size;
    const Rgba mid = at(im, (b0.x + b1.x) / 2, (b0.y + b1.y) / 2);
    EXPECT_GT(mid.r, 120);
    EXPECT_GT(mid.r, mid.g);
    EXPECT_GT(mid.g, mid.b);
    expect_px(im, {b1.x - 2.5f, b1.y - 2.5f}, over_black(PANEL), "beyond the notch");
    const Rgba top_right = at(im, b1.x - 2.5f, b0.y + 2.5f);
    EXPECT_GT(top_right.r, 60) << "the plate's top-right corner is not cut";

    // The bar: three lit cells of eight.
    const float cell = (rn->size.x - 7 * 5) / 8;
    const float y = rn->position.y + 7;
    expect_px(im, {rn->position.x + cell / 2, y}, over_black(ACCENT), "lit cell");
    expect_px(im, {rn->position.x + 2 * (cell + 5) + cell / 2, y}, over_black(ACCENT),
              "third cell");
    expect_px(im, {rn->position.x + 3 * (cell + 5) + cell / 2, y}, over_black(SEG_OFF),
              "fourth cell");
    expect_px(im, {rn->position.x + cell + 2.5f, y}, over_black(PANEL), "gap between cells");
}

// The loading screen: the panel with its hazard strip, the heading, the step and the bar, whose
// first cells light up as the seconds pass.
TEST(Screen, LoadingScreenHasTheToolkitLook) {
    ToolkitApp t(1280, 720);
    engine::World& w = t.app.world();
    w.insert_resource(engine::TimeUpdateStrategy{500'000'000});
    t.app.add_systems(engine::Update,
                      engine::SystemConfigs(&update_loading_screen).before(&vorl::ui::paint_segs));
    vorl::phase::LoadJob job;
    job.context.set_step("Loading arena");
    w.insert_resource(std::move(job));
    engine::Entity screen;
    {
        engine::Commands cmd(w);
        screen = spawn_loading_screen(cmd, engine::Entity::null());
    }
    for (int i = 0; i < 3; ++i) t.app.update();

    engine::Entity panel, bar, step;
    for (engine::Entity e : w.entities()) {
        if (w.has<LoadingBar>(e)) bar = e;
        if (w.has<LoadingStep>(e)) step = e;
        if (const auto* p = w.get<engine::Parent>(e); p && p->entity == screen) panel = e;
    }
    ASSERT_FALSE(panel.is_null() || bar.is_null() || step.is_null());
    auto shot = draw(w);
    ASSERT_TRUE(shot.ok()) << shot.error().text;
    const Image& im = *shot;
    if (const char* path = std::getenv("VORL_UI_SHOT")) (void)engine::image::save_rgb(im, path);

    const auto* pn = w.get<engine::ui::ComputedNode>(panel);
    const auto* rn = w.get<engine::ui::ComputedNode>(bar);
    const auto* sn = w.get<engine::ui::ComputedNode>(step);
    ASSERT_TRUE(pn && rn && sn);
    EXPECT_EQ(pn->size.x, 560);
    EXPECT_NEAR(pn->position.x + pn->size.x / 2, 640, 0.5f);  // centred
    const glm::vec2 p0 = pn->position;
    expect_px(im, {p0.x + 7.5f, p0.y + 3.5f}, {255, 106, 31, 255}, "strip orange");
    expect_px(im, {p0.x + 20.5f, p0.y + 3.5f}, {10, 11, 13, 255}, "strip black");
    expect_px(im, {p0.x + 10.5f, pn->position.y + pn->size.y - 12.5f}, over_black(PANEL),
              "panel face");

    // After 1.5 s some cells are lit, the rest are dark.
    const std::uint64_t lit = w.get<Segs>(bar)->lit;
    ASSERT_GT(lit, 0u);
    ASSERT_LT(lit, LOADING_CELLS - 1);
    const float cell = (rn->size.x - (LOADING_CELLS - 1) * 5) / LOADING_CELLS;
    const float y = rn->position.y + 7;
    expect_px(im, {rn->position.x + cell / 2, y}, over_black(ACCENT), "first cell");
    expect_px(im, {rn->position.x + (LOADING_CELLS - 1) * (cell + 5) + cell / 2, y},
              over_black(SEG_OFF), "last cell");

    // The step is written in the dim text colour: some pixel of its box is brighter than the face.
    int brightest = 0;
    for (float x = sn->position.x; x < sn->position.x + sn->size.x; x += 1)
        brightest = std::max(brightest, at(im, x, sn->position.y + sn->size.y / 2).g);
    EXPECT_GT(brightest, over_black(PANEL).g + 40);
}

// The plate alone, drawn over transparent black so that the output alpha is its coverage.
TEST(Screen, MetalPlateCoverage) {
    auto coverage = [](float notch) {
        return draw_metal(new_metal_material({100, 40, notch}), {0, 0, 0, 0});
    };
    const Image cut = coverage(14);
    ASSERT_EQ(cut.width, 100u);
    EXPECT_EQ(at(cut, 50, 20).a, 255);  // well inside
    EXPECT_EQ(at(cut, 98, 38).a, 0);    // beyond the notch line
    EXPECT_EQ(at(cut, 80, 38).a, 255);  // left of the notch along the bottom edge
    // On the notch line (x + y = 126 at pixel centres) the coverage is partial.
    const int edge = at(cut, 93, 32).a;
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);

    const Image plain = coverage(0);
    EXPECT_EQ(at(plain, 99, 39).a, 255);  // a plain rectangle
    EXPECT_EQ(at(plain, 0, 0).a, 255);
}

// The plate's exposure: each channel times the brightness is clipped at 1, and what all three
// lose there lifts every channel by 0.12 of it. At brightness 1 this plate (a dim tint) is below
// 1 everywhere, which gives the colour before exposure; at 3.5 the red overflows.
TEST(Screen, MetalExposureWashesTheOverflowIntoEveryChannel) {
    auto centre = [](float brightness) {
        MetalMaterial m = new_metal_material({100, 40, 14});
        m.color = {0.55f, 0.3f, 0.1f, 1.0f};
        m.shape.w = brightness;
        const Image im = draw_metal(m, {0, 0, 0, 1});
        const Rgba p = im.width ? at(im, 50, 20) : Rgba{};
        return glm::vec3(engine::ui::srgb_to_linear(p.r / 255.0f),
                         engine::ui::srgb_to_linear(p.g / 255.0f),
                         engine::ui::srgb_to_linear(p.b / 255.0f));
    };
    const glm::vec3 before = centre(1.0f);
    ASSERT_LT(before.r, 0.95f);
    ASSERT_GT(before.r * 3.5f, 1.1f);  // the test needs a red that overflows
    ASSERT_LT(before.g * 3.5f, 0.9f);  // and a green that does not
    const glm::vec3 bright = before * 3.5f;
    const glm::vec3 over = glm::max(bright - 1.0f, glm::vec3(0.0f));
    const float wash = (over.r + over.g + over.b) * 0.12f;
    const glm::vec3 want = glm::min(bright, glm::vec3(1.0f)) + wash;
    const glm::vec3 got = centre(3.5f);
    EXPECT_NEAR(got.r, 1.0f, 0.005f);  // above 1 before the target clips it
    EXPECT_NEAR(got.g, want.g, 0.02f);
    EXPECT_NEAR(got.b, want.b, 0.02f);
}

TEST(Plugin, StoresTheFontsImagesAndShader) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{});
    app.init_asset<Image>();
    app.add_plugins(engine::ui::TextPlugin{}, vorl::ui::UiPlugin{});
    engine::World& w = app.world();

    // Text that names no font gets Chakra Petch Medium, not the engine's own face.
    const auto* fonts = w.resource<engine::Assets<engine::ui::Font>>();
    const auto* fallback = fonts->get(engine::AssetId<engine::ui::Font>{FONT_DEFAULT.id()});
    ASSERT_TRUE(fallback && fallback->bytes);
    const auto medium = engine::embedded::find(engine::ui::EMBEDDED_UI_FONTS[0].path);
    ASSERT_FALSE(medium.empty());
    EXPECT_TRUE(
        std::equal(fallback->bytes->begin(), fallback->bytes->end(), medium.begin(), medium.end()));
    for (const FontHandle& f : {FONT_BOLD, FONT_SEMIBOLD, FONT_DISPLAY, FONT_MONO})
        EXPECT_NE(fonts->get(f.id()), nullptr);

    EXPECT_EQ(w.resource<engine::Assets<Image>>()->size(), 30u);
    EXPECT_FALSE(engine::embedded::find_text(METAL_SHADER_PATH).empty());
    EXPECT_TRUE(w.contains_resource<engine::Messages<UiSound>>());
    EXPECT_TRUE(app.is_plugin_added<engine::ui::UiPlugin>());
}

TEST(Plugin, StopsTheProgramWithoutItsFontOrImageStore) {
    for (bool text : {false, true}) {
        engine::App app;
        if (text)
            app.add_plugins(engine::ui::TextPlugin{});
        else
            app.init_asset<Image>();
        testing::internal::CaptureStderr();
        app.add_plugins(vorl::ui::UiPlugin{});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, text ? "ui: no image store: add the engine's render plugin before the UI "
                              "toolkit\n"
                            : "ui: no font store: add the engine's text plugin before the UI "
                              "toolkit\n");
        app.update();
        EXPECT_EQ(app.should_exit(), 1);
    }
}
