// The match session: teams, the clock with its limits and result, the pause key, the panel
// buttons, the cursor, the countdown and result sounds, and the start vitals.
#include "session/detail/systems.hpp"

#include <algorithm>
#include <cmath>

namespace vorl::session {

using namespace engine;

std::uint32_t whole_seconds(double s) {
    if (!(s > 0.0)) return 0;  // negative or NaN
    // The bound is tested before the cast because converting a double outside the range of
    // uint32_t is undefined behaviour in C++.
    if (s >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(s);
}

// Minutes never roll over into hours, so 3725 reads 62:05. The zero is put in by hand because
// to_string does not pad.
std::string timer_text(std::uint32_t s) {
    const std::uint32_t secs = s % 60;
    return std::to_string(s / 60) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs);
}

// ---- teams ----------------------------------------------------------------------------------

void teams(Res<Rules> rules, Commands commands,
           Query<Entity, Has<game::Player>, With<game::Score>, Without<game::Team>> fresh,
           Query<const game::Team&> given) {
    // Outside the team modes fighters stay without a Team, and clock() then compares the player
    // with the best single rival instead of two sides.
    if (!is_team_mode(rules->mode)) return;
    std::uint32_t red = 0, blue = 0;
    // Sides already given count first, so a fighter who joins later goes to the smaller side of
    // the whole match.
    for (const game::Team& t : given) (t.kind == game::Team::Kind::Red ? red : blue) += 1;
    for (auto [entity, is_player] : fresh) {
        // The player is Red whatever the balance; the others fill the smaller side, and a tie goes
        // to Blue. Starting from no teams, the order player, a, b, c gives Red, Blue, Blue, Red.
        // The loop above has finished by now, so both tallies must be kept up by hand for the next
        // fighter to be placed correctly.
        if (is_player || red < blue) {
            commands.entity(entity).insert(game::Team::red());
            ++red;
        } else {
            commands.entity(entity).insert(game::Team::blue());
            ++blue;
        }
    }
}

// ---- clock ----------------------------------------------------------------------------------

namespace {

std::string name_of(Query<const Name&>& names, Entity e) {
    auto n = names.get(e);
    return n ? n->value : "?";
}

// "ROUND n   A vs B" style lines need a round under way with two queued fighters.
bool pair_shown(const modes::Round& r) {
    // The size test also guards clock(), which reads queue[0] and queue[1] without a check of its
    // own once this returns true.
    return r.queue.size() >= 2 && r.number != 0 && r.state != 3;
}

void set_if_different(std::string& field, std::string value) {
    if (field != value) field = std::move(value);
}

}  // namespace

void clock(Res<Time<>> time, Res<Rules> rules, OptRes<modes::Round> round_res, ResMut<Clock> clk,
           Commands commands, ResMut<Time<Virtual>> virtual_time,
           Query<Entity, const game::Score&, Has<game::Player>, const game::Team*> scores,
           Query<const Name&> names, Query<const Name&, With<modes::Berserker>> berserker) {
    // A result is final: from here on elapsed, the texts and the score keep their last values, and
    // the verdict is not worked out a second time.
    if (clk.get().result) return;
    clk->elapsed += time->delta_secs();

    // Modes without a Round resource read this default one. It is static so that the reference
    // below stays valid through the whole call.
    static const modes::Round no_round;
    const modes::Round& round = round_res ? *round_res : no_round;
    const std::uint8_t mode = rules->mode;

    // The verdict, the score limit and the shown score all rest on this pair, whose meaning
    // depends on the mode: Red against Blue, rounds won against rounds lost, or the player against
    // the best rival. In the kill-counting team modes own is Red, the side teams() gives the
    // player.
    std::uint32_t own = 0, other = 0;
    switch (mode) {
        case Tdm:
        case TeamGladiator:
        case Blitzkrieg:
            for (auto [e, score, is_player, team] : scores) {
                if (!team) continue;
                if (team->kind == game::Team::Kind::Red) own += score.kills;
                if (team->kind == game::Team::Kind::Blue) other += score.kills;
            }
            break;
        case Elimination:
        case Assassinate:
        case Clanwar:
            own = round.wins[0];
            other = round.wins[1];
            break;
        case Spy:
        case Infected:
            own = round.won;
            other = round.lost;
            break;
        default:
            // Rivals are not summed; the strongest one counts. A player with 7 kills against
            // rivals with 4 and 9 gives 7 to 9, a DEFEAT. Without a player own stays 0.
            for (auto [e, score, is_player, team] : scores) {
                if (is_player)
                    own = score.kills;
                else
                    other = std::max(other, score.kills);
            }
    }

    // With a limit the clock counts down and rounds up, so 0:00 shows only once the time is used
    // up: limit 120 with 119.5 elapsed reads 0:01. Without a limit it counts up and truncates, so
    // 59.9 reads 0:59.
    const double match_s =
        rules->time_limit
            ? std::ceil(std::max(static_cast<double>(*rules->time_limit) - clk->elapsed, 0.0))
            : std::trunc(static_cast<double>(clk->elapsed));
    const std::string match_time = timer_text(whole_seconds(match_s));
    // The round timer counts only in state 1; in other states the full round time shows. With 180
    // seconds and 12.3 played, 167.7 rounds up to 168 and reads 2:48.
    const float in_round = round.state == 1 ? round.timer : 0.0f;
    const std::string round_time = timer_text(
        whole_seconds(std::ceil(std::max(static_cast<double>(rules->round_time) - in_round, 0.0))));

    const std::string limit = rules->score_limit ? std::to_string(*rules->score_limit) : "";
    // Before the first round the number is 0, which would read as ROUND 0.
    const std::uint32_t round_shown = std::max<std::uint32_t>(round.number, 1);
    // The match time is the default; modes that show a round swap in round_time below. A duel or
    // tournament without a pair to show keeps the match time and an empty headline.
    std::string headline, timer = match_time;
    bool team_score = false;
    switch (mode) {
        case Dm:
        case Gladiator:
        case Gunman:
            if (rules->score_limit) headline = "first to " + limit;
            break;
        case Tdm:
        case TeamGladiator:
            team_score = true;
            break;
        case Elimination:
        case Assassinate:
            headline = "ROUND " + std::to_string(round_shown);
            timer = round_time;
            team_score = true;
            break;
        case Duel:
        case Tournament:
            if (pair_shown(round)) {
                const std::string pair =
                    name_of(names, round.queue[0]) + " vs " + name_of(names, round.queue[1]);
                headline = mode == Duel ? "ROUND " + std::to_string(round.number) + "   " + pair
                                        : modes::stage_text(round) + "   " + pair;
                timer = round_time;
            }
            break;
        case Quest:
        case Blitzkrieg:
        case Gungame:
        case Dynduel:
            headline = clk->mode_text;
            break;
        case Berserker: {
            std::string who = "-";
            if (auto n = berserker.single()) {
                who = n->value;
                // A name such as "Vex [Red]" is cut to "Vex". The dash stays when single() yields
                // no name.
                if (auto cut = who.find(" ["); cut != std::string::npos) who.resize(cut);
            }
            headline = "BERSERKER " + who;
            if (rules->score_limit) headline += "   first to " + limit;
            break;
        }
        case Spy:
            headline = "YOU " + std::to_string(own) + " : " + std::to_string(other) +
                       " THEM   ROUND " + std::to_string(round_shown);
            timer = round_time;
            break;
        case Clanwar:
            headline = std::to_string(own) + " : " + std::to_string(other) + "   ROUND " +
                       std::to_string(round_shown);
            timer = round_time;
            break;
        case Infected:
            headline = clk->mode_text + "   YOU " + std::to_string(own) + " : " +
                       std::to_string(other) + " THEM";
            timer = round_time;
            break;
        default:
            break;  // training and unknown modes: no headline
    }
    set_if_different(clk->headline, std::move(headline));
    set_if_different(clk->timer, std::move(timer));
    // Modes that leave team_score false clear the pair, even where two sides play: clan war writes
    // its numbers into the headline instead.
    const std::optional<std::pair<std::uint32_t, std::uint32_t>> score =
        team_score ? std::optional(std::pair(own, other)) : std::nullopt;
    if (clk->score != score) clk->score = score;

    const char* verdict = own > other ? "VICTORY" : own == other ? "DRAW" : "DEFEAT";
    // A limit of 0 is met on the first pass, here and in the score test below.
    const bool time_up =
        rules->time_limit && clk->elapsed >= static_cast<float>(*rules->time_limit);
    const bool score_reached = rules->score_limit && std::max(own, other) >= *rules->score_limit;
    std::optional<std::string> result;
    // The order of the tests matters. The round's own result goes before the computed verdict, and
    // a spent time limit ends the match even between rounds. Only then does state 2 hold back a
    // reached score, which is tested again on the next pass.
    if (round.state == 3 && round.result)
        result = *round.result;
    else if (time_up)
        result = verdict;
    else if (is_round_mode(mode) && round.state == 2)
        ;  // between rounds a reached score waits for the next phase
    else if (score_reached)
        result = verdict;
    if (!result) return;
    // The result, the paused time and Frozen are set together. Frozen makes cursor() free the
    // pointer for the end panel, and the result makes pause_key() ignore Escape, so the key cannot
    // set the match running again.
    clk->result = std::move(result);
    virtual_time->pause();
    commands.insert_resource(game::Frozen{});
}

// ---- pause key ------------------------------------------------------------------------------

void pause_key(OptRes<ButtonInput<KeyCode>> keys, Res<Clock> clk, OptRes<game::Frozen> frozen,
               OptRes<net::Lan> lan, OptRes<PauseAt> pause_at, OptRes<game::Hold> hold,
               OptRes<controls::Overlay> controls, OptRes<gfx::Overlay> gfx, Commands commands,
               ResMut<Time<Virtual>> virtual_time) {
    if (clk->result || lan) return;
    // Escape on an open settings page goes back to the pause panel; the match stays paused.
    if ((controls || gfx) && keys && keys->just_pressed(KeyCode::Escape)) {
        commands.remove_resource<controls::Overlay>();
        commands.remove_resource<gfx::Overlay>();
        // Without this return the same key press would reach the toggle below and resume the
        // match.
        return;
    }
    bool toggle = false;
    if (pause_at && clk->elapsed >= pause_at->at) {
        if (pause_at->page == 6) commands.insert_resource(gfx::Overlay{});
        if (pause_at->page == 5) commands.insert_resource(controls::Overlay{});
        // The request must go once used: elapsed stays past its time, so it would toggle the pause
        // again on the next pass.
        commands.remove_resource<PauseAt>();
        toggle = true;
    } else if (keys && keys->just_pressed(KeyCode::Escape)) {
        toggle = true;
    }
    if (!toggle) return;
    // Frozen is the pause state itself, so its presence decides the direction. While a Hold exists
    // only Frozen flips and the virtual time is left as it is.
    if (frozen) {
        commands.remove_resource<game::Frozen>();
        if (!hold) virtual_time->unpause();
    } else {
        commands.insert_resource(game::Frozen{});
        if (!hold) virtual_time->pause();
    }
}

// ---- buttons --------------------------------------------------------------------------------

void buttons(
    Query<const engine::ui::Interaction&, const Act&, Changed<engine::ui::Interaction>> changed,
    Commands commands, ResMut<Time<Virtual>> virtual_time, OptResMut<game::Settings> settings,
    OptResMut<profile::Profile> profile, MessageWriter<phase::Leave> leave,
    MessageWriter<AppExit> exit) {
    for (auto [interaction, act] : changed) {
        // Hovering and letting go are changes too, so the filter alone is not enough. Together
        // they make one press act once, however long the button is held.
        if (interaction != engine::ui::Interaction::Pressed) continue;
        switch (act.kind) {
            case Act::Kind::Resume:
                commands.remove_resource<game::Frozen>();
                virtual_time->unpause();
                break;
            case Act::Kind::Controls:
                commands.insert_resource(controls::Overlay{});
                break;
            case Act::Kind::Graphics:
                commands.insert_resource(gfx::Overlay{});
                break;
            case Act::Kind::Toggle:
                // The settings take effect in the running match; the profile's copy is what
                // settings_of() starts the next match from.
                if (settings) settings->set(act.index, act.value);
                if (profile && act.index < profile.get().options.size())
                    profile->options[act.index] = act.value;
                break;
            case Act::Kind::MainMenu:
                leave.write(phase::Leave{false});
                break;
            case Act::Kind::PlayAgain:
                leave.write(phase::Leave{true});
                break;
            case Act::Kind::Quit:
                exit.write(AppExit::success());
                break;
        }
    }
}

// ---- cursor ---------------------------------------------------------------------------------

// Grabbed for mouse look while the player plays in a focused window; free while the match is
// paused and while another window has the focus, so the pointer reaches the panels and the
// desktop.
void cursor(OptRes<game::Frozen> frozen, HasRes<view::Shot> shot,
            OptResMut<window::Window> window) {
    if (shot || !window) return;
    const bool free = frozen || !window.get().focused;
    const window::CursorGrab wanted = free ? window::CursorGrab::None : window::CursorGrab::Locked;
    // Visibility is only written along with the grab, so comparing the grab is enough to skip
    // frames where nothing changes.
    if (window.get().cursor_grab == wanted) return;
    window->cursor_grab = wanted;
    window->cursor_visible = free;
}

// Runs as the match screen is left, when cursor() no longer does its work, so that a locked,
// hidden pointer is not carried into the next screen.
void release_cursor(HasRes<view::Shot> shot, OptResMut<window::Window> window) {
    if (shot || !window || window.get().cursor_grab == window::CursorGrab::None) return;
    window->cursor_grab = window::CursorGrab::None;
    window->cursor_visible = true;
}

// ---- sounds ---------------------------------------------------------------------------------

void countdown(Res<Rules> rules, OptRes<modes::Round> round_res, Local<CountdownMemory> memory,
               MessageWriter<ui::UiSound> sounds) {
    static const modes::Round no_round;
    const modes::Round& round = round_res ? *round_res : no_round;
    const std::pair<std::uint8_t, std::uint32_t> now{round.state, round.number};
    // The cue sounds once for each new pair of state and number: (0, 1) sounds, a second (0, 1)
    // and then (1, 1) are silent, and (0, 2) sounds again.
    if (is_round_mode(rules->mode) && round.state == 0 && memory->seen != now)
        sounds.write(ui::UiSound{"match_countdown"});
    memory->seen = now;
}

void end_sounds(Query<Entity, Added<EndUi>> added, Res<Clock> clk, OptRes<profile::MatchGain> gain,
                OptRes<profile::Profile> prof, MessageWriter<ui::UiSound> sounds) {
    // The panel counts as added only when it is new, which keeps the cues to one go per match end.
    if (added.empty()) return;
    const std::string result = clk->result.value_or("");
    // Any text other than the two tested, including one set by a round's own result, gets the draw
    // cue.
    sounds.write(ui::UiSound{result == "VICTORY"  ? "result_mark_win"
                             : result == "DEFEAT" ? "result_mark_lose"
                                                  : "result_mark_draw"});
    if (!gain) return;
    if (gain->xp != 0) sounds.write(ui::UiSound{"result_bar"});
    if (!prof) return;
    // The level is worked out from the experience already booked, so this must run after the
    // profile's systems. Several levels gained at once still give one cue.
    if (profile::level_for_xp(prof->xp) > gain->start_level) sounds.write(ui::UiSound{"tier_up"});
}

// ---- start vitals ---------------------------------------------------------------------------

void start_vitals(Res<StartVitals> start, Query<game::Vitals&, Added<game::Player>> players) {
    // Only a newly added player is touched, so later damage is not undone. Each value applies by
    // itself: with hp alone given, the armour keeps what the player came with.
    for (Mut<game::Vitals> v : players) {
        if (start->hp) v->hp = *start->hp;
        if (start->ap) v->ap = *start->ap;
    }
}

}  // namespace vorl::session
