// The running quest on bare worlds: a sector's queue at the map's dummies, the sector's frames
// over scripted NPCs and kills (status line, banner, sending within the limits, clearing, the
// portal, failing), the results and rewards, drops against rates with a fixed seed and their
// pick-up, the party's team and places, and the banner's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bot/settings/settings.hpp"
#include "col/col.hpp"
#include "engine/log.hpp"
#include "game/random.hpp"
#include "nav/nav.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "quest/detail/systems.hpp"
#include "support/sample_data.hpp"
#include "support/systems.hpp"

namespace vorl::quest {
namespace {

using test_support::add_system;
using test_support::Sys;

using test_support::read_all;

template <class C>
std::size_t count_with(engine::World& w) {
    std::size_t n = 0;
    for (Entity e : engine::Query<Entity, With<C>>(w)) {
        (void)e;
        ++n;
    }
    return n;
}

// A dummy at (x, y) metres on the ground of the data set's frame, facing +Y.
map::Dummy dummy(std::string name, float x, float y) {
    return {std::move(name), {x * 100.0f, y * 100.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
}

NpcGroup group(std::string npc, SpawnSpot spot, std::uint32_t count, bool adjust = false) {
    return {std::move(npc), "", std::move(spot), count, 1.5f, adjust};
}

Quest quest_of(std::vector<SectorPlan> sectors) {
    Quest q;
    q.plan.name = "Test Walk";
    q.plan.sectors = std::move(sectors);
    q.rng = 77;
    return q;
}

game::SpawnNpc ask(std::string npc) {
    game::SpawnNpc s;
    s.npc = std::move(npc);
    return s;
}

SectorPlan sector(std::string map, std::vector<NpcGroup> npcs = {}) {
    SectorPlan s;
    s.map = std::move(map);
    s.npcs = std::move(npcs);
    s.melee_spawn = 2;
    s.range_spawn = 1;
    s.link = "link01";
    return s;
}

struct Logged {
    engine::LogCapture log;
    Logged() { engine::capture_log_lines(&log); }
    ~Logged() { engine::capture_log_lines(nullptr); }
};

TEST(QuestSector, GroupsQueueAtTheirDummiesBossesFirst) {
    level::Level level;
    level.map.dummies = {dummy("spawn_solo_01", 0, -6), dummy("Spawn_NPC_Melee03", 4, 0),
                         dummy("spawn_npc_melee_01", -4, 0), dummy("spawn_npc_boss", 0, 5),
                         dummy("spawn_npc_gate", 9, 9)};
    Quest q = quest_of({sector("ruin_gate", {group("11", {SpawnSpot::Kind::Melee, ""}, 5),
                                             group("12", {SpawnSpot::Kind::Range, ""}, 1),
                                             group("13", {SpawnSpot::Kind::Boss, ""}, 1),
                                             group("14", {SpawnSpot::Kind::Tag, "gate"}, 1, true),
                                             group("15", {SpawnSpot::Kind::Melee, ""}, 0)})});
    q.plan.players = 4;
    q.party = 2;
    q.rng = 78;
    // The shuffle of the two melee points, as the generator will do it (the boss group's single
    // point is not shuffled). This seed's draw swaps them, so that a shuffle stopping short of
    // its last step shows.
    Quest twin = q;
    const std::uint32_t j = twin.draw_below(2);
    ASSERT_EQ(j, 0u);
    const glm::vec3 a(4, 0.05f, 0), b(-4, 0.05f, 0);
    const glm::vec3 p0 = j == 1 ? a : b, p1 = j == 1 ? b : a;
    Logged logged;
    setup_sector(q, level);
    // The queue sends its last request first: reversed, the boss, then the groups in order.
    std::vector<game::SpawnNpc> sent(q.queue.rbegin(), q.queue.rend());
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].npc, "13");
    EXPECT_TRUE(sent[0].boss);
    EXPECT_NEAR(sent[0].pos.z, 5.0f, 1e-5f);
    EXPECT_NEAR(sent[0].yaw, std::atan2(-0.0f, -1.0f), 1e-5f);
    const glm::vec3 expect[] = {p0, p1, p0 + glm::vec3(0.7f, 0, 0), p1 + glm::vec3(0.7f, 0, 0),
                                p0 + glm::vec3(1.4f, 0, 0)};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sent[1 + i].npc, "11");
        EXPECT_NEAR(glm::distance(sent[1 + i].pos, expect[i]), 0.0f, 1e-4f) << i;
        EXPECT_EQ(sent[1 + i].hp_scale, 1.5f);
        EXPECT_EQ(sent[1 + i].team, 255);
        EXPECT_FALSE(sent[1 + i].boss);
    }
    // No range dummy: any "spawn_npc_" dummy takes the shooter.
    EXPECT_EQ(sent[6].npc, "12");
    // The tag's own dummy; adjusted to the party: 2 of 4 players.
    EXPECT_EQ(sent[7].npc, "14");
    EXPECT_NEAR(sent[7].pos.x, 9.0f, 1e-5f);
    EXPECT_EQ(sent[7].hp_scale, 0.5f);
    EXPECT_EQ(q.phase, QuestPhase::Banner);
    EXPECT_NE(logged.log.out.find("quest: sector 1/1 ruin_gate (8 NPCs queued)"), std::string::npos)
        << logged.log.out;

    // A map with no dummies and no spawn points: the group is skipped, never placed by a
    // modulo of zero.
    level::Level bare;
    Quest lost = quest_of({sector("void", {group("11", {SpawnSpot::Kind::Melee, ""}, 3)})});
    setup_sector(lost, bare);
    EXPECT_TRUE(lost.queue.empty());
    EXPECT_NE(logged.log.err.find("no place for 3 NPCs 11 on void: skipped"), std::string::npos)
        << logged.log.err;
}

// The resources and messages of the quest's frame systems, on a level of these dummies.
void add_quest_frame(engine::App& app, Quest q, std::vector<map::Dummy> dummies = {}) {
    app.add_message<game::SpawnNpc>();
    app.add_message<game::Reward>();
    app.add_message<game::QuestLoot>();
    app.add_message<game::Killed>();
    app.init_asset<Mesh>();
    app.init_asset<StandardMaterial>();
    level::Level level;
    level.map.dummies = std::move(dummies);
    engine::World& w = app.world();
    w.insert_resource(std::move(level));
    w.insert_resource(std::move(q));
    w.insert_resource(session::Clock{});
    w.insert_resource(engine::Time<>{});
    w.insert_resource(engine::Time<engine::Virtual>{});
}

