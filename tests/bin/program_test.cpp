// Runs the program on the generated sample data set, as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "engine/audio/fixtures.hpp"
#include "engine/image/image.hpp"
#include "mkdata.hpp"
#include "pex/pex.hpp"
#include "pex/temp_game.hpp"
#include "support/damage.hpp"
#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

using test_support::build_dir;
using test_support::Outcome;
using test_support::run;
using test_support::write_fast_profile;

std::pair<unsigned, unsigned> png_size(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    unsigned char h[24] = {};
    f.read(reinterpret_cast<char*>(h), 24);
    auto be = [&](int at) {
        return (unsigned(h[at]) << 24) | (unsigned(h[at + 1]) << 16) | (unsigned(h[at + 2]) << 8) |
               h[at + 3];
    };
    return {be(16), be(20)};
}

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sample_ = fs::temp_directory_path() / ("vorl-sample-" + std::to_string(::getpid()));
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + sample_.string()).code, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(sample_); }
    void SetUp() override {
        out_ = fs::temp_directory_path() /
               ("vorl-out-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(out_);
        fs::create_directories(out_);
        // Beside the output folder, whose files some tests count.
        fast_ = out_.string() + "-fast.txt";
        write_fast_profile(fast_);
    }
    void TearDown() override {
        fs::remove_all(out_);
        fs::remove(fast_);
    }
    // Runs the program with a profile of its own: without one given, the quick graphics.
    std::string play(const std::string& env, const std::string& args) {
        const std::string profile =
            env.find("VORL_PROFILE=") == std::string::npos ? " VORL_PROFILE=" + fast_.string() : "";
        return env + profile + " VORL_NOVSYNC=1 " + build_dir() + "/vorl-play " + args;
    }
    static fs::path sample_;
    fs::path out_, fast_;
};
fs::path Program::sample_;

}  // namespace

