// The --npc demonstration: once per match, as soon as the player stands, the named NPCs in a
// row in front of the player, turned toward the player; and the removal of bodies whose death
// has played out.
#include <cmath>

#include "npc/detail/systems.hpp"

namespace vorl::npc {

void demo(OptRes<NpcDemo> demo, ResMut<DemoDone> done,
          Query<const Transform&, const game::Motor&, With<game::Player>> player,
          Res<col::MapCollision> collision, MessageWriter<game::SpawnNpc> spawns) {
    if (!demo) return;
    auto one = player.single();
    if (!one) return;
    if (done.get().done) return;
    const auto& [place, motor] = *one;
    if (!motor.grounded) return;
    done->done = true;
    const glm::vec3 at = place.translation;
    engine::debug("", "npc demo: player at ", at.x, ", ", at.y, ", ", at.z);

    const float n = static_cast<float>(demo->names.size());
    const float c = (n - 1.0f) * 0.5f;
    const glm::vec3 right = place.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 back = place.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    for (std::size_t i = 0; i < demo->names.size(); ++i) {
        const float lateral = (static_cast<float>(i) - c) * 3.0f + 0.35f;
        const glm::vec3 p = at + right * lateral - back * demo->distance;
        glm::vec3 spot = p;
        if (const auto hit = col::raycast(*collision, glm::vec3(p.x, at.y + 1.5f, p.z),
                                          glm::vec3(0.0f, -1.0f, 0.0f), 3.0f))
            spot = hit->point;
        game::SpawnNpc s;
        s.npc = demo->names[i];
        s.pos = spot;
        s.yaw = std::atan2(spot.x - at.x, spot.z - at.z);
        s.hp_scale = 1.0f;
        s.route = 0;
        s.team = 255;
        s.boss = false;
        spawns.write(std::move(s));
    }
}

void corpses(Commands commands, Query<Entity, const Brain&> brains) {
    for (auto [entity, brain] : brains) {
        if (!brain.dead) continue;
        const float dying = brain.def ? brain.def->dying_time : 0.0f;
        const float floor = dying >= 0.5f ? dying : 0.5f;  // NaN too
        if (*brain.dead >= floor) commands.entity(entity).despawn();
    }
}

}  // namespace vorl::npc
