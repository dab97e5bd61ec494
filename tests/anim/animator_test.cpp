// The animator played through the app: timing, cross-fades, the upper body, root motion,
// pinning, aim pitch and node opacity.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim.hpp"

namespace vorl::anim {
namespace {

using engine::Entity;
using engine::Transform;

constexpr std::int64_t kStepNs = 50'000'000;  // 0.05 s a frame
constexpr float kStep = 0.05f;

// A clip of `frames` frames whose keys move `node` along x by one unit a frame.
elu::Track ramp_x(const std::string& node, std::uint32_t frames, float start = 0.0f) {
    elu::Track t;
    t.node = node;
    t.position = {{0, {start, 0, 0}}, {frames, {start + static_cast<float>(frames), 0, 0}}};
    return t;
}
elu::Track hold_x(const std::string& node, float x) {
    elu::Track t;
    t.node = node;
    t.position = {{0, {x, 0, 0}}};
    return t;
}
ClipRef clip_of(std::uint32_t frames, std::vector<elu::Track> tracks) {
    auto c = std::make_shared<elu::Clip>();
    c->frames = frames;
    c->tracks = std::move(tracks);
    return c;
}

// root (animator) -> Bip01 -> { Bip01 Spine1 -> Arm, Leg }, plus an unnamed mesh under Arm.
struct Rig {
    engine::App app;
    Entity root, bip, spine, arm, leg, mesh;