TEST_F(Program, ShotOfTheArenaHasTheRequestedSize) {
    fs::path shot = out_ / "x.png";
    Outcome r = run(play("", sample_.string() + " arena --shot " + shot.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(fs::exists(shot)) << r.err;
    EXPECT_EQ(png_size(shot), std::make_pair(1280u, 720u));
    EXPECT_NE(r.err.find("Screenshot saved to " + shot.string()), std::string::npos);
    // Loading details are for verbose runs only.
    EXPECT_EQ(r.err.find(", decodes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("pex: mounted"), std::string::npos) << r.err;

    // The probes' reports come with the small shot, drawn with the standard settings.
    fs::path small = out_ / "small.png";
    r = run(play("VORL_PROFILE=" + (out_ / "standard.txt").string() +
                     " VORL_SHOT_SIZE=320x200 VORL_FRAMETIMES=1 VORL_GPUTIME=1",
                 sample_.string() + " arena --shot " + small.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(png_size(small), std::make_pair(320u, 200u));
    for (const char* line :
         {"\n[perf] load: frames=90 ", "\n[perf] play: frames=", "\n[perf] play main-thread work: ",
          "\n[perf] main schedules p50/p99 ms: First=",
          "\n[perf] asset Modified events per frame: ",
          "\n[perf] gpu passes (avg ms, top-level sum ", "\n[perf]   ",
          "\n[perf] render schedule p50/p99 ms: total=", "\n[perf] scene: entities=",
          "\n[perf] mesh entities by root: ", "\n[perf] changed per frame: Transform=",
          "\n[perf] Transform changed in the last frame by root: "})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << " in:\n" << r.err;
}

TEST_F(Program, SequenceWritesTheFramesBeforeTheShot) {
    Outcome r = run(
        play("VORL_SEQ=0.1", sample_.string() + " arena --shot " + (out_ / "seq_%.png").string()));
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The last three files are the shot frame and the two frames 3 and 6 before it.
    ASSERT_GE(names.size(), 3u);
    auto frame = [](const std::string& n) { return std::stoi(n.substr(4, n.size() - 8)); };
    int last = frame(names.back());
    EXPECT_EQ(frame(names[names.size() - 2]), last - 3);
    EXPECT_EQ(frame(names[names.size() - 3]), last - 6);
}

TEST_F(Program, SequenceTooShortForAFloatIsAUsageError) {
    Outcome r = run(
        play("VORL_SEQ=1e-50", sample_.string() + " arena --shot " + (out_ / "s_%.png").string()));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("VORL_SEQ 1e-50 is too small for a 32-bit float"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 0);
}

TEST_F(Program, ExitCodes) {
    const std::string arena_shot = sample_.string() + " arena --shot " + (out_ / "a.png").string();
    struct Case {
        std::string env;
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        {"", "--shot", 2, "usage: vorl-play"},
        {"", sample_.string() + " nowhere --shot " + (out_ / "n.png").string(), 2,
         "no map named nowhere; the game folder has the maps annex, arena, blitzkrieg, "
         "quest_crypt, quest_gate, quest_hall, quest_keep, quest_yard, tiers, yard"},
        // Option values that would play a broken or endless match end before it is built.
        {"", arena_shot + " --loadout 2010000,999", 2,
         "vorl-play: --loadout: no item 999 in the item catalogue"},
        {"", arena_shot + " --bots 100000", 2, "--bots: 100000 is more than 128"},
        {"", arena_shot + " --script w:1e30", 2,
         "--script: the steps last more than 35000000 seconds"},
        {"", out_.string() + " arena --shot " + (out_ / "e.png").string(), 1, out_.string()},
        {"", (out_ / "missing").string() + " arena", 1, "missing"},
        {"DISPLAY= WAYLAND_DISPLAY=", sample_.string() + " arena", 1,
         "vorl-play: no display to open a window on"},
        {"", "--bots lots", 2, "--bots: bad number lots"},
        {"", "--join 127.0.0.1:99999", 2, "vorl-play: --join: 127.0.0.1:99999: the port must"},
        {"", "--join nonsense", 2, "vorl-play: --join: nonsense is not lan or an address"},
        {"", arena_shot + " --time -1", 2, "--time: negative value -1"},
        {"", arena_shot + " --time 1e9", 2, "--time: at most 35000000 seconds"},
        // A size the renderer accepts but cannot draw: its error ends the run, not a black file.
        // The standard settings (a profile not there yet) need a linear picture of that size.
        {"VORL_PROFILE=" + (out_ / "standard.txt").string() + " VORL_SHOT_SIZE=16384x16384",
         arena_shot, 1, "the screenshot cannot be drawn"},
    };
    for (const auto& c : cases) {
        Outcome r = run(play(c.env, c.args));
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    Outcome help = run(play("", "--help"));
    EXPECT_EQ(help.code, 0);
}

// Damaged data-set files, in the archives (a CRC-32 that does not match) and as loose files that
// replace archive entries: each is named in one warning line, and the match is still shown.
TEST_F(Program, DamagedFilesAreNamedOnceAndTheMatchGoesOn) {
    const fs::path game = out_ / "game";
    fs::copy(sample_, game, fs::copy_options::recursive);
    const struct {
        const char* archive;
        const char* entry;
    } spoiled[] = {
        {"maps.pex", "arena/wall_brick.png"}, {"maps.pex", "arena/flag.xml"},
        {"model.pex", "props/pole.png"},      {"model.pex", "props/fan_spin.elu.ani"},
        {"model.pex", "props/fan_metal.dds"}, {"sound.pex", "effect/mouse_click.wav"},
    };
    for (const auto& s : spoiled) {
        std::ifstream in(game / s.archive, std::ios::binary);
        vorl::pex::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        ASSERT_TRUE(vorl::pex::test::spoil_crc(bytes, s.entry)) << s.entry;
        std::ofstream(game / s.archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::vector<uint8_t> png =
        *engine::image::encode_png_rgb(engine::image::solid(32, 32, 9, 9, 9));
    const std::vector<uint8_t> jpeg =
        *engine::image::encode_jpeg_rgb(engine::image::solid(32, 32, 9, 9, 9));
    std::vector<uint8_t> bmp_claim = {
        'B', 'M', 54, 0, 0,    0, 0, 0, 0,    0, 54, 0, 0, 0,  40,
        0,   0,   0,  0, 0x20, 0, 0, 0, 0x20, 0, 0,  1, 0, 24, 0};  // 8192x8192
    bmp_claim.resize(54);
    std::vector<uint8_t> ogg_head =
        fixtures::encode(fixtures::tone(0.5f), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    ogg_head.resize(80);
    std::vector<uint8_t> tga_claim(18);
    tga_claim[2] = 2, tga_claim[13] = 0x20, tga_claim[15] = 0x20, tga_claim[16] = 24;
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
    } loose[] = {
        {"maps/arena/water.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"maps/arena/ground_tiles.bmp", bmp_claim},
        {"maps/arena/glass_pane.tga", tga_claim},
        {"model/props/flag_cloth.tga", tga_claim},
        {"maps/arena/crate_wood.jpg", {}},
        {"model/props/arena_sky.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 20)},
        // Ogg cut in its headers, where the sound library leaks what it set up (suppressed).
        {"sound/effect/mouse_over.wav", ogg_head},
    };
    for (const auto& l : loose) {
        fs::create_directories((game / l.file).parent_path());
        std::ofstream(game / l.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(l.bytes.data()), std::streamsize(l.bytes.size()));
    }

    const fs::path shot = out_ / "damaged.png";
    Outcome r = run(play("", game.string() + " arena --shot " + shot.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    auto lines_naming = [&](const std::string& file) {
        std::size_t n = 0;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);) n += line.find(file) != std::string::npos;
        return n;
    };
    for (const auto& s : spoiled) {
        const std::string key =
            std::string(s.archive).substr(0, std::string(s.archive).size() - 4) + "/" + s.entry;
        EXPECT_EQ(lines_naming(key + ": CRC-32 mismatch"), 1u) << key << "\n" << r.err;
    }
    for (const auto& l : loose) EXPECT_EQ(lines_naming(l.file), 1u) << l.file << "\n" << r.err;
}

TEST_F(Program, ShotThatCannotBeSavedIsRefusedBeforeTheMatchLoads) {
    for (const std::string& name :
         {(out_ / "no/such/folder/x.png").string(), (out_ / "x.gif").string()}) {
        Outcome r = run(play("", sample_.string() + " arena --shot " + name));
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err.rfind("vorl-play: --shot: " + name + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("pex: mounted"), std::string::npos) << r.err;
    }
}

namespace {

engine::image::Image read_png(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto im = engine::image::decode(bytes, p.string());
    EXPECT_TRUE(im.ok()) << p;
    return im.ok() ? *im : engine::image::Image{};
}

std::string read_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

// A two-second match ends with its panel in the picture (the hazard strip along the top, the
// scene darkened under it) and its result cues, and the profile it wrote is read back unchanged by
// the next run, whose match does not end.
TEST_F(Program, TimedMatchEndsWithItsPanelAndKeepsTheProfile) {
    const fs::path profile = out_ / "profile.txt";
    write_fast_profile(profile);
    const std::string env = "VORL_PROFILE=" + profile.string();
    const fs::path ended = out_ / "ended.png", running = out_ / "running.png";
    Outcome r = run(
        play(env, sample_.string() + " arena --time-limit 2 --time 3 --shot " + ended.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string written = read_text(profile);
    ASSERT_FALSE(written.empty()) << r.err;
    // The result's experience is booked before the end panel's cues, which therefore include
    // the bar.
    EXPECT_NE(r.err.find("ui sound: play result_mark_draw\nui sound: play result_bar"),
              std::string::npos)
        << r.err;

    r = run(play(env, sample_.string() + " arena --shot " + running.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_text(profile), written);

    const engine::image::Image end = read_png(ended), live = read_png(running);
    ASSERT_EQ(end.width, 1280u);
    ASSERT_EQ(live.width, 1280u);
    auto px = [](const engine::image::Image& im, unsigned x, unsigned y) {
        return im.pixels.data() + (size_t(y) * im.width + x) * 4;
    };
    // Orange then near-black stripes along the top edge, 14 px wide.
    bool orange = false, black = false;
    for (unsigned x = 0; x < 56; ++x) {
        const uint8_t* p = px(end, x, 3);
        orange |= p[0] > 200 && p[1] > 80 && p[1] < 130 && p[2] < 60;
        black |= p[0] < 30 && p[1] < 30 && p[2] < 30;
    }
    EXPECT_TRUE(orange && black);
    // The floor in the middle is darker under the panel's veil than in the running match.
    auto sum = [&](const engine::image::Image& im) {
        int s = 0;
        for (unsigned x = 600; x < 680; x += 8) s += px(im, x, 420)[1];
        return s;
    };
    EXPECT_LT(sum(end) * 10, sum(live) * 8);
}

// The player's character stands in the match camera's picture, in the tint its look gives it:
// seen from behind over its right shoulder, left of the middle and below it, the chest dyed
// lime. Its green is found where it stands and nowhere beside it.
TEST_F(Program, ThePlayersCharacterStandsInTheShotInItsTint) {
    const fs::path shot = out_ / "player.png";
    Outcome r = run(play("VORL_SHOT_SIZE=640x360", sample_.string() +
                                                       " arena --at 0,-400,0 --yaw 180"
                                                       " --look '0,0,0,0,0,0;0,0,8,0,0,0' --shot " +
                                                       shot.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const engine::image::Image im = read_png(shot);
    ASSERT_EQ(im.width, 640u);
    auto lime = [&](unsigned x0, unsigned x1) {
        int n = 0;
        for (unsigned y = 200; y < 260; ++y)
            for (unsigned x = x0; x < x1; ++x) {
                const uint8_t* p = im.pixels.data() + (size_t(y) * im.width + x) * 4;
                n += p[1] > p[0] + 10 && p[1] > p[2] + 10;
            }
        return n;
    };
    EXPECT_GT(lime(260, 300), 150) << r.err;  // the chest, just left of the middle
    EXPECT_LT(lime(100, 140), 5);             // the scene beside it
    EXPECT_LT(lime(500, 540), 5);
}

// The demo's scripted match gives the same picture, byte for byte, whether the schedules run their
// systems side by side or one after another; one seed gives both runs the same bots.
TEST_F(Program, DemoShotIsTheSameInParallelAndInSerial) {
    const fs::path parallel = out_ / "parallel.png", serial = out_ / "serial.png";
    const std::string demo =
        sample_.string() + " arena --script \"w:0.6;w+d:0.4;wait:0.5\" --shot ";
    // Both at once and at a quarter of the pixels, to keep the test short.
    const std::string size = "VORL_SHOT_SIZE=640x360 VORL_SEED=11";
    Outcome r = run("(" + play(size, demo + parallel.string()) + " 2>/dev/null) & " +
                    play(size + " VORL_SERIAL=1", demo + serial.string()) + "; wait");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string a = read_text(parallel), b = read_text(serial);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the pictures differ";
}

// The same input script gives the same picture, byte for byte; and the scripted run, jump and
// dash carry the character away from where the script-less match leaves it.
TEST_F(Program, AScriptPlaysTheSameEveryTimeAndMovesTheCharacter) {
    const std::string match = sample_.string() + " arena --at 0,-400,0 --yaw 180";
    const std::string script = " --script 'w:0.3;w+jump:0.2;w+dash:0.1;wait:0.2' --time 1.1";
    std::vector<std::string> bytes;
    for (const char* name : {"a.png", "b.png", "still.png"}) {
        const fs::path shot = out_ / name;
        const std::string moves = std::string(name) == "still.png" ? " --time 1.1" : script;
        Outcome r = run(play("VORL_SHOT_SIZE=320x180", match + moves + " --shot " + shot.string()));
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream f(shot, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.back().empty()) << name;
    }
    EXPECT_TRUE(bytes[0] == bytes[1]);
    EXPECT_FALSE(bytes[0] == bytes[2]);
}

// An interrupt or a termination request ends a run like a closed window: code 0, the profile
// whole on the disk.
TEST_F(Program, InterruptAndTerminateEndTheRunCleanly) {
    for (const char* sig : {"INT", "TERM"}) {
        const fs::path profile = out_ / (std::string(sig) + ".txt");
        const std::string line =
            play("VORL_PROFILE=" + profile.string(),
                 sample_.string() + " arena --time 30 --shot " + (out_ / "never.png").string());
        // The first frame writes the profile; by then the run takes interrupts.
        const std::string wait_for_profile =
            "for i in $(seq 600); do [ -s " + profile.string() + " ] && break; sleep 0.1; done";
        Outcome r = run("sh -c '" + line + " & p=$!; " + wait_for_profile + "; sleep 0.5; kill -" +
                        sig + " $p; wait $p'");
        EXPECT_EQ(r.code, 0) << sig << "\n" << r.err;
        EXPECT_NE(r.err.find("engine: interrupted; exiting"), std::string::npos) << r.err;
        EXPECT_NE(read_text(profile).find("bounty="), std::string::npos) << sig;
        EXPECT_FALSE(fs::exists(out_ / "never.png"));
    }
}

// The profile is read once per run: an expired rental is named once.
TEST_F(Program, TheProfileIsLoadedOnce) {
    const fs::path profile = out_ / "profile.txt";
    std::ofstream(profile) << "rented=5:10\nowned=5\n";
    const std::string line = play("VORL_PROFILE=" + profile.string() + " VORL_LOG=debug",
                                  sample_.string() + " arena --shot " + (out_ / "p.png").string());
    Outcome r = run("sh -c '" + line + " 1>&2'");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expired = "profile: rental of item 5 expired and was removed";
    const std::size_t first = r.err.find(expired);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(expired, first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", decodes"), std::string::npos);  // VORL_LOG=debug shows them
}

namespace {

using namespace test_support::damage;

}  // namespace

// Damaged character, weapon and effect files, each a loose file over the archive's entry: the run
// ends with the code and a line that names the file and what is wrong with it, and no picture.
TEST_F(Program, DamagedCharacterWeaponAndEffectFilesEndTheRunNamingTheFile) {
    const fs::path game = out_ / "game";
    fs::copy(sample_, game, fs::copy_options::recursive);
    auto index = vorl::pex::open(sample_);
    ASSERT_TRUE(index) << index.error().text;
    auto original = [&](const std::string& file) {
        auto bytes = vorl::pex::read(*index, file);
        EXPECT_TRUE(bytes) << file;
        return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes();
    };
    const std::string base = "model/man/heroman1.elu", idle = "model/man/ani/idle.ani",
                      katana = "model/weapon/katana01.elu", list = "model/man/heroman1.xml";
    struct Case {
        std::string file;
        std::function<Bytes(Bytes)> damage;
        std::string says;        // on the line that names the file
        std::string shown = "";  // how the line names it, when not by its path
        std::string args = "";
        int code = 1;
    };
    const Case cases[] = {
        // The character: its base model (the ways a model can be damaged are the spawn's table),
        // the idle clip of the first weapon, the character list and the list of lists.
        {base, cut, ": elu: truncated"},
        {idle, cut, "could not be loaded"},
        {list, cut, ""},
        {list, [](Bytes b) { return replaced(b, "motion_type=\"1\"", "motion_type=\"x\""); },
         ": bad motion_type"},
        {"model/character.xml",
         [](Bytes) {
             return Bytes{'<', 'X'};
         },
         ""},
        // The weapon model and its tables; an item of the command line that is no weapon.
        {katana, cut, ": elu: "},
        {"model/weapon.xml",
         [](Bytes b) {
             return replaced(b, "weapon_motion_type=\"1\"", "weapon_motion_type=\"?\"");
         },
         "is not a number", "weapon.xml: "},
        {"system/zitem.xml", cut, "", "zitem.xml"},
        {katana, [](Bytes b) { return b; }, "3000001", "--loadout", "--loadout 3000001", 2},
        // The effect list.
        {"sfx/effect_list.xml", [](Bytes b) { return replaced(b, "<AddBaseModel", "<Nothing"); },
         ": no AddBaseModel", "effect_list.xml: "},
    };
    for (const Case& c : cases) {
        const fs::path loose = game / c.file;
        fs::create_directories(loose.parent_path());
        const Bytes bytes = c.damage(original(c.file));
        std::ofstream(loose, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const fs::path shot = out_ / "damaged.png";
        Outcome r =
            run(play("", game.string() + " arena --bots 0 --shot " + shot.string() + " " + c.args));
        fs::remove(loose);
        EXPECT_EQ(r.code, c.code) << c.file << " " << c.says << "\n" << r.err;
        EXPECT_FALSE(fs::exists(shot)) << c.file << " " << c.says;
        fs::remove(shot);
        bool named = false;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);)
            named |= line.find(c.shown.empty() ? c.file : c.shown) != std::string::npos &&
                     line.find(c.says) != std::string::npos;
        EXPECT_TRUE(named) << c.file << " " << c.says << "\n" << r.err;
    }

    // Equipped items of the profile that cannot be armed end the run the same way, naming it.
    std::ofstream(fast_, std::ios::app) << "equipped=999,2050000,2100001,0,0,0,0,0,0\n";
    Outcome r =
        run(play("", sample_.string() + " arena --bots 0 --shot " + (out_ / "gear.png").string()));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("no item 999 (the items of the profile " + fast_.string() + ")"),
              std::string::npos)
        << r.err;
}

// Without a map the menu opens, on the page the command line asks for, and a screenshot run
// photographs it; VORL_MENU_START presses its start button, which plays the menu's map.
TEST_F(Program, TheMenuOpensOnTheRequestedPageAndStartsItsMatch) {
    for (const char* page :
         {"match", "player", "shop", "inventory", "clan", "controls", "graphics"}) {
        const fs::path shot = out_ / (std::string(page) + ".png");
        Outcome r = run(play("VORL_MENU_AT=0.2", sample_.string() + " --menu-page " + page +
                                                     " --shot " + shot.string()));
        EXPECT_EQ(r.code, 0) << page << "\n" << r.err;
        EXPECT_TRUE(fs::exists(shot)) << page;
        EXPECT_EQ(r.err.find("no effect yet"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("conflicting access"), std::string::npos) << r.err;
    }
    const fs::path shot = out_ / "started.png";
    Outcome r = run(play("VORL_MENU_START=0.1", sample_.string() + " --shot " + shot.string()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    // The match of the menu's first map was loaded and drawn.
    EXPECT_NE(r.err.find("Screenshot saved to " + shot.string()), std::string::npos) << r.err;
}

// A data set whose interface archive lacks the logo, and only the logo: the menu cannot be drawn,
// and the run ends naming the file.
TEST_F(Program, AMissingLogoEndsTheRunNamingIt) {
    mkdata::Tree tree;
    mkdata::run_contents(tree);
    ASSERT_EQ(tree.files.erase("interface/default/vorl_logo_hq.png"), 1u);
    const fs::path game = out_ / "game";
    ASSERT_TRUE(mkdata::pack(tree, game).ok());
    Outcome r =
        run(play("VORL_MENU_AT=0.2", game.string() + " --shot " + (out_ / "menu.png").string()));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("interface/default/vorl_logo_hq.png missing"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out_ / "menu.png"));
}

// VORL_INV_SELL sells the selected inventory row once, in a screenshot run on the named profile,
// which then holds the new bounty and no longer the item; the shop and inventory pages open
// without schedule conflicts.
TEST_F(Program, TheStartUpSaleSellsFromTheNamedProfileAndSavesIt) {
    const fs::path profile = out_ / "seller.txt";
    write_fast_profile(profile);
    std::ofstream(profile, std::ios::app) << "bounty=1000\nowned=2010000,2050000,2050001,2100001\n"
                                             "equipped=2010000,2050001,2100001,0,0,0,0,0,0\n";
    const fs::path shot = out_ / "sold.png", said = out_ / "sold.txt";
    Outcome r =
        run("(" +
            play("VORL_INV_SELL= VORL_INV_SLOT=1 VORL_MENU_AT=0.2 VORL_PROFILE=" + profile.string(),
                 sample_.string() + " --menu-page inventory --shot " + shot.string()) +
            " >" + said.string() + ")");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string out = read_text(said);
    EXPECT_NE(out.find("shop: sold Pistol (2050000) for 100 bounty -> bounty 1100\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(r.err.find("conflicting access"), std::string::npos) << r.err;
    const std::string saved = read_text(profile);
    EXPECT_NE(saved.find("bounty=1100\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("owned=2010000,2050001,2100001\n"), std::string::npos) << saved;
}
