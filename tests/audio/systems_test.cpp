// The sound systems on a bare match world, run in screenshot mode so that the log shows every cue
// they play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/detail/systems.hpp"
#include "sound_world.hpp"

namespace vorl::audio {
namespace {

using sound_test::clip;
using sound_test::cue_files;
using sound_test::cues_of;
using sound_test::run_logged;
using sound_test::SoundWorld;
using test_support::add_system;
using Cues = std::vector<std::string>;

engine::GlobalTransform placed(glm::vec3 p) {
    return engine::GlobalTransform{glm::translate(glm::mat4(1.0f), p)};
}

// A match world in screenshot mode with the item catalogue and every cue these tests name.
struct Match : SoundWorld {
    // Items 1 to 5 are the catalogue that the tests address by bare number: 1 a katana, 2 a
    // pistol, 3 a spy case, 4 a mine, 5 an item that is no weapon. The base class has already put
    // the level, clock, clips and sound table into the world when this body runs.
    explicit Match(const sound_test::Files& files = cue_files({})) : SoundWorld(files) {
        actor::ActorData data;
        // Returns the address of the copy stored in the catalogue, not of the local item, so that
        // fields set through the pointer afterwards reach the systems.
        auto weapon = [&](std::uint32_t id, const char* type, actor::WeaponKind kind) {
            actor::ItemDef item;
            item.id = id;
            item.type = type;
            item.weapon = actor::WeaponDef{};
            item.weapon->kind = kind;
            return &(data.catalogue.items[id] = item);
        };
        weapon(1, "melee", actor::WeaponKind::Katana);
        auto* pistol = weapon(2, "range", actor::WeaponKind::Pistol);
        pistol->weapon->snd_fire = "we_pistol_fire";
        pistol->weapon->snd_reload = "we_pistol_reload";
        // Makes a shot drop a shell: combat_sounds then adds an entry to Later, which the shots
        // test finds for the pistol and not for the mine.
        pistol->weapon->slug_output = true;
        weapon(3, "melee", actor::WeaponKind::SpyCase);
        weapon(4, "custom", actor::WeaponKind::Mine);
        data.catalogue.items[5].type = "equip";
        w.insert_resource(std::move(data));
        w.insert_resource(game::Settings{});
        // The queue of cues with a due time. It starts empty; combat_sounds appends to it and the
        // later system plays and removes what is due.
        w.insert_resource(Later{});
        shot();
    }
    // Cues of this entity's own actions mostly come out as "(2D)" in the log, while the same
    // action by a bot is logged without that mark.
    Entity player(glm::vec3 p = {0, 0, 0}) {
        return w.spawn(game::Player{}, placed(p), actor::Actor{});
    }
    // Body 0 takes the male cue names, such as mal_shot_02 or bind_a_male.
    Entity bot(glm::vec3 p = {0, 0, 0}, bool female = false) {
        actor::Actor a;
        a.body = female ? 1 : 0;
        return w.spawn(game::Bot{}, placed(p), a);
    }
};

TEST(DelayedSounds, DueEntriesPlayInListOrder) {
    Match m(cue_files({"a", "b", "c"}));
    m.w.resource_mut<Later>()->entries = {{"a", 1.0f, {}}, {"b", 5.0f, {}}, {"c", 2.5f, {}}};
    // The clock stands exactly on the due time of "c", so the comparison must include equality:
    // 1.0 and 2.5 play, 5.0 stays in the list.
    m.at(2.5);
    auto sys = add_system(m.w, &later);
    EXPECT_EQ(cues_of(run_logged(sys)), (Cues{"a", "c"}));
    ASSERT_EQ(m.w.resource<Later>()->entries.size(), 1u);
    EXPECT_EQ(m.w.resource<Later>()->entries[0].name, "b");
}

TEST(DelayedSounds, ReapDespawnsOnlyAfterTheExpiry) {
    Match m;
    // Unlike a delayed cue, which plays at its due time, an expiry equal to the clock still keeps
    // the entity: at 2.0 the one with 1.99 goes and the one with 2.0 lives on.
    const Entity due = m.w.spawn(Expires{2.0f});
    const Entity past = m.w.spawn(Expires{1.99f});
    m.at(2.0);
    add_system(m.w, &reap).run();
    EXPECT_TRUE(m.w.alive(due));
    EXPECT_FALSE(m.w.alive(past));
}

// The cue table may be absent, which is said nowhere; a damaged one is named in one line. Either
// way the match has its sound table, without the cues.
TEST(SoundTable, ADamagedCueTableIsNamedAndPlayGoesOnWithoutIt) {
    // The loop runs kMaxXmlDepth + 1 times, so the wrapping elements alone exceed the limit,
    // whatever the EFFECT inside adds.
    std::string deep = "<EFFECT NAME=\"fx_guard\"/>";
    for (std::size_t i = 0; i <= pex::kMaxXmlDepth; ++i) deep = "<G>" + deep + "</G>";
    // No text means that no file is put into the data set. Byte offsets in the messages count from
    // zero: the bad byte after the five characters of <XML> is byte 5.
    const struct {
        std::optional<std::string> text;
        Cues lines;
        std::size_t cues;
    } cases[] = {
        {std::nullopt, {}, 0},
        {"<XML><EFFECT NAME=\"fx_guard\"/></XML>", {}, 1},
        {"<XML><EFFECT",
         {"sound/effect/effect.xml: Error parsing start element tag at byte 11"},
         0},
        {"<XML>\xff</XML>", {"sound/effect/effect.xml: invalid UTF-8 at byte 5"}, 0},
        {deep, {"sound/effect/effect.xml: elements nested more than 256 deep"}, 0},
    };
    for (const auto& c : cases) {
        sound_test::Files files;
        if (c.text)
            files.emplace_back("sound/effect/effect.xml",
                               pex::Bytes(c.text->begin(), c.text->end()));
        SoundWorld s(files);
        s.w.insert_resource(actor::ActorData{});
        // The world comes with a sound table of its own. It has to go first, or the checks below
        // could pass on that one instead of the table that load builds.
        s.w.remove_resource<Sounds>();
        Cues named;
        // Keeps only the lines that name the cue table, so other messages from load do not affect
        // the comparison.
        for (std::string& line : run_logged(add_system(s.w, &load)))
            if (line.find("effect.xml") != std::string::npos) named.push_back(std::move(line));
        EXPECT_EQ(named, c.lines) << c.text.value_or("no file");
        ASSERT_NE(s.w.resource<Sounds>(), nullptr);
        EXPECT_EQ(s.w.resource<Sounds>()->cues.size(), c.cues) << c.text.value_or("no file");
    }
}

TEST(SoundTable, PreloadGroups) {
    // The last key has no material suffix and must not show up in group 0, which lists the
    // footstep and shell files that exist for a material.
    Match m(cue_files({"man_fs_l_mt_con", "man_fs_l_mt_snw", "fx_slugdrop_mt_fsh", "man_fs_l"}));
    actor::ItemCatalogue& catalogue = m.w.resource_mut<actor::ActorData>()->catalogue;
    catalogue.items[2].weapon->snd_dryfire = "we_pistol_dryfire";
    catalogue.items[6] = catalogue.items[2];  // the same sounds again: listed once
    // Out of order and with a repeat, so that the result shows both sorting and removal of
    // duplicates.
    const std::vector<AmbientZone> zones = {{"b"}, {"a"}, {"b"}};
    const auto groups = preload_groups(m.sounds(), catalogue, zones);
    ASSERT_EQ(groups.size(), 7u);
    EXPECT_EQ(groups[0].names, (Cues{"man_fs_l_mt_con", "man_fs_l_mt_snw", "fx_slugdrop_mt_fsh"}));
    const std::size_t sizes[] = {3, 13, 33, 25, 17};
    for (std::size_t g = 0; g < 5; ++g) EXPECT_EQ(groups[g].names.size(), sizes[g]) << g;
    // The 25 names have gaps: nar01 to nar16 fill places 0 to 15, nar17 is missing, nar18 is at
    // 16, and from nar27 at 19 the six remaining places end with nar32.
    const Cues& narrator = groups[3].names;
    EXPECT_EQ(narrator.front(), "nar01");
    EXPECT_EQ(narrator[15], "nar16");
    EXPECT_EQ(narrator[16], "nar18");
    EXPECT_EQ(narrator[19], "nar27");
    EXPECT_EQ(narrator.back(), "nar32");
    // Melee without its own sound swings, the mine without one fires its trap.
    EXPECT_EQ(groups[5].names, (Cues{"blade_swing", "we_pistol_dryfire", "we_pistol_fire",
                                     "we_pistol_reload", "we_trap_fire"}));
    // Both name lists come out sorted and free of repeats. {b, a, b} becomes {a, b}, just as the
    // katana and the spy case share a single blade_swing in the group before.
    EXPECT_EQ(groups[6].names, (Cues{"a", "b"}));
}

// The system is created once and kept in sys, so it remembers which messages it has read. A second
// run in the same test hears only what was sent since the first.
struct Combat : Match {
    test_support::Sys sys;
    Combat()
        : Match(cue_files({"hitbody00", "blade_damage", "mal_shot_01", "mal_shot_02", "mal_shot_04",
                           "fem_shot_04", "death01_a_male", "fx_myhit", "we_pistol_fire",
                           "blade_swing", "we_trap_fire", "mal06", "mal07", "fx_guard",
                           "fx_bullethit_mt_con", "blade_concrete", "fx_bladeon_concrete",
                           "rubber_concrete", "x_boom"})) {
        // Gives the world an empty queue for each message kind, so a test can run the system
        // without having sent every kind.
        channel<game::Fire>();
        channel<game::Damage>();
        channel<game::Killed>();
        channel<game::Blocked>();
        channel<game::Impact>();
        channel<game::Blast>();
        sys = add_system(w, &combat_sounds);
    }
};

TEST(CombatSounds, PelletsOfOneShotSoundOnceAndDeathsTakeTheVoice) {
    Combat c;
    const Entity me = c.player();
    const Entity bot = c.bot({5, 0, 0});
    const Entity dying = c.bot({6, 0, 0});
    const Entity npc = c.w.spawn(game::Npc{}, placed({7, 0, 0}));
    // Five messages with the same target, attacker and weapon, differing only in the hit point,
    // give one body hit and one pain cry. The cry is graded by one pellet's 12, digit 2, and not
    // by the sum of 60, which would be digit 4.
    for (int i = 0; i < 5; ++i) c.send(game::Damage{{}, bot, me, 12.0f, 2, {5, float(i), 0}});
    // Weapon 1 is the katana, hence blade_damage in place of hitbody00. Its 50 would call for pain
    // digit 4, but the Killed message below, read in the same run, replaces the cry with a death
    // cue.
    c.send(game::Damage{{}, dying, me, 50.0f, 1, {6, 1, 0}});
    // The NPC has no Actor component here: the body hit sounds, but no voice follows.
    c.send(game::Damage{{}, npc, me, 5.0f, 2, {7, 1, 0}});
    // Damage of 5 to the player by the player: the body hit stays a cue in the world, while the
    // cry, digit 1, is the player's own and plays in 2D.
    c.send(game::Damage{{}, me, me, 5.0f, 2, {0, 1, 0}});
    c.send(game::Killed{dying, me, 1, false});
    // The local player's own hit confirmation belongs to the hit feedback.
    EXPECT_EQ(cues_of(run_logged(c.sys)),
              (Cues{"hitbody00", "mal_shot_02", "blade_damage", "hitbody00", "hitbody00",
                    "mal_shot_01 (2D)", "death01_a_male"}));
}

TEST(CombatSounds, PainDigitByAmount) {
    // The lower bound of each band belongs to it: 10, 20 and 35 already take the next digit. NaN
    // compares false with every bound and must still yield a valid digit, the highest.
    const struct {
        float amount;
        char digit;
    } cases[] = {{0, '1'},     {9.99f, '1'}, {10, '2'},   {19.99f, '2'},       {20, '3'},
                 {34.9f, '3'}, {35, '4'},    {1e9f, '4'}, {std::nanf(""), '4'}};
    for (const auto& c : cases) EXPECT_EQ(pain_digit(c.amount), c.digit) << c.amount;
}

TEST(CombatSounds, ShotsSwingsShellsGuardsImpactsAndBlasts) {
    Combat c;
    const Entity me = c.player({0, 0, 0});
    const Entity bot = c.bot({3, 0, 0});
    // Fixes the time of the shot, from which the shell's due time is checked: 10.0 + 0.45 = 10.45.
    c.at(10.0);
    c.send(game::Fire{me, 2});
    c.send(game::Fire{bot, 4});   // the mine without its own sound
    c.send(game::Fire{bot, 99});  // not in the catalogue: silent
    c.send(game::Blocked{bot});
    // Five impacts in one run produce three cues, the limit per frame. No surface is indexed in
    // this world, so the material falls back to concrete, "con".
    for (int i = 0; i < 5; ++i) c.send(game::Impact{{1, 0, float(i)}, {0, 1, 0}, 2, false});
    // The name is sent in mixed case and still finds the file key x_boom, so it is lowered before
    // the lookup.
    c.send(game::Blast{"X_Boom", {2, 0, 0}});
    EXPECT_EQ(cues_of(run_logged(c.sys)),
              (Cues{"we_pistol_fire (2D)", "we_trap_fire", "fx_guard", "fx_bullethit_mt_con",
                    "fx_bullethit_mt_con", "fx_bullethit_mt_con", "x_boom"}));
    // The pistol drops its shell 0.45 s later where it was fired.
    const auto& later = c.w.resource<Later>()->entries;
    // One entry for two known weapons fired: the mine drops no shell. The entry is only queued
    // here, because the later system does not run in this test.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name, "fx_slugdrop_mt_con");
    EXPECT_FLOAT_EQ(later[0].due, 10.45f);
    // The next frame counts impacts from zero again; blades draw from the generator.
    c.send(game::Impact{{1, 0, 0}, {0, 1, 0}, 3, true});
    // Weapon 3 above, the spy case, has a fixed impact cue; weapon 1, the katana, picks one of two
    // at random.
    c.send(game::Impact{{1, 0, 0}, {0, 1, 0}, 1, true});
    // The generator state must be read before the run, since the system advances it. Stepping a
    // copy with the same function predicts the choice: an odd result gives fx_bladeon_concrete, an
    // even one blade_concrete.
    const std::uint32_t before = c.sounds().rng;
    std::uint32_t expect = before;
    const char* blade = (step_rng(expect) & 1u) ? "fx_bladeon_concrete" : "blade_concrete";
    EXPECT_EQ(cues_of(run_logged(c.sys)), (Cues{"rubber_concrete", blade}));
    // Equal states prove that exactly one number was drawn, so the spy case's impact used none. An
    // extra draw anywhere would shift every later random choice.
    EXPECT_EQ(c.sounds().rng, expect);
}

TEST(CombatSounds, SwingsShoutInAboutHalfOfTheSwings) {
    Combat c;
    const Entity bot = c.bot({1, 0, 0});
    int shouts = 0;
    // One swing per run keeps the cues of each swing apart: the swing itself comes first, and a
    // shout, if there is one, second.
    for (int i = 0; i < 200; ++i) {
        c.send(game::Fire{bot, 1});
        const Cues cues = cues_of(run_logged(c.sys));
        ASSERT_FALSE(cues.empty());
        EXPECT_EQ(cues[0], "blade_swing");
        if (cues.size() == 2) {
            ++shouts;
            EXPECT_TRUE(cues[1] == "mal06" || cues[1] == "mal07") << cues[1];
        }
    }
    // With even odds, 200 swings give about 100 shouts with a standard deviation near 7, so these
    // bounds leave more than five deviations on either side.
    EXPECT_GT(shouts, 60);
    EXPECT_LT(shouts, 140);
}

struct Feedback : Match {
    test_support::Sys sys;
    Feedback() : Match(cue_files({"hit1", "hit2", "hit3", "hit1_2d"})) {
        channel<game::Damage>();
        channel<game::Killed>();
        // An entry that holds no clip means the custom sound was looked for and not found, which
        // lets the ordinary hit cues play.
        sounds().clips[std::string(kCustomHitsoundKey)] = std::nullopt;
        w.resource_mut<game::Settings>()->hit_sound = true;
        sys = add_system(w, &feedback);
    }
};

TEST(HitFeedback, OneConfirmationPerLocalHit) {
    Feedback f;
    const Entity me = f.player();
    const Entity a = f.bot(), b = f.bot(), c = f.bot();
    // Three targets, three outcomes: a is only hit and gives hit1, b is killed and gives hit2, c
    // is killed by a headshot and gives hit3. hit1 is logged as hit1_2d because a file with that
    // suffix exists; the other two have none.
    f.send(game::Damage{{}, a, me, 5});
    f.send(game::Damage{{}, a, me, 5});  // a second pellet on the same target
    f.send(game::Damage{{}, b, me, 5});
    f.send(game::Damage{{}, c, me, 5});
    f.send(game::Damage{{}, me, me, 5});  // self-inflicted
    f.send(game::Damage{{}, me, a, 5});   // a bot's hit
    f.send(game::Killed{b, me, 0, false});
    f.send(game::Killed{c, me, 0, true});
    f.send(game::Killed{c, me, 0, false});  // the first kill message of a victim decides
    EXPECT_EQ(cues_of(run_logged(f.sys)), (Cues{"hit1_2d (2D)", "hit2 (2D)", "hit3 (2D)"}));
    // The kill read in a later run adds nothing.
    f.send(game::Killed{a, me, 0, false});
    EXPECT_TRUE(cues_of(run_logged(f.sys)).empty());
}

TEST(HitFeedback, OffConsumesTheMessagesAndTheCustomClipReplacesTheCues) {
    Feedback f;
    const Entity me = f.player();
    const Entity bot = f.bot();
    // With the toggle off the system still has to read its messages. Otherwise this hit would
    // sound as soon as the toggle is set again two steps further down.
    f.w.resource_mut<game::Settings>()->hit_sound = false;
    f.send(game::Damage{{}, bot, me, 5});
    EXPECT_TRUE(cues_of(run_logged(f.sys)).empty());
    f.w.resource_mut<game::Settings>()->hit_sound = true;
    EXPECT_TRUE(cues_of(run_logged(f.sys)).empty());  // not replayed
    auto clip = f.w.resource_mut<engine::Assets<engine::audio::AudioClip>>()->add(
        engine::audio::AudioClip::from_bytes(fixtures::shared(sound_test::clip())));
    // Filling the entry by hand takes the place of loading a file. The log then shows the clip as
    // "hitsound", and none of the hit1 to hit3 cues.
    f.sounds().clips[std::string(kCustomHitsoundKey)] = clip;
    f.send(game::Damage{{}, bot, me, 5});
    EXPECT_EQ(cues_of(run_logged(f.sys)), (Cues{"hitsound (2D)"}));
}

TEST(StatusSounds, OneCueByPrecedenceAndNoneFromNpcs) {
    Match m(cue_files({"we_enfire", "we_enlight", "bind_a_male", "we_enice", "we_enlight_2d"}));
    m.channel<game::Afflict>();
    const Entity me = m.player();
    const Entity bot = m.bot({1, 0, 0});
    const Entity npc = m.w.spawn(game::Npc{});
    auto sys = add_system(m.w, &status_sounds);
    // A slow of 1 and a burn of 0 mean no effect; a slow below 1 counts as one. The remaining
    // number is the same in every message.
    auto afflict = [&](Entity target, Entity source, float slow, float burn, bool stun, bool root) {
        m.send(game::Afflict{target, source, 1.0f, slow, burn, stun, root});
    };
    // Burn goes before slow: both are set, and only we_enfire sounds.
    afflict(bot, me, 0.5f, 10, false, false);
    // Stun goes before root: both are set, and only we_enlight sounds. The next message, with root
    // alone, gives the bound actor's voice.
    afflict(bot, me, 1, 0, true, true);
    afflict(bot, me, 1, 0, false, true);
    // No effect at all is silent, while a slow of 0.99 in the message after it is enough for
    // we_enice. A NaN burn counts as none.
    afflict(bot, me, 1, 0, false, false);
    afflict(bot, me, 0.99f, 0, false, false);
    afflict(bot, me, 1, std::nanf(""), false, false);
    // The stun caused by an NPC makes no sound. The same stun from a bot does, and takes the _2d
    // file because the player is the target.
    afflict(me, npc, 1, 0, true, false);
    afflict(me, bot, 1, 0, true, false);
    EXPECT_EQ(cues_of(run_logged(sys)),
              (Cues{"we_enfire", "we_enlight", "bind_a_male", "we_enice", "we_enlight_2d (2D)"}));
}

struct Announcer : Match {
    test_support::Sys sys;
    Entity me, bot;
    Announcer() : Match(cue_files({})) {
        sound_test::Files files;
        // The path "x" is not in the data set. The clips are put into the table directly below, so
        // a line can play without any file being read.
        for (int n = 1; n <= 32; ++n) sounds().files[narration_key(n)] = "x";
        for (int n = 1; n <= 32; ++n)
            sounds().clips[narration_key(n)] =
                w.resource_mut<engine::Assets<engine::audio::AudioClip>>()->add(
                    engine::audio::AudioClip::from_bytes(fixtures::shared(sound_test::clip())));
        channel<game::Killed>();
        me = player();
        // The member bot hides the spawning method of the same name, so the call has to name the
        // base class.
        bot = Match::bot();
        sys = add_system(w, &announcer);
    }
    // Moves the clock, sends one kill by the player and runs the system, so each call is a frame
    // of its own and the gaps between the times decide whether kills form a chain.
    Cues kill(double t, bool headshot = false) {
        at(t);
        send(game::Killed{bot, me, 0, headshot});
        return cues_of(run_logged(sys));
    }
};

TEST(AnnouncerLines, MultiKillsStreaksAndAFreshStartEachMatch) {
    Announcer a;
    a.kill(1.0, true);  // headshot, first of the chain: line 6
    // Kills 3.9 s apart still chain: the second gives nar07, the third nar08, the fourth nar09.
    EXPECT_EQ(a.kill(4.9), (Cues{"nar07 (2D)"}));
    EXPECT_EQ(a.kill(8.8), (Cues{"nar08 (2D)"}));
    EXPECT_EQ(a.kill(12.7), (Cues{"nar09 (2D)"}));
    EXPECT_EQ(a.kill(16.6, true), (Cues{"nar31 (2D)"}));  // the fifth of the streak wins
    // The sixth in the chain stays at nar09, the highest chain line, and the sixth of the streak
    // has no line of its own.
    EXPECT_EQ(a.kill(16.7), (Cues{"nar09 (2D)"}));
    EXPECT_EQ(a.kill(30.0), (Cues{"nar32 (2D)"}));  // seventh: new chain, streak line
    // Ten seconds on, the chain has ended, and the eighth of the streak has no line, so the
    // headshot decides.
    EXPECT_EQ(a.kill(40.0, true), (Cues{"nar06 (2D)"}));
    // A new match (a new sound table) starts the counts afresh: no double kill, no streak.
    a.sounds().serial = 2;
    // Only 1 s after the previous kill: without the fresh start this would be a second kill in the
    // chain, nar07.
    EXPECT_EQ(a.kill(41.0, true), (Cues{"nar06 (2D)"}));
    // The player's death resets the counts; kill lines wait for the toggle.
    a.send(game::Killed{a.me, a.bot, 0, false});
    a.w.resource_mut<game::Settings>()->kill_sounds = false;
    EXPECT_TRUE(a.kill(42.0).empty());
    a.w.resource_mut<game::Settings>()->kill_sounds = true;
    // The death cleared the chain, so 42.0 was its first kill and this is the second. Had the
    // counts survived the death, 41, 42 and 43 would make three kills and give nar08.
    EXPECT_EQ(a.kill(43.0), (Cues{"nar07 (2D)"}));  // the counts ran on without the line
}

TEST(AnnouncerLines, RoundsAndTheMatchEnd) {
    Announcer a;
    session::Rules rules;
    rules.mode = session::Elimination;
    rules.score_limit = 5;
    a.w.insert_resource(rules);
    modes::Round round;
    // Index 0 is red's wins and index 1 blue's. With a limit of 5, red at 4 needs one more, which
    // makes the next round a deciding one.
    round.wins = {4, 2};
    a.w.insert_resource(round);
    // Writes a whole round state and runs the system once. The system compares it with what it saw
    // in the run before, so the order of the steps below matters.
    auto step = [&](std::uint8_t state, std::uint32_t number, std::array<std::uint32_t, 2> wins,
                    const char* text = "") {
        auto* r = a.w.resource_mut<modes::Round>();
        r->state = state;
        r->number = number;
        r->wins = wins;
        r->headline = text;
        return cues_of(run_logged(a.sys));
    };
    EXPECT_EQ(step(0, 1, {4, 2}), (Cues{"nar27 (2D)"}));  // the coming round can decide
    EXPECT_TRUE(step(0, 1, {4, 2}).empty());              // no change, no line
    EXPECT_EQ(step(1, 1, {4, 2}), (Cues{"nar11 (2D)"}));
    EXPECT_EQ(step(2, 1, {4, 3}, "ROUND LOST"), (Cues{"nar15 (2D)"}));  // blue scored
    // At 2 to 1 neither side is one win short of 5, so the ordinary round line plays instead of
    // nar27.
    EXPECT_EQ(step(0, 2, {2, 1}), (Cues{"nar10 (2D)"}));
    a.at(50.0);
    // The system does not run until the step at 50.2, so it reads this kill together with the end
    // of the round. That gives nar05 in place of the team line, even with kill sounds switched
    // off.
    a.send(game::Killed{a.bot, a.me, 0, false});
    a.w.resource_mut<game::Settings>()->kill_sounds = false;
    a.at(50.2);
    EXPECT_EQ(step(2, 2, {3, 1}, "ROUND WON"), (Cues{"nar05 (2D)"}));
    EXPECT_EQ(step(2, 3, {3, 1}, "ROUND DRAWN"), (Cues{"nar16 (2D)"}));
    // The wins do not change in these two steps, so the headline alone names the winner.
    EXPECT_EQ(step(2, 4, {3, 1}, "RED TEAM WINS"), (Cues{"nar14 (2D)"}));
    EXPECT_EQ(step(2, 5, {3, 1}, "BLUE TEAM WINS"), (Cues{"nar15 (2D)"}));
    // An unknown headline with unchanged wins says nothing. In the next step blue's count goes
    // from 1 to 2, and that change picks blue's line.
    EXPECT_TRUE(step(2, 6, {3, 1}, "SOMETHING ELSE").empty());
    EXPECT_EQ(step(2, 7, {3, 2}, "SOMETHING ELSE"), (Cues{"nar15 (2D)"}));
    a.w.resource_mut<session::Rules>()->mode = session::Duel;
    // The mode changes the wording of the same moments: a duel's coming round gives nar18 in place
    // of nar10, and a won round in spy mode gives nar12.
    EXPECT_EQ(step(0, 2, {3, 1}), (Cues{"nar18 (2D)"}));
    a.w.resource_mut<session::Rules>()->mode = session::Spy;
    EXPECT_EQ(step(2, 3, {3, 1}, "ROUND WON"), (Cues{"nar12 (2D)"}));

    // Team deathmatch ends: the blue player's victory is blue's line, once.
    a.w.resource_mut<session::Rules>()->mode = session::Tdm;
    a.w.insert(a.me, game::Team::blue());
    session::Clock clock;
    clock.result = "VICTORY";
    a.w.insert_resource(clock);
    EXPECT_EQ(step(3, 3, {3, 1}), (Cues{"nar15 (2D)"}));
    EXPECT_TRUE(step(3, 3, {3, 1}).empty());
    a.w.resource_mut<session::Rules>()->mode = session::Dm;
    // Clearing the result is silent, and it lets the next one be announced although the state and
    // the round number both stay at 3.
    a.w.resource_mut<session::Clock>()->result.reset();
    EXPECT_TRUE(step(3, 3, {3, 1}).empty());
    a.w.resource_mut<session::Clock>()->result = "DEFEAT";
    EXPECT_EQ(step(3, 3, {3, 1}), (Cues{"nar13 (2D)"}));
}

struct Actors : Match {
    test_support::Sys sys;
    Actors()
        : Match(cue_files({"man_fs_l_mt_met", "man_fs_l_mt_con", "man_fs_l_mt_con_2d",
                           "we_rubber_smash", "uppercut", "uppercut_mt_con", "fx_whoosh01", "mal10",
                           "fem10", "fx_blade_sheath", "we_weapon_rdy", "fx_respawn",
                           "we_pistol_reload", "mal11", "mal12", "mal13", "fx_itemget"})) {
        channel<game::ActorSound>();
        channel<pickup::Picked>();
        sys = add_system(w, &actor_sounds);
    }
    // The slot is stored as given and not checked against the list, which one test uses to build
    // an actor whose current weapon does not exist.
    Entity armed(Entity e, std::vector<std::uint32_t> items, std::size_t current) {
        game::Loadout l;
        for (auto id : items) l.weapons.push_back({id, 0, 0});
        l.current = current;
        w.insert(e, l);
        return e;
    }
    // Takes the type of the message's own field, so that any of the game::sound kinds can be
    // passed directly.
    void sound(Entity e, decltype(game::ActorSound::sound) s) { send(game::ActorSound{e, s}); }
};

TEST(ActorSounds, StepsNamedCuesAndVoices) {
    Actors a;
    // A metal plate under the bot, in the map's centimetres.
    a.sounds().polys.push_back({2, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}}});
    // Each cell lists indices into polys, here the plate at index 0. The grid is filled by hand;
    // the bot at x = z = 0, just above the plate, falls into cell (0, 0, 0).
    a.sounds().grid[Cell{0, 0, 0}] = {0};
    a.sounds().grid[Cell{-1, -1, -1}] = {0};
    a.sounds().grid[Cell{-1, 0, -1}] = {0};
    a.sounds().grid[Cell{0, -1, 0}] = {0};
    const Entity bot = a.armed(a.bot({0, 0.05f, 0}), {3, 1}, 0);  // holds the spy case
    // There is no plate at (5, 0, 5), so this actor's steps and named cues fall back to concrete.
    const Entity me = a.armed(a.player({5, 0, 5}), {1}, 0);
    const Entity past = a.armed(a.bot({9, 0, 9}), {3}, 1);  // its slot is past the list
    a.sound(bot, game::sound::Footstep{true});
    a.sound(me, game::sound::Footstep{true});
    // The same named cue resolves differently by actor: the spy case in the bot's hand turns it
    // into we_rubber_smash, while the player, with a katana, and the actor with no valid slot get
    // uppercut_mt_con, the variant for the ground below them.
    a.sound(bot, game::sound::Cue{"uppercut"});
    a.sound(me, game::sound::Cue{"Uppercut"});
    a.sound(past, game::sound::Cue{"uppercut"});
    // The weapon comes from the message, not from the hand: the player carries only the katana,
    // yet the pistol's reload sounds.
    a.sound(me, game::sound::Reload{2});
    a.sound(me, game::sound::Reload{1});  // no reload sound: nothing
    // The player hears the rush of air and a voice; for the bot only the voice sounds.
    a.sound(me, game::sound::Whoosh{});
    a.sound(bot, game::sound::Whoosh{});
    EXPECT_EQ(cues_of(run_logged(a.sys)),
              (Cues{"man_fs_l_mt_met", "man_fs_l_mt_con_2d (2D)", "we_rubber_smash",
                    "uppercut_mt_con (2D)", "uppercut_mt_con", "we_pistol_reload (2D)",
                    "fx_whoosh01 (2D)", "mal10 (2D)", "mal10"}));
    // Three taunts step the generator three times, in order.
    std::uint32_t rng = a.sounds().rng;
    Cues expect;
    // All three messages are sent before the one run, while a copy of the generator is stepped
    // alongside. The remainder 0, 1 or 2 selects mal11, mal12 or mal13.
    for (int i = 0; i < 3; ++i) {
        a.sound(bot, game::sound::Voice{"taunt"});
        expect.push_back("mal1" + std::to_string(step_rng(rng) % 3 + 1));
    }
    EXPECT_EQ(cues_of(run_logged(a.sys)), expect);
}

