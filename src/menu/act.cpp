// The menu's actions: buttons, Enter, F1 to F7 and a double Esc.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "game/game.hpp"
#include "menu/fit.hpp"
#include "menu/menu.hpp"
#include "menu/texts.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

// One row per mode, in units of 60 of the stored limit; a 0 stands for no limit. No row may be
// empty, because step_limit always reads an entry.
const std::vector<std::uint32_t> kTimeSteps[18] = {{0, 10, 20, 30, 40, 50, 60},
                                                   {0, 10, 20, 30, 40, 50, 60},
                                                   {0, 10, 20, 30, 40, 50, 60},
                                                   {0, 5, 10, 15, 20, 25, 30},
                                                   {0, 5, 10, 15, 20, 25, 30},
                                                   {0, 5, 10, 15, 20, 25, 30},
                                                   {1, 2, 3, 4, 5},
                                                   {0, 10, 20, 30, 40, 50, 60},
                                                   {0},
                                                   {0, 10, 20, 30, 40, 50, 60},
                                                   {1, 2, 3, 4, 5},
                                                   {20},
                                                   {0},
                                                   {0, 10, 20, 30, 40, 50, 60},
                                                   {0},
                                                   {0},
                                                   {0, 5, 10, 15, 20, 25, 30},
                                                   {0, 10, 20, 30, 40, 50, 60}};
// One row per mode again, stored without scaling. A row with a single value pins the limit: any
// step in the row {50} gives 50.
const std::vector<std::uint32_t> kKillSteps[18] = {{5, 7, 10, 20, 30, 50, 70, 100},
                                                   {5, 10, 20, 30, 50, 70, 100},
                                                   {10, 20, 30, 50, 70, 100},
                                                   {10, 20, 30, 50, 70, 100},
                                                   {3, 5, 10, 20, 30, 50, 70, 100},
                                                   {10, 20, 30, 50, 70, 100},
                                                   {10, 15, 20, 25, 30},
                                                   {0, 10, 20, 30, 50, 70, 100},
                                                   {0},
                                                   {10, 20, 30, 50, 70, 100},
                                                   {0},
                                                   {50},
                                                   {3, 4, 5},
                                                   {0},
                                                   {3},
                                                   {0},
                                                   {3, 5, 10, 20},
                                                   {5, 10, 15, 20, 30}};

// The modes a LAN match plays: Deathmatch, Team DM, Gladiator, Team Gladiator.
constexpr std::uint8_t kLanModes = 4;

// a mod n, never negative.
std::int64_t wrap(std::int64_t a, std::int64_t n) {
    // The % of C++ keeps the sign of a, so -1 % 5 is -1; adding n and reducing again gives 4. n
    // must be above zero.
    return ((a % n) + n) % n;
}

// The tables write "no limit" as 0 while the setup holds an empty optional; step_limit turns it
// back with value_or(0).
std::optional<std::uint32_t> limit_of(std::uint32_t v) {
    return v == 0 ? std::nullopt : std::optional<std::uint32_t>(v);
}

// Moves a limit along its list: the position of the current value (0 when it is not listed)
// plus the delta, held within the list.
std::optional<std::uint32_t> step_limit(const std::vector<std::uint32_t>& list, std::uint32_t scale,
                                        std::optional<std::uint32_t> current, std::int32_t delta) {
    // An empty limit is looked up as 0, so it finds the row's own 0 where there is one.
    const std::uint32_t now = current.value_or(0);
    std::int64_t p = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] * scale == now) {
            p = static_cast<std::int64_t>(i);
            break;
        }
    // With the row {0, 10, 20, ...}, scale 60 and a limit of 600, the position is 1; a delta of +1
    // gives 20 * 60 = 1200 and a delta of -1 gives 0, which is no limit. The sum is signed, so
    // stepping below the start is caught by the clamp.
    p = std::clamp<std::int64_t>(p + delta, 0, static_cast<std::int64_t>(list.size()) - 1);
    return limit_of(list[static_cast<std::size_t>(p)] * scale);
}

// Whether an item of that sex restriction dresses that sex: 'a' anyone, 'f' women, any other
// character men.
bool fits(char32_t restriction, std::uint8_t sex) {
    if (restriction == U'a') return true;
    // Sex 1 is the woman's body, as in launch and SaveLook.
    return sex == 1 ? restriction == U'f' : restriction != U'f';
}

