// What the mode tells the player, on bare worlds: the announcements of radars under fire and
// fallen barricades with the radars' cool-down, the banner queue, the seven one-time helps, and
// the honour-gain and zone effects.
#include <cmath>

#include "fixture.hpp"

namespace vorl::blitz {
namespace {

using test_support::add_system;
constexpr game::Team kRed = game::Team::red();
constexpr game::Team kBlue = game::Team::blue();

// Each duration is a different number, so an expected time points at the one field it came from: 4
// s for an event, 1.5 s for a banner with another waiting, 6 s for a help.
Table message_table() {
    Table t;
    t.damaged_radar_cool_down = 10;
    t.event_view_time = 4;
    t.event_delay_time = 1.5f;
    t.sound_benefit = "gain";
    t.sound_loss = "loss";
    t.help_view_time = 6;
    t.help_dist = 10;
    t.help_honor = 50;
    t.help_sound = "help";
    return t;
}

// Keeps the queue's order, so a comparison checks the order of the messages as well as their
// wording.
std::vector<std::string> texts(const Blitz& b) {
    std::vector<std::string> out;
    for (const Announcement& a : b.announcements) out.push_back(a.text);
    return out;
}

// The frames share one world, so a cool-down carries over from one to the next. It runs per side:
// red speaks at 0, is silent at 5 and 9.9 and speaks again at exactly 10, while blue's first hit
// at 5 gets through. Barricades report their fall, not the hits on them.
TEST(BlitzEvents, RadarsUnderFireCoolDownPerSideBarricadesNever) {
    Field f(message_table());
    const Entity me = f.fighter("Me", kRed, true);
    const Entity red_radar = f.npc("radar", kRed);
    const Entity blue_radar = f.npc("radar", kBlue);
    const Entity red_wall = f.npc("barricade", kRed);
    const Entity blue_wall = f.npc("barricade", kBlue);
    // One runner serves all frames and must not repeat an event it has read: the barricades that
    // fall at 21 are absent from the two messages at 40.
    auto run = add_system(f.w, &events);
    // The red player is the attacker even of his own radar, so the wording can only come from the
    // side of the target.
    const auto hit = [&](Entity target, float amount) {
        f.send(game::Damage{std::nullopt, target, me, amount});
    };
    const struct {
        float at;
        // A hit needs an amount: the 0 on the blue radar at 20 is silent though its cool-down
        // ended at 15. It starts no new cool-down either, or the hit at 21 would be silent too.
        std::vector<std::pair<Entity, float>> hits;
        // A fallen radar is not announced, as the frame at 20 shows. A barricade is, once for each
        // event, so the blue one sent twice gives two lines.
        std::vector<Entity> kills;
        std::vector<std::string> said;
    } frames[] = {
        {0, {{red_radar, 5}}, {}, {"YOUR RADAR IS UNDER ATTACK"}},
        {5, {{red_radar, 5}, {red_radar, 5}, {blue_radar, 5}}, {}, {"ENEMY RADAR UNDER ATTACK"}},
        {9.9f, {{red_radar, 5}}, {}, {}},
        {10, {{red_radar, 5}, {red_radar, 5}}, {}, {"YOUR RADAR IS UNDER ATTACK"}},
        {20, {{blue_radar, 0}, {blue_wall, 5}}, {red_radar}, {}},
        {21,
         {{blue_radar, 1}},
         {red_wall, blue_wall, blue_wall},
         {"ENEMY RADAR UNDER ATTACK", "YOUR BARRICADE WAS DESTROYED", "ENEMY BARRICADE DESTROYED",
          "ENEMY BARRICADE DESTROYED"}},
    };
    for (const auto& fr : frames) {
        // Only the queue is emptied; the cool-downs must outlive it, or the red hits at 5 and 9.9
        // would be announced.
        f.blitz().announcements.clear();
        f.clock().elapsed = fr.at;
        for (const auto& [target, amount] : fr.hits) hit(target, amount);
        for (const Entity k : fr.kills) f.send(game::Killed{k, me});
        run.run();
        EXPECT_EQ(texts(f.blitz()), fr.said) << fr.at;
    }
    // The sound and the time of each: the loss for the own side, the benefit for the other.
    f.blitz().announcements.clear();
    // Late enough for both sides: red last spoke at 10 and blue at 21, so with 10 s of cool-down
    // both are free from 31 on.
    f.clock().elapsed = 40;
    hit(red_radar, 1);
    hit(blue_radar, 1);
    run.run();
    ASSERT_EQ(f.blitz().announcements.size(), 2u);
    EXPECT_EQ(f.blitz().announcements[0].sound, "loss");
    EXPECT_EQ(f.blitz().announcements[1].sound, "gain");
    EXPECT_EQ(f.blitz().announcements[1].seconds, 4.0f);

    // A blue player reads the same events the other way round.
    Field g(message_table());
    const Entity blue = g.fighter("Me", kBlue, true);
    const Entity radar = g.npc("radar", kRed);
    const Entity own = g.npc("radar", kBlue);
    g.send(game::Damage{std::nullopt, radar, blue, 5.0f});
    g.send(game::Damage{std::nullopt, own, blue, 5.0f});
    // The runner is made after the hits were sent and must still find them.
    add_system(g.w, &events).run();
    EXPECT_EQ(texts(g.blitz()),
              (std::vector<std::string>{"ENEMY RADAR UNDER ATTACK", "YOUR RADAR IS UNDER ATTACK"}));
}

// The system needs exactly one player to tell the own side from the enemy's. With none or two it
// must leave the event unread rather than drop it, so that the hit sent at the start is announced
// on the third run.
TEST(BlitzEvents, WithoutASinglePlayerTheEventsWait) {
    Field f(message_table());
    const Entity radar = f.npc("radar", kRed);
    // The radar serves as its own attacker because no fighter exists yet.
    f.send(game::Damage{std::nullopt, radar, radar, 5.0f});
    auto run = add_system(f.w, &events);
    run.run();
    EXPECT_TRUE(f.blitz().announcements.empty());
    const Entity me = f.fighter("Me", kRed, true);
    const Entity other = f.fighter("Other", kRed, true);
    run.run();
    EXPECT_TRUE(f.blitz().announcements.empty());
    f.w.despawn(other);
    run.run();
    EXPECT_EQ(texts(f.blitz()), std::vector<std::string>{"YOUR RADAR IS UNDER ATTACK"});
    (void)me;
}

// A banner's end depends on the queue behind it. FIRST is taken at 0 with SECOND waiting, so it
// ends at 0 + 1.5; SECOND is taken at 1.5 with nothing behind it, so it ends at 1.5 + 4 = 5.5.
TEST(BlitzFeedback, AnnouncementsShowOneAfterAnother) {
    Field f(message_table());
    const Entity me = f.fighter("Me", kRed, true);
    f.w.get_mut<Transform>(me)->translation = {1, 2, 3};
    push_announcement(f.blitz(), "s1", "FIRST", 4.0f);
    push_announcement(f.blitz(), "", "SECOND", 4.0f);
    auto run = add_system(f.w, &feedback);
    const struct {
        float at;
        // The text outlasts its time: at 6.0 the banner still holds SECOND, and only banner_until,
        // now past, tells that it is over.
        const char* banner;
        float until;
        // Counts the sounds since the start, as nothing clears them between frames. It rises when
        // a new banner is taken, not while one stands.
        std::size_t sounds;
    } frames[] = {
        {0.0f, "FIRST", 1.5f, 1},                              // another waits: the delay time
        {1.4f, "FIRST", 1.5f, 1},  {1.5f, "SECOND", 5.5f, 2},  // the last: its own time
        {5.4f, "SECOND", 5.5f, 2}, {6.0f, "SECOND", 5.5f, 2},
    };
    for (const auto& fr : frames) {
        f.clock().elapsed = fr.at;
        run.run();
        EXPECT_EQ(f.blitz().banner, fr.banner) << fr.at;
        EXPECT_FLOAT_EQ(f.blitz().banner_until, fr.until) << fr.at;
        EXPECT_EQ(f.sent<game::PlaySound>().size(), fr.sounds) << fr.at;
    }
    const auto sounds = f.sent<game::PlaySound>();
    EXPECT_EQ(sounds[0].name, "s1");
    EXPECT_EQ(sounds[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(sounds[1].name, "");  // an empty cue still goes out
    EXPECT_TRUE(f.blitz().announcements.empty());
}

// The index is the help's number and its bit in helps_shown: the text at 4 goes with 1 << 4 = 16.
// The empty entry holds place 5, so that 6 and 7 keep their bits.
constexpr const char* kHelpTexts[8] = {
    "Make your soldiers annihilate the buildings. The building has 94% resistance against a "
    "player's attack.",
    "If there are too many enemy soldiers, use your sword. Soldiers are no match for melee "
    "attacks.",
    "Upgrade using the F key. Your character will grow stronger.",
    "You are currently near the barricade. Only half the damage will be inflicted upon you.",
    "You are currently near the radar. Your HP/AP/Bullet will restore.",
    "",
    "When there are 9/6/3 barricades left, ally reinforcements will be spawned. When everything is "
    "destroyed, the Terminator will appear.",
    "You are currently injured. Stay near your radar to restore your health and regain bullets.",
};

struct Near {
    const char* kind;
    game::Team team;
    glm::vec3 at;
    // Done by adding game::Dead after the spawn: the entity keeps its team and place, and the
    // helps must still leave it out.
    bool dead = false;
};

// The player with the slot `hand` in hand: slot 0 a sword (item 1), slot 1 a pistol (item 2),
// slot 2 a double katana (item 3), slot 3 an item that is no weapon (4), slot 4 an item the
// table lacks (9); a sword lies just past the end of the list, where no slot is.
Entity helped_player(Field& f, std::size_t hand) {
    auto& items = f.w.resource_mut<actor::ActorData>()->catalogue.items;
    const std::pair<std::uint32_t, actor::WeaponKind> kinds[] = {
        {1, actor::WeaponKind::Katana},
        {2, actor::WeaponKind::Pistol},
        {3, actor::WeaponKind::DoubleKatana}};
    for (const auto& [id, kind] : kinds) {
        actor::ItemDef item;
        item.id = id;
        item.weapon = actor::WeaponDef{};
        item.weapon->kind = kind;
        items[id] = item;
    }
    // Indexing creates the entry, so item 4 is known but has no weapon part, unlike item 9, which
    // the table does not hold at all.
    items[4].id = 4;
    const Entity me = f.fighter("Me", kRed, true);
    game::Loadout& loadout = *f.w.get_mut<game::Loadout>(me);
    loadout.weapons = {{1}, {2}, {3}, {4}, {9}, {1}};
    // Shrinking the list does not clear its storage, so an unchecked read of slot 5 could still
    // find the sword and suppress the help about soldiers. The slot has to be compared with the
    // list's size.
    loadout.weapons.pop_back();
    loadout.current = hand;
    return me;
}

TEST(BlitzHelps, EachHelpWhenItsSituationFirstArises) {
    // The defaults describe a player whom no help fits: pistol in hand, no honour, full health, 3
    // s of play and nobody near. A case then changes what it is about.
    struct Case {
        const char* what;
        std::vector<Near> npcs;
        std::size_t hand = 1;  // the pistol
        float honor = 0;
        std::uint8_t bought = 0;  // steps of the field medics
        // Bit 1 is the own radar's zone and bit 2 the own barricade's. The flag alone brings the
        // help; no building has to stand there.
        std::uint8_t zones = 0;
        float hp = 100;
        // Play time is now less start and must exceed 5: 5.1 with start 0 gives help 6, while 9
        // with start 4 is exactly 5 and does not.
        float now = 3, start = 0;
        int help = -1;
        // With help 4 already given, a hurt player inside the radar's zone gets silence and not
        // help 7: the zone itself rules out the advice to go to the radar.
        std::uint16_t given = 0;  // helps given before
    };
    const std::vector<Near> three = {
        {"knight", kBlue, {3, 0, 0}}, {"zealot", kBlue, {0, 0, 3}}, {"cleric", kBlue, {-3, 0, 0}}};
    // Distance and height are limited separately. A radar at (6, 0, 8) is sqrt(36 + 64) = 10 m off
    // and still counts. One at (0, 6.1, 5) is only about 7.9 m off, yet fails by its height, where
    // 6 m passes. The soldiers' help needs three of them and no sword in hand; a slot that yields
    // no weapon counts as no sword.
    const std::vector<Case> cases = {
        {"nothing to say", {}},
        {"an enemy radar 10 m away", {{"radar", kBlue, {6, 0, 8}}}, 1, 0, 0, 0, 100, 3, 0, 0},
        {"an enemy barricade 10.1 m away", {{"barricade", kBlue, {0, 0, 10.1f}}}},
        {"an enemy barricade 6 m up", {{"barricade", kBlue, {0, 6, 5}}}, 1, 0, 0, 0, 100, 3, 0, 0},
        {"an enemy radar 6.1 m up", {{"radar", kBlue, {0, 6.1f, 5}}}},
        {"our own radar", {{"radar", kRed, {0, 0, 3}}}},
        {"a destroyed enemy radar", {{"radar", kBlue, {0, 0, 3}, true}}},
        {"three enemy soldiers and a gun in hand",
         {{"knight", kBlue, {3, 0, 0}},
          {"zealot", kBlue, {0, 0, 3}},
          {"terminator", kBlue, {-3, 0, 0}}},
         1,
         0,
         0,
         0,
         100,
         3,
         0,
         1},
        {"three enemy soldiers and a sword in hand", three, 0},
        {"three enemy soldiers and a double katana in hand",
         {{"knifeman", kBlue, {3, 0, 0}},
          {"throwman", kBlue, {0, 0, 3}},
          {"knight", kBlue, {-3, 0, 0}}},
         2},
        {"three enemy soldiers and an item that is no weapon in hand", three, 3, 0, 0, 0, 100, 3, 0,
         1},
        {"three enemy soldiers and an item missing from the table in hand", three, 4, 0, 0, 0, 100,
         3, 0, 1},
        {"three enemy soldiers and a hand slot past the loadout's end", three, 5, 0, 0, 0, 100, 3,
         0, 1},
        {"two near enemy soldiers count, a far, a fallen, a friendly and a misnamed one not",
         {{"knight", kBlue, {3, 0, 0}},
          {"zealot", kBlue, {0, 0, 3}},
          {"cleric", kBlue, {0, 0, 11}},
          {"cleric", kBlue, {0, 0, -3}, true},
          {"cleric", kRed, {-3, 0, 0}},
          {"Knight", kBlue, {-3, 0, 1}}}},
        {"honour at the help's mark", {}, 1, 50, 0, 0, 100, 3, 0, 2},
        {"honour short of it", {}, 1, 49.9f, 0, 0, 100, 3, 0, -1},
        {"honour, but a step bought", {}, 1, 80, 1, 0, 100, 3, 0, -1},
        {"in the own barricade's zone", {}, 1, 0, 0, 2, 100, 3, 0, 3},
        {"in the own radar's zone", {}, 1, 0, 0, 1, 100, 3, 0, 4},
        {"5.1 s of play", {}, 1, 0, 0, 0, 100, 5.1f, 0, 6},
        {"5 s of play", {}, 1, 0, 0, 0, 100, 5.0f, 0, -1},
        {"5 s of play since a late start", {}, 1, 0, 0, 0, 100, 9.0f, 4, -1},
        {"injured below half", {}, 1, 0, 0, 0, 49.9f, 3, 0, 7},
        {"at half health", {}, 1, 0, 0, 0, 50, 3, 0, -1},
        {"badly hurt in the radar's zone", {}, 1, 0, 0, 1, 10, 3, 0, 4},
        {"badly hurt in the radar's zone, its help given", {}, 1, 0, 0, 1, 10, 3, 0, -1, 1 << 4},
        {"badly hurt, the injury's help given", {}, 1, 0, 0, 0, 10, 3, 0, -1, 1 << 7},
        {"the first in order: a building over an injury",
         {{"radar", kBlue, {0, 0, 3}}},
         1,
         0,
         0,
         0,
         10,
         3,
         0,
         0},
    };
    for (const Case& c : cases) {
        Field f(message_table());
        const Entity me = helped_player(f, c.hand);
        Honor& h = *f.w.get_mut<Honor>(me);
        h.honor = c.honor;
        h.levels[5] = c.bought;
        h.zone_flags = c.zones;
        f.w.get_mut<game::Vitals>(me)->hp = c.hp;
        for (const Near& n : c.npcs) {
            const Entity e = f.npc(n.kind, n.team, n.at);
            if (n.dead) f.w.insert(e, game::Dead{});
        }
        f.clock().elapsed = c.now;
        f.blitz().start_time = c.start;
        f.blitz().helps_shown = c.given;
        add_system(f.w, &helps).run();
        const auto& said = f.blitz().announcements;
        if (c.help < 0) {
            EXPECT_TRUE(said.empty()) << c.what << ": " << (said.empty() ? "" : said[0].text);
            // A silent frame must leave the bits alone, because a help marked without being shown
            // would not be given later.
            EXPECT_EQ(f.blitz().helps_shown, c.given) << c.what;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << c.what;
        EXPECT_EQ(said[0].text, kHelpTexts[c.help]) << c.what;
        EXPECT_EQ(said[0].sound, "help");
        EXPECT_EQ(said[0].seconds, 6.0f);
        // The shift binds tighter than the or: with nothing given before, help 6 leaves 0 | 64 =
        // 64.
        EXPECT_EQ(f.blitz().helps_shown, c.given | 1u << c.help) << c.what;
    }
}

// The player fits three helps at once: the enemy radar 3 m off (0), 60 honour against a mark of 50
// (2) and 20 health (7). Each free frame hands out the lowest one not yet given.
TEST(BlitzHelps, OneAtATimeWhileNothingElseShowsAndEachOnce) {
    Field f(message_table());
    const Entity me = helped_player(f, 1);
    f.npc("radar", kBlue, {0, 0, 3});
    f.w.get_mut<Honor>(me)->honor = 60;
    f.w.get_mut<game::Vitals>(me)->hp = 20;
    // The clock stays at 3, short of the time that would add help 6 to the three.
    f.clock().elapsed = 3;
    auto run = add_system(f.w, &helps);
    // The banner's end is set by hand because feedback, which takes banners from the queue, does
    // not run here.
    const auto frame = [&](float banner_until) {
        f.blitz().banner_until = banner_until;
        run.run();
    };
    frame(0);
    EXPECT_EQ(texts(f.blitz()), std::vector<std::string>{kHelpTexts[0]});
    frame(0);  // one waits in the queue
    EXPECT_EQ(f.blitz().announcements.size(), 1u);
    f.blitz().announcements.clear();
    // 3.5 is later than the clock's 3, so a banner counts as showing; the 3.0 of the next frame
    // equals the clock and counts as over.
    frame(3.5f);  // a banner shows
    EXPECT_TRUE(f.blitz().announcements.empty());
    frame(3.0f);
    EXPECT_EQ(texts(f.blitz()), std::vector<std::string>{kHelpTexts[2]});
    f.blitz().announcements.clear();
    frame(0);
    EXPECT_EQ(texts(f.blitz()), std::vector<std::string>{kHelpTexts[7]});
    f.blitz().announcements.clear();
    frame(0);  // all three given
    EXPECT_TRUE(f.blitz().announcements.empty());
    EXPECT_EQ(f.blitz().helps_shown, (1u << 0) | (1u << 2) | (1u << 7));

    // Not while the classes are chosen, nor for a dead player.
    for (const bool dead : {false, true}) {
        Field g(message_table());
        const Entity p = helped_player(g, 1);
        // The radar's zone would give help 4, so the silence must come from the class phase or
        // from death.
        g.w.get_mut<Honor>(p)->zone_flags = 1;
        if (dead)
            g.w.insert(p, game::Dead{});
        else
            g.blitz().class_phase = 1;
        add_system(g.w, &helps).run();
        EXPECT_TRUE(g.blitz().announcements.empty()) << dead;
    }
}

TEST(BlitzFeedback, HonourGainsAndZoneEffects) {
    Field f(message_table());
    const Entity me = f.fighter("Me", kRed, true);
    f.w.get_mut<Transform>(me)->translation = {4, 0, 4};
    // The marks are 30 and 100, each belonging to the higher step: 29.9 is less, 30.0 and 99.9 are
    // regular, 100 is more. NaN fails every less-than comparison and so lands in the last step.
    f.blitz().feedback_queue = {29.9f, 30.0f, 99.9f, 100.0f, NAN};
    auto run = add_system(f.w, &feedback);
    f.step(0.5f);
    run.run();
    const std::vector<std::pair<std::string, std::string>> gains = {
        {"ef_Blitz_LessHonor_Gain", "Blitzkrieg/lessgainhonor"},
        {"ef_Blitz_LegularHonor_Gain", "Blitzkrieg/regulargainhonor"},
        {"ef_Blitz_LegularHonor_Gain", "Blitzkrieg/regulargainhonor"},
        {"ef_Blitz_MoreHonor_Gain", "Blitzkrieg/moregainhonor"},
        {"ef_Blitz_MoreHonor_Gain", "Blitzkrieg/moregainhonor"},
    };
    const auto fx = f.sent<combat::Vfx>();
    const auto sounds = f.sent<game::PlaySound>();
    // Checked before the loop, which indexes effects and sounds with the same i: one amount gives
    // one of each.
    ASSERT_EQ(fx.size(), gains.size());
    ASSERT_EQ(sounds.size(), gains.size());
    for (std::size_t i = 0; i < gains.size(); ++i) {
        const auto& m = std::get<combat::Model>(fx[i]);
        EXPECT_EQ(m.name, gains[i].first) << i;
        EXPECT_EQ(m.transform.translation, glm::vec3(4, 0, 4));
        EXPECT_EQ(sounds[i].name, gains[i].second) << i;
        EXPECT_EQ(sounds[i].position, glm::vec3(4, 0, 4));
    }
    EXPECT_TRUE(f.blitz().feedback_queue.empty());
    // Drops the effects of the gains, so that the first zone frame is compared with its own
    // effects only.
    f.clear<combat::Vfx>();

    // In a zone: the effect at once, then every 1.5 s; outside, the timer rests at 0.
    const struct {
        // With steps of 0.5 s, the 1.5 set by the first effect reads 1.0, 0.5 and 0 on the next
        // three frames, so the effect returns on the fourth. Leaving on the fifth resets the
        // timer, and the sixth shows the effect at once.
        std::uint8_t zones;
        std::vector<std::string> shown;
    } frames[] = {
        {1, {"ef_Blitz_RadarBuff"}},
        {1, {}},
        {1, {}},
        {1, {"ef_Blitz_RadarBuff"}},
        {0, {}},
        {1 | 4, {"ef_Blitz_RadarBuff", "ef_Blitz_CombatOfficerBuff"}},
        {2 | 4, {"ef_Blitz_BarricadeBuff"}},
    };
    int n = 0;
    for (const auto& fr : frames) {
        f.w.get_mut<Honor>(me)->zone_flags = fr.zones;
        f.step(0.5f);
        run.run();
        std::vector<std::string> shown;
        for (const combat::Vfx& v : f.sent<combat::Vfx>())
            shown.push_back(std::get<combat::Model>(v).name);
        f.clear<combat::Vfx>();
        EXPECT_EQ(shown, fr.shown) << n++;
    }
    EXPECT_EQ(f.blitz().feedback_timers[0], 0.0f);
    // Each zone has its own timer. Bit 4 stayed set through the last frame, so its timer went from
    // 1.5 to 1.0 and no second effect was due, while the radar's went back to 0.
    EXPECT_FLOAT_EQ(f.blitz().feedback_timers[2], 1.0f);
}

}  // namespace
}  // namespace vorl::blitz