TEST(ActorSounds, WeaponSwitchesRespawnsAndPickups) {
    Actors a;
    const Entity bot = a.armed(a.bot(), {1, 2}, 0);
    const Entity me = a.armed(a.player(), {1, 2}, 0);
    const Entity late = a.armed(a.bot(), {1, 2, 2}, 2);
    EXPECT_TRUE(cues_of(run_logged(a.sys)).empty());  // first sight: no switch
    a.w.get_mut<game::Loadout>(bot)->current = 1;
    a.w.get_mut<game::Loadout>(me)->current = 1;
    // Both actors leave the katana for the pistol, which sheathes the blade. The ready sound of
    // the drawn weapon is added for the player and comes first.
    EXPECT_EQ(cues_of(run_logged(a.sys)),
              (Cues{"fx_blade_sheath", "we_weapon_rdy (2D)", "fx_blade_sheath (2D)"}));
    a.w.get_mut<game::Loadout>(bot)->current = 0;  // away from the pistol: nothing
    a.w.get_mut<game::Loadout>(late)->current = 0;
    EXPECT_TRUE(cues_of(run_logged(a.sys)).empty());
    // Death and return: only the local player's is heard.
    a.w.insert(me, game::Dead{});
    a.w.insert(bot, game::Dead{});
    // The system must see the actors dead once. If Dead were added and removed between two runs,
    // there would be no change to notice and no respawn cue.
    a.sys.run();
    a.w.remove<game::Dead>(me);
    a.w.remove<game::Dead>(bot);
    // Three items picked up at once make a single cue.
    a.send(pickup::Picked{bot, {1, 2, 3}});
    EXPECT_EQ(cues_of(run_logged(a.sys)), (Cues{"fx_itemget", "fx_respawn (2D)"}));
}

