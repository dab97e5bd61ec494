// What the mode tells the player in play: announcements of battle events, the one-time help
// messages, the banner queue with its sounds, the honour and zone effects, and the four HUD lines.
#include <cmath>

#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::blitz {

namespace {

// The index is shared with the conditions in helps and with the bits of helps_shown, so entries
// must keep their places. It is also the priority: when several conditions hold, the lowest index
// is shown first.
constexpr std::array<std::string_view, 8> kHelps = {
    "Make your soldiers annihilate the buildings. The building has 94% resistance against a "
    "player's attack.",
    "If there are too many enemy soldiers, use your sword. Soldiers are no match for melee "
    "attacks.",
    "Upgrade using the F key. Your character will grow stronger.",
    "You are currently near the barricade. Only half the damage will be inflicted upon you.",
    "You are currently near the radar. Your HP/AP/Bullet will restore.",
    "",
    "When there are 9/6/3 barricades left, ally reinforcements will be spawned. When everything is "
    "destroyed, the Terminator will appear.",
    "You are currently injured. Stay near your radar to restore your health and regain bullets.",
};

// Multiplier per upgrade slot from the table's value to the number shown: 0.15 in slot 1 becomes
// 15, while slot 0 is shown as it stands. The order must match UPGRADES.
constexpr std::array<float, 6> kFactors = {1, 100, 1, 1, 100, 100};

// Puts value in place of every "{}" in the template: "+{}%" with "15" gives "+15%".
std::string fill(std::string_view templ, const std::string& value) {
    std::string out(templ);
    // The search resumes behind the inserted text, so braces inside value are never expanded again
    // and the loop ends.
    for (std::size_t at = out.find("{}"); at != std::string::npos;
         at = out.find("{}", at + value.size()))
        out.replace(at, 2, value);
    return out;
}

}  // namespace

// Appends to the back of the queue; feedback takes from the front, so messages appear in the order
// they were pushed.
void push_announcement(Blitz& blitz, std::string_view sound, std::string_view text,
                       float duration) {
    blitz.announcements.push_back({std::string(sound), std::string(text), duration});
}

// Turns damage to radars and the loss of barricades into queued announcements, worded and voiced
// from the player's side. Nothing is displayed here; feedback shows the queue later.
void events(Res<session::Clock> clock, ResMut<Blitz> blitz, MessageReader<game::Damage> damage,
            MessageReader<game::Killed> kills, Query<const game::Npc&, const game::Team&> npcs,
            Query<const game::Team&, With<game::Player>> player) {
    auto mine = player.single();
    if (!mine) return;
    const game::Team own = *mine;
    const float now = clock->elapsed;
    for (const game::Damage& d : damage.read()) {
        // Written as a negation so that NaN is dropped along with zero and negative amounts.
        if (!(d.amount > 0.0f)) continue;
        auto npc = npcs.get(d.target);
        if (!npc) continue;
        auto [n, team] = *npc;
        if (n.kind != "radar") continue;
        Blitz& b = blitz.get_mut();
        // Each side has its own time stamp, so an attack on one radar does not silence the warning
        // for the other.
        float& slot = b.radar_alert_at[side_of(team)];
        // The stamp moves only when a warning is queued, not on every hit. With a cool-down of 10,
        // hits at 30, 35 and 40 s warn at 30 and 40, so steady fire keeps being reported.
        if (!(now - slot >= b.table.damaged_radar_cool_down)) continue;
        slot = now;
        if (team == own)
            push_announcement(b, b.table.sound_loss, "YOUR RADAR IS UNDER ATTACK",
                              b.table.event_view_time);
        else
            push_announcement(b, b.table.sound_benefit, "ENEMY RADAR UNDER ATTACK",
                              b.table.event_view_time);
    }
    // Barricades have no cool-down: each one destroyed queues its own message.
    for (const game::Killed& k : kills.read()) {
        auto npc = npcs.get(k.victim);
        if (!npc) continue;
        auto [n, team] = *npc;
        if (n.kind != "barricade") continue;
        Blitz& b = blitz.get_mut();
        if (team == own)
            push_announcement(b, b.table.sound_loss, "YOUR BARRICADE WAS DESTROYED",
                              b.table.event_view_time);
        else
            push_announcement(b, b.table.sound_benefit, "ENEMY BARRICADE DESTROYED",
                              b.table.event_view_time);
    }
}

