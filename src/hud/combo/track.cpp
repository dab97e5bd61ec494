// The combo's bookkeeping: every frame the player's hits and kills of the frame extend the combo,
// the multi-kill chain and the spree, award their points, queue floaters and the popup, play the
// chimes and log each event.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "game/trace.hpp"
#include "hud/combo/combo.hpp"

namespace vorl::hud::combo {

namespace {

// A level begins one hit after its threshold, as the comparison is strict: the fifth hit gives
// level 1. Ten hits exceed 4 and 9, hence level 2 and triple points.
constexpr std::array<std::uint32_t, 7> kLevelThresholds = {4, 9, 19, 34, 49, 69, 99};
constexpr std::array<const char*, 5> kMultiCaptions = {"DOUBLE KILL", "TRIPLE KILL", "QUAD KILL",
                                                       "MULTI KILL", "MONSTER KILL"};
constexpr std::array<const char*, 5> kSpreeCaptions = {"KILLING SPREE", "RAMPAGE", "DOMINATING",
                                                       "UNSTOPPABLE", "GODLIKE"};
// Entry i is the first spree of tier i as spree_tier counts it; change the two together, or the
// announcements in track will not fire.
constexpr std::array<std::uint32_t, 5> kSpreeThresholds = {3, 5, 7, 10, 15};
// Pitch steps of the tick for hits one to eight, a rising pentatonic scale.
constexpr std::array<float, 8> kSemitones = {0, 2, 4, 7, 9, 12, 14, 16};

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Points never wrap: a long combo stays at the largest count.
std::uint32_t add_sat(std::uint32_t a, std::uint64_t b) {
    const std::uint64_t sum = std::uint64_t{a} + b;
    return sum > kMax ? kMax : static_cast<std::uint32_t>(sum);
}
std::uint64_t mul(std::uint64_t a, std::uint32_t b) {
    return a * b;
}

std::string two(float v) {
    return game::fixed(v, 2);
}

std::uint32_t damage_points(float lost) {
    const float r = std::round(lost);
    // Any damage is worth at least one point, so 0.3 gives 1 and 12.5 gives 13. The negated test
    // also catches NaN, and the next one keeps the cast within range.
    if (!(r >= 1.0f)) return 1;
    if (r >= 4294967295.0f) return kMax;
    return static_cast<std::uint32_t>(r);
}

}  // namespace

std::uint32_t combo_level(std::uint32_t hits) {
    std::uint32_t level = 0;
    for (std::uint32_t t : kLevelThresholds) level += hits > t ? 1 : 0;
    return level;
}

std::uint32_t spree_tier(std::uint32_t s) {
    return s > 14 ? 4 : s > 9 ? 3 : s > 6 ? 2 : s > 4 ? 1 : 0;
}

std::uint32_t melee_bonus(const actor::ActorData& data, std::uint32_t item) {
    const actor::ItemDef* def = data.catalogue.item(item);
    if (!def || !def->weapon) return 0;
    const auto kind = def->weapon->kind;
    return kind == actor::WeaponKind::Katana || kind == actor::WeaponKind::Dagger ||
                   kind == actor::WeaponKind::DoubleKatana || kind == actor::WeaponKind::SpyCase
               ? 50
               : 0;
}

void track(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Res<game::Settings> settings, engine::Res<actor::ActorData> data,
           engine::HasRes<view::Shot> shot, engine::OptRes<Chimes> chimes,
           engine::OptRes<Parts> parts, engine::ResMut<Combo> combo,
           engine::MessageReader<combat::Wounded> wounds, engine::MessageReader<game::Killed> kills,
           Query<Entity, With<game::Player>> players) {
    const float now = time->elapsed_secs();
    Combo& c = *combo;
    // Floaters queue only once the meter that shows them is built.
    const bool built = parts && !parts->meter.is_null();
    // The log lines' prefix, made only for a frame that logs.
    auto at = [now] { return "t=" + two(now) + " combo: "; };

    // Checked before this frame's hits are read, so a hit after a longer pause opens a new combo
    // at 1. Chain and spree are left alone: the chain has its own 4 s limit and the spree lasts
    // until death.
    if (c.hits != 0 && now - c.last_hit > 2.5f) {
        engine::info("hud::combo", at(), "ended hits=", c.hits, " score=", c.score);
        c.hits = 0;
        c.score = 0;
    }

    bool hit = false, stepped = false;
    std::uint32_t gained = 0;
    for (const combat::Wounded& w : wounds.read()) {
        const float lost = w.health_lost + w.armour_lost;
        if (!(lost > 0.0f)) continue;
        // Only damage dealt by a player to someone who is not one counts.
        if (!players.contains(w.attacker) || players.contains(w.victim)) continue;
        hit = true;
        c.last_hit = c.hit_time = now;
        const std::uint32_t before = combo_level(c.hits);
        c.hits = add_sat(c.hits, 1);
        // The level is taken after counting the hit, so the hit that reaches a level already earns
        // its multiplier: 20 damage on the fifth hit gives 40 points.
        const std::uint32_t level = combo_level(c.hits);
        const std::uint32_t points = add_sat(0, mul(damage_points(lost), level + 1));
        c.score = add_sat(c.score, points);
        gained = add_sat(gained, points);
        if (level > before) stepped = true;
    }
    // All hits of a frame share one log line and one floater.
    if (hit) {
        engine::info("hud::combo", at(), "hits=", c.hits, " mult=x", combo_level(c.hits) + 1,
                     " score=", c.score, " (+", gained, ")");
        if (stepped) c.step_time = now;
        if (built) c.floaters.push_back({gained, false});
    }

    bool scored = false, headshot = false;
    std::optional<std::uint32_t> popup_tier;
    for (const game::Killed& k : kills.read()) {
        // Tested before the attacker, so a player's own death never counts as a kill. Kills later
        // in the same batch start from the cleared state.
        if (players.contains(k.victim)) {
            if (c.hits != 0 || c.spree != 0)
                engine::info("hud::combo", at(), "player died hits=", c.hits, " spree=", c.spree);
            c.hits = c.score = c.chain = c.spree = 0;
            c.popup.reset();
            continue;
        }
        if (!players.contains(k.attacker)) continue;

        const std::uint32_t melee = melee_bonus(*data, k.weapon);
        // Must be worked out before last_kill is overwritten. Death clears the chain but not
        // last_kill, hence the test for zero.
        c.chain = c.chain != 0 && now - c.last_kill <= 4.0f ? add_sat(c.chain, 1) : 1;
        c.last_kill = now;
        c.spree = add_sat(c.spree, 1);

        std::optional<std::uint32_t> multi;  // the index into the multi-kill table
        if (c.chain >= 2) multi = std::min<std::uint32_t>(c.chain - 2, 4);
        const std::uint32_t tier = spree_tier(c.spree);
        // Due at 3, 5, 7, 10 and 15 kills, then at every fifth: 20, 25 and so on. A spree of 4 is
        // still tier 0, whose threshold is 3, so nothing is announced.
        const bool spree_due =
            c.spree == kSpreeThresholds[tier] || (c.spree >= 15 && c.spree % 5 == 0);
        const std::uint32_t multi_bonus = multi ? 250 * (*multi + 1) : 0;
        const std::uint32_t spree_bonus = spree_due ? 250 * (tier + 1) : 0;
        const std::uint32_t m = combo_level(c.hits) + 1;
        // Bonuses are added before multiplying. A third chained kill that is also the third of the
        // spree earns 100 + 500 + 250 = 850, or 1700 at x2.
        const std::uint32_t points = add_sat(
            0,
            mul(std::uint64_t{100} + (k.headshot ? 50 : 0) + melee + multi_bonus + spree_bonus, m));
        c.score = add_sat(c.score, points);

        std::optional<Popup> popup;
        if (multi && spree_due) {
            // The higher tier becomes the large caption, with the spree preferred on a tie, and
            // the other moves to the line below. In the case above TRIPLE KILL stands over KILLING
            // SPREE with +750, the bonuses without the base points.
            const bool spree_wins = tier >= *multi;
            popup = Popup{std::string(spree_wins ? kMultiCaptions[*multi] : kSpreeCaptions[tier]) +
                              "  +" + std::to_string(add_sat(0, mul(multi_bonus + spree_bonus, m))),
                          spree_wins ? kSpreeCaptions[tier] : kMultiCaptions[*multi],
                          std::max(tier, *multi), now};
        } else if (multi) {
            popup = Popup{"+" + std::to_string(add_sat(0, mul(multi_bonus, m))),
                          kMultiCaptions[*multi], *multi, now};
        } else if (spree_due) {
            popup = Popup{std::to_string(c.spree) + " KILLS  +" +
                              std::to_string(add_sat(0, mul(spree_bonus, m))),
                          kSpreeCaptions[tier], tier, now};
        }
        engine::info("hud::combo", at(), "kill +", points, " chain=", c.chain, " spree=", c.spree,
                     " score=", c.score);
        if (k.headshot) headshot = true;
        if (built) c.floaters.push_back({points, true});
        if (popup) {
            engine::info("hud::combo", "t=", two(now), " spree: ", popup->caption, " (tier ",
                         popup->tier, ") ", popup->text);
            // With several kills in a frame the last popup is shown, but the sting is that of the
            // highest tier.
            popup_tier = std::max(popup_tier.value_or(0), popup->tier);
            c.popup = std::move(popup);
        }
        scored = true;
    }

    // Only sound follows, so the counting above does not depend on the clips or the setting.
    if (!chimes || !settings->kill_sounds) return;
    const bool screenshot = static_cast<bool>(shot);
    auto play = [&](std::size_t index, float speed) {
        play_chime(chimes->clips, commands, now, screenshot, index, speed);
    };
    if (hit && !scored) {
        // Hits can be zero here only if a death in this frame cleared them; the top note is used
        // then, and the subtraction cannot wrap.
        const std::size_t s = c.hits == 0 ? 7 : std::min<std::uint32_t>(c.hits - 1, 7);
        // Twelve semitones double the speed, so the sixth hit in a row sounds an octave above the
        // first.
        play(0, std::pow(2.0f, kSemitones[s] / 12.0f));
    }
    if (stepped) play(1, 1.0f + 0.05f * (static_cast<float>(combo_level(c.hits)) - 1.0f));
    if (scored) {
        play(2, 1.0f);
        if (headshot) play(3, 1.0f);
    }
    // Popup tiers stay within 0 to 4, which keeps the index on the five stings at 4 to 8.
    if (popup_tier) play(4 + *popup_tier, 1.0f);
}

}  // namespace vorl::hud::combo