struct Zones : Match {
    test_support::Sys sys;
    Entity cam;
    Zones()
        : Match(cue_files(
              {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "box", "flatcue"})) {
        // The cue's flat flag makes its zone play in 2D even though the zone is a sphere.
        sounds().cues["flatcue"] = {40, true};
        w.insert_resource(Ambients{});
        cam = camera({0, 0, 0});
        sys = add_system(w, &ambient);
    }
    // Moves the first camera, whose position the ambient system takes as the listener's.
    void listener(glm::vec3 p) { *w.get_mut<engine::GlobalTransform>(cam) = placed(p); }
    std::vector<AmbientZone>& zones() { return w.resource_mut<Ambients>()->zones; }
};

TEST(AmbientSounds, NearestEightSoundAndScreenshotLines) {
    Zones z;
    // Centres at x = 1 to 10 with a radius of 20 keep the listener inside all ten spheres at both
    // positions used here, so only the limit of eight decides which ones sound.
    for (int i = 1; i <= 10; ++i)
        z.zones().push_back({"s" + std::to_string(i), {}, {float(i), 0, 0}, glm::vec3(20), true});
    auto lines = run_logged(z.sys);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "ambient on: s1 (3D)");
    EXPECT_EQ(lines[7], "ambient on: s8 (3D)");
    // Moving towards the ninth: it starts and the farthest sounding one stops, in one frame.
    z.listener({12, 0, 0});
    // From x = 12 the distances run from 2 for s10 to 11 for s1. The nearest eight are s3 to s10,
    // so s1 and s2 stop, and the stops are logged before the starts.
    lines = run_logged(z.sys);
    EXPECT_EQ(lines, (std::vector<std::string>{"ambient off: s1", "ambient off: s2",
                                               "ambient on: s9 (3D)", "ambient on: s10 (3D)"}));
    EXPECT_TRUE(run_logged(z.sys).empty());
}

