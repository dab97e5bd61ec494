// What reaches NPC brains from outside before they think: hits (hurt, groggy, the last
// attacker, the hit sound), knock-back pushes, and states commanded by name.
#include <algorithm>
#include <vector>

#include "npc/detail/systems.hpp"

namespace vorl::npc {

// Works through the hits first and the pushes second. A hit on an entity without a brain is
// skipped.
void intake(Commands commands, MessageReader<game::Damage> hits, Query<Brain&> brains,
            Query<const game::Mods&> mods, Query<Entity, With<game::Player>> players,
            Query<Entity, With<game::Bot>> bots,
            Query<Entity, const game::Push&, With<game::Npc>> pushes,
            MessageWriter<game::PlaySound> sounds) {
    std::vector<Entity> sounded;
    for (const game::Damage& hit : hits.read()) {
        auto brain_item = brains.get(hit.target);
        if (!brain_item) continue;
        Brain& brain = brain_item.get_mut();
        // One sound per target and call, at the first hit's point: eight hits on one NPC in a
        // frame play it once.
        if (brain.def && !brain.def->never_blasted_sound.empty() &&
            std::find(sounded.begin(), sounded.end(), hit.target) == sounded.end()) {
            sounded.push_back(hit.target);
            sounds.write(game::PlaySound{brain.def->never_blasted_sound, hit.point});
        }
        // Modifiers scale groggy only, while hurt takes the raw amount. With taken 1.5 and
        // taken_extra 2, a player's hit of 20 adds 60 to groggy and 20 to hurt.
        float factor = 1.0f;
        if (const auto m = mods.get(hit.target)) {
            factor = m->taken;
            if (players.get(hit.attacker) || bots.get(hit.attacker)) factor *= m->taken_extra;
        }
        brain.groggy += hit.amount * factor;
        brain.hurt += hit.amount;
        brain.attacker = hit.attacker;
    }
    for (auto [entity, push] : pushes) {
        if (auto brain_item = brains.get(entity)) {
            Brain& brain = brain_item.get_mut();
            const bool never_pushed = brain.def && brain.def->never_pushed;
            const bool never_blasted = brain.def && brain.def->never_blasted;
            if (!never_pushed) {
                brain.push.x += push.impulse.x;
                brain.push.z += push.impulse.z;
            }
            // Only an upward impulse above 5 launches: 10 sets a rise of 6 m/s, replacing the
            // current fall speed.
            if (!never_blasted && push.impulse.y > 5.0f) brain.fall_speed = 0.6f * push.impulse.y;
        }
        // Outside the brain check, so each push is used up; left in place, it would be added again
        // next frame.
        commands.entity(entity).remove<game::Push>();
    }
}

// Only stores the name, so the last message for an NPC wins. The chain calls this before run,
// ahead of the frame's think.
void command(MessageReader<game::NpcState> states, Query<Brain&> brains) {
    for (const game::NpcState& s : states.read())
        if (auto brain = brains.get(s.npc)) brain.get_mut().forced_state = s.state;
}

}  // namespace vorl::npc