// Checks the player's situation against the help conditions and queues at most one message per
// call, each message once per match state.
void helps(
    Res<session::Clock> clock, ResMut<Blitz> blitz, Res<actor::ActorData> actors,
    Query<const Honor&, const game::Vitals&, const Transform&, const game::Team&,
          const game::Loadout&, With<game::Player>, Without<game::Dead>>
        player,
    Query<const game::Npc&, const game::Team&, const GlobalTransform&, Without<game::Dead>> npcs) {
    const Blitz& view = blitz.get();
    const float now = clock->elapsed;
    // Help waits until class_phase is 2, the queue is empty and the last banner has run out, so it
    // never delays a battle announcement already waiting.
    if (view.class_phase != 2 || !view.announcements.empty() || now < view.banner_until) return;
    auto p = player.single();
    if (!p) return;
    auto [honor, vitals, at, team, loadout] = *p;
    const Table& t = view.table;
    std::size_t buildings = 0, soldiers = 0;
    for (auto [npc, nt, nat] : npcs) {
        // Counts enemy targets only; the player's own team is skipped before the distance is
        // tested.
        if (nt == team || !in_reach(nat.translation(), at.translation, t.help_dist)) continue;
        if (npc.kind == "radar" || npc.kind == "barricade") ++buildings;
        if (is_soldier(npc.kind)) ++soldiers;
    }
    // Stays false when the current index is out of range or the item is not a known weapon, so
    // such a loadout can still get the sword advice.
    bool melee = false;
    if (loadout.current < loadout.weapons.size())
        if (const actor::ItemDef* d = actors->catalogue.item(loadout.weapons[loadout.current].item);
            d && d->weapon) {
            const auto k = static_cast<std::uint8_t>(d->weapon->kind);
            // Relies on the order of the weapon kind enum: the first three values count as melee.
            // Reordering the enum changes this test.
            melee = k <= 2;
        }
    bool bought = false;
    for (const std::uint8_t l : honor.levels) bought = bought || l != 0;
    // Bit 0 is the radar zone and bit 1 the barricade zone, the same bits feedback uses for its
    // effects.
    const bool in_radar = honor.zone_flags & 1;
    const bool in_barricade = honor.zone_flags & 2;
    // One condition per entry of kHelps, in the same order. Index 5 is held at false, so that
    // entry is never queued. The injury test is strict: 49 of 100 HP passes, 50 does not.
    const std::array<bool, 8> when = {
        buildings >= 1,
        soldiers >= 3 && !melee,
        honor.honor >= t.help_honor && !bought,
        in_barricade,
        in_radar,
        false,
        now - view.start_time > 5.0f,
        vitals.hp < vitals.max_hp * 0.5f && !in_radar,
    };
    for (std::size_t i = 0; i < when.size(); ++i) {
        if (!when[i] || (view.helps_shown >> i) & 1u) continue;
        Blitz& b = blitz.get_mut();
        // The bit is set when the message is queued, not when it is seen. Index 2 sets mask 4;
        // returning right after leaves other matching messages for later calls.
        b.helps_shown = static_cast<std::uint16_t>(b.helps_shown | (1u << i));
        push_announcement(b, t.help_sound, kHelps[i], t.help_view_time);
        return;
    }
}