// A quest world with the drive's resources and messages.
struct QuestWorld {
    engine::App app;
    engine::World& w = app.world();
    Sys drive_sys;

    explicit QuestWorld(Quest q, std::vector<map::Dummy> dummies = {}) {
        add_quest_frame(app, std::move(q), std::move(dummies));
        drive_sys = add_system(w, &drive);
    }
    Quest& quest() { return *w.resource_mut<Quest>(); }
    void frame(float dt) {
        auto& time = *w.resource_mut<engine::Time<>>();
        time.delta_ns = static_cast<std::int64_t>(dt * 1e9);
        time.elapsed_ns += time.delta_ns;
        drive_sys.run();
    }
    Entity npc(std::string key, bool boss = false) {
        return w.spawn(game::Npc{std::move(key), "", "", boss});
    }
    Entity player(glm::vec3 at) { return w.spawn(game::Player{}, Transform::from_translation(at)); }
};

TEST(QuestSector, StatusLineBannerAndSendingWithinTheLimits) {
    std::vector<SectorPlan> sectors(5, sector("ruin_gate"));
    Quest q = quest_of(sectors);
    q.plan.dice = 4;
    q.plan.good_time_sec = 600;
    q.sector = 1;
    q.elapsed = 75.9f;
    q.ranged_ids = {"12"};
    for (const char* id : {"11", "12", "11", "11"}) q.queue.push_back(ask(id));
    QuestWorld r(q);
    r.npc("11");
    r.npc("11");
    r.npc("12");
    r.frame(0.0f);
    EXPECT_EQ(r.w.resource<session::Clock>()->mode_text,
              "SECTOR 2/5  NPC 7  DICE 4  TIME 1:15/10:00");
    EXPECT_EQ(r.quest().banner, "SECTOR 2/5\nRUIN GATE");
    {
        // Without dice and without a good time the line ends after the NPC count.
        QuestWorld bare(quest_of({sector("ruin_gate")}));
        bare.frame(0.0f);
        EXPECT_EQ(bare.w.resource<session::Clock>()->mode_text, "SECTOR 1/1  NPC 0");
    }
    for (int i = 0; i < 3; ++i) r.frame(1.0f);
    EXPECT_EQ(r.quest().phase, QuestPhase::Fight);
    // Two melee NPCs live: the melee NPC at the end of the queue waits, and all behind it.
    for (int i = 0; i < 10; ++i) r.frame(0.5f);
    EXPECT_FLOAT_EQ(r.quest().phase_time, 5.0f);  // the time in this phase, not since the banner
    EXPECT_EQ(r.quest().banner, "");
    EXPECT_TRUE(read_all<game::SpawnNpc>(r.w).empty());
    EXPECT_EQ(r.quest().queue.size(), 4u);
    // One dies: one is sent, the next only 0.4 s later.
    for (auto [e, npc] : engine::Query<Entity, const game::Npc&>(r.w))
        if (npc.key == "11") {
            r.w.insert(e, game::Dead{});
            break;
        }
    r.frame(0.1f);
    EXPECT_EQ(read_all<game::SpawnNpc>(r.w).size(), 1u);
    r.frame(0.3f);
    EXPECT_EQ(read_all<game::SpawnNpc>(r.w).size(), 1u);
}

TEST(QuestSector, ClearingThePortalAndTheEnd) {
    const std::vector<map::Dummy> dummies = {dummy("link01", 2, 10)};
    Quest q = quest_of({sector("gate"), sector("crypt")});
    q.plan.sectors[0].xp = 100;
    q.plan.sectors[0].bp = 40;
    q.phase = QuestPhase::Fight;
    q.queue.push_back(ask("11"));
    q.spawn_gap = 1.0f;
    QuestWorld r(q, dummies);
    const Entity player = r.player({0, 0, 0});
    r.frame(0.1f);  // sent
    ASSERT_EQ(read_all<game::SpawnNpc>(r.w).size(), 1u);
    // Cleared 1 s after the last NPC was sent at the earliest, with no NPC alive.
    r.frame(0.5f);
    r.frame(0.5f);
    EXPECT_EQ(r.quest().phase, QuestPhase::Fight);
    r.frame(0.1f);
    EXPECT_EQ(r.quest().phase, QuestPhase::Portal);
    auto rewards = read_all<game::Reward>(r.w);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].xp, 100u);
    std::vector<Entity> portals;
    for (Entity e : engine::Query<Entity, With<Portal>>(r.w)) portals.push_back(e);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_NEAR(r.w.get<Transform>(portals[0])->translation.y, 1.2f, 1e-5f);
    // A cylinder of radius 0.96 m, 2.4 m tall about its middle: it stands on the dummy.
    const auto* shape = r.w.get<engine::render::Mesh3d>(portals[0]);
    ASSERT_TRUE(shape);
    const engine::render::Mesh* body =
        r.w.resource<engine::Assets<engine::render::Mesh>>()->get(shape->mesh);
    ASSERT_TRUE(body);
    const engine::render::Aabb box = engine::render::bounds(*body);
    EXPECT_LT(glm::distance(box.min, glm::vec3(-0.96f, -1.2f, -0.96f)), 1e-4f);
    EXPECT_LT(glm::distance(box.max, glm::vec3(0.96f, 1.2f, 0.96f)), 1e-4f);
    // Glassy cyan: sRGB (0.3, 0.9, 1.0) at alpha 0.28, blended, unlit, glowing (0.2, 0.8, 1.0).
    const auto* look = r.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(portals[0]);
    ASSERT_TRUE(look);
    const StandardMaterial* glass =
        r.w.resource<engine::Assets<StandardMaterial>>()->get(look->material);
    ASSERT_TRUE(glass);
    EXPECT_LT(glm::distance(glass->base_color, glm::vec4(0.0732f, 0.7874f, 1.0f, 0.28f)), 1e-3f);
    EXPECT_EQ(glass->emissive, glm::vec4(0.2f, 0.8f, 1.0f, 1.0f));
    EXPECT_EQ(glass->alpha_mode, engine::render::AlphaMode::Blend);
    EXPECT_TRUE(glass->unlit);
    r.frame(0.4f);
    EXPECT_EQ(r.quest().banner, "SECTOR CLEARED\nPORTAL CLOSES IN 30S");
    // Stepping into the portal asks for the change.
    r.w.get_mut<Transform>(player)->translation = {2.5f, 0.5f, 10.8f};
    r.frame(0.1f);
    EXPECT_TRUE(r.quest().change);
    EXPECT_EQ(count_with<Portal>(r.w), 0u);

    // Without anyone at the portal the change comes after 30 s. A pick-up's notice stands over
    // the countdown for its own time.
    Quest waiting = quest_of({sector("gate"), sector("crypt")});
    waiting.phase = QuestPhase::Portal;
    waiting.notice = "SMALL SKULL PICKED UP";
    waiting.notice_time = 1.5f;
    QuestWorld idle(waiting, dummies);
    idle.frame(1.0f);
    EXPECT_EQ(idle.quest().banner, "SMALL SKULL PICKED UP");
    idle.frame(1.0f);
    EXPECT_EQ(idle.quest().banner, "SECTOR CLEARED\nPORTAL CLOSES IN 28S");
    for (int i = 0; i < 27; ++i) idle.frame(1.0f);
    idle.frame(0.9f);
    EXPECT_FALSE(idle.quest().change);
    EXPECT_EQ(idle.quest().banner, "SECTOR CLEARED\nPORTAL CLOSES IN 0S");
    idle.frame(0.2f);
    EXPECT_TRUE(idle.quest().change);

    // The last sector cleared ends the quest, once.
    Quest last = quest_of({sector("crypt")});
    last.phase = QuestPhase::Fight;
    last.spawn_gap = 2.0f;
    last.plan.xp = 300;
    QuestWorld end(last, dummies);
    end.frame(0.1f);
    EXPECT_EQ(end.quest().phase, QuestPhase::Cleared);
    EXPECT_EQ(count_with<Portal>(end.w), 0u);  // the last sector opens none
    EXPECT_EQ(end.w.resource<session::Clock>()->result, std::string("QUEST CLEARED"));
    EXPECT_TRUE(end.w.resource<engine::Time<engine::Virtual>>()->is_paused());
    end.frame(0.1f);
    EXPECT_EQ(read_all<game::QuestLoot>(end.w).size(), 1u);
    EXPECT_TRUE(end.w.contains_resource<game::Frozen>());
}

