#include "engine/ui/ui_plugin.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/commands.hpp"
#include "engine/hierarchy.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"

using namespace engine;
using namespace engine::ui;

namespace {

struct UiApp {
    App app;
    UiApp() {
        app.add_plugins(CorePlugin{}, TextPlugin{}, UiPlugin{});
        app.insert_resource(ButtonInput<MouseButton>{});
        app.world().resource_mut<UiTargets>()->primary = {{400, 300}, 1};
        app.finish_plugins();
    }
    World& w() { return app.world(); }
    Entity spawn(Node n, Entity parent = Entity::null()) {
        const Entity e = w().spawn(std::move(n));
        if (!parent.is_null()) set_parent(w(), e, parent);
        return e;
    }
    const ComputedNode& computed(Entity e) {
        const ComputedNode* c = w().get<ComputedNode>(e);
        EXPECT_TRUE(c);
        static const ComputedNode none;
        return c ? *c : none;
    }
    // Moves the pointer (logical px) and runs a frame; the mouse edges last one frame.
    void frame(std::optional<glm::vec2> pointer = std::nullopt, bool press = false,
               bool release = false) {
        auto* mouse = w().resource_mut<ButtonInput<MouseButton>>();
        mouse->clear();
        if (press) mouse->press(MouseButton::Left);
        if (release) mouse->release(MouseButton::Left);
        if (pointer) w().resource_mut<UiPointer>()->position = pointer;
        app.update();
    }
};

Node sized(float w, float h) {
    Node n;
    n.width = px(w);
    n.height = px(h);
    return n;
}

Node absolute(float left, float top, float w, float h) {
    Node n = sized(w, h);
    n.position_type = PositionType::Absolute;
    n.left = px(left);
    n.top = px(top);
    return n;
}

TEST(UiPlugin, LaysOutTreesAndFollowsChanges) {
    UiApp ui;
    Node root_style = sized(200, 100);
    root_style.padding = UiRect::all(px(10));
    const Entity root = ui.spawn(root_style);
    Node half;
    half.width = percent(50);
    const Entity a = ui.spawn(half, root);
    const Entity b = ui.spawn(sized(30, 20), root);
    ui.frame();
    EXPECT_EQ(ui.computed(a).size, glm::vec2(90, 80));
    EXPECT_EQ(ui.computed(a).position, glm::vec2(10, 10));
    EXPECT_EQ(ui.computed(b).position, glm::vec2(100, 10));
    // Centre of b in target pixels.
    EXPECT_EQ(ui.computed(b).transform.apply({0, 0}), glm::vec2(115, 20));

    // Nothing changed: no ComputedNode is written and the draw lists stay.
    const uint64_t generation = ui.w().resource<UiDrawLists>()->generation;
    const Tick before = *ui.w().changed_tick(a, type_id<ComputedNode>());
    ui.frame();
    EXPECT_EQ(*ui.w().changed_tick(a, type_id<ComputedNode>()), before);
    EXPECT_EQ(ui.w().resource<UiDrawLists>()->generation, generation);

    // A removed sibling gives its room back; the UI scale doubles every length.
    ui.w().despawn(a);
    ui.w().resource_mut<UiScale>()->value = 2;
    ui.frame();
    EXPECT_EQ(ui.computed(b).position, glm::vec2(20, 20));
    EXPECT_EQ(ui.computed(b).size, glm::vec2(60, 40));
    EXPECT_FLOAT_EQ(ui.computed(b).inverse_scale_factor, 0.5f);

    // Moving a node under another parent moves it in the layout too.
    const Entity other = ui.spawn(absolute(0, 150, 50, 50));
    set_parent(ui.w(), b, other);
    ui.frame();
    EXPECT_EQ(ui.computed(b).position, glm::vec2(0, 300));
}

TEST(UiPlugin, DrawsInStackOrderAndSkipsHiddenNodes) {
    UiApp ui;
    const Entity root = ui.spawn(sized(400, 300));
    const Entity low = ui.spawn(absolute(0, 0, 10, 10), root);
    const Entity high = ui.spawn(absolute(0, 0, 10, 10), root);
    const Entity hidden = ui.spawn(absolute(0, 0, 10, 10), root);
    const Entity lifted = ui.spawn(absolute(0, 0, 10, 10), low);
    ui.w().insert(low, BackgroundColor{Color::srgb(1, 0, 0)}, ZIndex{5});
    ui.w().insert(high, BackgroundColor{Color::srgb(0, 1, 0)});
    ui.w().insert(hidden, BackgroundColor{Color::srgb(0, 0, 1)}, Visibility::Hidden);
    ui.w().insert(lifted, BackgroundColor{Color::srgb(1, 1, 0)}, GlobalZIndex{1});
    const Entity overlay = ui.spawn(absolute(0, 0, 10, 10));  // a second root, same target
    ui.w().insert(overlay, BackgroundColor{Color::srgb(1, 0, 1)}, GlobalZIndex{-1});
    ui.frame();

    const auto& lists = ui.w().resource<UiDrawLists>()->targets;
    ASSERT_EQ(lists.size(), 1u);
    std::vector<glm::vec4> order;
    for (const DrawCmd& c : lists[0].list.cmds) order.push_back(c.color);
    // Overlay (global -1), then the root's stack: high (z 0) before low (z 5); the lifted
    // child last (global 1). The hidden node is not drawn.
    const std::vector<glm::vec4> want = {
        Color::srgb(1, 0, 1).to_linear(), Color::srgb(0, 1, 0).to_linear(),
        Color::srgb(1, 0, 0).to_linear(), Color::srgb(1, 1, 0).to_linear()};
    EXPECT_EQ(order, want);
    EXPECT_FALSE(ui.computed(hidden).visible);
    EXPECT_LT(ui.computed(high).stack_index, ui.computed(low).stack_index);
}

TEST(UiPlugin, PickingByZOrderPressesOnPressAndRespectsCodeSetStates) {
    UiApp ui;
    const Entity root = ui.spawn(sized(400, 300));
    const Entity under = ui.spawn(absolute(10, 10, 100, 40), root);
    const Entity over = ui.spawn(absolute(60, 10, 100, 40), root);
    ui.w().insert(under, Button{}, ZIndex{1});  // drawn on top despite coming first
    ui.w().insert(over, Button{}, RelativeCursorPosition{});
    ui.frame();  // layout
    ASSERT_TRUE(ui.w().get<Interaction>(under));

    ui.frame(glm::vec2(80, 30));  // where both overlap: the one on top wins
    EXPECT_EQ(*ui.w().get<Interaction>(under), Interaction::Hovered);
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::None);

