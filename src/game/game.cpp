/*
 * Holds the plain rules of the gameplay model: who spares whom, how weapon slots wrap round, how
 * damage splits between armour and health, how afflictions stack and how a random look is drawn.
 * The functions keep no state between calls. Those that change something, such as merge_affliction
 * and Settings::set, write to the object they are given, and nothing here counts the resulting
 * timers down.
 */
#include "game/game.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace vorl::game {

std::string debug_text(Team team) {
    switch (team.kind) {
        case Team::Kind::Red:
            return "Red";
        case Team::Kind::Blue:
            return "Blue";
        case Team::Kind::Duel:
            // std::to_string takes the one-byte number as an integer, so side 3 prints as "3" and
            // not as a raw character.
            return "Duel(" + std::to_string(team.number) + ")";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& s, Team team) {
    return s << debug_text(team);
}

bool friendly(const std::optional<Team>& a, const std::optional<Team>& v) {
    // An entity without a side has no friends, so a missing team on either end lets the hit
    // through.
    if (!a || !v) return false;
    if (a->kind == Team::Kind::Red && v->kind == Team::Kind::Red) return true;
    if (a->kind == Team::Kind::Blue && v->kind == Team::Kind::Blue) return true;
    // Two different duel numbers spare each other; the same number, Red or Blue is fair game.
    return a->kind == Team::Kind::Duel && v->kind == Team::Kind::Duel && a->number != v->number;
}

std::size_t prev_slot(std::size_t current, std::size_t count) {
    if (count == 0) return 0;
    // The first remainder brings a slot past the end into range, and adding count before taking 1
    // away keeps the unsigned value from wrapping below zero: slot 0 of 3 gives (0 + 3 - 1) % 3 =
    // 2.
    return (current % count + count - 1) % count;
}

std::size_t next_slot(std::size_t current, std::size_t count) {
    if (count == 0) return 0;
    return (current % count + 1) % count;
}

bool Settings::get(std::size_t index) const {
    switch (index) {
        case 0:
            return kill_sounds;
        case 1:
            return combo;
        case 2:
            return hit_sound;
        case 3:
            return static_spread;
        case 4:
            return team_bars;
        case 5:
            return screen_blood;
        case 6:
            return killcam;
        case 7:
            return realistic_blood;
        default:
            return false;
    }
}

// The numbers here must match those in get, or a toggle would be read from one field and written
// to another.
void Settings::set(std::size_t index, bool value) {
    switch (index) {
        case 0:
            kill_sounds = value;
            break;
        case 1:
            combo = value;
            break;
        case 2:
            hit_sound = value;
            break;
        case 3:
            static_spread = value;
            break;
        case 4:
            team_bars = value;
            break;
        case 5:
            screen_blood = value;
            break;
        case 6:
            killcam = value;
            break;
        case 7:
            realistic_blood = value;
            break;
        default:
            break;
    }
}

Split split_damage(float d, float to_health, float armour) {
    Split s;
    // What the armour cannot cover falls to health: 40 damage with to_health 0.25 and 20 armour
    // offers the armour 30, it takes 20, and health loses the other 20. A negative armour counts
    // as 0.
    s.armour = std::min((1.0f - to_health) * d, std::max(armour, 0.0f));
    s.health = d - s.armour;
    return s;
}

void merge_affliction(Status& st, const Afflict& a) {
    const float d = a.duration;
    if (a.slow < 1.0f) {
        // A smaller factor is a stronger slow. A weaker one keeps the running factor but can still
        // lengthen it: 0.5 with 1 s left, met by 0.8 for 3 s, becomes 0.5 for 3 s.
        const bool stronger_running = st.slow_left > 0.0f && st.slow < a.slow;
        if (!stronger_running) st.slow = a.slow;
        st.slow_left = std::max(st.slow_left, d);
    }
    if (a.stun) st.stun_left = std::max(st.stun_left, d);
    if (a.root) st.root_left = std::max(st.root_left, d);
    if (a.burn > 0.0f) {
        // The burn amount is spread over the duration, so 30 over 3 s is 10 per second; the floor
        // of 0.1 s prevents a division by zero.
        const float rate = a.burn / std::max(d, 0.1f);
        const bool burning = st.burn_left > 0.0f;
        // Only a fresh burn starts the tick timer, so repeated burns cannot keep pushing the next
        // tick back.
        if (!burning) st.burn_tick = 0.5f;
        st.burn_rate = burning ? std::max(st.burn_rate, rate) : rate;
        st.burn_left = std::max(st.burn_left, d);
        st.burn_source = a.source;
    }
}

float shake_at(const CameraShake& shake, float distance) {
    const float r = std::max(shake.radius, 0.1f);
    return std::clamp(1.0f - distance / r, 0.0f, 1.0f) * shake.strength;
}

namespace {

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        // The addition and the multiplications wrap modulo 2^64 by design, and a seed of 0 works
        // like any other.
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

}  // namespace

character::Look random_look(const std::vector<LookPart> (&lists)[6], std::uint64_t seed) {
    SplitMix64 rng{seed};
    character::Look look;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& list = lists[i];
        if (list.empty()) continue;
        // The order and number of draws fix the look a seed gives. An empty list draws nothing, a
        // slot skipped one time in five uses one draw, and a filled slot uses three, or four when
        // it gets a dye from 1 to 19.
        if (rng.next() % 5 == 0) continue;
        look.parts[i] = list[rng.next() % list.size()].id;
        if (rng.next() % 4 == 0) look.dyes[i] = static_cast<std::uint8_t>(rng.next() % 19 + 1);
    }
    return look;
}

}  // namespace vorl::game
