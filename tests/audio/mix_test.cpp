// The sound and the music on a real mix: OpenAL Soft's loopback device renders what the
// listener hears into memory, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/audio.hpp"
#include "engine/audio/fixtures.hpp"
#include "gfx/settings/settings.hpp"
#include "music/music.hpp"
#include "profile/profile.hpp"
#include "sound_world.hpp"

namespace vorl::audio {
namespace {

namespace ea = engine::audio;
constexpr std::int64_t kFrameNs = 16'666'667;
constexpr std::size_t kFrameSamples = 800;  // at the loopback's 48 kHz

struct Heard {
    double left = 0.0, right = 0.0;  // sums of squares
    double total() const { return left + right; }
};

struct Request {
    std::string name;
    bool flat = false;
    glm::vec3 at{0.0f};
};

class Mix : public testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<engine::App>();
        app->insert_resource(engine::TimeUpdateStrategy{kFrameNs});
        ea::AudioPlugin plugin;
        plugin.output = ea::OutputKind::Loopback;
        app->add_plugins(plugin);
        if (world().resource<ea::AudioOutput>()->output.silent()) GTEST_SKIP() << "no loopback";
        app->add_plugins(music::MusicPlugin{});
        const sound_test::Files files = {
            {"sound/effect/tone.wav", fixtures::wav(fixtures::tone(0.3f, 440))},
            {"sound/effect/nar01.wav", fixtures::wav(fixtures::tone(0.3f, 550))},
        };
        const pex::Index data = sound_test::index_of(files);
        Sounds sounds;
        sounds.files = index_cue_files(pex::keys(data));
        world().insert_resource(level::Level{{}, data});
        world().insert_resource(std::move(sounds));
        world().insert_resource(volumes(1.0f, 1.0f, 1.0f));
        // The match camera with the listener's two ears 0.2 m apart, looking along -z.
        world().spawn(engine::render::Camera3d{}, ea::SpatialListener::with_gap(0.2f),
                      engine::Transform{}, engine::GlobalTransform{});
        app->add_systems(engine::Update, engine::SystemConfigs([this](Sfx sfx) {
                             for (const Request& r : requests)
                                 play_named(sfx, r.name, r.flat, r.at);
                             requests.clear();
                         }));
    }

    static profile::Profile volumes(float music, float effects, float announcer) {
        profile::Profile p;
        p.graphics.sliders[gfx::kMusic] = music;
        p.graphics.sliders[gfx::kEffects] = effects;
        p.graphics.sliders[gfx::kAnnouncer] = announcer;
        return p;
    }

    engine::World& world() { return app->world(); }
    ea::Output& output() { return world().resource_mut<ea::AudioOutput>()->output; }

    // Runs a frame and renders its block of the mix.
    std::vector<float> frame() {
        std::vector<float> buf(kFrameSamples * 2);
        app->update();
        output().render(buf);
        return buf;
    }
    Heard frames(int n) {
        Heard h;
        for (int i = 0; i < n; ++i) {
            const auto buf = frame();
            for (std::size_t k = 0; k < kFrameSamples; ++k) {
                h.left += double(buf[k * 2]) * buf[k * 2];
                h.right += double(buf[k * 2 + 1]) * buf[k * 2 + 1];
            }
        }
        return h;
    }
    // One cue, heard from its start until well after its 0.3 s.
    Heard hear(Request r) {
        requests.push_back(std::move(r));
        const Heard h = frames(30);
        frames(10);
        return h;
    }

    std::unique_ptr<engine::App> app;
    std::vector<Request> requests;
};