TEST(AmbientSounds, SphereEdgeBoxesFirstAndCameraCount) {
    Zones z;
    // The listener at the origin is exactly 5 away from the centre of a sphere of radius 5. The
    // edge counts as outside, as does the face of the box s2 below.
    z.zones().push_back({"s1", {}, {5, 0, 0}, glm::vec3(5), true});
    z.zones().push_back({"box", {}, {0, 0, 0}, glm::vec3(1), false});
    z.zones().push_back({"flatcue", {}, {0, 0, 0}, glm::vec3(3), true});
    z.zones().push_back({"s2", {}, {3, 0, 0}, {3, 1, 1}, false});  // the listener on its face
    EXPECT_EQ(run_logged(z.sys),
              (std::vector<std::string>{"ambient on: box (2D)", "ambient on: flatcue (2D)"}));
    // One centimetre further in, both tests pass: 4.99 is less than 5 for the sphere, 2.99 less
    // than 3 for the box. The sphere plays in 3D, the box in 2D.
    z.listener({0.01f, 0, 0});
    EXPECT_EQ(run_logged(z.sys),
              (std::vector<std::string>{"ambient on: s1 (3D)", "ambient on: s2 (2D)"}));
    z.camera({0, 0, 0});  // two cameras: nothing changes
    // This is outside every zone, so a system that still followed the first camera would log four
    // stops.
    z.listener({50, 0, 0});
    EXPECT_TRUE(run_logged(z.sys).empty());
}

