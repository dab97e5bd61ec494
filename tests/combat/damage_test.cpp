// Damage application: the armour split, modifiers, teams, protection, wounds, kills and scores.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/detail/systems.hpp"
#include "support/arms.hpp"

namespace vorl::combat {
namespace {

using engine::Entity;
using game::Team;

// Holds a world whose one system, added by the constructor, is apply_damage, so a test steers
// everything through messages: hit() queues Damage, run() plays one frame and collects what came
// out. The two inboxes keep growing over several runs of one arena, so later checks index past the
// earlier entries.
struct Arena : arms::Frames {
    arms::Inbox<Wounded> wounds;
    arms::Inbox<game::Killed> kills;

    Arena() {
        message<game::Damage>();
        message<Wounded>();
        message<game::Killed>();
        actor::ActorData data;
        data.catalogue = arms::catalogue();
        w.insert_resource(std::move(data));
        add(&apply_damage);
    }
    // The feet position is what headshot heights are measured from. Without a team the component
    // is left off altogether, which is a different case from being on some team. The Bot tag makes
    // the character count as a fighter for the victim's modifiers.
    Entity character(float hp, float ap, std::optional<Team> team = std::nullopt,
                     glm::vec3 feet = {0, 0, 0}) {
        const Entity e = w.spawn(arms::global_at(feet), game::Vitals{hp, ap, 100, 100},
                                 game::Score{}, game::Bot{});
        if (team) w.insert(e, *team);
        return e;
    }
    // Only queues the hit; nothing changes until run(). An empty pierce leaves the split between
    // health and armour to the item, while a value overrides it. The default point is 1 m above
    // the origin, too low for a headshot on a character standing there.
    void hit(Entity attacker, Entity target, float amount, std::uint32_t item,
             std::optional<float> pierce = std::nullopt, glm::vec3 point = {0, 1, 0}) {
        write(game::Damage{pierce, target, attacker, amount, item, point, {0, 0, -1}});
    }
    // Hits queued since the last run are applied in this one frame, in the order they were
    // written.
    void run() {
        frame();
        wounds.take(w);
        kills.take(w);
    }
    // The pointer is not checked, so the entity must still be alive and carry the component.
    const game::Vitals& vitals(Entity e) { return *w.get<game::Vitals>(e); }
    const game::Score& score(Entity e) { return *w.get<game::Score>(e); }
};

// The pierce share goes to health and the rest to armour, and what the armour cannot hold spills
// over to health. The blade's 40 against 10 armour takes those 10 and sends 30 on, so health ends
// at 70; the rifle's 40 at one half takes 20 from each.
TEST(ApplyDamage, ArmourAndHealthSplit) {
    struct Case {
        const char* what;
        std::uint32_t item;
        std::optional<float> pierce;
        float amount, hp, ap;
        // Losses are what was really taken, not what was dealt: 150 on 50 health reports 50.
        float hp_after, ap_after, health_lost, armour_lost;
        bool killed;
    } cases[] = {
        {"a firearm shares half", arms::kRifle, {}, 40, 100, 100, 80, 80, 20, 20, false},
        {"a blade goes to armour first", arms::kKatana, {}, 40, 100, 10, 70, 0, 30, 10, false},
        {"a grenade through no armour", arms::kFrag, {}, 150, 50, 0, 0, 0, 50, 0, true},
        {"all pierces", arms::kKatana, 1.0f, 40, 100, 100, 60, 100, 40, 0, false},
        {"none pierces", arms::kRifle, 0.0f, 40, 100, 100, 100, 60, 0, 40, false},
        {"an unknown item shares half", 999, {}, 40, 100, 100, 80, 80, 20, 20, false},
        {"an item without weapon data", arms::kNoWeapon, {}, 40, 100, 100, 80, 80, 20, 20, false},
        {"exactly to zero", arms::kKatana, {}, 30, 20, 10, 0, 0, 20, 10, true},
        {"nothing at all", arms::kRifle, {}, 0, 100, 100, 100, 100, 0, 0, false},
        {"burn damage", 0, {}, 2.5f, 100, 10, 98.75f, 8.75f, 1.25f, 1.25f, false},
    };
    for (const Case& c : cases) {
        // A fresh arena for each row, so message counts and scores start from nothing.
        Arena a;
        const Entity shooter = a.character(100, 0);
        const Entity victim = a.character(c.hp, c.ap);
        a.hit(shooter, victim, c.amount, c.item, c.pierce);
        a.run();
        EXPECT_FLOAT_EQ(a.vitals(victim).hp, c.hp_after) << c.what;
        EXPECT_FLOAT_EQ(a.vitals(victim).ap, c.ap_after) << c.what;
        // A hit of zero still reports a wound, so this holds for the "nothing at all" row too.
        ASSERT_EQ(a.wounds.seen.size(), 1u) << c.what;
        const Wounded& wd = a.wounds.seen[0];
        EXPECT_EQ(wd.victim, victim) << c.what;
        EXPECT_EQ(wd.attacker, shooter) << c.what;
        EXPECT_FLOAT_EQ(wd.health_lost, c.health_lost) << c.what;
        EXPECT_FLOAT_EQ(wd.armour_lost, c.armour_lost) << c.what;
        EXPECT_EQ(a.kills.seen.size(), c.killed ? 1u : 0u) << c.what;
        // Death is a component added to the victim; the entity stays in the world with its score.
        EXPECT_EQ(a.w.get<game::Dead>(victim) != nullptr, c.killed) << c.what;
        EXPECT_EQ(a.score(victim).deaths, c.killed ? 1u : 0u) << c.what;
        EXPECT_EQ(a.score(shooter).kills, c.killed ? 1u : 0u) << c.what;
    }
}

TEST(ApplyDamage, AKillCountsOnceAndNamesItsKiller) {
    Arena a;
    const Entity killer = a.character(100, 0);
    const Entity other = a.character(100, 0);
    const Entity victim = a.character(50, 0);
    a.hit(killer, victim, 60, arms::kKatana);
    a.hit(other, victim, 60, arms::kKatana);  // finds health 0: dropped
    // Both lethal hits fall in the same frame, so the second must be turned away by the state the
    // first has just left behind.
    a.run();
    ASSERT_EQ(a.kills.seen.size(), 1u);
    EXPECT_EQ(a.kills.seen[0].victim, victim);
    EXPECT_EQ(a.kills.seen[0].attacker, killer);
    EXPECT_EQ(a.kills.seen[0].weapon, arms::kKatana);
    EXPECT_FALSE(a.kills.seen[0].headshot);
    EXPECT_EQ(a.wounds.seen.size(), 1u);
    EXPECT_EQ(a.score(killer).kills, 1u);
    EXPECT_EQ(a.score(other).kills, 0u);
    // Nothing in this arena counts the time down, so the full wait can be compared exactly.
    EXPECT_EQ(a.w.get<game::Dead>(victim)->respawn_in, 5.0f);
    // Dead, it takes nothing more.
    a.hit(other, victim, 10, arms::kKatana);
    a.run();
    EXPECT_EQ(a.wounds.seen.size(), 1u);

    // One's own grenade: a death, no kill, oneself as the killer.
    const Entity clumsy = a.character(30, 0);
    a.hit(clumsy, clumsy, 150, arms::kFrag);
    a.run();
    ASSERT_EQ(a.kills.seen.size(), 2u);
    EXPECT_EQ(a.kills.seen[1].attacker, clumsy);
    EXPECT_EQ(a.score(clumsy).deaths, 1u);
    EXPECT_EQ(a.score(clumsy).kills, 0u);
}

// Each row deals 30 to 100 health without armour, so the result is 100 minus 30 times the factors
// in force: 2 x 0.5 leaves 70, 3 leaves 10, and the marked victim's 2 leaves 40.
TEST(ApplyDamage, TeamsProtectionAndModifiers) {
    struct Case {
        const char* what;
        std::optional<Team> attacker, victim;
        // Read by position: the first value scales what the attacker deals, the second what the
        // victim takes, the third what it takes from fighters, the sixth the attacker's extra
        // against marked victims, and the seventh is the mark. Empty braces change nothing.
        game::Mods attacker_mods, victim_mods;
        bool is_protected;
        float hp_after;
    } cases[] = {
        {"blue on blue", Team::blue(), Team::blue(), {}, {}, false, 100},
        {"red on red", Team::red(), Team::red(), {}, {}, false, 100},
        {"red on blue", Team::red(), Team::blue(), {}, {}, false, 70},
        {"one duel", Team::duel(2), Team::duel(2), {}, {}, false, 70},
        {"two duels", Team::duel(2), Team::duel(5), {}, {}, false, 100},
        {"no team", std::nullopt, Team::blue(), {}, {}, false, 70},
        {"protected", std::nullopt, std::nullopt, {}, {}, true, 100},
        {"twice, halved", std::nullopt, std::nullopt, {2.0f}, {1.0f, 0.5f}, false, 70},
        // The victim takes 3x from fighters; the attacker is a bot.
        {"from a fighter", std::nullopt, std::nullopt, {}, {1.0f, 1.0f, 3.0f}, false, 10},
        // Against a marked victim the attacker's extra factor counts.
        {"a marked victim",
         std::nullopt,
         std::nullopt,
         {1.0f, 1, 1, 1, 1, 2.0f},
         {1, 1, 1, 1, 1, 1, true},
         false,
         40},
        {"no mark", std::nullopt, std::nullopt, {1.0f, 1, 1, 1, 1, 2.0f}, {}, false, 70},
    };
    for (const Case& c : cases) {
        Arena a;
        const Entity attacker = a.character(100, 0, c.attacker);
        const Entity victim = a.character(100, 0, c.victim);
        a.w.insert(attacker, c.attacker_mods);
        a.w.insert(victim, c.victim_mods);
        if (c.is_protected) a.w.insert(victim, game::Protected{});
        a.hit(attacker, victim, 30, arms::kKatana);
        a.run();
        EXPECT_FLOAT_EQ(a.vitals(victim).hp, c.hp_after) << c.what;
        // A hit refused for team or protection sends no wound message, unlike an accepted hit of
        // zero.
        EXPECT_EQ(a.wounds.seen.size(), c.hp_after < 100 ? 1u : 0u) << c.what;
    }

    // The factor on hits from fighters does not apply to a hit from anything else (a thing, a
    // trap).
    {
        Arena a;
        // No Bot tag here, so the victim's factor of 3 is passed over and the plain 30 applies.
        const Entity thing = a.w.spawn(arms::global_at({}), game::Score{});
        const Entity victim = a.character(100, 0);
        a.w.insert(victim, game::Mods{1.0f, 1.0f, 3.0f});
        a.hit(thing, victim, 30, arms::kKatana);
        a.run();
        EXPECT_FLOAT_EQ(a.vitals(victim).hp, 70);
    }

    // Team rules never spare oneself; a hit from an attacker that is gone counts as teamless.
    Arena a;
    const Entity self = a.character(100, 0, Team::red());
    a.hit(self, self, 30, arms::kKatana);
    const Entity gone = a.w.spawn(Team::red());
    // Despawned before the hit is applied, so its red team can no longer be looked up. Both hits
    // then count, 100 - 30 - 30 = 40; sparing either one would leave 70.
    a.w.despawn(gone);
    a.hit(gone, self, 30, arms::kKatana);
    a.run();
    EXPECT_FLOAT_EQ(a.vitals(self).hp, 40);
}

TEST(ApplyDamage, BrokenAmountsAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {-30.0f, std::nanf(""), inf, -inf};
    for (float amount : cases) {
        Arena a;
        const Entity attacker = a.character(100, 0);
        // Armour is given as well, since a blade's amount reaches it first and a bad value could
        // show there while health stayed right.
        const Entity victim = a.character(60, 20);
        a.hit(attacker, victim, amount, arms::kKatana);
        a.run();
        EXPECT_EQ(a.vitals(victim).hp, 60.0f) << amount;  // never healed, never killed
        EXPECT_EQ(a.vitals(victim).ap, 20.0f) << amount;
        EXPECT_TRUE(a.wounds.seen.empty()) << amount;
        EXPECT_TRUE(a.kills.seen.empty()) << amount;
    }
    // A finite amount that a modifier makes infinite is refused too.
    Arena a;
    const Entity attacker = a.character(100, 0);
    const Entity victim = a.character(60, 20);
    // Ten times the largest float overflows to infinity, so checking the amount as it arrives is
    // not enough; the product has to be checked too.
    a.w.insert(attacker, game::Mods{std::numeric_limits<float>::max()});
    a.hit(attacker, victim, 10, arms::kKatana);
    a.run();
    EXPECT_EQ(a.vitals(victim).hp, 60.0f);
}

// The kill message carries the headshot flag, so every hit here is made lethal, 500 against 10
// health. The rows place the limit above 1.4 m and no higher than 1.5 m.
TEST(ApplyDamage, HeadshotsOfFirearmsOnCharactersWithoutAHitShape) {
    struct Case {
        const char* what;
        std::uint32_t item;
        float height;
        bool shape;
        bool headshot;
    } cases[] = {
        {"a rifle at 1.5 m", arms::kRifle, 1.5f, false, true},
        {"a rifle at 1.4 m", arms::kRifle, 1.4f, false, false},
        {"on an own hit shape", arms::kRifle, 1.6f, true, false},
        {"a blade", arms::kKatana, 1.6f, false, false},
        {"a grenade", arms::kFrag, 1.6f, false, false},
    };
    for (const Case& c : cases) {
        Arena a;
        const Entity shooter = a.character(100, 0);
        // Feet at y = 2 tell height above the feet from height in the world: the 1.4 m row hits at
        // y = 3.4 and must still not count.
        const Entity victim = a.character(10, 0, std::nullopt, {3, 2, 1});
        // Having the component is enough to switch the height rule off; its contents are left at
        // their defaults.
        if (c.shape) a.w.insert(victim, game::HitShape{});
        a.hit(shooter, victim, 500, c.item, std::nullopt, {3, 2 + c.height, 1});
        a.run();
        ASSERT_EQ(a.kills.seen.size(), 1u) << c.what;
        EXPECT_EQ(a.kills.seen[0].headshot, c.headshot) << c.what;
        EXPECT_EQ(a.vitals(victim).hp, 0.0f) << c.what;  // the damage is the same
    }
}

}  // namespace
}  // namespace vorl::combat
