// The combo: the chimes' sizes, peaks and silent ends, the WAV header, the heat colour, the
// tracker over tables of hit and kill sequences, the chimes it plays, and the meter's floaters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio.hpp"
#include "hud/combo/combo.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::combo;
using engine::Entity;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

TEST(ComboChimes, SizesPeaksAndSilentEnds) {
    const std::size_t samples[9] = {3969, 22050, 26460, 17640, 52920, 60637, 68355, 76072, 83790};
    for (std::size_t i = 0; i < 9; ++i) {
        const std::vector<float> v = chime_samples(i);
        ASSERT_EQ(v.size(), samples[i]) << kChimeKeys[i];
        const std::vector<std::uint8_t> wav =
            i < 4 ? encode_wav(v, chime_peak(i)) : synth_stings(static_cast<std::uint32_t>(i - 4));
        ASSERT_EQ(wav.size(), 44 + 2 * samples[i]) << kChimeKeys[i];
        EXPECT_EQ(u32(wav, 4), 36 + 2 * samples[i]);
        EXPECT_EQ(u32(wav, 40), 2 * samples[i]);
        EXPECT_EQ(s16(wav, wav.size() - 2), 0) << kChimeKeys[i];  // the last sample
        // The loudest sample, unless it lies in the faded tail, is the peak at full scale.
        std::size_t loudest = 0;
        for (std::size_t j = 1; j < v.size(); ++j)
            if (std::abs(v[j]) > std::abs(v[loudest])) loudest = j;
        ASSERT_LT(loudest, v.size() - 220) << kChimeKeys[i];
        EXPECT_EQ(std::abs(s16(wav, 44 + 2 * loudest)),
                  static_cast<int>(std::lround(chime_peak(i) * 32767.0f)))
            << kChimeKeys[i];
    }
    EXPECT_EQ(std::lround(chime_peak(4) * 32767.0f), 19660);  // sting0
    EXPECT_EQ(encode_wav(chime_samples(0), 0.45f).size(), 7982u);
    EXPECT_EQ(synth_stings(4).size(), 167624u);

    // The kill clip ends in 1,103 samples of silence after its chord.
    const std::vector<float> kill = chime_samples(2);
    for (std::size_t j = 25357; j < kill.size(); ++j) ASSERT_EQ(kill[j], 0.0f) << j;
    EXPECT_NE(kill[25356], 0.0f);
}

// The kill chime's chord carries C5, E5, G5 and C6 (523.25, 659.25, 783.99 and 1046.5 Hz) over
// its first half second: each stands far above the frequencies between them.
TEST(ComboChimes, TheKillChordsFourNotes) {
    const std::vector<float> kill = chime_samples(2);
    auto strength = [&](float hz) {  // the amplitude of one frequency over 4,000 .. 25,356
        double re = 0, im = 0;
        for (std::size_t i = 4000; i <= 25356; ++i) {
            const double w = 2 * 3.14159265358979 * hz * double(i) / 44100.0;
            re += kill[i] * std::cos(w);
            im += kill[i] * std::sin(w);
        }
        return std::hypot(re, im);
    };
    double quietest_note = 1e30, loudest_gap = 0;
    for (float hz : {523.25f, 659.25f, 783.99f, 1046.5f})
        quietest_note = std::min(quietest_note, strength(hz));
    for (float hz : {460.0f, 590.0f, 720.0f, 900.0f, 1180.0f})
        loudest_gap = std::max(loudest_gap, strength(hz));
    EXPECT_GT(quietest_note, 20 * loudest_gap) << quietest_note << " " << loudest_gap;
}

// The step chime ends in a ping of 2093 Hz with its overtone at 3136 Hz from 0.28 s on.
TEST(ComboChimes, TheStepsPingAndItsOvertone) {
    const std::vector<float> step = chime_samples(1);
    ASSERT_EQ(step.size(), 22050u);
    auto strength = [&](float hz) {  // over the ping's first 0.1 s
        double re = 0, im = 0;
        for (std::size_t i = 12348; i < 12348 + 4410; ++i) {
            const double w = 2 * 3.14159265358979 * hz * double(i) / 44100.0;
            re += step[i] * std::cos(w);
            im += step[i] * std::sin(w);
        }
        return std::hypot(re, im);
    };
    const double overtone = strength(3136.0f);
    EXPECT_GT(strength(2093.0f), overtone);
    for (float hz : {2600.0f, 3700.0f, 4704.0f}) EXPECT_GT(overtone, 5 * strength(hz)) << hz;
}