TEST(FlashRing, OneLoopForAsLongAsThePlayerIsBlinded) {
    Match m(cue_files({"fx_flashbang"}));
    // The test inspects the spawned sound entity itself, so it leaves screenshot mode, where cues
    // are written to the log.
    m.w.remove_resource<view::Shot>();
    const Entity me = m.player();
    const Entity bot = m.bot();
    auto sys = add_system(m.w, &ringing);
    // Counts the ringing sounds and checks each one: it loops, has no position and carries no
    // Expires, so reap cannot end it and the system has to.
    auto rings = [&] {
        std::size_t n = 0;
        for (auto e : m.w.entities())
            if (m.w.get<Ringing>(e)) {
                ++n;
                const auto* s = m.w.get<engine::audio::PlaybackSettings>(e);
                EXPECT_TRUE(s && s->mode == engine::audio::PlaybackMode::Loop && !s->spatial);
                EXPECT_FALSE(m.w.get<Expires>(e));
            }
        return n;
    };
    m.w.increment_change_tick();
    m.w.insert(bot, projectile::Flashed{});
    sys.run();
    EXPECT_EQ(rings(), 0u);
    m.w.increment_change_tick();
    m.w.insert(me, projectile::Flashed{});
    sys.run();
    EXPECT_EQ(rings(), 1u);
    // A further run with the player still blinded must not stack a second loop on the first.
    sys.run();
    EXPECT_EQ(rings(), 1u);
    m.w.remove<projectile::Flashed>(me);
    sys.run();
    EXPECT_EQ(rings(), 0u);
}

