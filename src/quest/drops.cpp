// Killed quest NPCs: the kill count, the roll of each kill's drop and the drop's sphere in the
// world; the bobbing of drops and the pick-up of quest items by the player.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/number.hpp"
#include "game/trace.hpp"
#include "profile/profile.hpp"
#include "quest/detail/systems.hpp"
#include "util/text.hpp"

namespace vorl::quest {

namespace {

// The drawn sphere is much smaller than the pick-up zone: kPickReach is a horizontal distance and
// kPickHeight a separate vertical one, both measured between the drop's and the player's
// positions.
constexpr float kDropRadius = 0.16f;
constexpr float kPickReach = 0.9f;
constexpr float kPickHeight = 2.5f;
constexpr float kNoticeTime = 2.5f;

glm::vec3 drop_colour(std::optional<std::uint8_t> world_kind) {
    if (!world_kind) return {0.4f, 0.8f, 1.0f};
    switch (*world_kind) {
        case 0:
            return {1.0f, 0.1f, 0.1f};
        case 1:
            return {0.1f, 1.0f, 0.2f};
        default:
            return {1.0f, 0.8f, 0.1f};
    }
}

StandardMaterial drop_material(glm::vec3 colour) {
    StandardMaterial m;
    m.base_color = glm::vec4(colour, 1.0f);
    m.emissive = glm::vec4(colour * 3.0f, 3.0f);
    m.unlit = true;
    return m;
}

// The fixed-point texts of the log line.
std::string one_decimal(float v) {
    return game::fixed(v, 1);
}

}  // namespace

// Splits at the first digit and pads the rest to two characters, so "mag1" becomes "bullet" plus
// "01" and "ap12" is unchanged. A name without digits gets "00" at its end.
std::string world_item_name(std::string_view drop_id) {
    std::size_t digit = 0;
    while (digit < drop_id.size() && !(drop_id[digit] >= '0' && drop_id[digit] <= '9')) ++digit;
    std::string prefix(drop_id.substr(0, digit));
    std::string rest(drop_id.substr(digit));
    if (prefix == "mag") prefix = "bullet";
    while (rest.size() < 2) rest.insert(rest.begin(), '0');
    return prefix + rest;
}

// A victim that no longer has both its Npc and Transform is passed over and not counted as a kill.
// Every counted kill draws one fraction, which serves either the drop table or the fallback, and
// may end without a drop.
void kills(ResMut<Quest> quest_mut, MessageReader<game::Killed> killed,
           Query<const game::Npc&, const Transform&> victims, ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<StandardMaterial>> materials, Commands commands) {
    for (const game::Killed& k : killed.read()) {
        auto victim = victims.get(k.victim);
        if (!victim) continue;
        const auto& [npc, place] = *victim;
        Quest& quest = *quest_mut;
        ++quest.kills;
        const std::string set_name = npc.drop_table.empty() ? "G11" : npc.drop_table;
        const float r = quest.fraction();
        std::optional<Dropped> drop;
        if (const auto set = quest.drop_table.find(set_name); set != quest.drop_table.end()) {
            drop = roll_drop(set->second, quest.plan.ql, r);
        } else {
            static const char* const kFallback[] = {"hp1", "ap1", "mag1"};
            // Four equal shares, the last of them empty: 0.3 gives 1.2, cut to 1, so "ap1"; 0.75
            // and above gives no drop.
            const auto k = static_cast<std::size_t>(r * 4.0f);
            if (k < 3) drop = Dropped{kFallback[k], 0};
        }
        if (!drop) continue;

        const glm::vec3 at = place.translation;
        // A drop stands at its rest height from the start.
        const auto spawn_drop = [&](Drop d, std::optional<std::uint8_t> world_kind,
                                    std::optional<pickup::WorldItem> item) {
            const Transform t = Transform::from_translation({at.x, d.rest_height, at.z});
            auto e = commands.spawn(
                std::move(d),
                engine::render::Mesh3d{meshes->add(engine::render::ico_sphere(kDropRadius, 5))},
                engine::render::MeshMaterial3d<StandardMaterial>{
                    materials->add(drop_material(drop_colour(world_kind)))},
                t, engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited);
            if (item) e.insert(*item);
        };
        const std::string name = world_item_name(drop->id);
        // The world-item name is tried first and the numeric id second, so an id matching both
        // becomes a world item.
        if (const auto w = quest.world_items.find(name); w != quest.world_items.end()) {
            pickup::WorldItem item;
            item.amount = w->second.amount;
            // With the timer at 0 the item starts out available. collect removes the drop once the
            // timer rises above 0, so it serves once and does not come back.
            item.respawn = std::numeric_limits<float>::max();
            item.timer = 0.0f;
            item.kind = static_cast<pickup::WorldItemKind>(w->second.kind);
            // Without a quest item id, collect bobs and removes this drop but never adds it to the
            // loot.
            spawn_drop(Drop{std::nullopt, 0, at.y + 0.35f}, w->second.kind, item);
        } else if (const auto id = engine::parse_u32(drop->id)) {
            spawn_drop(Drop{*id, drop->rent_period, at.y + 0.55f}, std::nullopt, std::nullopt);
        } else {
            engine::warn("quest", "drop ", profile::quoted(drop->id), " of ", npc.key,
                         " is neither a world item nor an id");
        }
        engine::print("quest", npc.key, " dropped ", drop->id, " at (", one_decimal(at.x), ", ",
                      one_decimal(at.z), ") t=", game::fixed(quest.elapsed, 0));
    }
}

void collect(Res<engine::Time<>> time, ResMut<Quest> quest_mut,
             Query<const Transform&, With<game::Player>, Without<Drop>> players,
             Query<Entity, const Drop&, Transform&, const pickup::WorldItem*> drops,
             Commands commands) {
    // The offset is added to the stored rest height each frame, not to the current height, so
    // drops do not drift. They all swing together by 0.08 either way.
    const float bob = 0.08f * std::sin(3.0f * time->elapsed_secs());
    const auto player = players.single();
    const QuestPhase phase = quest_mut.get().phase;
    const bool over = phase == QuestPhase::Cleared || phase == QuestPhase::Failed;
    for (auto [e, drop, place, item] : drops) {
        place->translation.y = drop.rest_height + bob;
        if (item && item->timer > 0.0f) {
            commands.entity(e).despawn();
            continue;
        }
        // Once the quest is over its loot has gone to the profile: nothing more is taken.
        if (!player || !drop.quest_item || over) continue;
        const glm::vec3 at = place.get().translation;
        const glm::vec3 me = player->translation;
        // Written as negated "less than" tests so that a NaN position counts as out of reach.
        if (!(std::fabs(at.y - me.y) < kPickHeight) ||
            !(std::hypot(at.x - me.x, at.z - me.z) < kPickReach))
            continue;
        Quest& quest = *quest_mut;
        const std::uint32_t id = *drop.quest_item;
        // A period of 0 means the item is kept: equal ids share one loot entry with a count.
        // Rented items are never merged, since each carries its own period.
        if (drop.rent_period == 0) {
            auto it = std::find_if(quest.loot.begin(), quest.loot.end(),
                                   [&](const auto& l) { return l.first == id; });
            if (it != quest.loot.end())
                ++it->second;
            else
                quest.loot.push_back({id, 1});
        } else {
            quest.rented.push_back({id, drop.rent_period});
        }
        const std::string name = item_name(quest, id);
        quest.banner = util::upper_case(name) + " PICKED UP";
        // drive rebuilds the banner every frame, so the text is also kept as the notice, which
        // drive shows until notice_time runs out.
        quest.notice = quest.banner;
        quest.notice_time = kNoticeTime;
        engine::print("quest", "picked up ", name, " (", id, ")");
        commands.entity(e).despawn();
    }
}

}  // namespace vorl::quest