// Moves one setting of the match by d. Limits, bots and skill stop at their ends; parts, dyes,
// scenarios and sacrifices go round.
void step(const Knob& knob, std::int32_t d, ActContext& c) {
    MatchSetup& s = c.state->setup;  // marks the state
    // A mode outside the 18 rows steps along the lists of mode 0.
    const std::uint8_t mode = s.mode < 18 ? s.mode : 0;
    switch (knob.tag) {
        case Knob::TimeLimit:
            s.time_limit = step_limit(time_steps(mode), 60, s.time_limit, d);
            break;
        case Knob::KillLimit:
            s.kill_limit = step_limit(kill_steps(mode), 1, s.kill_limit, d);
            break;
        case Knob::Bots:
            // The count is made signed before d is added, so 0 with a delta of -1 is clamped to 0
            // instead of wrapping to a huge number.
            s.bots = static_cast<std::size_t>(
                std::clamp<std::int64_t>(static_cast<std::int64_t>(s.bots) + d, 0, 15));
            break;
        case Knob::BotSkill: {
            // Works in whole tenths, so repeated steps do not gather rounding errors: 0.3 is 3
            // tenths, and +1 gives 0.4. The result stays within 0 and 1.
            const auto tenths = static_cast<std::int64_t>(std::round(s.bot_skill * 10.0f));
            s.bot_skill = static_cast<float>(std::clamp<std::int64_t>(tenths + d, 0, 10)) / 10.0f;
            break;
        }
        case Knob::Part: {
            if (knob.slot > 5) break;
            const auto& list = c.catalog.parts[s.sex == 1 ? 1 : 0][knob.slot];
            auto& part = s.look.parts[knob.slot];
            // Position 0 means no part, and entry i of the list is position i + 1. A part missing
            // from the list also counts as 0.
            std::int64_t p = 0;
            if (part)
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (list[i].part == *part) {
                        p = static_cast<std::int64_t>(i) + 1;
                        break;
                    }
            // The extra position for "no part" makes the divisor at least 1, even with an empty
            // list. With three parts, a step of +1 from the last gives 4 mod 4 = 0, which takes
            // the part off.
            p = wrap(p + d, static_cast<std::int64_t>(list.size()) + 1);
            if (p == 0)
                part.reset();
            else
                part = list[static_cast<std::size_t>(p - 1)].part;
            break;
        }
        case Knob::Dye:
            if (knob.slot > 5) break;
            // Dyes run from 0 to 19, so a step down from 0 gives 19.
            s.look.tints[knob.slot] = static_cast<std::uint8_t>(
                wrap(static_cast<std::int64_t>(s.look.tints[knob.slot]) + d, 20));
            break;
        case Knob::Scenario: {
            const auto& list = c.catalog.scenarios;
            // Leaves before wrap would divide by a size of zero.
            if (list.empty()) break;
            // An unset or unlisted scenario counts as the first, so a step of +1 moves to the
            // second. launch also takes the first when none is chosen.
            std::int64_t p = 0;
            for (std::size_t i = 0; s.scenario && i < list.size(); ++i)
                if (list[i] == *s.scenario) {
                    p = static_cast<std::int64_t>(i);
                    break;
                }
            s.scenario =
                list[static_cast<std::size_t>(wrap(p + d, static_cast<std::int64_t>(list.size())))];
            break;
        }
        case Knob::Sacrifice0:
        case Knob::Sacrifice1: {
            if (!c.catalog.quest) break;
            const QuestTables& quest = *c.catalog.quest;
            // The leading 0 stands for no sacrifice. It keeps the list from being empty, so wrap
            // has a valid divisor.
            std::vector<std::uint32_t> choices = {0};
            for (const auto& [id, count] : c.profile.get().quest_items) {
                (void)count;
                auto it = quest.items.find(id);
                // Only items from the profile that the quest tables mark as sacrificable are
                // offered. An item in the slot that is not among them counts as position 0.
                if (it != quest.items.end() && it->second.sacrificable) choices.push_back(id);
            }
            // A reference into the setup, so the lookup below already sees the new pair of
            // sacrifices.
            std::uint32_t& slot = s.sacrifices[knob.tag == Knob::Sacrifice0 ? 0 : 1];
            std::int64_t p = 0;
            for (std::size_t i = 0; i < choices.size(); ++i)
                if (choices[i] == slot) p = static_cast<std::int64_t>(i);
            slot = choices[static_cast<std::size_t>(
                wrap(p + d, static_cast<std::int64_t>(choices.size())))];
            // When the pair of sacrifices names a scenario it replaces the chosen one; otherwise
            // the choice stays.
            if (quest.scenario_of_items)
                if (auto name = quest.scenario_of_items(s.sacrifices)) s.scenario = *name;
            break;
        }
        default:
            break;
    }
}