TEST(QuestSector, ThePortalTakesAPlayerWithinItsBand) {
    // The link dummy stands at (2, 0, 10) m: within 1.2 m over the ground (x and z) and 2.5 m
    // up or down, a player, dead or alive, is at the portal.
    const struct {
        glm::vec3 at;
        bool dead;
        bool taken;
    } cases[] = {
        {{3.19f, 0, 10}, false, true},   {{3.2f, 0, 10}, false, false},
        {{2, 0, 11.19f}, false, true},   {{2, 0, 11.3f}, false, false},
        {{2.8f, 0, 10.8f}, false, true}, {{2.9f, 0, 10.9f}, false, false},
        {{2, 2.4f, 10}, false, true},    {{2, 2.5f, 10}, false, false},
        {{2, -2.4f, 10}, false, true},   {{2, -2.5f, 10}, false, false},
        {{2, 2.0f, 11.1f}, false, true}, {{2, 0, 10}, true, true},
    };
    for (const auto& c : cases) {
        Quest q = quest_of({sector("gate"), sector("crypt")});
        q.phase = QuestPhase::Portal;
        QuestWorld r(q, {dummy("link01", 2, 10)});
        r.w.spawn(Portal{});
        const Entity p = r.player(c.at);
        if (c.dead) r.w.insert(p, game::Dead{});
        r.frame(0.1f);
        EXPECT_EQ(r.quest().change, c.taken) << c.at.x << ", " << c.at.y << ", " << c.at.z;
    }
    // Without exactly one portal, or one player, nobody is at the portal.
    for (const auto& [portals, players] : {std::pair{0, 1}, {2, 1}, {1, 2}}) {
        Quest q = quest_of({sector("gate"), sector("crypt")});
        q.phase = QuestPhase::Portal;
        QuestWorld r(q, {dummy("link01", 2, 10)});
        for (int i = 0; i < portals; ++i) r.w.spawn(Portal{});
        for (int i = 0; i < players; ++i) r.player({2, 0, 10});
        r.frame(0.1f);
        EXPECT_FALSE(r.quest().change) << portals << " " << players;
    }
}

TEST(QuestSector, WavesComeWhileTheBossLivesAndFewNpcsDo) {
    SectorPlan key = sector("crypt");
    key.jaco = Jaco{{{"31", 0.0f}, {"32", 2.0f}}, 3, 5.0f, 3};
    Quest q = quest_of({key});
    q.phase = QuestPhase::Fight;
    QuestWorld r(q, {dummy("spawn_npc_range_01", 9, 9), dummy("Spawn_NPC_Melee_01", 2, 3)});
    const Entity boss = r.npc("13", true);
    for (int i = 0; i < 9; ++i) r.frame(0.5f);
    EXPECT_TRUE(read_all<game::SpawnNpc>(r.w).empty());
    r.frame(0.5f);  // 5 s of waiting: a wave of three, all of the only entry with a rate
    const auto wave = read_all<game::SpawnNpc>(r.w);
    ASSERT_EQ(wave.size(), 3u);
    for (const game::SpawnNpc& s : wave) {
        EXPECT_EQ(s.npc, "32");
        EXPECT_NEAR(glm::distance(s.pos, glm::vec3(2.0f, 0.05f, 3.0f)), 0.0f, 1e-5f);
        EXPECT_EQ(s.hp_scale, 1.0f);
        EXPECT_FALSE(s.boss);
    }
    EXPECT_EQ(r.quest().wave_time, 0.0f);
    // Three NPCs live (max_npc 3): the wave clock stops; so it does without the boss.
    r.npc("32");
    r.npc("32");
    r.frame(2.0f);
    EXPECT_EQ(r.quest().wave_time, 0.0f);
    r.w.insert(boss, game::Dead{});
    r.frame(2.0f);
    EXPECT_EQ(r.quest().wave_time, 0.0f);
}

// Waves from data: a huge count sends at most 16 at once, a tick of 0 waits 1 s, and entries
// whose rates are all 0 send nothing.
TEST(QuestSector, WavesFromDataAreCappedAndRatesOfZeroSendNothing) {
    for (const bool zero : {false, true}) {
        SectorPlan key = sector("crypt");
        key.jaco = zero ? Jaco{{{"31", 0.0f}, {"32", 0.0f}}, 3, 1.0f, 100}
                        : Jaco{{{"31", 1.0f}}, 1000, 0.0f, 100};
        Quest q = quest_of({key});
        q.phase = QuestPhase::Fight;
        QuestWorld r(q, {dummy("spawn_npc_melee_01", 2, 3)});
        r.npc("13", true);
        r.frame(0.5f);
        EXPECT_TRUE(read_all<game::SpawnNpc>(r.w).empty()) << zero;
        r.frame(0.5f);
        EXPECT_EQ(r.quest().wave_time, 0.0f) << zero;  // the wave ran
        EXPECT_EQ(read_all<game::SpawnNpc>(r.w).size(), zero ? 0u : 16u);
    }
}