    ui.frame(glm::vec2(150, 30));  // only `over`, near its right edge
    EXPECT_EQ(*ui.w().get<Interaction>(under), Interaction::None);
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::Hovered);
    const RelativeCursorPosition& rel = *ui.w().get<RelativeCursorPosition>(over);
    ASSERT_TRUE(rel.normalized);
    EXPECT_FLOAT_EQ(rel.normalized->x, 0.4f);
    EXPECT_FLOAT_EQ(rel.normalized->y, 0.0f);
    EXPECT_TRUE(rel.cursor_over);

    ui.frame(glm::vec2(150, 30), /*press=*/true);  // pressed in the frame of the press
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::Pressed);
    ui.frame(glm::vec2(300, 200));  // dragged off while held: still pressed
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::Pressed);
    EXPECT_FALSE(ui.w().get<RelativeCursorPosition>(over)->cursor_over);
    ui.frame(glm::vec2(150, 30), false, /*release=*/true);
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::Hovered);

    // Code sets a state: the next picking leaves it alone once, then takes over again.
    *ui.w().get_mut<Interaction>(under) = Interaction::Pressed;
    ui.frame(glm::vec2(150, 30));
    EXPECT_EQ(*ui.w().get<Interaction>(under), Interaction::Pressed);
    ui.frame(glm::vec2(150, 30));
    EXPECT_EQ(*ui.w().get<Interaction>(under), Interaction::None);

    // A hidden button is not picked, and lets the pointer through.
    // (Picking works on the previous frame's layout, so the change shows one frame later.)
    ui.w().insert(under, Visibility::Hidden);
    ui.frame(glm::vec2(80, 30));
    ui.frame(glm::vec2(80, 30));
    EXPECT_EQ(*ui.w().get<Interaction>(under), Interaction::None);
    EXPECT_EQ(*ui.w().get<Interaction>(over), Interaction::Hovered);
}