// Checks the mode's conditions, settles map and scenario, saves the character and only then hands
// the setup to the match and changes the screen. An early return leaves the profile, the launch
// data and the screen as they were.
void launch(ActContext& c) {
    MatchSetup& s = c.state->setup;
    if (s.mode == 8 && c.catalog.quest) {
        std::optional<std::string> name = s.scenario;
        if (!name && !c.catalog.scenarios.empty()) name = c.catalog.scenarios.front();
        const profile::Profile& p = c.profile.get();
        QuestCheck check;
        if (c.catalog.quest->check)
            check = c.catalog.quest->check(name, s.sacrifices, p.quest_items, level_of(p.xp));
        // The match page's rule texts show why.
        if (!check.ok) return;
        // The key that the check returns replaces the chosen name, so the match gets the scenario
        // in the form the check gave.
        s.scenario = check.key;
    } else if (s.mode == 14 && !c.profile.get().clan) {
        // Opens tab 4 and sets the clan status there, so that the refused start is explained.
        c.state->tab = 4;
        c.clan->status = "You are not a member of any clan.";
        return;
    } else if (s.mode == 13) {
        // Set here as well as when the mode is chosen, because a map button may have changed it in
        // between.
        s.map = "blitzkrieg";
    }
    // A match carries a map or a scenario, not both: mode 8 clears the map, every other mode
    // clears the scenario.
    if (s.mode == 8) {
        s.map.reset();
        // Needed when there are no quest tables: the check above is then skipped and the scenario
        // may still be unset.
        if (!s.scenario && !c.catalog.scenarios.empty()) s.scenario = c.catalog.scenarios.front();
    } else {
        s.scenario.reset();
    }
    c.profile->woman = s.sex == 1;
    c.profile->look = s.look;
    // All four weapon slots, an empty one as 0, so that an empty primary keeps the secondary
    // and the item in their slots.
    const auto& equipped = c.profile.get().equipped;
    s.loadout.assign(equipped.begin(), equipped.begin() + 4);
    profile::save_profile(c.profile.get());
    // Must come after the edits above, as the match is handed the setup as it stands here.
    c.launch->setup = s;
    c.next.set(phase::Screen::Loading);
}

// Pairs the message with the error sound, so a refused action is both seen and heard.
void error_toast(ActContext& c, std::string text) {
    c.toasts.write(Toast{std::move(text)});
    c.sounds.write(ui::UiSound{"if_error"});
}

}  // namespace

// Returns a reference into the static table, so the caller may keep it. A mode of 18 or more gets
// the row of mode 0, which keeps the index in range.
const std::vector<std::uint32_t>& time_steps(std::uint8_t mode) {
    return kTimeSteps[mode < 18 ? mode : 0];
}
const std::vector<std::uint32_t>& kill_steps(std::uint8_t mode) {
    return kKillSteps[mode < 18 ? mode : 0];
}