    Rig() {
        app.insert_resource(engine::TimeUpdateStrategy{kStepNs});
        app.add_plugins(AnimPlugin{});
        engine::World& w = app.world();
        root = w.spawn(Transform{});
        bip = node("Bip01", root, {0, 90, 0});
        spine = node("Bip01 Spine1", bip, {0, 20, 0});
        arm = node("Arm", spine, {10, 0, 0});
        leg = node("Leg", bip, {5, -40, 0});
        mesh = w.spawn(Transform{});
        engine::set_parent(w, mesh, arm);
    }
    Entity node(const char* name, Entity parent, glm::vec3 at) {
        engine::World& w = app.world();
        const Entity e = w.spawn(Transform::from_translation(at), engine::Name{name});
        engine::set_parent(w, e, parent);
        return e;
    }
    void play(Animator a) { app.world().insert(root, std::move(a)); }
    Animator& animator() { return *app.world().get_mut<Animator>(root); }
    glm::vec3 at(Entity e) { return app.world().get<Transform>(e)->translation; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.update();
    }
};

TEST(Animator, TimingByLoopModeAndSpeed) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        float speed;
        int frames;
        float time;  // expected play time
    };
    // A 30-frame clip lasts 1 s.
    const Case cases[] = {
        {"loop wraps past the end", kLoop, 1.0f, 26, 0.3f},
        {"once holds its end", kOnce, 1.0f, 26, 1.0f},
        {"onceidle plays once", kOnceIdle, 1.0f, 26, 1.0f},
        {"onceLowerbody plays once", kOnceLowerBody, 1.0f, 26, 1.0f},
        {"speed 2 runs twice as fast", kOnce, 2.0f, 4, 0.4f},
        {"speed 0 holds", kLoop, 0.0f, 10, 0.0f},
        {"a negative speed wraps backwards", kLoop, -1.0f, 2, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        Animator a(clip_of(30, {ramp_x("Arm", 30)}), c.mode);
        a.speed = c.speed;
        rig.play(std::move(a));
        rig.frames(c.frames);
        EXPECT_NEAR(rig.animator().main.time, c.time, 1e-4f);
        // The pose follows the time: one unit a frame, 30 frames a second.
        EXPECT_NEAR(rig.at(rig.arm).x, c.time * 30.0f, 1e-2f);
    }
}

TEST(Animator, EffectHoldsTheGivenTimeAtSpeedZero) {
    Rig rig;
    // 2.5 s into a looping 1 s clip is 0.5 s; speed 0 keeps it there.
    rig.play(Animator::effect(clip_of(30, {ramp_x("Arm", 30)}), nullptr, 2.5f, 0.0f, kLoop));
    rig.frames(5);
    EXPECT_NEAR(rig.animator().main.time, 0.5f, 1e-4f);
    EXPECT_NEAR(rig.at(rig.arm).x, 15.0f, 1e-2f);
}

TEST(Animator, NodesWithoutTrackKeepTheirRestAndMeshesAreLeftAlone) {
    Rig rig;
    rig.play(Animator(clip_of(30, {ramp_x("Arm", 30)}), kLoop));
    rig.frames(3);
    EXPECT_EQ(rig.at(rig.leg), glm::vec3(5, -40, 0));
    EXPECT_EQ(rig.at(rig.mesh), glm::vec3(0));
    // A clip with a Leg track and none for Arm puts Arm back at its rest.
    play_blended(rig.animator(), clip_of(30, {hold_x("Leg", 7)}), kLoop, 0.0f);
    rig.frames(1);
    EXPECT_EQ(rig.at(rig.arm), glm::vec3(10, 0, 0));
    EXPECT_NEAR(rig.at(rig.leg).x, 7.0f, 1e-5f);
}

TEST(Animator, RestComesFromTheModelWhenGiven) {
    Rig rig;
    auto model = std::make_shared<elu::Model>();
    elu::Node n;
    n.name = "Leg";
    n.transform = glm::mat4(1.0f);
    n.transform[3] = glm::vec4(1, 2, 3, 1);
    model->nodes.push_back(n);
    // The Leg entity was moved away from its rest; the model's rest pose wins.
    rig.app.world().get_mut<Transform>(rig.leg)->translation = glm::vec3(99);
    rig.play(Animator::effect(clip_of(30, {ramp_x("Arm", 30)}), model, 0.0f, 1.0f, kLoop));
    rig.frames(1);
    EXPECT_EQ(rig.at(rig.leg), glm::vec3(1, 2, 3));
}

TEST(Animator, BlendWeightsOverTheBlendTime) {
    struct Case {
        float blend;
        int frames;
        float x;  // Arm goes from 0 (old clip) to 10 (new clip)
        bool source_kept;
    };
    const Case cases[] = {
        {0.2f, 1, 2.5f, true},    // 0.05 of 0.2 s
        {0.2f, 2, 5.0f, true},    // halfway
        {0.2f, 4, 10.0f, false},  // done: the source is dropped
        {0.0f, 1, 10.0f, false},  // a cut
        {-1.0f, 1, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " after " << c.frames);
        Rig rig;
        rig.play(Animator(clip_of(30, {hold_x("Arm", 0)}), kLoop));
        rig.frames(1);
        play_blended(rig.animator(), clip_of(30, {hold_x("Arm", 10)}), kOnce, c.blend);
        EXPECT_EQ(rig.animator().main.time, 0.0f);
        EXPECT_EQ(rig.animator().main.mode, kOnce);
        EXPECT_EQ(rig.animator().blend.has_value(), c.blend > 0.0f);
        rig.frames(c.frames);
        EXPECT_NEAR(rig.at(rig.arm).x, c.x, 1e-4f);
        EXPECT_EQ(rig.animator().blend.has_value(), c.source_kept);
    }
}

TEST(Animator, UpperBodyTakesOnlyTheSpineAndBelowAndFadesOut) {
    Rig rig;
    rig.play(Animator(clip_of(30, {hold_x("Arm", 1), hold_x("Leg", 1)}), kLoop));
    const ClipRef shot = clip_of(30, {hold_x("Arm", 20), hold_x("Leg", 20)});
    play_upper(rig.animator(), shot, kLoop, 0.0f);
    EXPECT_EQ(upper_state(rig.animator()), UpperState::Playing);
    rig.frames(1);
    EXPECT_NEAR(rig.at(rig.arm).x, 20.0f, 1e-4f);  // under the spine: the upper clip
    EXPECT_NEAR(rig.at(rig.leg).x, 1.0f, 1e-4f);   // not under it: the main clip

    fade_upper(rig.animator());
    EXPECT_EQ(upper_state(rig.animator()), UpperState::Fading);
    rig.frames(1);  // 0.05 of 0.08 s faded
    EXPECT_NEAR(rig.at(rig.arm).x, 1.0f + 19.0f * (1.0f - 0.05f / 0.08f), 1e-3f);
    fade_upper(rig.animator());  // already fading: the fade is not restarted
    rig.frames(1);
    EXPECT_EQ(upper_state(rig.animator()), UpperState::None);
    EXPECT_NEAR(rig.at(rig.arm).x, 1.0f, 1e-4f);
}

TEST(Animator, UpperBodyBlendsInAndSpeedsRelativeToMain) {
    Rig rig;
    rig.play(Animator(clip_of(30, {hold_x("Arm", 0)}), kLoop));
    Animator& a = rig.animator();
    a.speed = 2.0f;
    a.upper_speed = 0.5f;
    play_upper(a, clip_of(30, {ramp_x("Arm", 30, 100)}), kLoop, 0.1f);
    EXPECT_EQ(a.upper->speed, 1.0f);
    EXPECT_EQ(a.upper->play.time, 0.0f);
    rig.frames(1);
    const UpperSlot& u = *rig.animator().upper;
    EXPECT_NEAR(u.play.time, kStep * 2.0f * 0.5f, 1e-5f);
    // Half of the 0.1 s blend-in: halfway between 0 and the upper clip's pose.
    EXPECT_NEAR(rig.at(rig.arm).x, 0.5f * (100.0f + u.play.time * 30.0f), 1e-3f);
}

TEST(Animator, UpperClipPlayedOnceFadesAtItsEnd) {
    Rig rig;
    rig.play(Animator(clip_of(30, {hold_x("Arm", 0)}), kLoop));
    play_upper(rig.animator(), clip_of(3, {hold_x("Arm", 5)}), kOnce, 0.0f);  // 0.1 s
    rig.frames(2);
    EXPECT_EQ(upper_state(rig.animator()), UpperState::Fading);
    rig.frames(2);
    EXPECT_EQ(upper_state(rig.animator()), UpperState::None);
    EXPECT_NEAR(rig.at(rig.arm).x, 0.0f, 1e-4f);
}

// The root bone walks 30 units along z and 6 along x over a 1 s loop, bobbing up and down.
ClipRef walk() {
    elu::Track t;
    t.node = "Bip01";
    t.position = {{0, {0, 90, 0}}, {15, {3, 95, 15}}, {30, {6, 90, 30}}};
    return clip_of(30, {t});
}

TEST(Animator, RootMotionAccumulatesAcrossLoops) {
    Rig rig;
    rig.play(Animator(walk(), kLoop));
    rig.frames(30);  // 1.5 s: one wrap
    const glm::vec3 m = rig.animator().root_motion;
    EXPECT_NEAR(m.z, 45.0f, 1e-2f);
    EXPECT_NEAR(m.x, 9.0f, 1e-2f);
    EXPECT_EQ(m.y, 0.0f);

    // The reader zeroes it; the next frame brings one frame's worth.
    rig.animator().root_motion = glm::vec3(0.0f);
    rig.frames(1);
    EXPECT_NEAR(rig.animator().root_motion.z, 1.5f, 1e-3f);
}

TEST(Animator, RootMotionOfAClipPlayedOnceStopsAtItsEnd) {
    Rig rig;
    rig.play(Animator(walk(), kOnce));
    rig.frames(30);
    EXPECT_NEAR(rig.animator().root_motion.z, 30.0f, 1e-2f);
}

TEST(Animator, RootPinning) {
    struct Case {
        bool horizontal, vertical;
        glm::vec3 at;  // the root bone at 0.5 s, where the track says (3, 95, 15)
    };
    const Case cases[] = {
        {true, false, {0, 95, 0}},
        {true, true, {0, 90, 0}},
        {false, false, {3, 95, 15}},
        {false, true, {3, 90, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical);
        Rig rig;
        Animator a(walk(), kLoop);
        a.pin_horizontal = c.horizontal;
        a.pin_vertical = c.vertical;
        rig.play(std::move(a));
        rig.frames(10);
        const glm::vec3 p = rig.at(rig.bip);
        EXPECT_NEAR(p.x, c.at.x, 1e-3f);
        EXPECT_NEAR(p.y, c.at.y, 1e-3f);
        EXPECT_NEAR(p.z, c.at.z, 1e-3f);
    }
}

TEST(Animator, PitchTurnsTheSpineUp) {
    Rig rig;
    rig.play(Animator(clip_of(30, {}), kLoop));
    rig.animator().pitch = 3.0f;  // kept to 1
    rig.frames(1);
    const glm::quat q = rig.app.world().get<Transform>(rig.spine)->rotation;
    const glm::vec3 forward = q * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.y, std::sin(1.0f), 1e-4f);  // looking up
    EXPECT_EQ(rig.app.world().get<Transform>(rig.bip)->rotation, glm::quat(1, 0, 0, 0));
}

// Counts the frames in which NodeAlpha of the arm was added or changed.
struct AlphaWrites {
    int count = 0;
};
void count_alpha_writes(engine::Query<Entity, engine::Changed<NodeAlpha>> q,
                        engine::ResMut<AlphaWrites> writes) {
    writes->count += static_cast<int>(q.count());
}

TEST(Animator, NodeAlphaFollowsTheOpacityTrackAndIsWrittenOnlyOnChange) {
    Rig rig;
    rig.app.init_resource<AlphaWrites>();
    rig.app.add_systems(engine::Last, count_alpha_writes);
    elu::Track fade;
    fade.node = "Arm";
    fade.opacity = {{0, 1.0f}, {30, 0.0f}};
    rig.play(Animator(clip_of(30, {fade}), kOnce));
    rig.frames(10);  // 0.5 s
    const NodeAlpha* alpha = rig.app.world().get<NodeAlpha>(rig.arm);
    ASSERT_NE(alpha, nullptr);
    EXPECT_NEAR(alpha->value, 0.5f, 1e-4f);
    EXPECT_EQ(rig.app.world().get<NodeAlpha>(rig.leg), nullptr);  // no opacity keys

    rig.animator().speed = 0.0f;
    rig.frames(1);  // the last write lands
    const int before = rig.app.world().resource<AlphaWrites>()->count;
    rig.frames(5);
    EXPECT_EQ(rig.app.world().resource<AlphaWrites>()->count, before);

    // A clip without opacity brings a faded node back to opaque.
    play_blended(rig.animator(), clip_of(30, {}), kLoop, 0.0f);
    rig.frames(2);
    EXPECT_EQ(rig.app.world().get<NodeAlpha>(rig.arm)->value, 1.0f);
}

TEST(Animator, ZeroFrameClipAndNoClipDoNotBreak) {
    Rig rig;
    rig.play(Animator(clip_of(0, {hold_x("Arm", 4)}), kLoop));
    rig.frames(3);
    EXPECT_EQ(rig.animator().main.time, 0.0f);
    EXPECT_NEAR(rig.at(rig.arm).x, 4.0f, 1e-5f);
    play_blended(rig.animator(), nullptr, kLoop, 0.1f);
    rig.frames(3);
    EXPECT_EQ(rig.at(rig.arm), glm::vec3(10, 0, 0));
}

TEST(Animator, ANodeDespawnedWhilePlayingIsDroppedAndTheRestKeepTheirRest) {
    Rig rig;
    rig.play(Animator(clip_of(30, {ramp_x("Arm", 30), hold_x("Leg", 3)}), kLoop));
    rig.frames(2);
    rig.app.world().despawn(rig.leg);
    rig.frames(2);  // the frame that misses the node looks the nodes up again
    play_blended(rig.animator(), clip_of(30, {}), kLoop, 0.0f);
    rig.frames(1);
    EXPECT_EQ(rig.at(rig.arm), glm::vec3(10, 0, 0));  // the rest it had before posing
    EXPECT_EQ(rig.animator().cache.nodes.size(), 3u);
}

TEST(Animator, LoopWords) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"loop", 0}, {"onceidle", 2}, {"lonceidle", 2}, {"onceLowerbody", 3},
        {"Loop", 1}, {"", 1},         {"once", 1},
    };
    for (const auto& [word, mode] : cases) EXPECT_EQ(loop_mode_of(word), mode) << word;
}

}  // namespace
}  // namespace vorl::anim