// Plays out what other steps have queued: moves the next announcement into the banner, gives each
// honour gain an effect and a sound, and repeats the zone effects. Without a single player it
// returns early and both queues are kept.
void feedback(Res<session::Clock> clock, Res<engine::Time<>> time, ResMut<Blitz> blitz,
              Query<const Transform&, const Honor&, With<game::Player>> player,
              MessageWriter<combat::Vfx> vfx, MessageWriter<game::PlaySound> sounds) {
    auto p = player.single();
    if (!p) return;
    auto [at, honor] = *p;
    const glm::vec3 pos = at.translation;
    const float now = clock->elapsed;
    Blitz& b = blitz.get_mut();
    // The open upgrade list takes the banner's place: while it shows, the banner's time is held
    // and the queue waits, so no announcement is lost behind it.
    const bool list_open = b.shop_open && !clock->result;
    // Moving the end by each frame's time keeps the remainder constant: a banner with 2 s left
    // when the list opens still has 2 s when it closes.
    if (list_open && now < b.banner_until) b.banner_until += time->delta_secs();
    if (!list_open && now >= b.banner_until && !b.announcements.empty()) {
        Announcement a = std::move(b.announcements.front());
        b.announcements.pop_front();
        // Tested after the pop, so it asks whether more are waiting. With two queued, the first is
        // shown for event_delay_time and the second for its own seconds. A later arrival does not
        // shorten a banner already up.
        const float shown = b.announcements.empty() ? a.seconds : b.table.event_delay_time;
        engine::info("", "t=", fixed1(now), " blitz: announce [", a.sound, "] ", a.text);
        b.banner = a.text;
        b.banner_until = now + shown;
        sounds.write(game::PlaySound{a.sound, pos});
    }
    for (const float g : b.feedback_queue) {
        // The lower bound belongs to the higher tier: 29.9 is small, 30 is regular and 100 is the
        // largest.
        const bool small = g < 30.0f, regular = g >= 30.0f && g < 100.0f;
        vfx.write(combat::Model{Transform::from_translation(pos), small ? "ef_Blitz_LessHonor_Gain"
                                                                  : regular
                                                                      ? "ef_Blitz_LegularHonor_Gain"
                                                                      : "ef_Blitz_MoreHonor_Gain"});
        sounds.write(game::PlaySound{small     ? "Blitzkrieg/lessgainhonor"
                                     : regular ? "Blitzkrieg/regulargainhonor"
                                               : "Blitzkrieg/moregainhonor",
                                     pos});
    }
    // Must follow the loop, or the same gains would play again on every call.
    b.feedback_queue.clear();
    // By zone flag: radar zone, barricade zone, officer aura.
    constexpr std::array effects = {"ef_Blitz_RadarBuff", "ef_Blitz_BarricadeBuff",
                                    "ef_Blitz_CombatOfficerBuff"};
    // The loop below indexes both arrays with i, so their lengths must agree.
    static_assert(effects.size() == std::tuple_size_v<decltype(Blitz::feedback_timers)>);
    for (std::size_t i = 0; i < effects.size(); ++i) {
        float& timer = b.feedback_timers[i];
        if (!((honor.zone_flags >> i) & 1u)) {
            // Zeroing the timer outside the zone makes the effect fire on the first frame after
            // entering again, without waiting out an old interval.
            timer = 0.0f;
            continue;
        }
        // From 0 the first subtraction falls to zero or below, so the effect starts at once and
        // then repeats about every 1.5 s while the flag is set.
        timer -= time->delta_secs();
        if (timer <= 0.0f) {
            timer = 1.5f;
            vfx.write(combat::Model{Transform::from_translation(pos), effects[i]});
        }
    }
}

// Builds the texts without touching any entity, indexed by Line::kind. A hidden line is left
// empty, which clears its old text in hud. Once there is a result only the honour line remains.
std::array<std::string, 4> hud_texts(const Blitz& b, const Honor& honor, float now,
                                     bool has_result) {
    std::array<std::string, 4> out;
    const Table& t = b.table;
    out[0] = "HONOR " + fixed0(honor.honor) + "   [F] UPGRADES" +
             (honor.cls ? "   " + std::string(CLASS_NAMES[*honor.cls].display) : std::string());
    if (b.shop_open && !has_result) {
        std::string list = "UPGRADES  (UP/DOWN SELECT, ENTER BUYS, F CLOSES)\n";
        for (std::size_t s = 0; s < UPGRADE_SLOTS; ++s) {
            const std::size_t steps = honor.levels[s];
            // Shows the value of the next step to buy, not the sum so far: with 2 steps owned it
            // reads index 2. At 4 steps the index is held at 3, the last value.
            const float value = t.upgrade_values[s][std::min<std::size_t>(steps, 3)] * kFactors[s];
            // upgrade_cost is read only below 4 steps, which keeps its index in range; a finished
            // slot says DONE instead.
            list += std::string(s == b.shop_slot ? ">" : " ") + " " + std::to_string(s + 1) + "  " +
                    std::string(UPGRADES[s].name) + ": " +
                    fill(UPGRADES[s].description, fixed0(value)) + "   STEP " +
                    std::to_string(steps) + "/4   " +
                    (steps >= 4 ? std::string("DONE") : fixed0(t.upgrade_cost[steps]) + " HONOR") +
                    "\n";
        }
        list.pop_back();  // a break after the last slot would lay out an empty eighth line
        out[1] = list;
    }
    if (now < b.notice_until && !has_result) out[2] = b.notice;
    // Hidden while the list is open, matching feedback, which holds the banner's time for exactly
    // that period.
    if (now < b.banner_until && !has_result && !b.shop_open) out[3] = b.banner;
    return out;
}

