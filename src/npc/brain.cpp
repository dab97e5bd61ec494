// The small operations on a brain that the NPC steps share, the summon count, the output
// parameter's hit and sound, and the text helpers of the module's log lines.
#include <cmath>
#include <cstdio>

#include "game/random.hpp"
#include "npc/detail/systems.hpp"

namespace vorl::npc {

// Advances the brain's generator and keeps the result in roll, so the latest draw can be read
// again without advancing it. The state must not be zero, since xorshift would stay there.
float draw_random(Brain& brain) {
    brain.rng = game::xorshift(brain.rng);
    brain.roll = game::unit_of(brain.rng);
    return brain.roll;
}

// An unknown name leaves the current animation and its clock untouched. Without restart, asking
// for the animation already playing does nothing, so repeated calls do not reset it.
void play_animation(Brain& brain, anim::Animator* animator, const Roster& roster,
                    const std::string& name, float blend, bool restart) {
    if (!brain.anims) return;
    const auto it = brain.anims->anims.find(name);
    if (it == brain.anims->anims.end()) return;
    if (!restart && name == brain.anim) return;
    const ClipEntry& clip = it->second;
    // Only the playback needs an animator; the clock and events below are set up without one too.
    if (animator) anim::play_blended(*animator, clip.clip, clip.mode, blend);
    brain.anim = name;
    brain.anim_time = 0.0f;
    brain.event_index = 0;
    // Nonzero only for looping clips.
    brain.anim_length = clip.mode == anim::kLoop ? clip.length : 0.0f;
    // Cleared for every mind, because the old events belong to the previous animation; only
    // classic minds fill the list again.
    brain.anim_events.clear();
    if (const auto* classic = brain.def ? std::get_if<ClassicMind>(&brain.def->mind) : nullptr) {
        std::uint32_t id = classic->def.id;
        // Some ids borrow the sound events of another NPC, so the lookup below must use the
        // donor's id.
        if (const auto donor = roster.die_sounds.find(id); donor != roster.die_sounds.end())
            id = donor->second;
        for (const anim::SoundEvent& e : anim::find_npc_events(roster.sound_events, id, name))
            brain.anim_events.push_back({e.seconds, e.file});
    }
}

void start_action(Brain& brain, anim::Animator* animator, const Roster& roster, ActionRef def) {
    if (!def) return;
    // Takes the last event as the latest one, so the events must be in order of time.
    const float last = def->events.empty() ? 0.0f : def->events.back().time;
    float length = last + 0.1f;
    bool endless = false;
    if (brain.anims) {
        if (const auto it = brain.anims->anims.find(def->animation);
            it != brain.anims->anims.end()) {
            // The action outlasts its last event even if the clip is shorter. With that event at
            // 0.8 s, a 0.5 s clip gives 0.85 s, a 2 s clip gives 2 s, and no clip gives 0.9 s.
            length = std::max(it->second.length, last + 0.05f);
            endless = it->second.mode == anim::kLoop && brain.def &&
                      std::holds_alternative<FsmMind>(brain.def->mind);
        }
    }
    // Must come before the next statement, which moves def away.
    play_animation(brain, animator, roster, def->animation, 0.1f, true);
    brain.action = ActionRun{std::move(def), 0, 0.0f, length, endless};
}

void drop_action(Brain& brain) {
    brain.action.reset();
}

// No action counts as finished. An endless one does not finish by time and has to be dropped or
// replaced.
bool action_finished(const Brain& brain) {
    if (!brain.action) return true;
    if (brain.action->endless) return false;
    return brain.action->time >= brain.action->length;
}

// Summoners without a living summon have no entry, so a failed lookup means zero.
std::unordered_map<Entity, std::uint32_t, engine::EntityHash> count_summons(
    Query<const Summoned&, Without<game::Dead>>& summoned) {
    std::unordered_map<Entity, std::uint32_t, engine::EntityHash> out;
    for (const Summoned& s : summoned) ++out[s.summoner];
    return out;
}

// Splits at commas and keeps empty parts: "a,,b" gives three names, the middle one empty. The
// result has at least one element.
std::vector<std::string> demo_names(std::string_view value) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t comma = value.find(',');
        out.emplace_back(value.substr(0, comma));
        if (comma == std::string_view::npos) return out;
        value.remove_prefix(comma + 1);
    }
}

std::string sound_name(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    // Tested after the separators are unified; a match replaces the whole path, not just its
    // ending.
    if (s.ends_with("lab_chaser_summon")) return "challenge_quest/researchlab/lab_tower_summon";
    return s;
}

void Out::sound_at(std::string_view name, glm::vec3 pos) {
    if (name.empty() || name == "hitsound") return;
    sound.write(game::PlaySound{sound_name(name), pos});
}

void Out::hit(Commands& commands, Entity attacker, const Candidate& victim, float amount,
              std::uint32_t weapon, std::optional<float> pierce, glm::vec3 from, glm::vec3 knock) {
    // The hit point lies at 0.67 of the victim's height, at most 1.2 up: a height of 1.5 gives
    // about 1.0, a height of 2 gives 1.2.
    const glm::vec3 h =
        victim.pos + glm::vec3(0.0f, std::min(0.67f * victim.hit_height, 1.2f), 0.0f);
    // Normalising a zero vector would give NaN, so a blow from the hit point itself gets a fixed
    // direction.
    const glm::vec3 d = h == from ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::normalize(h - from);
    damage.write(game::Damage{pierce, victim.entity, attacker, amount, weapon, h, d});
    if (victim.structure)
        vfx.write(combat::Spark{h, -d});
    else
        vfx.write(combat::Blood{h, d, amount});
    if (knock != glm::vec3(0.0f)) commands.entity(victim.entity).insert(game::Push{knock});
}

// Negative values fall back as well; zero is kept.
float sane_rate(float value, float fallback) {
    return value >= 0.0f ? value : fallback;  // false for NaN
}

std::string log_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20.
        // Unsigned, they go through unchanged, so UTF-8 text survives while a newline becomes \x0a
        // and cannot split the log line.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vorl::npc