TEST(QuestSector, ClockTextsCutFractionsAndSaturate) {
    const std::pair<float, const char*> cases[] = {
        {75.9f, "1:15"},
        {-3.0f, "0:00"},
        {std::nanf(""), "0:00"},
        {600.0f, "10:00"},
        {4294967040.0f, "71582784:00"},
        {4294967296.0f, "71582788:15"},  // 2^32 and more: 4294967295 s
        {1e30f, "71582788:15"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(clock_text(seconds), text) << seconds;
}

TEST(QuestSector, ADeadPlayerFailsTheQuestAfterTwoAndAHalfSeconds) {
    Quest q = quest_of({sector("gate")});
    q.phase = QuestPhase::Fight;
    q.queue.push_back(ask("11"));
    QuestWorld r(q);
    r.npc("11");
    const Entity player = r.player({0, 0, 0});
    r.w.insert(player, game::Dead{});
    for (int i = 0; i < 5; ++i) r.frame(0.5f);  // 2.5 s exactly
    EXPECT_EQ(r.quest().phase, QuestPhase::Fight);
    r.w.remove<game::Dead>(player);  // revived: the count starts again
    r.frame(0.1f);
    r.w.insert(player, game::Dead{});
    for (int i = 0; i < 5; ++i) r.frame(0.5f);
    EXPECT_EQ(r.quest().phase, QuestPhase::Fight);
    r.frame(0.01f);
    EXPECT_EQ(r.quest().phase, QuestPhase::Failed);
    EXPECT_EQ(r.w.resource<session::Clock>()->result, std::string("QUEST FAILED"));
    EXPECT_TRUE(read_all<game::Reward>(r.w).empty());
}

TEST(QuestResults, RewardsBonusAndLoot) {
    struct Case {
        bool cleared;
        float elapsed;
        std::vector<game::Reward> rewards;
        const char* line;
    };
    const Case cases[] = {
        {true,
         599.5f,
         {{500, 200, 0}, {40, 20, 0}},
         "quest: cleared in 9:59 within the good time 10:00: bonus 40 XP 20 BP"},
        {true,
         600.5f,
         {{500, 200, 0}},
         "quest: CLEARED Challenge 9 (sector 2/2, 3 kills, loot: "
         "Ruby x3, item 9999 x1)"},
        {false,
         100.0f,
         {},
         "quest: FAILED Challenge 9 (sector 2/2, 3 kills, loot: Ruby x2, "
         "item 9999 x1)"},
    };
    for (const Case& c : cases) {
        Quest q = quest_of({sector("a"), sector("b")});
        q.plan.name = "Challenge 9";
        q.plan.xp = 500;
        q.plan.bp = 200;
        q.plan.sectors[0].xp = 100;
        q.plan.sectors[1].xp = 60;
        q.plan.sectors[0].bp = 40;
        q.plan.sectors[1].bp = 41;
        q.plan.good_time_sec = 600;
        q.plan.reward_item = 5001;  // already in the loot: its count grows
        q.items[5001].name = "Ruby";
        q.loot = {{5001, 2}, {9999, 1}};
        q.sector = 1;
        q.kills = 3;
        q.elapsed = c.elapsed;
        QuestWorld r(q);
        Logged logged;
        add_system(r.w, [&](ResMut<Quest> quest, ResMut<session::Clock> clock,
                            ResMut<engine::Time<engine::Virtual>> v, Commands commands,
                            MessageWriter<game::Reward> rewards,
                            MessageWriter<game::QuestLoot> loot) {
            finish(*quest, *clock, *v, commands, c.cleared, rewards, loot);
        }).run();
        const auto got = read_all<game::Reward>(r.w);
        ASSERT_EQ(got.size(), c.rewards.size()) << c.line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].xp, c.rewards[i].xp) << c.line;
            EXPECT_EQ(got[i].bounty, c.rewards[i].bounty) << c.line;
        }
        const auto loot = read_all<game::QuestLoot>(r.w);
        ASSERT_EQ(loot.size(), 1u);
        EXPECT_EQ(loot[0].items.size(), 2u);
        EXPECT_NE(logged.log.out.find(c.line), std::string::npos) << logged.log.out;
    }
    // Sums from data saturate instead of wrapping to a reward of almost nothing.
    Quest rich = quest_of({sector("a"), sector("b")});
    rich.plan.good_time_sec = 10;
    rich.plan.reward_item = 7;
    rich.plan.sectors[0].xp = 4000000000u;
    rich.plan.sectors[1].xp = 4000000000u;
    QuestWorld r(rich);
    Logged quiet;
    add_system(r.w, [&](ResMut<Quest> quest, ResMut<session::Clock> clock,
                        ResMut<engine::Time<engine::Virtual>> v, Commands commands,
                        MessageWriter<game::Reward> rewards, MessageWriter<game::QuestLoot> loot) {
        finish(*quest, *clock, *v, commands, true, rewards, loot);
    }).run();
    const auto bonus = read_all<game::Reward>(r.w);
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(bonus[0].xp, static_cast<std::uint32_t>(4294967295.0f * 0.25f));
    // A reward item not yet in the loot comes as one.
    const auto paid = read_all<game::QuestLoot>(r.w);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].items, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{7, 1}}));
    Quest none = quest_of({sector("a")});
    EXPECT_TRUE(loot_lines(none).empty());
}

// The quest's frame as its plugin orders it, beside the profile that keeps the loot.
struct QuestFrames {
    engine::App app;
    engine::World& w = app.world();
    explicit QuestFrames(Quest q) {
        app.add_message<engine::AppExit>();
        add_quest_frame(app, std::move(q));
        w.insert_resource(profile::Profile{});  // no file: never written
        app.add_plugins(QuestPlugin{}, profile::ProfilePlugin{});
        // As in the game: the profile keeps the loot sent in the frame before.
        app.configure_sets(engine::Update,
                           engine::SetConfigs(QuestSystems{}).after(profile::ProfileSystems{}));
    }
    Quest& quest() { return *w.resource_mut<Quest>(); }
    void frame() {
        w.resource_mut<engine::Time<>>()->advance_by(100'000'000);
        (void)w.run_schedule(engine::Update);
    }
    // An NPC killed at `at`, its drop set always giving the skull.
    void kill(glm::vec3 at) {
        const Entity e = w.spawn(game::Npc{"41", "DEMO", "", false}, game::Dead{},
                                 Transform::from_translation(at));
        w.resource_mut<engine::Messages<game::Killed>>()->write(game::Killed{e, e});
    }
};