TEST(ComboChimes, WavHeaderOfNothingAndTheFade) {
    const std::vector<std::uint8_t> empty = encode_wav({}, 0.5f);
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(std::memcmp(empty.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32(empty, 4), 36u);
    EXPECT_EQ(std::memcmp(empty.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(empty, 16), 16u);
    EXPECT_EQ(u32(empty, 24), 44100u);
    EXPECT_EQ(u32(empty, 28), 88200u);
    EXPECT_EQ(std::memcmp(empty.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(empty, 40), 0u);

    // A constant signal: full peak until the last 220 samples, then a linear ramp to 0; a NaN
    // sample is passed over for the peak and written as 0.
    std::vector<float> flat(500, -0.25f);
    flat[10] = std::nanf("");
    const auto wav = encode_wav(flat, 1.0f);
    EXPECT_EQ(s16(wav, 44), -32767);
    EXPECT_EQ(s16(wav, 44 + 20), 0);
    EXPECT_EQ(s16(wav, 44 + 2 * 279), -32767);  // fade 220 / 220
    EXPECT_EQ(s16(wav, 44 + 2 * 389), -16384);  // fade 110 / 220, halves away from 0
    EXPECT_EQ(s16(wav, 44 + 2 * 499), 0);
    const auto silence = encode_wav(std::vector<float>(10, 0.0f), 0.5f);
    EXPECT_EQ(s16(silence, 44), 0);
}

TEST(ComboChimes, HeatColour) {
    auto lin = [](float r, float g, float b) {
        return engine::ui::Color::srgb(r, g, b).to_linear();
    };
    auto near = [](engine::ui::Color c, glm::vec4 want) {
        EXPECT_EQ(c.space, engine::ui::Color::Space::Linear);
        EXPECT_NEAR(c.r, want.r, 1e-5f);
        EXPECT_NEAR(c.g, want.g, 1e-5f);
        EXPECT_NEAR(c.b, want.b, 1e-5f);
        EXPECT_EQ(c.a, 1.0f);
    };
    near(heat_color(0.0f), lin(0.914f, 0.906f, 0.886f));
    near(heat_color(-3.0f), lin(0.914f, 0.906f, 0.886f));
    near(heat_color(0.5f), lin(1.0f, 0.416f, 0.122f));
    near(heat_color(1.0f), lin(1.0f, 0.302f, 0.239f));
    near(heat_color(7.0f), lin(1.0f, 0.302f, 0.239f));
    const glm::vec4 third =
        lin(0.914f, 0.906f, 0.886f) * (1.0f / 3.0f) + lin(1.0f, 0.416f, 0.122f) * (2.0f / 3.0f);
    near(heat_color(1.0f / 3.0f), third);  // tier 0 of the popup
}

namespace {

constexpr std::uint32_t kRifle = 1, kKatana = 2;

struct Tracker : ::testing::Test {
    engine::World w;
    Entity me, bot;
    test_support::Sys sys;
    engine::LogCapture log;

    void SetUp() override {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(game::Settings{});
        actor::ActorData data;
        auto weapon = [&](std::uint32_t id, actor::WeaponKind kind) {
            actor::ItemDef d;
            d.weapon = actor::WeaponDef{};
            d.weapon->kind = kind;
            data.catalogue.items[id] = d;
        };
        weapon(kRifle, actor::WeaponKind::Rifle);
        weapon(kKatana, actor::WeaponKind::Katana);
        w.insert_resource(std::move(data));
        w.insert_resource(Combo{});
        w.insert_resource(Chimes{std::vector<engine::Handle<engine::audio::AudioClip>>(9)});
        w.insert_resource(view::Shot{});
        w.insert_resource(engine::Messages<combat::Wounded>{});
        w.insert_resource(engine::Messages<game::Killed>{});
        me = w.spawn(game::Player{});
        bot = w.spawn();
        sys = test_support::add_system(w, &track);
        engine::set_log_level(engine::LogLevel::Info);
    }
    void TearDown() override { engine::capture_log_lines(nullptr); }
    void hit(float health, float armour = 0.0f) {
        w.resource_mut<engine::Messages<combat::Wounded>>()->write({bot, me, health, armour});
    }
    void kill(Entity victim, Entity killer, std::uint32_t weapon = kRifle, bool headshot = false) {
        w.resource_mut<engine::Messages<game::Killed>>()->write({victim, killer, weapon, headshot});
    }
    // Runs one frame dt seconds on and returns the chime lines it logged.
    std::vector<std::string> frame(float dt) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        log = {};
        engine::capture_log_lines(&log);
        sys.run();
        engine::capture_log_lines(nullptr);
        std::vector<std::string> chimes;
        std::size_t at = 0;
        while ((at = log.err.find("sfx combo ", at)) != std::string::npos) {
            const std::size_t end = log.err.find('\n', at);
            chimes.push_back(log.err.substr(at + 10, end - at - 10));
            at = end;
        }
        return chimes;
    }
    const Combo& c() { return *w.resource<Combo>(); }
};

}  // namespace

TEST_F(Tracker, FiveQuickHitsStepTheMultiplier) {
    const std::uint32_t scores[5] = {10, 20, 30, 40, 60};
    for (int i = 0; i < 5; ++i) {
        hit(10);
        const auto chimes = frame(0.1f);
        EXPECT_EQ(c().score, scores[i]) << i;
        if (i < 4) {
            ASSERT_EQ(chimes.size(), 1u);
            EXPECT_EQ(chimes[0].substr(0, 4), "tick");
        } else {
            EXPECT_EQ(chimes, (std::vector<std::string>{"tick x1.68", "step x1.00"}));
        }
    }
    EXPECT_NE(log.err.find("combo: hits=5 mult=x2 score=60 (+20)"), std::string::npos) << log.err;

    hit(0.3f);  // a sliver counts as 1
    frame(0.1f);
    EXPECT_EQ(c().score, 62u);
    w.resource_mut<engine::Messages<combat::Wounded>>()->write({bot, me, 0.0f, 0.0f});
    frame(0.1f);
    EXPECT_EQ(c().hits, 6u);  // nothing lost: ignored
    w.resource_mut<engine::Messages<combat::Wounded>>()->write({me, bot, 10.0f, 0.0f});
    w.resource_mut<engine::Messages<combat::Wounded>>()->write({bot, bot, 10.0f, 0.0f});
    frame(0.1f);
    EXPECT_EQ(c().hits, 6u);  // hits not the player's: ignored
}

TEST_F(Tracker, TheComboEndsAfterTwoAndAHalfSeconds) {
    hit(10);
    frame(0.0f);
    frame(2.5f);  // exactly 2.5 s: still on
    EXPECT_EQ(c().hits, 1u);
    kill(bot, me);
    frame(0.01f);  // a kill does not extend the window
    EXPECT_EQ(c().hits, 0u);
    EXPECT_EQ(c().score, 100u);  // the kill's points, counted before the timeout check next frame
    EXPECT_NE(log.err.find("combo: ended hits=1 score=10"), std::string::npos) << log.err;
}

TEST_F(Tracker, ChainsSpreesAndTheirCaptions) {
    // Kills 4.0 s apart keep the chain, 4.01 s apart start a new one.
    const struct {
        float gap;
        std::uint32_t chain, spree;
        const char* caption;
        std::uint32_t points;
        const char* sting;  // the popup's tier picks it
    } kills[] = {
        {0.0f, 1, 1, nullptr, 100, nullptr},
        {4.0f, 2, 2, "DOUBLE KILL", 350, "sting0 x1.00"},
        {4.01f, 1, 3, "KILLING SPREE", 350, "sting0 x1.00"},
        {1.0f, 2, 4, "DOUBLE KILL", 350, "sting0 x1.00"},
        {1.0f, 3, 5, "RAMPAGE", 1100, "sting1 x1.00"},  // tier 1 beats the multi-kill index 1
    };
    for (const auto& k : kills) {
        kill(w.spawn(), me);
        const auto chimes = frame(k.gap);
        EXPECT_EQ(c().chain, k.chain) << k.spree;
        EXPECT_EQ(c().spree, k.spree);
        if (k.caption) {
            ASSERT_TRUE(c().popup) << k.spree;
            EXPECT_EQ(c().popup->caption, k.caption);
        }
        EXPECT_NE(log.err.find("kill +" + std::to_string(k.points) + " "), std::string::npos)
            << log.err;
        EXPECT_EQ(chimes.front(), "kill x1.00");
        EXPECT_EQ(chimes.back(), k.sting ? k.sting : "kill x1.00") << k.spree;
    }
    EXPECT_EQ(c().popup->text, "TRIPLE KILL  +1000");
    EXPECT_EQ(c().popup->tier, 1u);

    // The spree captions come at 3, 5, 7, 10, 15, 20 and 25 kills only.
    std::vector<std::uint32_t> due;
    for (std::uint32_t s = 1; s <= 26; ++s) {
        const std::uint32_t t = spree_tier(s);
        const std::uint32_t thresholds[5] = {3, 5, 7, 10, 15};
        if (s == thresholds[t] || (s >= 15 && s % 5 == 0)) due.push_back(s);
    }
    EXPECT_EQ(due, (std::vector<std::uint32_t>{3, 5, 7, 10, 15, 20, 25}));
}

// Kills 5 s apart: no chain, and the spree's sting and caption come at 3, 5, 7, 10 and 15 kills,
// then at every fifth.
TEST_F(Tracker, SpreeStingsAtTheirKillCounts) {
    std::vector<std::pair<std::uint32_t, std::string>> stings;
    for (std::uint32_t s = 1; s <= 26; ++s) {
        kill(w.spawn(), me);
        const auto chimes = frame(5.0f);
        ASSERT_FALSE(chimes.empty()) << s;
        if (chimes.back().starts_with("sting")) {
            ASSERT_TRUE(c().popup) << s;
            stings.push_back({s, chimes.back() + " " + c().popup->caption});
        }
    }
    const std::vector<std::pair<std::uint32_t, std::string>> want = {
        {3, "sting0 x1.00 KILLING SPREE"}, {5, "sting1 x1.00 RAMPAGE"},
        {7, "sting2 x1.00 DOMINATING"},    {10, "sting3 x1.00 UNSTOPPABLE"},
        {15, "sting4 x1.00 GODLIKE"},      {20, "sting4 x1.00 GODLIKE"},
        {25, "sting4 x1.00 GODLIKE"}};
    EXPECT_EQ(stings, want);
}

TEST_F(Tracker, BonusesDeathAndTheSpreeTie) {
    kill(bot, me, kKatana, true);  // a headshot melee kill at x1 without a caption
    auto chimes = frame(0.1f);
    EXPECT_EQ(c().score, 200u);
    EXPECT_EQ(chimes, (std::vector<std::string>{"kill x1.00", "ping x1.00"}));

    kill(w.spawn(), me);
    frame(10.0f);
    kill(w.spawn(), me);
    frame(1.0f);  // the third kill of the spree is the second of a chain
    ASSERT_TRUE(c().popup);
    EXPECT_EQ(c().popup->caption, "KILLING SPREE");
    EXPECT_EQ(c().popup->text, "DOUBLE KILL  +500");
    EXPECT_EQ(c().popup->tier, 0u);
    EXPECT_NE(log.err.find("kill +600 "), std::string::npos) << log.err;

    w.resource_mut<Combo>()->floaters.push_back({5, false});
    hit(10);
    kill(me, bot);
    chimes = frame(0.1f);  // dying in the frame of a hit: everything but the floaters clears
    EXPECT_EQ(c().hits, 0u);
    EXPECT_EQ(c().spree, 0u);
    EXPECT_EQ(c().chain, 0u);
    EXPECT_FALSE(c().popup);
    EXPECT_EQ(c().floaters.size(), 1u);
    EXPECT_EQ(chimes, (std::vector<std::string>{"tick x2.52"}));  // entry 7 with 0 hits

    // The score saturates instead of wrapping round.
    w.resource_mut<Combo>()->score = 4294967000u;
    w.resource_mut<Combo>()->hits = 100;
    kill(w.spawn(), me);
    frame(0.1f);
    EXPECT_EQ(c().score, 4294967295u);

    // Without kill sounds nothing is played or logged as a chime.
    w.resource_mut<game::Settings>()->kill_sounds = false;
    hit(10);
    EXPECT_TRUE(frame(0.1f).empty());
}

TEST(ComboPlay, PlaysAFlatClipOutsideScreenshots) {
    engine::World w;
    std::vector<engine::Handle<engine::audio::AudioClip>> clips(9);
    {
        engine::Commands commands(w);
        play_chime(clips, commands, 1.0f, false, 3, 1.5f);
        play_chime(clips, commands, 1.0f, true, 3, 1.5f);   // logged only
        play_chime(clips, commands, 1.0f, false, 9, 1.0f);  // no such chime
    }
    w.flush_commands();
    auto players = engine::Query<const engine::audio::AudioPlayer&,
                                 const engine::audio::PlaybackSettings&, const audio::Expires&>(w);
    ASSERT_EQ(players.count(), 1u);
    auto [player, settings, expires] = *players.single();
    EXPECT_EQ(settings.mode, engine::audio::PlaybackMode::Despawn);
    EXPECT_FLOAT_EQ(settings.speed, 1.5f);
    EXPECT_FALSE(settings.spatial);
    EXPECT_FLOAT_EQ(expires.at, 11.0f);  // counted among the live sounds, gone ten seconds on
    (void)player;
}

TEST(ComboMeter, FloatersJoinWithinFourTenthsAndRestartTheOldest) {
    engine::World w;
    w.insert_resource(engine::Time<>{});
    w.insert_resource(game::Settings{});
    w.insert_resource(Combo{});
    w.insert_resource(Popups{});
    {
        engine::Commands commands(w);
        const Entity root = commands.spawn(hud::Root{}).id();
        (void)root;
    }
    w.flush_commands();
    auto spawn_sys = test_support::add_system(w, &spawn);
    spawn_sys.run();
    ASSERT_NE(w.resource<Parts>(), nullptr);
    const Parts parts = *w.resource<Parts>();
    auto sys = test_support::add_system(w, &animate);
    auto frame = [&](float dt, std::vector<Floater> queued) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        w.resource_mut<Combo>()->floaters = std::move(queued);
        w.resource_mut<Combo>()->hits = 1;
        sys.run();
    };
    const Popups* p = w.resource<Popups>();
    frame(0.0f, {{10, false}, {300, true}});  // a kill and hits in one frame: two slots
    EXPECT_EQ(p->slots[0].kind, Popups::Kind::Hit);
    EXPECT_EQ(p->slots[1].kind, Popups::Kind::Kill);
    EXPECT_FLOAT_EQ(w.get<engine::ui::TextFont>(parts.floaters[1])->font_size, 28.0f);
    EXPECT_EQ(w.get<engine::ui::Node>(parts.floaters[0])->top, engine::ui::px(70));
    EXPECT_EQ(w.get<engine::ui::Node>(parts.floaters[1])->top, engine::ui::px(0));
    for (std::size_t i : {0, 1})
        EXPECT_NE(*w.get<engine::Visibility>(parts.floaters[i]), engine::Visibility::Hidden) << i;
    EXPECT_EQ(*w.get<engine::Visibility>(parts.floaters[2]), engine::Visibility::Hidden);
    frame(0.3f, {{5, false}});  // within 0.4 s of its start: joins
    EXPECT_EQ(w.get<engine::ui::Text>(parts.floaters[0])->text, "+15");
    frame(0.1f, {{5, false}, {1, true}});  // 0.4 s after the start: new slots
    EXPECT_EQ(p->slots[2].kind, Popups::Kind::Hit);
    EXPECT_EQ(p->slots[3].kind, Popups::Kind::Kill);
    frame(0.4f, {{1, false}, {7, true}});  // the last free slot, then the oldest (slot 0)
    EXPECT_EQ(p->slots[4].kind, Popups::Kind::Hit);
    EXPECT_EQ(p->slots[0].kind, Popups::Kind::Kill);
    EXPECT_EQ(w.get<engine::ui::Text>(parts.floaters[0])->text, "+7");
    EXPECT_EQ(*w.get<engine::Visibility>(parts.meter), engine::Visibility::Inherited);
    frame(0.9f, {});
    for (const auto& s : p->slots) EXPECT_EQ(s.kind, Popups::Kind::Free);
}

TEST(ComboChimes, LoadStoresTheNineClipsInOrder) {
    engine::World w;
    w.insert_resource(engine::Assets<engine::audio::AudioClip>{});
    auto sys = test_support::add_system(w, &load);
    sys.run();
    const Chimes* chimes = w.resource<Chimes>();
    ASSERT_NE(chimes, nullptr);
    ASSERT_EQ(chimes->clips.size(), 9u);
    const auto* clips = w.resource<engine::Assets<engine::audio::AudioClip>>();
    const engine::audio::AudioClip* sting4 = clips->get(chimes->clips[8]);
    ASSERT_NE(sting4, nullptr);
    ASSERT_TRUE(sting4->bytes);
    EXPECT_EQ(sting4->bytes->size(), 167624u);
    EXPECT_EQ(clips->get(chimes->clips[0])->bytes->size(), 7982u);
}

// The popup's column: from 2.2 down to 0.92 by 0.12 s, back up to 1 by 0.24 s, with a shake of
// 10 x 6 px that is gone at 0.4 s.
TEST(ComboMeter, ThePopupShrinksSettlesAndShakes) {
    engine::World w;
    w.insert_resource(engine::Time<>{});
    w.insert_resource(game::Settings{});
    Combo combo;
    combo.popup = Popup{"+350", "DOUBLE KILL", 0, 10.0f};
    w.insert_resource(combo);
    w.insert_resource(Popups{});
    w.spawn(hud::Root{});
    test_support::add_system(w, &spawn).run();
    ASSERT_NE(w.resource<Parts>(), nullptr);
    const Entity body = w.resource<Parts>()->banner_body;
    const Entity sub = w.resource<Parts>()->sub;
    auto sys = test_support::add_system(w, &animate);
    const struct {
        std::int64_t ms;
        float scale, alpha;  // the texts fade in over 0.06 s and out from 1.6 s to 2 s
    } frames[] = {
        {0, 2.2f, 0.0f},
        {30, 2.2f - 1.28f * 0.578125f, 0.875f},  // a quarter down: 1 - 0.75^3
        {60, 2.2f - 1.28f * 0.875f, 1.0f},       // halfway down: 1 - 0.5^3
        {120, 0.92f, 1.0f},
        {180, 0.92f + 0.08f * 0.875f, 1.0f},
        {240, 1.0f, 1.0f},
        {1800, 1.0f, 0.125f},
        {1900, 1.0f, 0.015625f},
    };
    for (const auto& f : frames) {
        w.resource_mut<engine::Time<>>()->elapsed_ns = 10'000'000'000 + f.ms * 1'000'000;
        sys.run();
        const auto& t = *w.get<engine::ui::UiTransform>(body);
        EXPECT_NEAR(t.scale.x, f.scale, 1e-4f) << f.ms;
        EXPECT_NEAR(t.scale.y, f.scale, 1e-4f) << f.ms;
        EXPECT_NEAR(w.get<engine::ui::TextColor>(sub)->color.a, f.alpha, 1e-4f) << f.ms;
        const float a = f.ms / 1000.0f, k = std::max(0.0f, 1.0f - a / 0.4f);
        EXPECT_NEAR(t.translation_x.value, 10.0f * k * std::sin(120.0f * a), 1e-3f) << f.ms;
        EXPECT_NEAR(t.translation_y.value, 6.0f * k * std::cos(95.0f * a), 1e-3f) << f.ms;
    }
}

// The timer bar drains over the 2.5 s combo window: full at a hit, half 1.25 s later, empty at
// the window's end and after it; it takes the heat colour of the combo's level.
TEST(ComboMeter, TheTimerBarDrainsOverTwoAndAHalfSeconds) {
    engine::World w;
    w.insert_resource(engine::Time<>{});
    w.insert_resource(game::Settings{});
    w.insert_resource(Combo{});
    w.insert_resource(Popups{});
    w.spawn(hud::Root{});
    test_support::add_system(w, &spawn).run();
    ASSERT_NE(w.resource<Parts>(), nullptr);
    const Entity bar = w.resource<Parts>()->bar;
    auto sys = test_support::add_system(w, &animate);
    w.resource_mut<engine::Time<>>()->advance_by(10'000'000'000);
    w.resource_mut<Combo>()->hits = 20;  // past 4, 9 and 19: level 3 of 7
    w.resource_mut<Combo>()->last_hit = 10.0f;
    auto width_at = [&](std::int64_t ms_after_hit) {
        w.resource_mut<engine::Time<>>()->elapsed_ns = 10'000'000'000 + ms_after_hit * 1'000'000;
        sys.run();
        const engine::ui::Val width = w.get<engine::ui::Node>(bar)->width;
        EXPECT_EQ(width.unit, engine::ui::Val::Unit::Percent);
        return width.value;
    };
    EXPECT_NEAR(width_at(0), 100.0f, 1e-3f);
    EXPECT_NEAR(width_at(1250), 50.0f, 1e-3f);
    EXPECT_NEAR(width_at(2000), 20.0f, 1e-3f);
    EXPECT_NEAR(width_at(2500), 0.0f, 1e-3f);
    EXPECT_NEAR(width_at(4000), 0.0f, 1e-3f);
    EXPECT_EQ(w.get<engine::ui::BackgroundColor>(bar)->color, heat_color(3.0f / 7.0f));
}