TEST(UiPlugin, RootsFollowTheirCamerasTarget) {
    UiApp ui;
    ui.app.init_asset<image::Image>();
    auto& images = *ui.w().resource_mut<Assets<image::Image>>();
    image::Image picture;
    picture.width = 320;
    picture.height = 200;
    const Handle<image::Image> target = images.add(picture);
    render::Camera cam;
    cam.target.image = target;
    cam.target.scale_factor = 2;
    const Entity camera = ui.w().spawn(cam);
    Node full;
    full.width = percent(100);
    full.height = percent(100);
    const Entity on_camera = ui.spawn(full);
    ui.w().insert(on_camera, UiTargetCamera{camera});
    const Entity on_window = ui.spawn(full);
    const Entity child = ui.spawn(sized(10, 10), on_camera);
    ui.frame();
    EXPECT_EQ(ui.computed(on_camera).size, glm::vec2(320, 200));
    EXPECT_EQ(ui.computed(child).size, glm::vec2(20, 20));  // the target's scale factor
    EXPECT_EQ(ui.computed(on_window).size, glm::vec2(400, 300));
    const auto& lists = ui.w().resource<UiDrawLists>()->targets;
    ASSERT_EQ(lists.size(), 2u);
}

TEST(UiPlugin, TextNodesAreMeasuredAndDrawnAsGlyphs) {
    UiApp ui;
    Node col = sized(300, 200);
    col.flex_direction = FlexDirection::Column;
    col.align_items = AlignItems::Start;
    const Entity root = ui.spawn(col);
    const Entity label = ui.spawn(Node{}, root);
    ui.w().insert(label, Text{"Score 120"});
    ui.frame();
    ui.frame();  // the text's components arrive through commands
    const glm::vec2 first = ui.computed(label).size;
    EXPECT_GT(first.x, 20);
    EXPECT_GT(first.y, 10);
    size_t glyphs = 0;
    for (const DrawCmd& c : ui.w().resource<UiDrawLists>()->targets[0].list.cmds)
        glyphs += c.kind == DrawKind::Glyph;
    EXPECT_EQ(glyphs, 8u);  // "Score120": the space draws nothing

    ui.w().get_mut<Text>(label)->text = "Score 120000";
    ui.frame();
    EXPECT_GT(ui.computed(label).size.x, first.x);
}

TEST(UiPlugin, AHiddenTextThatChangedIsLaidOutOnceWhenShownAndCostsNothingMeanwhile) {
    UiApp ui;
    Node col = sized(300, 200);
    col.flex_direction = FlexDirection::Column;
    col.align_items = AlignItems::Start;
    const Entity root = ui.spawn(col);
    Node panel_style;
    panel_style.align_items = AlignItems::Start;
    const Entity panel = ui.spawn(panel_style, root);
    const Entity label = ui.spawn(Node{}, panel);
    ui.w().insert(label, Text{"ab"});
    ui.frame();
    ui.frame();
    const float shown = ui.computed(label).size.x;

    ui.w().get_mut<Node>(panel)->display = Display::None;
    ui.frame();
    ui.w().get_mut<Text>(label)->text = "ab and a good deal more";
    ui.frame();
    ui.frame();
    // The changed text waits hidden: the layout and the draw lists stay as they are.
    const uint64_t generation = ui.w().resource<UiDrawLists>()->generation;
    ui.frame();
    ui.frame();
    EXPECT_EQ(ui.w().resource<UiDrawLists>()->generation, generation);

    ui.w().get_mut<Node>(panel)->display = Display::Flex;
    ui.frame();
    EXPECT_GT(ui.computed(label).size.x, 3 * shown);
}

