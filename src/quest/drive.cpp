// A sector frame by frame: the status line, the banner, sending the queued NPCs within the
// sector's limits, the waves of a key sector, clearing, the portal's countdown, and the end of
// the quest with its rewards, loot and frozen match.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/log.hpp"
#include "quest/detail/names.hpp"
#include "quest/detail/systems.hpp"

namespace vorl::quest {

namespace {

// Seconds, compared with phase_time, which drive advances by each frame's delta and which returns
// to 0 when the quest enters the Fight or Portal phase here.
constexpr float kBannerTime = 3.0f;
constexpr float kPortalTime = 30.0f;
constexpr float kSendGap = 0.4f;
constexpr float kDeadTime = 2.5f;
// Waves from data: at most this many NPCs in one wave, and never more often than this.
constexpr std::uint32_t kMaxWaveCount = 16;
constexpr float kMinWaveTick = 1.0f;

// Compares before adding, so the sum itself cannot wrap: 4294967290 and 10 give 4294967295. The
// reward checks also use it to ask whether either amount is nonzero, which a sum wrapped to 0
// would answer wrongly.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b
               ? std::numeric_limits<std::uint32_t>::max()
               : a + b;
}

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Turns a map name such as "old_mill" into "OLD MILL"; bytes outside a to z, apart from the
// underscores, stay as they are.
std::string banner_title(const std::string& map) {
    std::string s = map;
    std::replace(s.begin(), s.end(), '_', ' ');
    return upper_ascii(std::move(s));
}

// Sends at most one NPC per call, taken from the back of the queue. Only that entry is considered:
// while its kind, ranged or melee, is at the sector's limit, the entries beneath it wait too. Dead
// NPCs do not count towards the limit.
void send_from_queue(Quest& quest, NpcQuery& npcs, MessageWriter<game::SpawnNpc>& spawns) {
    if (quest.queue.empty()) return;
    const bool ranged = !quest.ranged_ids.empty() && quest.ranged_ids.count(quest.queue.back().npc);
    std::uint32_t same = 0;
    for (auto [npc, dead] : npcs)
        if (!dead && (quest.ranged_ids.count(npc.key) > 0) == ranged) ++same;
    const SectorPlan& plan = quest.current();
    const std::uint32_t limit = ranged ? plan.range_spawn : plan.melee_spawn;
    if (same < limit && quest.spawn_gap >= kSendGap) {
        // The entry is moved out first and then popped, so no emptied entry stays in the queue.
        // The gap restarts here; sends from waves leave it alone.
        spawns.write(std::move(quest.queue.back()));
        quest.queue.pop_back();
        quest.spawn_gap = 0.0f;
    }
}

// The wave timer runs only while a boss lives and fewer than max_npc NPCs are live; otherwise it
// holds its value rather than restarting. max_npc decides whether a wave may start, not how large
// it is: with 9 live, a limit of 10 and a count of 4, the wave can bring the total to 13.
void send_waves(Quest& quest, float dt, std::uint32_t live, bool boss_alive,
                const level::Level& level, MessageWriter<game::SpawnNpc>& spawns) {
    const std::optional<Jaco>& jaco = quest.current().jaco;
    if (!jaco) return;
    if (!(boss_alive && live < jaco->max_npc)) return;
    quest.wave_time += dt;
    if (quest.wave_time < std::max(jaco->tick, kMinWaveTick)) return;
    quest.wave_time = 0.0f;
    std::vector<const map::Dummy*> points;
    for (const map::Dummy& d : level.map.dummies)
        if (lower(d.name).starts_with("spawn_npc_melee")) points.push_back(&d);
    const std::uint32_t count = std::min(jaco->count, kMaxWaveCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        float total = 0.0f;
        for (const NpcRate& n : jaco->npcs) total += n.rate;
        // Weighted choice: rates are subtracted in turn until the value drops below zero. With
        // rates 1 and 3 and a fraction of 0.5, u starts at 2, becomes 1 after the first and -2
        // after the second, so the second is chosen. If all rates are 0, u never goes below zero
        // and nothing is chosen.
        float u = total * quest.fraction();
        const NpcRate* chosen = nullptr;
        for (const NpcRate& n : jaco->npcs) {
            u -= n.rate;
            if (u < 0.0f) {
                chosen = &n;
                break;
            }
        }
        // The check on points also keeps draw_below from being asked for an index into an empty
        // list. Only this one NPC is skipped; the loop goes on.
        if (!chosen || points.empty()) continue;
        const map::Dummy& d = *points[quest.draw_below(static_cast<std::uint32_t>(points.size()))];
        game::SpawnNpc s;
        s.npc = chosen->npcid;
        s.pos = dummy_point(d) + glm::vec3(0.0f, 0.05f, 0.0f);
        s.yaw = dummy_yaw(d);
        s.hp_scale = 1.0f;
        spawns.write(std::move(s));
    }
}

}  // namespace