TEST_F(Mix, APositionalCueIsLouderInTheNearEarAndFadesWithDistance) {
    const Heard right = hear({"tone", false, {3, 0, 0}});
    const Heard left = hear({"tone", false, {-3, 0, 0}});
    const Heard far = hear({"tone", false, {12, 0, 0}});
    EXPECT_GT(right.right, 4.0 * right.left);
    EXPECT_GT(left.left, 4.0 * left.right);
    EXPECT_GT(right.total(), 0.0);
    EXPECT_LT(far.total(), right.total() / 4.0);
    EXPECT_GT(far.total(), 0.0);
    EXPECT_EQ(hear({"tone", false, {41, 0, 0}}).total(), 0.0);  // beyond the 40 m
}

TEST_F(Mix, AFlatCueIsTheSameInBothEars) {
    const Heard h = hear({"tone", true, {30, 0, 0}});
    ASSERT_GT(h.total(), 0.0);
    EXPECT_NEAR(h.left / h.total(), 0.5, 0.01);
}

TEST_F(Mix, TheCapHoldsUnderABurstOfRequests) {
    for (int i = 0; i < 200; ++i) requests.push_back({"tone", false, {1, 0, float(i % 7)}});
    std::uint32_t most = 0;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        most = std::max(most, output().active_voices());
        // A new burst every frame while the first still plays.
        for (int k = 0; k < 20; ++k) requests.push_back({"tone", false, {1, 0, 0}});
    }
    EXPECT_EQ(most, std::uint32_t(kMaxLiveSounds));
}

TEST_F(Mix, TheProfilesVolumesScaleTheOutput) {
    const Heard full = hear({"tone", true});
    const Heard line = hear({"nar01", true});
    *world().resource_mut<profile::Profile>() = volumes(1.0f, 0.5f, 0.25f);
    const Heard half = hear({"tone", true});
    const Heard quarter = hear({"nar01", true});
    EXPECT_NEAR(half.total() / full.total(), 0.25, 0.02);  // amplitude 0.5: energy a quarter
    EXPECT_NEAR(quarter.total() / line.total(), 0.0625, 0.01);
}

// The strength of one frequency in the left channel of a block (Goertzel).
double strength(const std::vector<float>& block, double hz) {
    const double w = 2 * std::numbers::pi * hz / 48000.0;
    double s1 = 0, s2 = 0;
    const std::size_t n = block.size() / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const double s = block[k * 2] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(n);
}

TEST_F(Mix, MusicCrossFadesAtTheWorkedOutLevels) {
    auto want = [&](const char* name, float hz) {
        *world().resource_mut<music::Want>() =
            music::Want{name, fixtures::shared(fixtures::wav(fixtures::tone(12.0f, hz))), false};
    };
    // Reads the two tones' strengths over the next n frames.
    auto listen = [&](int n) {
        std::vector<float> all;
        for (int i = 0; i < n; ++i) {
            const auto b = frame();
            all.insert(all.end(), b.begin(), b.end());
        }
        return std::pair{strength(all, 500), strength(all, 750)};
    };
    want("a", 500);
    listen(54);
    const auto one_second = listen(12);  // frames 55-66: about 1.0 s into the fade-in
    listen(66);
    const auto full = listen(12);  // well past 2 s: level 1
    EXPECT_NEAR(one_second.first / full.first, 0.5, 0.08);
    EXPECT_NEAR(full.second / full.first, 0.0, 0.02);

    want("b", 750);
    listen(54);
    const auto crossing = listen(12);  // one second into the cross-fade: both at 0.5
    EXPECT_NEAR(crossing.first / full.first, 0.5, 0.08);
    EXPECT_NEAR(crossing.second / full.first, 0.5, 0.08);
    listen(78);
    const auto after = listen(12);
    EXPECT_NEAR(after.first / full.first, 0.0, 0.02);  // the old track is gone
    EXPECT_NEAR(after.second / full.first, 1.0, 0.08);
    // The music setting scales the music.
    *world().resource_mut<profile::Profile>() = volumes(0.5f, 1.0f, 1.0f);
    listen(6);
    EXPECT_NEAR(listen(12).second / full.first, 0.5, 0.08);
}

}  // namespace
}  // namespace vorl::audio