// The last NPC drops its skull at the player's feet: the skull taken in the frame that ends the
// quest is in the loot the profile keeps, the pick-up's notice is not left behind the result,
// and nothing is taken once the quest is over.
TEST(QuestResults, AnItemTakenInTheLastFrameReachesTheProfile) {
    Quest q = quest_of({sector("yard")});
    q.phase = QuestPhase::Fight;
    q.spawn_gap = 5.0f;
    q.items[200005].name = "Small Skull";
    q.drop_table["DEMO"][0] = {{"200005", 1.0f, 0}};
    QuestFrames f(q);
    f.w.spawn(game::Player{}, Transform::from_translation({0, 0, 0}));
    const Entity last = f.w.spawn(game::Npc{"11", "", "", false}, Transform{});
    f.kill({0.2f, 0, 0});
    f.frame();
    EXPECT_EQ(f.quest().phase, QuestPhase::Fight);
    EXPECT_EQ(f.quest().banner, "SMALL SKULL PICKED UP");

    f.w.insert(last, game::Dead{});
    f.kill({0, 0, 0.3f});
    f.frame();
    EXPECT_EQ(f.quest().phase, QuestPhase::Cleared);
    const auto sent = read_all<game::QuestLoot>(f.w);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].items, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{200005, 2}}));
    EXPECT_EQ(f.quest().banner, "");

    const Entity late = f.w.spawn(Drop{200005u, 0, 0.55f}, Transform{});
    f.frame();
    EXPECT_TRUE(f.w.alive(late));
    EXPECT_EQ(f.quest().loot, sent[0].items);
    EXPECT_EQ(f.quest().banner, "");
    EXPECT_EQ(f.w.resource<profile::Profile>()->quest_items,
              (std::map<std::uint32_t, std::uint32_t>{{200005, 2}}));
}

// The items a scenario spends leave the profile when the quest starts, one per requirement, and
// an item the profile no longer holds is skipped; the post-start set-up that every sector change
// runs again spends nothing.
TEST(QuestStart, TheSpentItemsLeaveTheProfileOnce) {
    engine::World w;
    profile::Profile p;
    p.quest_items = {{200005, 3}, {200006, 1}, {7, 1}};
    w.insert_resource(p);
    w.insert_resource(Spent{{200005, 200006, 200009, 200005}});
    auto spend_sys = add_system(w, &spend);
    const std::map<std::uint32_t, std::uint32_t> left = {{200005, 1}, {7, 1}};
    spend_sys.run();
    EXPECT_EQ(w.resource<profile::Profile>()->quest_items, left);
    spend_sys.run();
    EXPECT_EQ(w.resource<profile::Profile>()->quest_items, left);
}

TEST(QuestDrops, RollsNamesAndTheFallback) {
    DropSet set;
    set[2] = {{"a", 0.1f, 0}, {"b", 0.2f, 7}};
    const struct {
        std::uint32_t level;
        float r;
        const char* id;  // nullptr: nothing
    } rolls[] = {{5, 0.05f, "a"},
                 {5, 0.25f, "b"},
                 {5, 0.35f, nullptr},
                 {2, 0.0f, "a"},
                 {1, 0.05f, "a"} /* no list at or below 1 but level 0: any list */};
    for (const auto& c : rolls) {
        const auto got = roll_drop(set, c.level, c.r);
        if (!c.id)
            EXPECT_FALSE(got) << c.level << " " << c.r;
        else
            EXPECT_TRUE(got && got->id == c.id) << c.level << " " << c.r;
    }
    EXPECT_EQ(roll_drop(set, 5, 0.25f)->rent_period, 7u);
    DropSet zero = set;
    zero[0] = {{"z", 1.0f, 0}};
    EXPECT_EQ(roll_drop(zero, 1, 0.5f)->id, "z");
    EXPECT_EQ(roll_drop(zero, 0, 0.5f)->id, "z");
    EXPECT_FALSE(roll_drop(DropSet{}, 1, 0.0f));

    for (const auto& [id, name] :
         std::vector<std::pair<const char*, const char*>>{{"hp1", "hp01"},
                                                          {"mag1", "bullet01"},
                                                          {"ap12", "ap12"},
                                                          {"box", "box00"},
                                                          {"7", "07"},
                                                          {"mag", "bullet00"}})
        EXPECT_EQ(world_item_name(id), name) << id;

    auto table = read_drop_table(R"(<XML><DROPSET name="G11"><ITEMSET QL="+1">
        <ITEM id="hp1" rate="0.5"/></ITEMSET></DROPSET><X><DROPSET name="G11">
        <ITEMSET QL="1"><ITEM id="200005" rate="0.25" rent_period="3"/></ITEMSET>
        <ITEMSET QL="x"><ITEM id="q"/></ITEMSET></DROPSET></X></XML>)");
    ASSERT_TRUE(table) << table.error().text;
    const DropSet& g11 = table->at("G11");
    ASSERT_EQ(g11.at(1).size(), 2u);  // both sets' lists of level 1, in order
    EXPECT_EQ(g11.at(1)[1].rent_period, 3u);
    EXPECT_EQ(g11.at(0)[0].rate, 0.0f);

    auto doc = read_quest_data(R"(<XML>
      <WORLDITEM name="hp01"><TYPE>hp</TYPE><AMOUNT>30</AMOUNT></WORLDITEM>
      <WORLDITEM name="x"><TYPE>HP</TYPE><AMOUNT>30</AMOUNT></WORLDITEM>
      <WORLDITEM name="y"><TYPE>ap</TYPE><AMOUNT> 5</AMOUNT></WORLDITEM>
      <WORLDITEM name="hp01"><TYPE>bullet</TYPE><AMOUNT>+2</AMOUNT></WORLDITEM>
      <WORLDITEM name="ap01"><TYPE>ap</TYPE><AMOUNT>25</AMOUNT></WORLDITEM>
      <WORLDITEM name="hp02"><TYPE>hp</TYPE><AMOUNT>30</AMOUNT></WORLDITEM></XML>)",
                               "system/worlditem.xml");
    ASSERT_TRUE(doc);
    WorldItems items;
    read_world_items(*doc, items);
    ASSERT_EQ(items.size(), 3u);
    for (const auto& [name, kind, amount] :
         {std::tuple{"hp01", 2, 2u}, {"ap01", 1, 25u}, {"hp02", 0, 30u}}) {
        EXPECT_EQ(items.at(name).kind, kind) << name;
        EXPECT_EQ(items.at(name).amount, amount) << name;
    }
}