// Hours are not split off: 125.9 gives "2:05" and 3725 gives "62:05". The range is tested before
// the cast because converting a float that does not fit the integer is undefined; a NaN fails both
// tests and shows as 0:00.
std::string clock_text(float seconds) {
    std::uint32_t s = 0;
    if (seconds >= 4294967296.0f)
        s = 4294967295u;
    else if (seconds > 0.0f)
        s = static_cast<std::uint32_t>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u", s / 60, s % 60);
    return buf;
}

std::optional<glm::vec3> find_link_dummy(const std::vector<map::Dummy>& dummies,
                                         const std::optional<std::string>& name) {
    // A sector without a link name gets no position even if the map has a "link" dummy; the prefix
    // search below serves only names that are empty or not found.
    if (!name) return std::nullopt;
    const std::string wanted = lower(*name);
    if (!wanted.empty())
        for (const map::Dummy& d : dummies)
            if (lower(d.name) == wanted) return dummy_point(d);
    for (const map::Dummy& d : dummies)
        if (lower(d.name).starts_with("link")) return dummy_point(d);
    return std::nullopt;
}

void clear_sector(Quest& quest, Commands& commands, engine::Assets<Mesh>& meshes,
                  engine::Assets<StandardMaterial>& materials,
                  const std::vector<map::Dummy>& dummies, MessageWriter<game::Reward>& rewards) {
    const SectorPlan& plan = quest.current();
    if (saturating_add(plan.xp, plan.bp) != 0) rewards.write(game::Reward{plan.xp, plan.bp, 0});
    engine::print("quest", "sector ", quest.sector + 1, " cleared at ", clock_text(quest.elapsed),
                  " (", quest.kills, " kills, reward ", plan.xp, " XP ", plan.bp, " BP)");
    // On the last sector the phase stays as it was, and drive calls finish right after this
    // returns.
    if (quest.sector + 1 == quest.plan.sectors.size()) return;
    quest.phase = QuestPhase::Portal;
    quest.phase_time = 0.0f;
    const auto at = find_link_dummy(dummies, plan.link);
    // The phase is already Portal here, so a sector with no link dummy still moves on: no portal
    // entity appears and the countdown alone ends the phase.
    if (!at) return;
    engine::render::MeshData mesh = engine::render::cylinder(0.96f, 2.4f, 32);
    StandardMaterial look;
    look.base_color = glm::vec4(engine::ui::srgb_to_linear(0.3f), engine::ui::srgb_to_linear(0.9f),
                                engine::ui::srgb_to_linear(1.0f), 0.28f);
    look.emissive = glm::vec4(0.2f, 0.8f, 1.0f, 1.0f);
    look.alpha_mode = engine::render::AlphaMode::Blend;
    look.unlit = true;
    const Transform t = Transform::from_translation(*at + glm::vec3(0.0f, 1.2f, 0.0f));
    commands.spawn(Portal{}, engine::render::Mesh3d{meshes.add(std::move(mesh))},
                   engine::render::MeshMaterial3d<StandardMaterial>{materials.add(look)}, t,
                   engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited);
}

std::string item_name(const Quest& quest, std::uint32_t id) {
    return item_label(quest.items, id);
}

std::vector<std::string> loot_lines(const Quest& quest) {
    std::vector<std::string> out;
    for (const auto& [id, count] : quest.loot)
        out.push_back(engine::str(item_name(quest, id), " x", count));
    return out;
}

