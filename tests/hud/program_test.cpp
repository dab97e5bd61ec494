// The HUD in the program's screenshots, and a data set without one of its images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/image/image.hpp"
#include "support/program.hpp"

namespace fs = std::filesystem;
using test_support::build_dir;
using test_support::run;

namespace {

struct Shots : ::testing::Test {
    static void SetUpTestSuite() {
        sample_ = fs::temp_directory_path() / ("vorl-hud-sample-" + std::to_string(::getpid()));
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + sample_.string()).code, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(sample_); }
    void SetUp() override {
        out_ = fs::temp_directory_path() / ("vorl-hud-out-" + std::to_string(::getpid()));
        fs::create_directories(out_);
        std::ofstream(out_ / "profile.txt") << "gfx_aniso=1\ngfx_aa=off\ngfx_tonemap=none\n";
    }
    void TearDown() override { fs::remove_all(out_); }
    test_support::Outcome play(const fs::path& game, const std::string& args) {
        return run("VORL_PROFILE=" + (out_ / "profile.txt").string() + " VORL_NOVSYNC=1 " +
                   build_dir() + "/vorl-play " + game.string() + " arena --bots 0 " + args);
    }
    static engine::image::Image read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        auto image = engine::image::decode(bytes, p.string(), engine::image::FileKind::Png);
        return image ? *image : engine::image::Image{};
    }
    static fs::path sample_;
    fs::path out_;
};
fs::path Shots::sample_;

}  // namespace

// The health bar of the vitals panel follows --hp: white across at full health; at 20 the left
// fifth turns red and the rest of the bar is empty.
TEST_F(Shots, TheHealthBarFollowsTheStartHealth) {
    ASSERT_EQ(play(sample_, "--hp 100 --shot " + (out_ / "full.png").string()).code, 0);
    ASSERT_EQ(play(sample_, "--hp 20 --shot " + (out_ / "low.png").string()).code, 0);
    const auto full = read(out_ / "full.png"), low = read(out_ / "low.png");
    ASSERT_EQ(full.width, 1280u);
    ASSERT_EQ(low.width, 1280u);
    // Any pixel of the bar's middle rows at column x that is white, or red.
    auto any = [](const engine::image::Image& im, unsigned x, bool red) {
        for (unsigned y = 664; y < 690; ++y) {
            const std::uint8_t* p = &im.pixels[(std::size_t(y) * im.width + x) * 4];
            if (red ? p[0] > 230 && p[1] < 90 && p[2] < 90 : p[0] > 225 && p[1] > 225 && p[2] > 225)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(any(full, 140, false));
    EXPECT_TRUE(any(full, 320, false));
    EXPECT_TRUE(any(low, 140, true));
    EXPECT_FALSE(any(low, 320, false));
    EXPECT_FALSE(any(low, 320, true));
}

// A decal texture that does not decode ends the run with exit code 1 and one line naming it.
TEST_F(Shots, AnUndecodableHudImageEndsTheRunNamingIt) {
    const fs::path game = out_ / "game";
    fs::copy(sample_, game, fs::copy_options::recursive);
    fs::create_directories(game / "sfx");
    std::ofstream(game / "sfx" / "vl_sfx_shotgun_bulletmark02.tga") << "not an image";
    const auto r = play(game, "--shot " + (out_ / "x.png").string());
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string line = "sfx/vl_sfx_shotgun_bulletmark02.tga missing or undecodable";
    const auto first = r.err.find(line);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << r.err;
}