// Kills, drops and pick-ups over one world.
struct Loot : QuestWorld {
    Sys kills_sys, collect_sys;
    explicit Loot(Quest q) : QuestWorld(std::move(q)) {
        kills_sys = add_system(w, &kills);
        collect_sys = add_system(w, &collect);
    }
    void kill(Entity victim) {
        w.resource_mut<engine::Messages<game::Killed>>()->write(game::Killed{victim, victim});
        kills_sys.run();
        collect_sys.run();
    }
    Entity victim(std::string drop_set, glm::vec3 at) {
        return w.spawn(game::Npc{"11", std::move(drop_set), "", false},
                       Transform::from_translation(at));
    }
    std::vector<std::tuple<Entity, Drop, bool>> drops() {
        std::vector<std::tuple<Entity, Drop, bool>> out;
        for (auto [e, d, item] : engine::Query<Entity, const Drop&, const pickup::WorldItem*>(w))
            out.push_back({e, d, item != nullptr});
        return out;
    }
};

TEST(QuestDrops, EveryKindOfDropHasItsColour) {
    Quest q = quest_of({sector("gate")});
    q.plan.ql = 1;
    q.world_items = {{"hp01", {0, 30}}, {"ap01", {1, 25}}, {"bullet01", {2, 40}}};
    const std::pair<std::string, glm::vec3> cases[] = {
        {"hp1", {1.0f, 0.1f, 0.1f}},
        {"ap1", {0.1f, 1.0f, 0.2f}},
        {"mag1", {1.0f, 0.8f, 0.1f}},
        {"200005", {0.4f, 0.8f, 1.0f}},
    };
    for (const auto& [id, colour] : cases) q.drop_table[id][1] = {{id, 1.0f, 0}};
    Loot l(q);
    Logged quiet;
    for (const auto& [id, colour] : cases) {
        l.kill(l.victim(id, {0, 0, 0}));
        const auto d = l.drops();
        ASSERT_EQ(d.size(), 1u) << id;
        const Entity e = std::get<0>(d[0]);
        const auto* look = l.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(e);
        ASSERT_TRUE(look) << id;
        const StandardMaterial* m =
            l.w.resource<engine::Assets<StandardMaterial>>()->get(look->material);
        ASSERT_TRUE(m) << id;
        EXPECT_LT(glm::distance(m->base_color, glm::vec4(colour, 1.0f)), 1e-6f) << id;
        l.w.despawn(e);
    }
}

TEST(QuestDrops, KillsDropItemsThatThePlayerPicksUp) {
    Quest q = quest_of({sector("gate")});
    q.plan.ql = 1;
    q.world_items["hp01"] = {0, 30};
    q.drop_table["always"][1] = {{"hp1", 1.0f, 0}};
    q.drop_table["skull"][1] = {{"200005", 1.0f, 0}};
    q.drop_table["rented"][1] = {{"200005", 1.0f, 24}};
    q.drop_table["odd"][1] = {{"hp-one", 1.0f, 0}};
    q.items[200005].name =
        "Gro\xc3\x9f"
        "er Sch\xc3\xa4"
        "del";
    Loot l(q);
    Logged logged;
    const Entity player = l.player({0, 0, 0});

    // A world item 0.35 m above the victim; it is the world-item pick-up's to take.
    l.kill(l.victim("always", {5, 1, 5}));
    auto d = l.drops();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(std::get<2>(d[0]));
    EXPECT_NEAR(std::get<1>(d[0]).rest_height, 1.35f, 1e-5f);
    const auto* look = l.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(std::get<0>(d[0]));
    ASSERT_TRUE(look);
    const StandardMaterial* m =
        l.w.resource<engine::Assets<StandardMaterial>>()->get(look->material);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->base_color, glm::vec4(1.0f, 0.1f, 0.1f, 1.0f));  // health: red, glowing
    EXPECT_LT(glm::distance(m->emissive, glm::vec4(3.0f, 0.3f, 0.3f, 3.0f)), 1e-5f);
    EXPECT_TRUE(m->unlit);
    EXPECT_EQ(l.quest().kills, 1u);
    // Once taken, the drop goes.
    l.w.get_mut<pickup::WorldItem>(std::get<0>(d[0]))->timer = 5.0f;
    l.collect_sys.run();
    EXPECT_TRUE(l.drops().empty());

    // A quest item exactly 0.9 m away stays; 0.89 m away it is picked up, twice merged.
    l.kill(l.victim("skull", {0.9f, 0, 0}));
    EXPECT_EQ(l.drops().size(), 1u);
    l.w.get_mut<Transform>(player)->translation = {0.01f, 0, 0};
    l.collect_sys.run();
    EXPECT_TRUE(l.drops().empty());
    l.kill(l.victim("skull", {0.3f, 0, 0}));
    EXPECT_EQ(l.quest().loot, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{200005, 2}}));
    EXPECT_EQ(l.quest().banner,
              "GROSSER SCH\xc3\x84"
              "DEL PICKED UP");
    // Rented ones are never merged.
    l.kill(l.victim("rented", {0.0f, 0, 0.2f}));
    l.kill(l.victim("rented", {0.0f, 0, 0.2f}));
    EXPECT_EQ(l.quest().rented.size(), 2u);
    // An id that is neither: a warning, no drop; a victim that is no NPC: not counted.
    l.kill(l.victim("odd", {3, 0, 3}));
    EXPECT_TRUE(l.drops().empty());
    EXPECT_NE(logged.log.err.find("quest: drop \"hp-one\" of 11 is neither a world item nor an id"),
              std::string::npos)
        << logged.log.err;
    const std::uint32_t counted = l.quest().kills;
    l.kill(l.w.spawn(Transform{}));
    EXPECT_EQ(l.quest().kills, counted);
    EXPECT_NE(logged.log.out.find("quest: 11 dropped hp1 at (5.0, 5.0) t=0"), std::string::npos)
        << logged.log.out;
}

TEST(QuestDrops, DropsRestAboveTheVictimAndBob) {
    // A world item 0.35 m above the victim, a quest item 0.55 m; both bob 0.08 sin(3 t) about it.
    Quest q = quest_of({sector("gate")});
    q.plan.ql = 1;
    q.world_items["hp01"] = {0, 30};
    q.drop_table["heart"][1] = {{"hp1", 1.0f, 0}};
    q.drop_table["skull"][1] = {{"200005", 1.0f, 0}};
    Loot l(q);
    Logged quiet;
    l.kill(l.victim("heart", {5, 1, 5}));
    l.kill(l.victim("skull", {-5, 2, 5}));
    for (const float t : {0.0f, 0.5f}) {
        auto& time = *l.w.resource_mut<engine::Time<>>();
        time.elapsed_ns = static_cast<std::int64_t>(t * 1e9);
        l.collect_sys.run();
        const float bob = 0.08f * std::sin(3.0f * t);
        const auto d = l.drops();
        ASSERT_EQ(d.size(), 2u);
        for (const auto& [e, drop, world] : d) {
            const float rest = world ? 1.35f : 2.55f;
            EXPECT_NEAR(drop.rest_height, rest, 1e-5f) << world;
            EXPECT_NEAR(l.w.get<Transform>(e)->translation.y, rest + bob, 1e-5f) << world << t;
        }
    }
}