// Runs one action by the type it holds. A return inside the lambda ends that action alone, so act
// goes on with the next one. Type checks happen at compile time, and a type without a branch here
// does nothing.
void perform(const Act& action, ActContext& c) {
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Act::Tab>) {
                c.state->tab = a.tab;
            } else if constexpr (std::is_same_v<A, Act::Map>) {
                // An index beyond the map list is ignored and the current map stays.
                if (a.index < c.catalog.maps.size()) c.state->setup.map = c.catalog.maps[a.index];
            } else if constexpr (std::is_same_v<A, Act::RandomMap>) {
                // An empty map list has nothing to choose from (and nothing to divide by).
                if (c.catalog.maps.empty()) return;
                // The clock's nanoseconds serve as the random number: 1007 with five maps gives
                // index 2.
                c.state->setup.map = c.catalog.maps[c.wall_ns % c.catalog.maps.size()];
            } else if constexpr (std::is_same_v<A, Act::Mode>) {
                // The mode is used below as an index into the table of limits, so a value out of
                // range must stop here.
                if (a.mode >= 18) return;
                MatchSetup& s = c.state->setup;
                s.mode = a.mode;
                // Choosing a mode drops the limits set by hand in favour of that mode's defaults,
                // where 0 becomes no limit.
                s.time_limit = limit_of(kModeLimits[a.mode].time);
                s.kill_limit = limit_of(kModeLimits[a.mode].kills);
                if (a.mode == 13) s.map = "blitzkrieg";
            } else if constexpr (std::is_same_v<A, Act::Sex>) {
                if (a.sex != c.state.get().setup.sex) {
                    // Only the clothes that do not dress the new body come off.
                    const auto& equipped = c.profile.get().equipped;
                    // Walks the clothing slots from Head to Feet inclusive, so their values must
                    // stay consecutive. Weapons lie outside this range and are left alone.
                    for (std::size_t slot = profile::Head; slot <= profile::Feet; ++slot) {
                        const std::uint32_t id = equipped[slot];
                        if (id == 0) continue;
                        auto it = c.catalog.arms.find(id);
                        // An item the catalogue does not know has no restriction to check, so it
                        // stays on.
                        if (it != c.catalog.arms.end() && !fits(it->second.res_sex, a.sex))
                            c.profile->equipped[slot] = 0;
                    }
                }
                c.state->setup.sex = a.sex;
                // Parts are listed separately for each sex, so the old look cannot be carried
                // over. Picking the current sex again also resets the look, but leaves the clothes
                // on.
                c.state->setup.look = character::Look{};
            } else if constexpr (std::is_same_v<A, Act::Step>) {
                step(a.knob, a.delta, c);
            } else if constexpr (std::is_same_v<A, Act::Start>) {
                // Clears a host or join role left by an earlier LAN action, so this start is a
                // local one.
                c.state->setup.net = Net{};
                launch(c);
            } else if constexpr (std::is_same_v<A, Act::Lan>) {
                MatchSetup& s = c.state->setup;
                if (a.host == 1) {
                    // The role has to be set before launch, which copies the setup.
                    s.net = Net{Net::Role::Host, {}};
                    if (s.mode < kLanModes)
                        launch(c);
                    else
                        error_toast(c,
                                    "LAN play hosts only Deathmatch, Team DM, Gladiator and "
                                    "Team Gladiator");
                } else {
                    // Joining skips the test of hostable modes, but still passes through launch
                    // and its conditions.
                    s.net = Net{Net::Role::Join, "lan"};
                    launch(c);
                }
            } else if constexpr (std::is_same_v<A, Act::Randomize>) {
                const std::uint64_t seed = c.wall_ns;
                MatchSetup& s = c.state->setup;
                // One action covers two buttons: 0 rolls new parts and keeps the code away from
                // the dyes, any other value rolls only the dyes.
                if (a.dyes == 0) {
                    std::vector<game::LookPart> lists[6];
                    for (std::size_t i = 0; i < 6; ++i)
                        for (const actor::PartChoice& p : c.catalog.parts[s.sex == 1 ? 1 : 0][i])
                            lists[i].push_back({p.part});
                    s.look = game::random_look(lists, seed);
                } else {
                    // Each slot reads the seed from a different bit, and -1 leaves slot 1 undyed.
                    // A seed of 1048576 gives the tints 16, 0, 4, 12, 1 and 0.
                    const int shifts[6] = {0, -1, 10, 15, 20, 25};
                    for (std::size_t i = 0; i < 6; ++i)
                        s.look.tints[i] =
                            shifts[i] < 0 ? 0 : static_cast<std::uint8_t>((seed >> shifts[i]) % 20);
                }
            } else if constexpr (std::is_same_v<A, Act::ResetLook>) {
                c.state->setup.look = character::Look{};
            } else if constexpr (std::is_same_v<A, Act::SaveLook>) {
                // Stores the same two fields as launch, so a character can be kept without
                // starting a match.
                c.profile->woman = c.state.get().setup.sex == 1;
                c.profile->look = c.state.get().setup.look;
                profile::save_profile(c.profile.get());
                c.toasts.write(Toast{"SAVED · MATCHES USE THIS CHARACTER"});
                c.sounds.write(ui::UiSound{"pop_up"});
            } else if constexpr (std::is_same_v<A, Act::Frame>) {
                c.orbit->framing = a.framing;
                // A new framing starts at the neutral zoom instead of inheriting the last one.
                c.orbit->zoom = 1.0f;
            } else if constexpr (std::is_same_v<A, Act::DashStyle>) {
                // Changes the profile in memory; save_profile is not called here, nor for the
                // other trail settings below.
                c.profile->dash.style = a.style;
            } else if constexpr (std::is_same_v<A, Act::SlashStyle>) {
                c.profile->slash.style = a.style;
            } else if constexpr (std::is_same_v<A, Act::TrailColour>) {
                (a.slash == 1 ? c.profile->slash : c.profile->dash).color = a.colour;
            } else if constexpr (std::is_same_v<A, Act::TrailAmount>) {
                profile::TrailStyle& t = a.slash == 1 ? c.profile->slash : c.profile->dash;
                // Counts in twentieths for the same reason as the bot skill: 0.5 is 10 steps, and
                // +1 gives 0.55. The amount stays within 0 and 1.
                const auto steps = static_cast<std::int64_t>(std::round(t.amount * 20.0f));
                t.amount =
                    static_cast<float>(std::clamp<std::int64_t>(steps + a.delta, 0, 20)) / 20.0f;
            } else if constexpr (std::is_same_v<A, Act::TrailTab>) {
                c.fx->slash = a.slash == 1;
            } else if constexpr (std::is_same_v<A, Act::Replay>) {
                c.demo->wait = 0.0f;
                c.demo->replay = true;
            } else if constexpr (std::is_same_v<A, Act::Quit>) {
                c.exit.write(AppExit::success());
            }
        },
        action.what);
}

