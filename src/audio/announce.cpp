// The local player's hit confirmation and the announcer's lines.
#include <algorithm>

#include "audio/detail/systems.hpp"

namespace vorl::audio {

void feedback(Res<game::Settings> settings, MessageReader<game::Damage> damages,
              MessageReader<game::Killed> kills, Query<Entity, With<game::Player>> players,
              Sfx sfx) {
    std::vector<std::pair<Entity, bool>> killed;
    // All kills are collected before the damage loop, so that a hit can be matched with the death
    // it caused in the same run.
    for (const game::Killed& k : kills.read()) killed.emplace_back(k.victim, k.headshot);
    // One confirmation per target and run: the pellets of one shot confirm once.
    std::vector<Entity> confirmed;
    for (const game::Damage& d : damages.read()) {
        // Skipping message by message, rather than returning, means the damage messages are still
        // read while the setting is off.
        if (!settings->hit_sound) continue;
        // Only hits by the local player on somebody else count; damage done to oneself gives no
        // confirmation.
        if (!players.contains(d.attacker) || d.attacker == d.target) continue;
        if (std::find(confirmed.begin(), confirmed.end(), d.target) != confirmed.end()) continue;
        confirmed.push_back(d.target);
        const char* cue = "hit1";
        // The first kill record for the target picks the cue: "hit1" when the target lives, "hit2"
        // for a kill, "hit3" for a kill by headshot.
        auto k = std::find_if(killed.begin(), killed.end(),
                              [&](const auto& p) { return p.first == d.target; });
        if (k != killed.end()) cue = k->second ? "hit3" : "hit2";

        const auto& clips = sfx.sounds.get().clips;
        auto custom = clips.find(std::string(kCustomHitsoundKey));
        // An entry without a handle marks a clip that can't be played, so the named cue is used
        // then, as it is when there is no custom sound at all.
        if (custom != clips.end() && custom->second)
            spawn_sound(sfx, "hitsound", *custom->second, true, glm::vec3(0.0f));
        else
            play_named(sfx, cue, true, glm::vec3(0.0f));
    }
}

namespace {

// The mode sets depend on each other: the team round and duel modes are all contained in this one,
// while the match_end_team_mode numbers are all outside it. The announcer relies on this, since it
// asks about the first two only inside round modes and about the last only outside them.
bool round_mode(std::uint8_t m) {
    return m == 4 || m == 5 || m == 6 || m == 10 || m == 12 || m == 14 || m == 16;
}
bool team_round_mode(std::uint8_t m) {
    return m == 4 || m == 5 || m == 14;
}
bool duel_mode(std::uint8_t m) {
    return m == 6 || m == 10;
}
bool match_end_team_mode(std::uint8_t m) {
    return m == 1 || m == 3 || m == 13;
}

}  // namespace

void announcer(Res<game::Settings> settings, Res<engine::Time<>> time, OptRes<session::Rules> rules,
               OptRes<modes::Round> round, OptRes<session::Clock> clock,
               MessageReader<game::Killed> kills, Query<Entity, With<game::Player>> players,
               Query<const game::Team&, With<game::Player>> player_team,
               Query<const game::Team&, With<game::Vip>> vips, Local<AnnouncerMemory> memory,
               Sfx sfx) {
    AnnouncerMemory& mem = *memory;
    // Every match starts its counts afresh.
    if (mem.table != sfx.sounds.get().serial) {
        // The reset overwrites the whole memory, so the serial has to be stored after it for the
        // next run to recognise the same table.
        mem = AnnouncerMemory{};
        mem.table = sfx.sounds.get().serial;
    }
    const float now = time->elapsed_secs();

    // Stage 1: kills.
    for (const game::Killed& k : kills.read()) {
        // The local player's death is handled before the attacker test, so killing oneself also
        // ends the streak. Clearing multi is enough without touching last_kill: a kill soon after
        // counts 0 + 1 = 1.
        if (players.contains(k.victim)) {
            mem.multi = 0;
            mem.streak = 0;
        }
        // Depends on the victim alone, whoever the killer was, and isn't governed by the
        // kill_sounds setting.
        if (auto vip = vips.get(k.victim); vip && round && round->state == 1) {
            const game::Team& team = *vip;
            if (team.kind == game::Team::Kind::Red) narrate(sfx, 19);
            if (team.kind == game::Team::Kind::Blue) narrate(sfx, 20);
        }
        if (!players.contains(k.attacker) || k.attacker == k.victim) continue;
        // The window runs from the previous kill, not from the first of the series: kills at 10.0,
        // 13.5 and 18.0 s give 1, 2 and 1, because the last gap is 4.5 s.
        mem.multi = now - mem.last_kill < 4.0f ? mem.multi + 1 : 1;
        mem.last_kill = now;
        ++mem.streak;
        // Tested only after the counts are updated, so turning the setting on in mid-match
        // continues with the right numbers.
        if (!settings->kill_sounds) continue;
        std::optional<std::uint32_t> line;
        if (mem.streak == 5)
            line = 31;
        else if (mem.streak == 7)
            line = 32;
        else if (mem.streak == 10)
            line = 30;
        else if (mem.multi == 2)
            line = 7;
        else if (mem.multi == 3)
            line = 8;
        else if (mem.multi > 3)
            line = 9;
        else if (k.headshot)
            line = 6;
        else if ((step_rng(sfx.sounds->rng) & 1u) == 0)
            line = 1 + (step_rng(sfx.sounds->rng) & 3u);
        if (line) narrate(sfx, *line);
    }

    // Stage 2: round changes.
    if (!rules || !round) return;
    const std::uint8_t mode = rules->mode;
    const std::uint8_t state = round->state;
    const std::uint32_t number = round->number;
    const std::uint32_t red = round->wins[0], blue = round->wins[1];
    if (state != mem.last_state || number != mem.last_round) {
        if (round_mode(mode)) {
            const bool team = team_round_mode(mode);
            std::optional<std::uint32_t> line;
            if (state == 0) {
                if (team && rules->score_limit && std::max(red, blue) + 1 >= *rules->score_limit)
                    line = 27;
                else if (duel_mode(mode) && number > 1)
                    line = 18;
                else
                    line = 10;
            } else if (state == 1) {
                line = 11;
            } else if (state == 2) {
                std::uint32_t score_line = 16;
                bool counted = false;
                // The winner is the side whose wins rose since the last recorded change of state
                // or round. Outside team modes counted stays false, and score_line is then not
                // used.
                if (red > mem.red_seen) {
                    score_line = 14;
                    counted = team;
                } else if (blue > mem.blue_seen) {
                    score_line = 15;
                    counted = team;
                }
                const std::string& text = round->headline;
                if (text == "ROUND WON")
                    line = team && now - mem.last_kill < 0.3f ? 5 : counted ? score_line : 12;
                else if (text == "ROUND LOST")
                    line = counted ? score_line : 13;
                else if (text == "ROUND DRAWN")
                    line = 16;
                else if (text == "RED TEAM WINS")
                    line = 14;
                else if (text == "BLUE TEAM WINS")
                    line = 15;
                else if (counted)
                    line = score_line;
            }
            if (line) narrate(sfx, *line);
        }
        // Recorded for every mode, after the comparison above. Storing the wins any earlier would
        // hide the rise that names the winning team.
        mem.red_seen = red;
        mem.blue_seen = blue;
        mem.last_state = state;
        mem.last_round = number;
    }

    // Stage 3: the end of the match, once.
    if (!clock || !clock->result) {
        // Clearing the flag while there is no result lets the next result be announced.
        mem.ended = false;
        return;
    }
    if (mem.ended) return;
    mem.ended = true;
    // Round modes get their lines from stage 2, so the end of the match is only marked as handled.
    if (round_mode(mode)) return;
    std::optional<game::Team::Kind> side;
    if (match_end_team_mode(mode))
        if (auto t = player_team.single()) side = (*t).kind;
    const std::string& text = *clock->result;
    std::uint32_t line = 16;
    const bool red_side = side == game::Team::Kind::Red, blue_side = side == game::Team::Kind::Blue;
    if (text == "VICTORY")
        line = red_side ? 14 : blue_side ? 15 : 12;
    else if (text == "DEFEAT")
        line = red_side ? 15 : blue_side ? 14 : 13;
    narrate(sfx, line);
}

}  // namespace vorl::audio