// A panel of every kind of look: backgrounds, a border, a rounded shadowed box, a gradient, a
// material with uniforms and a text, some nested so that geometry reaches a subtree.
struct Scene {
    Entity root, panel, inner, gradient, material, label, plain;
};

Scene build_scene(UiApp& ui) {
    Scene s;
    Node col = sized(400, 300);
    col.flex_direction = FlexDirection::Column;
    col.align_items = AlignItems::Start;
    s.root = ui.spawn(col);
    Node panel_style = absolute(20, 20, 200, 120);
    panel_style.border = UiRect::all(px(2));
    s.panel = ui.spawn(panel_style, s.root);
    ui.w().insert(s.panel, BackgroundColor{Color::srgb(0.2f, 0.3f, 0.4f)},
                  BorderColor::all(Color::srgb(1, 1, 1)), UiTransform{}, Visibility::Inherited);
    s.inner = ui.spawn(absolute(10, 10, 60, 40), s.panel);
    BoxShadow shadow;
    shadow.shadows.push_back({Color::srgb(0, 0, 0, 0.5f), px(2), px(3), px(1), px(4)});
    ui.w().insert(s.inner, BackgroundColor{Color::srgb(1, 0.5f, 0)}, BorderRadius::all(px(6)),
                  shadow);
    s.gradient = ui.spawn(absolute(80, 10, 100, 30), s.panel);
    ui.w().insert(s.gradient,
                  BackgroundGradient{{Gradient::of(LinearGradient{
                      1.0f, {{Color::srgb(1, 0, 0), Auto}, {Color::srgb(0, 0, 1), Auto}}})}});
    s.material = ui.spawn(absolute(240, 20, 50, 50), s.root);
    ui.w().insert(
        s.material,
        MaterialNode{std::make_shared<MaterialSource>(MaterialSource{"m", "void main() {}"}),
                     {1, 2, 3}});
    s.label = ui.spawn(Node{}, s.root);
    ui.w().insert(s.label, Text{"Kills 3"});
    s.plain = ui.spawn(absolute(300, 200, 20, 20), s.root);
    ui.w().insert(s.plain, BackgroundColor{Color::srgb(0, 1, 0)}, ZIndex{0});
    return s;
}

// Every node of the scene (and any child added to the panel) where a fresh build puts it.
void expect_same_places(World& a, const Scene& sa, World& b, const Scene& sb) {
    std::vector<std::pair<Entity, Entity>> nodes;
    for (Entity Scene::*e : {&Scene::root, &Scene::panel, &Scene::inner, &Scene::gradient,
                             &Scene::material, &Scene::label, &Scene::plain})
        nodes.push_back({sa.*e, sb.*e});
    const Children* ka = a.get<Children>(sa.panel);
    const Children* kb = b.get<Children>(sb.panel);
    ASSERT_EQ(ka->list.size(), kb->list.size());
    for (size_t i = 0; i < ka->list.size(); ++i) nodes.push_back({ka->list[i], kb->list[i]});
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "node " << i);
        const ComputedNode* x = a.get<ComputedNode>(nodes[i].first);
        const ComputedNode* y = b.get<ComputedNode>(nodes[i].second);
        ASSERT_EQ(x != nullptr, y != nullptr);
        if (x) {
            EXPECT_TRUE(*x == *y);
        }
    }
}