// The table's load with a profile beside a custom hit sound, in a folder of the test's own.
struct CustomHitsound : testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorl-hitsound-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir / "custom"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Loads a table for a profile in `dir`; the custom clip's entry of the table.
    std::optional<std::optional<ClipHandle>> loaded() {
        // The result has two levels: an empty outer value means that the table has no entry for
        // the custom sound, an empty inner one that it was looked for and not accepted.
        SoundWorld s;
        s.w.insert_resource(actor::ActorData{});
        profile::Profile p;
        // The profile file itself is never written. Only its folder matters, because the sound is
        // sought in custom/ beside it.
        p.path = dir / "profile.txt";
        s.w.insert_resource(p);
        s.w.remove_resource<Sounds>();
        add_system(s.w, &load).run();
        const auto& clips = s.w.resource<Sounds>()->clips;
        auto it = clips.find(std::string(kCustomHitsoundKey));
        if (it == clips.end()) return std::nullopt;
        return it->second;
    }
    // Opening the stream truncates an earlier file, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before the next load.
    void write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir / "custom" / "hitsound.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(CustomHitsound, OnlyARegularPlayableFileWithinTheCap) {
    // Looked for once per table: without a file the entry says so, and the cues play.
    auto none = loaded();
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    write(clip());
    auto found = loaded();
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    std::vector<std::uint8_t> floats = clip();
    // In a plain WAV header byte 20 is the low byte of the format tag, and 3 marks floating-point
    // samples, a format that is refused here.
    floats[20] = 3;
    write(floats);
    EXPECT_FALSE(*loaded());
    write(std::vector<std::uint8_t>(kMaxCustomHitsoundBytes + 1, 0));
    EXPECT_FALSE(*loaded());
    std::filesystem::remove(dir / "custom" / "hitsound.wav");
    // A directory under the expected name exists but is not a regular file, so it must be turned
    // down without an attempt to play it.
    std::filesystem::create_directory(dir / "custom" / "hitsound.wav");
    EXPECT_FALSE(*loaded());
    std::filesystem::remove(dir / "custom" / "hitsound.wav");
    const std::filesystem::path real = dir / "real.wav";
    // The link's target is the same clip that was accepted above as a plain file, so the refusal
    // can come only from the link.
    const std::vector<std::uint8_t> good = clip();
    std::ofstream(real, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    std::filesystem::create_symlink(real, dir / "custom" / "hitsound.wav");
    EXPECT_FALSE(*loaded());  // a link is not followed
    profile::Profile bare;
    EXPECT_FALSE(load_custom_hitsound(bare));
    bare.path = "profile.txt";  // no folder
    EXPECT_FALSE(load_custom_hitsound(bare));
}

}  // namespace
}  // namespace vorl::audio