TEST(QuestDrops, AQuestItemIsPickedUpWithinTwoAndAHalfMetresUpOrDown) {
    // The drop rests 0.55 m above its victim: 2.55 m above or below the player's feet it stays,
    // 2.45 m above or below them it is taken.
    for (const auto& [y, taken] :
         {std::pair{2.0f, false}, {1.9f, true}, {-3.1f, false}, {-3.0f, true}}) {
        Quest q = quest_of({sector("gate")});
        q.drop_table["skull"][1] = {{"200005", 1.0f, 0}};
        Loot l(q);
        Logged quiet;
        l.player({0, 0, 0});
        l.kill(l.victim("skull", {0.3f, y, 0}));
        EXPECT_EQ(l.drops().empty(), taken) << y;
    }
}

TEST(QuestDrops, APickUpNoticeStaysTwoAndAHalfSeconds) {
    Quest q = quest_of({sector("gate")});
    q.phase = QuestPhase::Fight;
    q.drop_table["skull"][1] = {{"200005", 1.0f, 0}};
    q.items[200005].name = "Skull";
    Loot l(q);
    Logged quiet;
    l.player({0, 0, 0});
    l.kill(l.victim("skull", {0.3f, 0, 0}));  // the victim's body keeps the sector from clearing
    EXPECT_EQ(l.quest().banner, "SKULL PICKED UP");
    for (const auto& [dt, banner] :
         {std::pair{1.0f, "SKULL PICKED UP"}, {1.0f, "SKULL PICKED UP"}, {0.6f, ""}}) {
        l.frame(dt);
        EXPECT_EQ(l.quest().banner, banner) << dt;
    }
}

TEST(QuestDrops, WithoutTheSetAQuarterOfKillsDropEachFallback) {
    // The roll of each kill is the quest's next fraction: below 0.25 health, then armour, then
    // ammunition, else nothing.
    Quest q = quest_of({sector("gate")});
    q.world_items = {{"hp01", {0, 30}}, {"ap01", {1, 30}}, {"bullet01", {2, 2}}};
    Loot l(q);
    std::uint32_t rng = l.quest().rng;
    std::map<int, int> kinds;
    for (int i = 0; i < 40; ++i) {
        rng = game::xorshift(rng);
        const int k = static_cast<int>(game::unit_of(rng) * 4.0f);
        l.kill(l.victim("", {0, 0, 50}));  // far from any player
        int got = 3;
        for (auto [e, item] : engine::Query<Entity, const pickup::WorldItem&>(l.w)) {
            got = static_cast<int>(item.kind);
            l.w.despawn(e);
        }
        EXPECT_EQ(got, k) << i;
        ++kinds[got];
    }
    EXPECT_EQ(kinds.size(), 4u);
}

TEST(QuestParty, AlliesAndTheWaitingRoom) {
    engine::World w;
    const Entity fresh = w.spawn(game::Score{});
    const Entity blue = w.spawn(game::Score{}, game::Team::blue());
    const Entity npc = w.spawn(game::Score{}, game::Npc{});
    add_system(w, &allies).run();
    EXPECT_EQ(w.get<game::Team>(fresh)->kind, game::Team::Kind::Red);
    EXPECT_EQ(w.get<game::Team>(blue)->kind, game::Team::Kind::Blue);
    EXPECT_FALSE(w.get<game::Team>(npc));

    level::Level level;
    level.map.dummies = {dummy("spawn_solo_01", 1, -5), dummy("wait_po", 7, 7),
                         dummy("WAIT_POS_01", 9, 0), dummy("wait_pos_02", 20, 0)};
    w.insert_resource(level);
    Quest q = quest_of({sector("gate")});
    w.insert_resource(q);
    const Entity player = w.spawn(game::Player{}, Transform::from_translation({0, 3, 0}),
                                  game::Intent{}, game::Motor{});
    w.get_mut<game::Motor>(player)->velocity = {1, 2, 3};
    auto room = add_system(w, &wait_room);
    room.run();
    EXPECT_NEAR(glm::distance(w.get<Transform>(player)->translation, glm::vec3(9, 0.1f, 0)), 0.0f,
                1e-5f);
    EXPECT_EQ(w.get<game::Motor>(player)->velocity, glm::vec3(0.0f));
    // Placed once per sector and phase; the fight moves the player to the start.
    w.get_mut<Transform>(player)->translation = {3, 0, 3};
    room.run();
    EXPECT_EQ(w.get<Transform>(player)->translation, glm::vec3(3, 0, 3));
    w.resource_mut<Quest>()->phase = QuestPhase::Fight;
    room.run();
    EXPECT_NEAR(glm::distance(w.get<Transform>(player)->translation, glm::vec3(1, 0.1f, -5)), 0.0f,
                1e-5f);
    // A player started at a fixed place is never moved.
    actor::PlayerSetup setup;
    setup.at = glm::vec3(0.0f);
    w.insert_resource(setup);
    w.resource_mut<Quest>()->phase = QuestPhase::Banner;
    w.resource_mut<Quest>()->sector = 0;
    w.get_mut<Transform>(player)->translation = {3, 0, 3};
    room.run();
    EXPECT_EQ(w.get<Transform>(player)->translation, glm::vec3(3, 0, 3));
}