// Collects the frame's button presses and shortcuts as a list of actions, then runs them in that
// order through perform. The double Esc is handled apart, before the list.
void act(
    Query<const engine::ui::Interaction&, const Act&, Changed<engine::ui::Interaction>> buttons,
    Res<ButtonInput<KeyCode>> keys, Res<Catalog> catalog, ResMut<State> state,
    ResMut<profile::Profile> profile, ResMut<clan::Ui> clan, OptRes<controls::Capture> capture,
    ResMut<Orbit> orbit, ResMut<Demo> demo, ResMut<Fx> fx, ResMut<phase::Launch> launch,
    ResMut<NextState<phase::Screen>> next, MessageWriter<AppExit> exit, MessageWriter<Toast> toasts,
    MessageWriter<ui::UiSound> sounds, Res<Time<Real>> real, Local<std::optional<float>> last_esc) {
    const float now = real->elapsed_secs();
    if (keys->just_pressed(KeyCode::Escape)) {
        // Two presses less than 2 s apart quit. A later press starts the wait again: Esc at 10.0,
        // 12.5 and 13.0 s shows the hint twice and then quits.
        if (*last_esc && now - **last_esc < 2.0f) {
            exit.write(AppExit::success());
        } else {
            *last_esc = now;
            toasts.write(Toast{"Press Esc again to quit"});
            sounds.write(ui::UiSound{"pop_up"});
        }
    }

    // Buttons come in only when their interaction has changed, so one that is held down acts once
    // and not in every frame.
    std::vector<Act> actions;
    for (auto [interaction, action] : buttons)
        if (interaction == engine::ui::Interaction::Pressed) actions.push_back(action);

    // A key that is being bound or a name that is being typed is not a shortcut.
    if (!clan.get().typing && !capture) {
        // Enter is the same as the Start button, including its reset of the LAN role.
        if (keys->just_pressed(KeyCode::Enter) || keys->just_pressed(KeyCode::NumpadEnter))
            actions.push_back(Act{Act::Start{}});
        // The position in this list is the tab's number: F1 opens tab 0 and F7 opens tab 6.
        constexpr KeyCode kTabKeys[7] = {KeyCode::F1, KeyCode::F2, KeyCode::F3, KeyCode::F4,
                                         KeyCode::F5, KeyCode::F6, KeyCode::F7};
        for (std::uint8_t t = 0; t < 7; ++t)
            if (keys->just_pressed(kTabKeys[t])) actions.push_back(Act{Act::Tab{t}});
    }
    if (actions.empty()) return;

    // Read once for the frame, so all actions run below share the same value as their seed.
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // The values fill the context by position, so their order must match its fields. A clock set
    // before the epoch gives a negative count, which becomes 0.
    ActContext c{catalog.get(),
                 state,
                 profile,
                 clan,
                 orbit,
                 demo,
                 fx,
                 launch,
                 *next,
                 exit,
                 toasts,
                 sounds,
                 ns > 0 ? static_cast<std::uint64_t>(ns) : 0};
    for (const Act& a : actions) perform(a, c);
}

// Scales the interface to fit a layout of 1920 by 1080, by whichever side is tighter: a window of
// 2560 by 1080 gives min(1.33, 1.0) = 1.0.
void fit(ResMut<engine::ui::UiScale> scale, OptRes<engine::window::Window> window) {
    const auto [w, h] = window_size(window.get());
    float s = std::min(w / 1920.0f, h / 1080.0f);
    // With no usable height, the width alone decides.
    if (std::isnan(h / 1080.0f)) s = w / 1920.0f;
    // The scale counts as changed in every frame, as the UI layout reads it.
    float& value = scale->value;
    // A window with a side of zero, or a NaN, fails the test for s > 0, and the last good scale
    // stays.
    if (s > 0.0f && s != value) value = s;
}

}  // namespace vorl::menu
