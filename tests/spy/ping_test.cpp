// The location ping: its period, who sees the markers, where they stand on screen or at its
// edges, and their labels.
#include <cmath>
#include <numbers>

#include "fixture.hpp"

namespace spy_test {
namespace {

namespace render = engine::render;
namespace eui = engine::ui;

struct Ping : SpyWorld {
    Sys sys = add_system(w, &spy::ping);
    Entity camera, me;
    Ping() {
        // At the origin, looking down -Z, 45 degrees high; the screen falls back to 1280 x 720.
        camera = w.spawn(render::Camera3d{}, render::Camera{},
                         render::Projection{render::Perspective{}}, at(glm::vec3(0.0f)));
        me = character("Me", {0, 0, 5});
        w.insert(me, game::Player{});
    }
    Entity spy(const std::string& name, glm::vec3 p) {
        const Entity e = character(name, p);
        w.insert(e, modes::Spy{}, modes::Located{});
        return e;
    }
    void frame(float dt = 0.5f) {
        tick(dt);
        sys.run();
    }
    struct Marker {
        glm::vec2 at;
        std::string label;
    };
    std::map<Entity, Marker> markers() {
        std::map<Entity, Marker> out;
        for (auto [blip, node, text] :
             engine::Query<const spy::Blip&, const eui::Node&, const eui::Text&>(w))
            out[blip.target] = {{node.left.value, node.top.value}, text.text};
        return out;
    }
    const spy::Seen& seen() { return *w.resource<spy::Seen>(); }
    void move(Entity e, glm::vec3 p) { *w.get_mut<engine::GlobalTransform>(e) = at(p); }
};

TEST(Ping, EveryThreeSecondsTheLocatedArePinged) {
    Ping p;
    const Entity ann = p.spy("Ann", {0, 0, -10});
    p.frame();
    EXPECT_FLOAT_EQ(p.seen().next_ping, 3.0f);  // at once, the first located character
    p.frame();  // the marker spawned last frame is there now, at the screen's centre
    auto m = p.markers();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(m[ann].at.x, 640.0f, 1e-3f);
    EXPECT_NEAR(m[ann].at.y, 360.0f, 1e-3f);
    EXPECT_EQ(m[ann].label, "Ann 10M");

    // A move shows only at the next ping; a spy located after a ping waits for the next one.
    p.move(ann, {0, 0, -20});
    const Entity bob = p.spy("Bob", {0, 0, -12.2f});
    for (int i = 0; i < 4; ++i) p.frame();  // 2.5 s after the ping
    EXPECT_EQ(p.seen().snapshot.at(ann), glm::vec3(0, 0, -10));
    EXPECT_EQ(p.markers().count(bob), 0u);
    p.frame();  // 3 s: the ping
    EXPECT_EQ(p.seen().snapshot.at(ann), glm::vec3(0, 0, -20));
    p.frame();
    m = p.markers();
    EXPECT_EQ(m[ann].label, "Ann 20M");
    EXPECT_EQ(m[bob].label, "Bob 12M");

    // A spy who dies loses his marker in the same run; with nobody located the state resets,
    // so the next reveal is pinged at once.
    p.w.insert(bob, game::Dead{});
    p.frame();
    p.frame();
    EXPECT_EQ(p.markers().count(bob), 0u);
    EXPECT_EQ(p.markers().count(ann), 1u);
    p.w.remove<modes::Located>(ann);
    p.frame();
    EXPECT_TRUE(p.seen().snapshot.empty());
    EXPECT_EQ(p.seen().next_ping, 0.0f);
    p.frame();
    EXPECT_TRUE(p.markers().empty());
}

TEST(Ping, NoMarkersForASpyOrWithoutOneCameraAndOnePlayer) {
    Ping p;
    p.spy("Ann", {0, 0, -10});
    p.frame();
    p.frame();
    ASSERT_EQ(p.markers().size(), 1u);
    p.w.insert(p.me, modes::Spy{});
    const spy::Seen before = p.seen();
    p.frame();
    p.frame();
    EXPECT_TRUE(p.markers().empty());
    EXPECT_EQ(p.seen().next_ping, before.next_ping);  // a spy's frames leave the ping alone
    p.w.remove<modes::Spy>(p.me);
    p.w.spawn(render::Camera3d{}, render::Camera{}, SpyWorld::at(glm::vec3(0.0f)));
    p.frame();
    p.frame();
    EXPECT_TRUE(p.markers().empty());
}

TEST(Ping, OffScreenMarkersStackAtTheEdges) {
    Ping p;
    // Entity order: generation, then the higher index first; so C, B, A spawned gives A, B, C.
    const Entity c = p.spy("C", {4, 0, 6});
    const Entity b = p.spy("B", {-3, 0, 2});
    const Entity a = p.spy("A", {1, 0, 1});
    p.frame();
    p.frame();
    auto m = p.markers();
    EXPECT_EQ(m[a].at, glm::vec2(1080, 360));
    EXPECT_EQ(m[c].at, glm::vec2(1080, 384));
    EXPECT_EQ(m[b].at, glm::vec2(16, 360));

    // With a UI scale of 2 the node's place is half the logical pixels.
    p.w.insert_resource(eui::UiScale{2.0f});
    p.frame();
    m = p.markers();
    EXPECT_EQ(m[a].at, glm::vec2(540, 180));
    EXPECT_EQ(m[b].at, glm::vec2(8, 180));
}

TEST(Ping, TheScreensBorderIsOnScreen) {
    // x = 1280 lies at tan(22.5 deg) x 16/9 x 10 m to the side, 10 m ahead; y = 0 at
    // tan(22.5 deg) x 10 m up. Just inside the marker stands on the border, just outside at an
    // edge (the right one for a point straight above).
    const float up = std::tan(std::numbers::pi_v<float> / 8.0f) * 10.0f;
    const float side = up * 1280.0f / 720.0f;
    const struct {
        const char* what;
        glm::vec3 p;
        glm::vec2 at;
    } cases[] = {
        {"right, inside", {side * 0.9999f, 0, -10}, {1279.9f, 360}},
        {"right, outside", {side * 1.0001f, 0, -10}, {1080, 360}},
        {"left, inside", {-side * 0.9999f, 0, -10}, {0.1f, 360}},
        {"left, outside", {-side * 1.0001f, 0, -10}, {16, 360}},
        {"top, inside", {0, up * 0.9999f, -10}, {640, 0.05f}},
        {"top, outside", {0, up * 1.0001f, -10}, {1080, 360}},
    };
    for (const auto& c : cases) {
        Ping p;
        const Entity rim = p.spy("Rim", c.p);
        p.frame();
        p.frame();
        EXPECT_NEAR(p.markers()[rim].at.x, c.at.x, 0.2f) << c.what;
        EXPECT_NEAR(p.markers()[rim].at.y, c.at.y, 0.2f) << c.what;
    }
}

TEST(Ping, FromACameraAwayFromTheOrigin) {
    Ping p;
    *p.w.get_mut<engine::GlobalTransform>(p.camera) = SpyWorld::at({10, 2, 5});
    // 10 m ahead and 2 m up: 0.2 x (1 / tan 22.5 deg) of the half height above the centre.
    const Entity ann = p.spy("Ann", {10, 4, -5});
    const Entity bob = p.spy("Bob", {11, 2, 7});  // behind the camera, 1 m to its right
    p.frame();
    p.frame();
    auto m = p.markers();
    const float f = 1.0f / std::tan(std::numbers::pi_v<float> / 8.0f);
    EXPECT_NEAR(m[ann].at.x, 640.0f, 1e-3f);
    EXPECT_NEAR(m[ann].at.y, 360.0f - 0.2f * f * 360.0f, 1e-2f);
    EXPECT_EQ(m[ann].label, "Ann 10M");  // 10.2 m from the camera
    EXPECT_EQ(m[bob].at, glm::vec2(1080, 360));
    EXPECT_EQ(m[bob].label, "Bob 2M");
}

}  // namespace
}  // namespace spy_test