TEST(QuestBanner, NewTextsFadeInAndStay) {
    engine::App app;
    engine::World& w = app.world();
    w.insert_resource(quest_of({sector("gate")}));
    w.insert_resource(engine::Time<>{});
    auto banner_sys = add_system(w, &banner);
    banner_sys.run();  // no camera: nothing
    EXPECT_EQ(count_with<Banner>(w), 0u);
    w.spawn(engine::render::Camera3d{});
    banner_sys.run();
    banner_sys.run();  // never a second one
    std::vector<Entity> texts;
    for (Entity e : engine::Query<Entity, With<Banner>>(w)) texts.push_back(e);
    ASSERT_EQ(texts.size(), 1u);
    const Entity t = texts[0];
    const auto frame = [&](float dt, const char* text) {
        w.resource_mut<Quest>()->banner = text;
        w.resource_mut<engine::Time<>>()->delta_ns = static_cast<std::int64_t>(dt * 1e9);
        banner_sys.run();
        return std::pair{w.get<engine::ui::TextColor>(t)->color.a,
                         w.get<engine::ui::UiTransform>(t)->scale.x};
    };
    auto [a0, s0] = frame(0.0f, "SECTOR 1/3");  // a stopped clock: invisible at 92 %
    EXPECT_EQ(a0, 0.0f);
    EXPECT_NEAR(s0, 0.92f, 1e-6f);
    auto [a1, s1] = frame(0.05f, "SECTOR 1/3");
    EXPECT_NEAR(a1, 1.0f - std::pow(2.0f / 3.0f, 3.0f), 1e-5f);
    frame(0.2f, "SECTOR 1/3");
    auto [a2, s2] = frame(0.1f, "SECTOR 1/3");
    EXPECT_EQ(a2, 1.0f);
    EXPECT_EQ(s2, 1.0f);
    auto [a3, s3] = frame(0.0f, "OTHER");  // a new text starts over
    EXPECT_EQ(a3, 0.0f);
    EXPECT_EQ(w.get<engine::ui::Text>(t)->text, "OTHER");
    (void)s1;
    (void)s3;
}

TEST(QuestChange, TheNextSectorReplacesTheOldMapAndItsEntities) {
    for (const bool missing : {false, true}) {
        Quest q = quest_of(
            {sector("quest_gate"), sector(missing ? "nowhere" : "quest_hall",
                                          {group("11", {SpawnSpot::Kind::Melee, ""}, 3)})});
        q.phase = QuestPhase::Portal;
        q.change = true;
        q.loot = {{200005, 1}};
        QuestWorld r(q);
        r.app.add_message<phase::Leave>();
        r.w.resource_mut<level::Level>()->data = test_support::sample().index;
        r.w.insert_resource(nav::Nav{});
        r.w.insert_resource(actor::ActorData{});
        r.w.insert_resource(bot::BotCount{2});
        phase::Launch launch;
        launch.setup.map = "quest_gate";
        r.w.insert_resource(launch);
        std::vector<Entity> old = {r.w.spawn(game::MapEntity{}),
                                   r.npc("11"),
                                   r.w.spawn(Drop{}),
                                   r.w.spawn(Portal{}),
                                   r.w.spawn(game::Bot{}),
                                   r.w.spawn(pickup::WorldItem{})};
        const Entity player = r.w.spawn(game::Player{}, Transform::from_translation({5, 5, 5}),
                                        game::Intent{}, game::Motor{});
        r.w.get_mut<game::Motor>(player)->velocity = {1, 1, 1};
        Logged logged;
        add_system(r.w, &change_sector).run();
        for (const Entity e : old) EXPECT_FALSE(r.w.alive(e)) << missing;
        if (missing) {
            // The quest fails with its loot; the match goes back to the menu.
            EXPECT_EQ(r.quest().phase, QuestPhase::Failed);
            EXPECT_EQ(read_all<game::QuestLoot>(r.w).size(), 1u);
            const auto leaves = read_all<phase::Leave>(r.w);
            ASSERT_EQ(leaves.size(), 1u);
            EXPECT_FALSE(leaves[0].reload);  // to the menu, not a new start of the match
            EXPECT_NE(logged.log.err.find("no map named nowhere"), std::string::npos)
                << logged.log.err;
            continue;
        }
        EXPECT_FALSE(r.quest().change);
        EXPECT_EQ(r.quest().sector, 1u);
        // The match's map, which the HUD's title names, is the new sector's.
        EXPECT_EQ(r.w.resource<phase::Launch>()->setup.map,
                  std::optional<std::string>("quest_hall"));
        EXPECT_EQ(r.quest().phase, QuestPhase::Banner);
        EXPECT_EQ(r.quest().party, 3u);
        EXPECT_EQ(r.quest().queue.size(), 3u);
        EXPECT_TRUE(r.w.contains_resource<col::MapCollision>());
        EXPECT_FALSE(r.w.contains_resource<nav::Nav>());
        const auto& dummies = r.w.resource<level::Level>()->map.dummies;
        EXPECT_TRUE(std::any_of(dummies.begin(), dummies.end(),
                                [](const map::Dummy& d) { return d.name == "link01"; }));
        // The hall's start: 0.1 m above spawn_solo_01, facing its direction, standing still.
        const auto* data = r.w.resource<actor::ActorData>();
        ASSERT_EQ(data->spawn_points.size(), 1u);
        const level::SpawnPoint start = data->spawn_points[0];
        EXPECT_NEAR(data->kill_height, start.position.y - 40.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(r.w.get<Transform>(player)->translation,
                                  start.position + glm::vec3(0, 0.1f, 0)),
                    0.0f, 1e-5f);
        EXPECT_NEAR(r.w.get<game::Intent>(player)->yaw,
                    std::atan2(-start.direction.x, -start.direction.z), 1e-5f);
        EXPECT_EQ(r.w.get<game::Motor>(player)->velocity, glm::vec3(0.0f));
        EXPECT_NE(logged.log.out.find("quest: loading sector map maps/quest_hall/quest_hall.kt"),
                  std::string::npos)
            << logged.log.out;
    }
}

// Without the clock, the virtual time or one of the two message channels the result cannot be
// written: the quest fails all the same and the match goes back to the menu.
TEST(QuestChange, AFailedChangeShortOfAResultResourceStillFailsTheQuest) {
    Quest q = quest_of({sector("quest_gate"), sector("nowhere")});
    q.phase = QuestPhase::Portal;
    q.change = true;
    for (int missing = 0; missing < 4; ++missing) {
        QuestWorld r(q);
        r.app.add_message<phase::Leave>();
        engine::World& w = r.w;
        const bool gone = missing == 0   ? w.remove_resource<session::Clock>()
                          : missing == 1 ? w.remove_resource<engine::Time<engine::Virtual>>()
                          : missing == 2 ? w.remove_resource<engine::Messages<game::Reward>>()
                                         : w.remove_resource<engine::Messages<game::QuestLoot>>();
        ASSERT_TRUE(gone) << missing;
        Logged logged;
        add_system(w, &change_sector).run();
        EXPECT_EQ(r.quest().phase, QuestPhase::Failed) << missing;
        EXPECT_EQ(read_all<phase::Leave>(w).size(), 1u) << missing;
    }
}

}  // namespace
}  // namespace vorl::quest
