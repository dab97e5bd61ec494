// Training: up to four dummies in a row in front of the player, each on firm ground in sight.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/angles.hpp"
#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// Slot i of the row takes kAhead[i], so the length must match the loop of four in dummies().
constexpr float kAhead[4] = {4.0f, 6.5f, 9.0f, 12.0f};
// Slots 0 and 3 try 1.5, -1.5, 0; slot 1 tries -1.5, 0, 1.5; slot 2 tries 0, 1.5, -1.5. With the
// preferred side changing, the dummies do not stand in one line when the ground is open.
constexpr float kSideways[3] = {1.5f, -1.5f, 0.0f};  // tried from the slot's place in the cycle
constexpr float kProbeHeight = 2.0f;
// The ray starts 2 above the feet, so it ends 4 below them; kMaxStep then narrows what it finds to
// less than 1 either way.
constexpr float kProbeLength = 6.0f;
constexpr float kMaxStep = 1.0f;  // ground this far above or below the feet is refused
constexpr float kEyeHeight = 1.5f;
constexpr float kSightShort = 0.3f;
constexpr float kLift = 0.1f;
constexpr std::uint64_t kSeedOffset = 100;
constexpr std::uint64_t kSeedMultiplier = 0x2545F4914F6CDD1Dull;

// The look of a dummy, drawn from one body's part lists.
character::Look dummy_look(const actor::PartTable& parts, std::uint64_t seed) {
    std::vector<game::LookPart> lists[6];
    for (std::size_t slot = 0; slot < 6; ++slot)
        for (const actor::PartChoice& choice : parts[slot]) lists[slot].push_back({choice.part});
    return game::random_look(lists, seed);
}

// "4", "6.5": the shortest decimal form.
std::string shortest(float v) {
    char text[32];
    // Nine significant digits bring any float back exactly, so the loop ends with text that reads
    // back as v: 4 stops at one digit, 6.5 at two.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

std::string vec1(glm::vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    return text;
}

}  // namespace

PlayerFrame player_frame(const Transform& player) {
    PlayerFrame f;
    f.forward = player.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    f.right = player.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    f.feet = player.translation;
    f.eye = f.feet + glm::vec3(0.0f, kEyeHeight, 0.0f);
    return f;
}

std::optional<glm::vec3> dummy_ground(float distance, float offset, const PlayerFrame& frame,
                                      const col::MapCollision& collision) {
    const glm::vec3 probe = frame.feet + frame.forward * distance + frame.right * offset +
                            glm::vec3(0.0f, kProbeHeight, 0.0f);
    const auto down = col::raycast(collision, probe, glm::vec3(0.0f, -1.0f, 0.0f), kProbeLength);
    if (!down) return std::nullopt;
    const glm::vec3 ground = down->point;
    // Written as a negated "less than" so that a NaN height is refused as well; a step of exactly
    // kMaxStep is refused too.
    if (!(std::fabs(ground.y - frame.feet.y) < kMaxStep)) return std::nullopt;
    const glm::vec3 target = ground + glm::vec3(0.0f, kEyeHeight, 0.0f);
    const glm::vec3 sight = target - frame.eye;
    const float length = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    // The ray ends kSightShort before the target, so a surface right at the dummy's eye point does
    // not count as blocking the view.
    if (col::raycast(collision, frame.eye, sight, length - kSightShort)) return std::nullopt;
    return ground;
}

Result<> dummies(actor::ActorSpawner spawner, Query<const Transform&, With<game::Player>> players,
                 Res<col::MapCollision> collision) {
    auto player = players.single();
    if (!player) return {};
    const PlayerFrame frame = player_frame(*player);
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<glm::vec3> ground;
        // The first accepted place ends the search. A slot with none is skipped but keeps its
        // number, so "Dummy 3" can exist without "Dummy 2".
        for (std::size_t k = 0; k < 3 && !ground; ++k)
            ground = dummy_ground(kAhead[i], kSideways[(i + k) % 3], frame, *collision);
        if (!ground) continue;

        const glm::vec2 h(frame.eye.x - ground->x, frame.eye.z - ground->z);
        // The dummy faces the player on the ground plane. With no horizontal distance inv is
        // infinite, and the fixed -Z direction stands in for a division by zero.
        const float inv = 1.0f / std::sqrt(h.x * h.x + h.y * h.y);
        const glm::vec3 facing = std::isfinite(inv) && inv > 0.0f
                                     ? glm::vec3(h.x * inv, 0.0f, h.y * inv)
                                     : glm::vec3(0.0f, 0.0f, -1.0f);
        // Slots 0 and 2 use body 0, slots 1 and 3 body 1; the part lists and the woman flag must
        // both follow this value.
        const std::uint8_t body = static_cast<std::uint8_t>(i % 2);
        // The offset keeps the product for slot 0 from being zero, and each slot gets its own
        // value. The same data seed gives the same looks again.
        const std::uint64_t seed = ((i + kSeedOffset) * kSeedMultiplier) ^ spawner.data->seed;

        actor::SpawnSpec spec;
        spec.name = "Dummy " + std::to_string(i + 1);
        spec.position = *ground + glm::vec3(0.0f, kLift, 0.0f);
        spec.yaw = game::heading_of(facing);
        spec.look = dummy_look(spawner.data->parts[body], seed);
        spec.woman = body == 1;
        spec.bot = true;
        auto dummy = actor::spawn_character(spawner, spec);
        if (!dummy) return dummy.error();
        // SpawnAt keeps the ground point itself, without the lift added to the spawn position.
        spawner.commands.entity(*dummy).insert(Home{}, game::SpawnAt{*ground, facing});
        info("modes", "training dummy ", i + 1, " at ", vec1(*ground), " (", shortest(kAhead[i]),
             " m ahead)");
    }
    return {};
}

}  // namespace vorl::modes