void expect_same_lists(World& a, World& b) {
    const auto& la = a.resource<UiDrawLists>()->targets;
    const auto& lb = b.resource<UiDrawLists>()->targets;
    ASSERT_EQ(la.size(), lb.size());
    for (size_t t = 0; t < la.size(); ++t) {
        const DrawList& x = la[t].list;
        const DrawList& y = lb[t].list;
        ASSERT_EQ(x.cmds.size(), y.cmds.size());
        for (size_t i = 0; i < x.cmds.size(); ++i) {
            const DrawCmd& c = x.cmds[i];
            const DrawCmd& d = y.cmds[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(c.kind, d.kind);
            EXPECT_EQ(c.size, d.size);
            EXPECT_EQ(c.transform.x_axis, d.transform.x_axis);
            EXPECT_EQ(c.transform.y_axis, d.transform.y_axis);
            EXPECT_EQ(c.transform.translation, d.transform.translation);
            EXPECT_EQ(c.color, d.color);
            EXPECT_EQ(c.border_color, d.border_color);
            EXPECT_EQ(c.border, d.border);
            EXPECT_EQ(c.radius, d.radius);
            EXPECT_EQ(c.blur, d.blur);
            EXPECT_EQ(c.gradient, d.gradient);
            EXPECT_EQ(c.gradient_params, d.gradient_params);
            EXPECT_EQ(c.radial, d.radial);
            EXPECT_EQ(c.tiles, d.tiles);
            EXPECT_EQ(c.image, d.image);
            EXPECT_EQ(c.uv_min, d.uv_min);
            EXPECT_EQ(c.uv_max, d.uv_max);
            EXPECT_EQ(c.clip, d.clip);
            EXPECT_EQ(c.material, d.material);
            EXPECT_EQ(c.uniform_offset, d.uniform_offset);
            EXPECT_EQ(c.uniform_size, d.uniform_size);
        }
        EXPECT_EQ(x.ramps, y.ramps);
        EXPECT_EQ(x.materials, y.materials);
        EXPECT_EQ(x.uniforms, y.uniforms);
    }
}

// A change to a built UI places and redraws the nodes it touches and no others, and the nodes
// and the lists come out as a fresh build of the changed UI would make them.
TEST(UiPlugin, AChangeRedrawsOnlyTheNodesItTouchesAndTheListsMatchAFreshBuild) {
    using Step = std::function<void(World&, const Scene&)>;
    auto colour = [](Entity Scene::*which, Color c) {
        return Step(
            [=](World& w, const Scene& s) { w.get_mut<BackgroundColor>(s.*which)->color = c; });
    };
    auto move_inner = [](World& w, const Scene& s) { w.get_mut<Node>(s.inner)->left = px(30); };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // a frame after each
        uint32_t redrawn;         // nodes drawn anew in the last frame
        uint32_t placed;          // nodes placed anew in the last frame
        int assembled = -1;       // lists put together again from every piece (-1: any)
        int texts = -1;           // texts looked at to lay out again (-1: any)
    };
    // A second gradient under the panel, stacked after the first: its rows follow the first's.
    auto second = std::make_shared<Entity>();
    auto add_second = [second](World& w, const Scene& s) {
        *second =
            w.spawn(absolute(30, 60, 80, 20),
                    BackgroundGradient{{Gradient::of(LinearGradient{
                        0.5f, {{Color::srgb(0, 1, 0), Auto}, {Color::srgb(1, 1, 1), Auto}}})}});
        set_parent(w, *second, s.panel);
    };
    const Case cases[] = {
        {"one colour", {colour(&Scene::plain, Color::srgb(1, 0, 1))}, 1, 0, 0, 0},
        {"two colours in one frame",
         {[&](World& w, const Scene& s) {
             colour(&Scene::plain, Color::srgb(1, 0, 1))(w, s);
             colour(&Scene::inner, Color::srgb(0, 0, 1))(w, s);
         }},
         2,
         0,
         0},
        {"a moved panel redraws its subtree",
         {[](World& w, const Scene& s) { w.get_mut<Node>(s.panel)->left = px(40); }},
         3,
         3},
        {"a resized panel places its children again",
         {[](World& w, const Scene& s) { w.get_mut<Node>(s.panel)->width = px(260); }},
         1,
         3},
        {"a drop's margin and height",
         {[](World& w, const Scene& s) {
             w.get_mut<Node>(s.inner)->margin.top = px(5);
             w.get_mut<Node>(s.inner)->height = px(50);
         }},
         1,
         1},
        // In the flow at the same place: only the text after it moves.
        {"a panel taken into the flow pushes the text after it down",
         {[](World& w, const Scene& s) {
             w.get_mut<Node>(s.panel)->position_type = PositionType::Relative;
         }},
         1,
         1},
        {"a turned panel redraws its subtree",
         {[](World& w, const Scene& s) { w.get_mut<UiTransform>(s.panel)->rotation = 0.3f; }},
         3,
         3},
        {"a hidden panel",
         {[](World& w, const Scene& s) { *w.get_mut<Visibility>(s.panel) = Visibility::Hidden; }},
         3,
         3},
        {"a child moved while its panel was hidden shows where it went",
         {[](World& w, const Scene& s) { *w.get_mut<Visibility>(s.panel) = Visibility::Hidden; },
          move_inner,
          [](World& w, const Scene& s) { *w.get_mut<Visibility>(s.panel) = Visibility::Visible; }},
         3,
         3},
        {"a child moved while its panel was out of the layout shows where it went",
         {[](World& w, const Scene& s) { w.get_mut<Node>(s.panel)->display = Display::None; },
          move_inner,
          [](World& w, const Scene& s) { w.get_mut<Node>(s.panel)->display = Display::Flex; }},
         1,
         3},
        {"a clipping panel clips its children",
         {[](World& w, const Scene& s) {
             w.get_mut<Node>(s.panel)->overflow = Overflow::clip();
             w.get_mut<Node>(s.inner)->left = px(170);
         }},
         2,
         3},
        {"a new z-index only reorders",
         {[](World& w, const Scene& s) { w.get_mut<ZIndex>(s.plain)->value = -1; }},
         0,
         0},
        {"new uniforms",
         {[](World& w, const Scene& s) {
             w.get_mut<MaterialNode>(s.material)->uniforms = {9, 9};
         }},
         1,
         0},
        {"a new gradient",
         {[](World& w, const Scene& s) {
             w.get_mut<BackgroundGradient>(s.gradient)->gradients[0].linear.angle = 2.0f;
         }},
         1,
         0,
         0},
        {"a new gradient after another one",
         {add_second,
          [second](World& w, const Scene&) {
              w.get_mut<BackgroundGradient>(*second)->gradients[0].linear.stops[0].color =
                  Color::srgb(1, 0, 0);
          }},
         1,
         0,
         0},
        {"a removed background",
         {[](World& w, const Scene& s) { w.remove<BackgroundColor>(s.inner); }},
         1,
         7},
        // Glyphs already in the atlas, so that a fresh build places them alike.
        {"a longer text",
         {[](World& w, const Scene& s) { w.get_mut<Text>(s.label)->text = "Kills 33"; }},
         1,
         1,
         1,
         1},
        // Its glyphs first appear in the same order, so that a fresh build packs them alike.
        {"a text as long",
         {[](World& w, const Scene& s) { w.get_mut<Text>(s.label)->text = "Kilss 3"; }},
         1,
         1,
         0,
         1},
        // Nothing else changes in the last frame: the shadow alone starts the rebuild.
        {"a text's shadow moved",
         {[](World& w, const Scene& s) { w.insert(s.label, TextShadow{}); },
          [](World& w, const Scene& s) {
              w.get_mut<TextShadow>(s.label)->offset = {1, 2};
          }},
         1,
         0,
         0,
         0},
        {"a narrower text box wraps its text",
         {[](World& w, const Scene& s) { w.get_mut<Node>(s.label)->width = px(30); }},
         1,
         1,
         0,
         1},
        {"a colour changed while out of the layout shows when it is back",
         {[](World& w, const Scene& s) { w.get_mut<Node>(s.plain)->display = Display::None; },
          colour(&Scene::plain, Color::srgb(0, 0, 1)),
          [](World& w, const Scene& s) { w.get_mut<Node>(s.plain)->display = Display::Flex; }},
         1,
         1},
        {"an added node",
         {[](World& w, const Scene& s) {
             const Entity e =
                 w.spawn(absolute(5, 60, 30, 30), BackgroundColor{Color::srgb(1, 1, 0)});
             set_parent(w, e, s.panel);
         }},
         1,
         8},
        {"a removed node",
         {[](World& w, const Scene& s) {
             remove_parent(w, s.gradient);
             w.despawn(s.gradient);
         }},
         0,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiApp changed;
        const Scene a = build_scene(changed);
        changed.frame();
        changed.frame();  // the text's components arrive through commands
        for (const Step& step : c.steps) {
            step(changed.w(), a);
            changed.frame();
        }
        EXPECT_EQ(changed.w().resource<UiDrawLists>()->nodes_built, c.redrawn);
        EXPECT_EQ(changed.w().resource<UiDrawLists>()->nodes_placed, c.placed);
        if (c.assembled >= 0) {
            EXPECT_EQ(changed.w().resource<UiDrawLists>()->lists_assembled, uint32_t(c.assembled));
        }
        if (c.texts >= 0) {
            EXPECT_EQ(changed.w().resource<UiDrawLists>()->texts_checked, uint32_t(c.texts));
        }

        UiApp fresh;
        const Scene b = build_scene(fresh);
        for (const Step& step : c.steps) step(fresh.w(), b);
        fresh.frame();
        fresh.frame();
        expect_same_places(changed.w(), a, fresh.w(), b);
        expect_same_lists(changed.w(), fresh.w());
    }
}

// An image that arrives, changes its size or goes after its node was drawn has the node drawn
// anew in the next rebuild (the part of a sheet it shows is in the image's units), as a fresh
// build draws it; a rebuild that the image's store alone would not start (here a new colour
// beside it).
TEST(UiPlugin, AnImageThatArrivesOrChangesSizeRedrawsItsNodeAsAFreshBuild) {
    image::Image small;
    small.width = 32;
    small.height = 32;
    image::Image wide;
    wide.width = 64;
    wide.height = 16;
    const AssetId<image::Image> id{77};
    struct Step {
        const char* name;
        std::optional<image::Image> first, then;  // none: not in the store
    };
    const Step steps[] = {
        {"arrives", std::nullopt, small},
        {"grows", small, wide},
        {"goes", small, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Color green = Color::srgb(0, 1, 0), blue = Color::srgb(0, 0, 1);
        Entity beside;
        auto build = [&](UiApp& ui, const std::optional<image::Image>& picture, Color colour) {
            ui.app.init_asset<image::Image>();
            if (picture) ui.w().resource_mut<Assets<image::Image>>()->insert(id, *picture);
            const Entity root = ui.spawn(sized(400, 300));
            ImageNode img;
            img.image = id.value;
            img.rect = ImageRect{0, 0, 16, 8};
            const Entity shown = ui.spawn(absolute(10, 10, 100, 40), root);
            ui.w().insert(shown, img);
            beside = ui.spawn(absolute(200, 10, 20, 20), root);
            ui.w().insert(beside, BackgroundColor{colour});
        };
        UiApp changed;
        build(changed, step.first, green);
        changed.frame();
        changed.frame();
        auto& images = *changed.w().resource_mut<Assets<image::Image>>();
        if (step.then) {
            images.insert(id, *step.then);
        } else {
            images.remove(id);
        }
        changed.w().get_mut<BackgroundColor>(beside)->color = blue;
        changed.frame();
        EXPECT_EQ(changed.w().resource<UiDrawLists>()->nodes_built, 2u);

        UiApp fresh;
        build(fresh, step.then, blue);
        fresh.frame();
        expect_same_lists(changed.w(), fresh.w());
    }
}

}  // namespace