// Setting the phase first marks the quest as over, and drive returns early on later frames, so
// rewards and loot are not sent again. The reward item has to join quest.loot before the loot
// message is written, or it would be missing from it.
void finish(Quest& quest, session::Clock& clock, engine::Time<engine::Virtual>& virtual_time,
            Commands& commands, bool cleared, MessageWriter<game::Reward>& rewards,
            MessageWriter<game::QuestLoot>& loot) {
    quest.phase = cleared ? QuestPhase::Cleared : QuestPhase::Failed;
    const QuestPlan& plan = quest.plan;
    if (cleared) {
        if (saturating_add(plan.xp, plan.bp) != 0) rewards.write(game::Reward{plan.xp, plan.bp, 0});
        if (plan.reward_item != 0) {
            auto it = std::find_if(quest.loot.begin(), quest.loot.end(),
                                   [&](const auto& e) { return e.first == plan.reward_item; });
            if (it != quest.loot.end())
                it->second = saturating_add(it->second, 1);
            else
                quest.loot.push_back({plan.reward_item, 1});
        }
        // A good time of 0 means there is no time bonus; finishing exactly on the limit still
        // earns it.
        if (plan.good_time_sec != 0 && quest.elapsed <= static_cast<float>(plan.good_time_sec)) {
            std::uint32_t xp = 0, bp = 0;
            for (const SectorPlan& s : plan.sectors) {
                xp = saturating_add(xp, s.xp);
                bp = saturating_add(bp, s.bp);
            }
            // The bonus is a quarter of the sectors' summed rewards, without the quest's own xp
            // and bp, and fractions are cut: 1003 gives 250.
            const auto quarter = [](std::uint32_t v) {
                return static_cast<std::uint32_t>(static_cast<float>(v) * 0.25f);
            };
            rewards.write(game::Reward{quarter(xp), quarter(bp), 0});
            engine::print("quest", "cleared in ", clock_text(quest.elapsed),
                          " within the good time ",
                          clock_text(static_cast<float>(plan.good_time_sec)), ": bonus ",
                          quarter(xp), " XP ", quarter(bp), " BP");
        }
    }
    loot.write(game::QuestLoot{quest.loot, quest.rented});
    std::string listed;
    for (const std::string& line : loot_lines(quest)) listed += (listed.empty() ? "" : ", ") + line;
    engine::print("quest", cleared ? "CLEARED " : "FAILED ", plan.name, " (sector ",
                  quest.sector + 1, "/", plan.sectors.size(), ", ", quest.kills,
                  " kills, loot: ", listed.empty() ? std::string("none") : listed, ")");
    clock.result = cleared ? "QUEST CLEARED" : "QUEST FAILED";
    // The result stands alone: no banner or pick-up notice is left behind it.
    quest.banner.clear();
    quest.notice.clear();
    quest.notice_time = 0.0f;
    commands.insert_resource(game::Frozen{});
    virtual_time.pause();
}