void hud(Commands commands, Res<session::Clock> clock, Res<Blitz> blitz,
         Query<Entity, With<engine::render::Camera3d>> cameras,
         Query<const Honor&, With<game::Player>> player,
         Query<const Line&, engine::ui::Text&> lines) {
    namespace eui = engine::ui;
    // The first call with no Line entities builds the four of them and returns; their texts are
    // filled by a later call. If there is no single camera, nothing is spawned and the next call
    // tries again.
    if (lines.empty()) {
        auto camera = cameras.single();
        if (!camera) return;
        eui::Node root;
        root.position_type = eui::PositionType::Absolute;
        root.width = eui::percent(100);
        root.height = eui::percent(100);
        struct Place {
            eui::Val left;
            float top;
            ui::FontHandle font;
            float size;
            bool tabular;
            eui::Color color;
        };
        // Below the match HUD's top strip (its stat cells, clock and caption line end 123 down),
        // one under the other: the honour line, the notice, the banner, the upgrade list; so
        // that none meets another or the strip, also at a HUD size of 1.5 at 1280x720.
        const std::array<Place, 4> places = {{
            {eui::px(16), 128, ui::FONT_MONO, 20, true, ui::ACCENT},
            {eui::px(24), 224, ui::FONT_SEMIBOLD, 16, false, ui::TEXT_LIGHT},
            {eui::percent(30), 156, ui::FONT_DISPLAY, 28, false, ui::ACCENT},
            {eui::percent(20), 194, ui::FONT_BOLD, 20, false, ui::ACCENT},
        }};
        commands.spawn(eui::UiTargetCamera{*camera}, root, eui::GlobalZIndex{4})
            .with_children([&](engine::ChildBuilder& c) {
                // k is both the row in places and the Line kind, so places must keep the order of
                // hud_texts: honour, upgrades, notice, banner.
                for (std::uint8_t k = 0; k < 4; ++k) {
                    const Place& p = places[k];
                    eui::Node node;
                    node.position_type = eui::PositionType::Absolute;
                    node.left = p.left;
                    node.top = eui::px(p.top);
                    // A long banner (a help message) wraps on the screen, short of the minimap
                    // (260 wide, 16 from the right edge) by 8.
                    if (k == 3) node.right = eui::px(284);
                    eui::TextFont font = p.tabular ? ui::font_tabular(p.size) : eui::TextFont{};
                    if (!p.tabular) {
                        font.font = p.font;
                        font.font_size = p.size;
                    }
                    font.weight = 400.0f;
                    c.spawn(Line{k}, node, eui::Text{""}, font,
                            eui::TextColor{{p.color.r, p.color.g, p.color.b, p.color.a}},
                            eui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}});
                }
            });
        return;
    }
    auto p = player.single();
    if (!p) return;
    const std::array<std::string, 4> texts =
        hud_texts(*blitz, *p, clock->elapsed, clock->result.has_value());
    for (auto [line, text] : lines) {
        // A kind above 3 falls back to the honour line, so the index stays inside texts.
        const std::size_t k = line.kind <= 3 ? line.kind : 0;
        // Compares first and writes only on a difference, so an unchanged line is not assigned
        // again every frame.
        if (text.get().text != texts[k]) text->text = texts[k];
    }
}

}  // namespace vorl::blitz
