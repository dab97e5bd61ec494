#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/image/image.hpp"
#include "support/systems.hpp"
#include "view/camera.hpp"
#include "view/detail/systems.hpp"
#include "view/shot.hpp"

using namespace vorl::view;

TEST(ParseShot, TakesTheFirstShotAndItsValueOut) {
    std::vector<std::string> args = {"maps", "--shot", "x.png", "--time", "3"};
    ShotArg r = parse_shot(args);
    EXPECT_EQ(r.kind, ShotArg::Kind::Path);
    EXPECT_EQ(r.path, "x.png");
    EXPECT_EQ(args, (std::vector<std::string>{"maps", "--time", "3"}));

    std::vector<std::string> only = {"--shot"};
    EXPECT_EQ(parse_shot(only).kind, ShotArg::Kind::MissingValue);
    EXPECT_EQ(only.size(), 1u);

    std::vector<std::string> dashed = {"--shot", "--weird"};
    EXPECT_EQ(parse_shot(dashed).path, "--weird");  // taken unchanged
    std::vector<std::string> none = {"--SHOT", "a"};
    EXPECT_EQ(parse_shot(none).kind, ShotArg::Kind::Absent);
}

TEST(ShotSize, ParsesWidthByHeightOrFallsBack) {
    struct Case {
        std::optional<std::string_view> value;
        Size expected;
    } cases[] = {
        {"1920x1080", {1920, 1080}},
        {"+800x+600", {800, 600}},
        {"100000x100000", {100000, 100000}},
        {"1920X1080", {}},
        {"0x720", {}},
        {"x720", {}},
        {"1920x", {}},
        {"-5x10", {}},
        {"1920x1080x1", {}},
        {"99999999999x10", {}},
        {std::nullopt, {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_shot_size(c.value), c.expected)
            << (c.value ? std::string(*c.value) : "(absent)");
}

TEST(TakeShot, SequenceFramesAndExitArithmetic) {
    // VORL_SEQ = 0.5 with a "%" path and shot frame 300: frames 270, 273, ..., 300.
    std::uint32_t l = sequence_length("0.5", "seq_%.png");
    EXPECT_EQ(l, 30u);
    int captured = 0;
    for (std::uint32_t e = 1; e <= 400; ++e) {
        if (!should_capture(e, 300, l)) continue;
        ++captured;
        EXPECT_GE(e, 270u);
    }
    EXPECT_EQ(captured, 11);
    // Without "%" no sequence; with L = 0 exactly the shot frame.
    EXPECT_EQ(sequence_length("0.5", "out.png"), 0u);
    EXPECT_TRUE(should_capture(120, 120, 0));
    EXPECT_FALSE(should_capture(119, 120, 0));
    EXPECT_FALSE(should_capture(121, 120, 0));
    // Saturation and rejects.
    EXPECT_EQ(sequence_length("inf", "a%.png"), 4294967295u);
    EXPECT_EQ(sequence_length("-1", "a%.png"), 0u);
    EXPECT_EQ(sequence_length("nan", "a%.png"), 0u);
    // Beyond a float's range: too small is 0, too large infinite.
    EXPECT_EQ(sequence_length("1e-50", "a%.png"), 0u);
    EXPECT_EQ(sequence_length("1e-400", "a%.png"), 0u);
    EXPECT_EQ(sequence_length("1e39", "a%.png"), 4294967295u);
    EXPECT_EQ(sequence_length("-1e39", "a%.png"), 0u);
    EXPECT_EQ(sequence_length("junk", "a%.png"), 0u);
    // Undecided shot frame: every third frame while a sequence is asked for, else nothing.
    EXPECT_TRUE(should_capture(6, kUndecided, 30));
    EXPECT_FALSE(should_capture(7, kUndecided, 30));
    EXPECT_FALSE(should_capture(6, kUndecided, 0));
}

TEST(TakeShot, FileNamesAndDelays) {
    EXPECT_EQ(capture_name("a%b%.jpg", 7), "a00007b00007.jpg");
    EXPECT_EQ(capture_name("f%.png", 123456), "f123456.png");
    EXPECT_EQ(capture_name("plain.png", 42), "plain.png");
    EXPECT_EQ(frames_of(2.0), 120u);
    EXPECT_EQ(frames_of(0.5 / 60.0), 1u);  // half away from zero
    EXPECT_EQ(frames_of(-3), 0u);
    EXPECT_EQ(frames_of(1e12), 4294967295u);
}

namespace {

// take_shot run frame by frame on a bare world, as the screenshot runner drives it.
struct ShotWorld {
    engine::World w;
    test_support::Sys take = test_support::add_system(w, &take_shot);
    ShotWorld() {
        ::unsetenv("VORL_SEQ");
        w.insert_resource(Shot{"out.png", 0, 120});
        w.insert_resource(engine::Messages<engine::AppExit>{});
        w.insert_resource(engine::Assets<engine::render::Image>{});
    }
    engine::Entity camera(bool image_target) {
        engine::render::Camera cam;
        if (image_target)
            cam.target.image = w.resource_mut<engine::Assets<engine::render::Image>>()->add(
                engine::image::render_target(4, 4));
        return w.spawn(engine::render::Camera3d{}, cam);
    }
    // One run: whether it asked for a capture and whether it asked to exit.
    std::pair<bool, bool> run() {
        const std::size_t before = engine::Query<const engine::render::Screenshot&>(w).count();
        std::uint64_t from = exits_seen;
        take.run();
        w.flush_commands();
        const auto exits = w.resource<engine::Messages<engine::AppExit>>()->collect(from);
        exits_seen = from;
        return {engine::Query<const engine::render::Screenshot&>(w).count() > before,
                !exits.empty()};
    }
    std::uint32_t frame() { return w.resource<Shot>()->frame; }
    std::uint64_t exits_seen = 0;
};

}  // namespace

// Only frames with exactly one 3-D camera count; that camera's image is captured at counted frame
// 120 alone, and the exit is asked for at 180 alone, with success.
TEST(TakeShot, CountsFramesOfOneCameraCapturesAt120AndExitsAt180) {
    ShotWorld s;
    EXPECT_EQ(s.run(), std::make_pair(false, false));  // no camera
    const engine::Entity a = s.camera(true);
    const engine::Entity b = s.camera(true);
    EXPECT_EQ(s.run(), std::make_pair(false, false));  // two cameras
    EXPECT_EQ(s.frame(), 0u);
    s.w.despawn(b);
    (void)a;
    std::vector<std::uint32_t> captures, exits;
    for (int i = 0; i < 200; ++i) {
        auto [captured, exited] = s.run();
        if (captured) captures.push_back(s.frame());
        if (exited) exits.push_back(s.frame());
    }
    EXPECT_EQ(captures, (std::vector<std::uint32_t>{120}));
    EXPECT_EQ(exits, (std::vector<std::uint32_t>{180}));
    std::uint64_t from = 0;
    EXPECT_EQ(s.w.resource<engine::Messages<engine::AppExit>>()->collect(from).at(0)->code, 0);

    // A camera that draws to a window: frames count, nothing is captured, no exit comes.
    ShotWorld window;
    window.camera(false);
    bool anything = false;
    for (int i = 0; i < 200; ++i) {
        auto [captured, exited] = window.run();
        anything |= captured || exited;
    }
    EXPECT_EQ(window.frame(), 200u);
    EXPECT_FALSE(anything);
}