void drive(Res<engine::Time<>> time, ResMut<Quest> quest_mut, ResMut<session::Clock> clock,
           ResMut<engine::Time<engine::Virtual>> virtual_time, Commands commands,
           MessageWriter<game::SpawnNpc> spawns, MessageWriter<game::Reward> rewards,
           MessageWriter<game::QuestLoot> loot, Res<level::Level> level, PlayerQuery players,
           NpcQuery npcs, PortalQuery portals, ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<StandardMaterial>> materials) {
    Quest& quest = *quest_mut;
    const float dt = time->delta_secs();
    quest.phase_time += dt;
    quest.spawn_gap += dt;

    std::uint32_t live = 0;
    bool boss_alive = false;
    for (auto [npc, dead] : npcs) {
        if (dead) continue;
        ++live;
        boss_alive = boss_alive || npc.boss;
    }
    std::string status =
        engine::str("SECTOR ", quest.sector + 1, "/", quest.plan.sectors.size(), "  NPC ",
                    static_cast<std::uint64_t>(live) + quest.queue.size());
    if (quest.plan.dice != 0) status += engine::str("  DICE ", quest.plan.dice);
    if (quest.plan.good_time_sec != 0)
        status += "  TIME " + clock_text(quest.elapsed) + "/" +
                  clock_text(static_cast<float>(quest.plan.good_time_sec));
    clock->mode_text = std::move(status);

    // The status line above is still refreshed after the end, but elapsed stops here, so the
    // displayed time stays at the one the quest finished with.
    if (quest.phase == QuestPhase::Cleared || quest.phase == QuestPhase::Failed) return;
    quest.elapsed += dt;

    std::size_t player_count = 0;
    bool player_dead = false;
    const Transform* player = nullptr;
    for (auto [place, dead] : players) {
        ++player_count;
        player_dead = dead;
        player = &place;
    }
    // Only a lone player's death fails the quest, and it must last more than kDeadTime without a
    // break; a revival or a second player sets the count back to 0. The return after finish keeps
    // the code below from writing a banner over the one finish cleared.
    if (player_count == 1 && player_dead) {
        quest.dead_time += dt;
        if (quest.dead_time > kDeadTime) {
            finish(quest, *clock, *virtual_time, commands, false, rewards, loot);
            return;
        }
    } else {
        quest.dead_time = 0.0f;
    }

    // A pick-up's notice stays for its own time over the fight and the portal's countdown,
    // instead of one frame; it runs out behind a sector's banner.
    quest.notice_time = std::max(quest.notice_time - dt, 0.0f);
    const bool notice = quest.notice_time > 0.0f;

    const SectorPlan& plan = quest.current();
    switch (quest.phase) {
        case QuestPhase::Banner:
            quest.banner = engine::str("SECTOR ", quest.sector + 1, "/", quest.plan.sectors.size(),
                                       "\n", banner_title(plan.map));
            if (quest.phase_time >= kBannerTime) {
                quest.phase = QuestPhase::Fight;
                quest.phase_time = 0.0f;
            }
            break;
        case QuestPhase::Fight:
            quest.banner = notice ? quest.notice : std::string();
            send_from_queue(quest, npcs, spawns);
            send_waves(quest, dt, live, boss_alive, *level, spawns);
            // live was counted before this frame's sends, so an NPC just sent is not in it yet.
            // Each send from the queue resets spawn_gap, and waiting for more than a second gives
            // the last one time to appear; without that wait the sector could clear with an NPC on
            // its way. Waves need a living boss, so they cannot be running when live is 0.
            if (live == 0 && quest.queue.empty() && quest.spawn_gap > 1.0f) {
                clear_sector(quest, commands, *meshes, *materials, level->map.dummies, rewards);
                if (quest.sector + 1 == quest.plan.sectors.size())
                    finish(quest, *clock, *virtual_time, commands, true, rewards, loot);
            }
            break;
        case QuestPhase::Portal: {
            const float remaining = std::max(kPortalTime - quest.phase_time, 0.0f);
            char line[64];
            std::snprintf(line, sizeof line, "SECTOR CLEARED\nPORTAL CLOSES IN %.0fS", remaining);
            quest.banner = notice ? quest.notice : std::string(line);
            bool at_portal = false;
            std::size_t portal_count = 0;
            for (Entity e : portals) {
                (void)e;
                ++portal_count;
            }
            // Exactly one player also guarantees that the player pointer is set. The distance is
            // taken from the link dummy, not from the portal entity, whose centre stands 1.2
            // higher.
            if (player_count == 1 && portal_count == 1)
                if (const auto at = find_link_dummy(level->map.dummies, plan.link)) {
                    const glm::vec3 d = player->translation - *at;
                    at_portal = std::hypot(d.x, d.z) < 1.2f && std::fabs(d.y) < 2.5f;
                }
            // Only the request is made here; the phase stays Portal until change_sector acts on
            // the flag.
            if (kPortalTime - quest.phase_time <= 0.0f || at_portal) {
                for (Entity e : portals) commands.entity(e).despawn();
                quest.change = true;
            }
            break;
        }
        case QuestPhase::Cleared:
        case QuestPhase::Failed:
            break;
    }
}

}  // namespace vorl::quest
