// Equipment and status effects: the rules at their boundaries and the systems over frames.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/detail/rules.hpp"
#include "actor/detail/systems.hpp"
#include "support/arms.hpp"
#include "support/systems.hpp"

namespace vorl::actor {
namespace {

using engine::Entity;
using engine::World;

// ---- equipment ----

WeaponDef weapon(std::uint32_t magazine, std::optional<std::uint32_t> maxbullet = std::nullopt) {
    WeaponDef w;
    w.magazine = magazine;
    // Counts the whole stock, loaded rounds included: a magazine of 6 with a maxbullet of 7 gives
    // 6 loaded and 1 in reserve. Left empty, the rules pick the reserve themselves, which for a
    // magazine of 6 comes to 18.
    w.maxbullet = maxbullet;
    return w;
}

// A count in the message is the total to split: the magazine fills first and the rest is reserve,
// so 100 rounds for a magazine of 30 become 30 and 70, while 10 become 10 and 0. Without a count
// the weapon's own limits apply. The rows with maxbullet 4 and 6 pin the subtraction at its edge:
// the magazine is still full and the reserve is 0 rather than an unsigned wrap. The last row
// checks that the largest 32-bit count passes through a magazine of 0 intact.
TEST(Equip, RoundsFromTheMessageOrAFullLoad) {
    struct Case {
        WeaponDef weapon;
        std::optional<std::uint32_t> ammo;
        std::uint32_t loaded, reserve;
    } cases[] = {
        {weapon(30), 100, 30, 70}, {weapon(30), 10, 10, 0},
        {weapon(30), 0, 0, 0},     {weapon(6), {}, 6, 18},
        {weapon(6, 4), {}, 6, 0},  {weapon(6, 6), {}, 6, 0},
        {weapon(6, 7), {}, 6, 1},  {weapon(0), 4294967295u, 0, 4294967295u},
    };
    for (const Case& c : cases) {
        const Rounds r = detail::rounds_for(c.weapon, c.ammo);
        // The 999 is a label in the failure text for rows without a count; it is not passed to the
        // rule.
        EXPECT_EQ(r.magazine, c.loaded) << c.weapon.magazine << " " << c.ammo.value_or(999);
        EXPECT_EQ(r.reserve, c.reserve) << c.weapon.magazine << " " << c.ammo.value_or(999);
    }
}

// Shared by the direct calls of the rule and by the system tests. The expected numbers below
// depend on it: item 2 has a maxbullet, item 3 leaves it out, and item 4 exists but has no weapon.
ItemCatalogue catalogue() {
    ItemCatalogue c;
    auto add = [&](std::uint32_t id, std::optional<WeaponDef> w) {
        ItemDef item;
        item.id = id;
        item.weapon = w;
        c.items[id] = item;
    };
    add(1, weapon(0));
    add(2, weapon(12, 48));
    add(3, weapon(6));
    add(4, std::nullopt);  // not a weapon
    return c;
}

TEST(Equip, KeepsTheItemsTheCharacterHoldsModelsFor) {
    const ItemCatalogue cat = catalogue();
    const std::vector<std::uint32_t> models = {1, 2, 3, 2, 4};
    std::vector<std::uint32_t> bad;

    // Five entries are sent and slot 4 is asked for. Item 9 drops out, so the kept slots run from
    // 0 to 3.
    game::Equip m{
        {{3, std::nullopt}, {9, 5}, {2, 100}, {2, std::nullopt}, {1, std::nullopt}}, {}, 4};
    auto r = detail::rearm(m, models, cat, bad);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->slots.size(), 4u);  // 9 has no model; the two 2s stay two slots
    EXPECT_EQ(r->slots[0].item, 3u);
    // Item 2 appears twice with different counts: 100 rounds split into 12 and 88, and the entry
    // without a count takes maxbullet 48, giving 12 and 36.
    EXPECT_EQ(r->slots[1].loaded, 12u);
    EXPECT_EQ(r->slots[1].reserve, 88u);
    EXPECT_EQ(r->slots[2].reserve, 36u);
    EXPECT_EQ(r->slot_models, (std::vector<std::size_t>{2, 1, 1, 0}));  // first group of an id
    // The requested slot is held to the last kept one, so 4 becomes 3.
    EXPECT_EQ(r->in_hand, 3u);
    EXPECT_TRUE(bad.empty());

    // The slot counts kept entries, not message entries: entry 1 of the message is the dropped
    // item 9, yet slot 1 is valid and now holds the first item 2.
    m.slot = 1;
    EXPECT_EQ(detail::rearm(m, models, cat, bad)->in_hand, 1u);
    // With nothing kept there is no result, whether the entries all lack models or the list is
    // empty. Neither case adds to the list of bad items.
    EXPECT_FALSE(detail::rearm({{{9, {}}, {8, 3}}, {}, 0}, models, cat, bad));
    EXPECT_FALSE(detail::rearm({{}, {}, 0}, models, cat, bad));

    // One entry that is not a weapon refuses the whole message, wherever it stands.
    EXPECT_FALSE(detail::rearm({{{4, {}}, {3, {}}}, {}, 0}, models, cat, bad));
    EXPECT_FALSE(detail::rearm({{{3, {}}, {4, {}}}, {}, 0}, models, cat, bad));
    // The list is appended to across calls, so each of the two refused messages left one 4.
    EXPECT_EQ(bad, (std::vector<std::uint32_t>{4, 4}));
}

struct EquipWorld {
    World w;
    // Members initialise in order of declaration, so the world must stand before the system that
    // is added to it. The resources follow in the constructor body, ahead of the first frame.
    test_support::Sys sys = test_support::add_system(w, &equip);
    EquipWorld() {
        ActorData data;
        data.catalogue = catalogue();
        w.insert_resource(std::move(data));
        w.insert_resource(engine::Messages<game::Equip>{});
    }
    // Needs at least one model, because the first becomes the weapon in hand. One round loaded and
    // one in reserve match no full load in the catalogue, so a loadout that was left alone can be
    // told from a refilled one.
    Entity character(std::vector<std::uint32_t> models) {
        Actor a;
        a.model_items = models;
        a.slot_models = {0};
        a.last_slot = 0;
        game::Loadout l;
        l.weapons = {{models.front(), 1, 1}};
        return w.spawn(std::move(a), std::move(l));
    }
    // All messages are written before the single run, so the system meets them together and in
    // order. The system's result is handed back instead of being checked here, because one test
    // expects an error.
    engine::Result<> frame(std::vector<game::Equip> messages) {
        for (auto& m : messages) w.resource_mut<engine::Messages<game::Equip>>()->write(m);
        auto r = w.run_system(sys.id);
        w.resource_mut<engine::Messages<game::Equip>>()->update();
        return r;
    }
};

TEST(Equip, TheSystemAppliesEachMessageInTurn) {
    // Item 4 is sent to `b`, which has no model for it, so it is dropped like any item without a
    // model and the run still succeeds. Further down `c` does hold a model for 4, and there the
    // same item is an error. The entity that was not spawned is passed over without an error too.
    EquipWorld s;
    const Entity a = s.character({1, 2, 3}), b = s.character({1, 3});
    auto r = s.frame({{{{2, {}}}, a, 0},
                      {{{3, 2}, {1, {}}}, a, 5},  // the second message for `a` wins
                      {{{1, {}}}, Entity{77, 0}, 0},
                      {{{4, {}}}, b, 0},  // nothing kept: unchanged
                      {{{3, {}}}, b, 0}});
    ASSERT_TRUE(r.ok()) << r.error().text;
    const auto* la = s.w.get<game::Loadout>(a);
    ASSERT_EQ(la->weapons.size(), 2u);
    EXPECT_EQ(la->weapons[0].item, 3u);
    // Two rounds for a magazine of 6 leave it partly filled with no reserve.
    EXPECT_EQ(la->weapons[0].loaded, 2u);
    EXPECT_EQ(la->weapons[0].reserve, 0u);
    // Slot 5 was asked for with two weapons kept, so the last one, slot 1, is in hand.
    EXPECT_EQ(la->current, 1u);
    EXPECT_EQ(s.w.get<Actor>(a)->slot_models, (std::vector<std::size_t>{2, 0}));
    // The character started with last slot 0; a new set of weapons clears it, since the old index
    // would refer to the former loadout.
    EXPECT_EQ(s.w.get<Actor>(a)->last_slot, kNoSlot);
    EXPECT_EQ(s.w.get<game::Loadout>(b)->weapons[0].item, 3u);

    // An item that is not a weapon is reported and its message changes nothing; the other
    // messages still apply.
    const Entity c = s.character({1, 4});
    r = s.frame({{{{1, {}}, {4, {}}}, c, 0}, {{{2, {}}}, a, 0}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "item 4 is not a weapon");
    EXPECT_EQ(s.w.get<game::Loadout>(c)->weapons.size(), 1u);
    EXPECT_EQ(s.w.get<game::Loadout>(c)->weapons[0].loaded, 1u);  // not refilled
    EXPECT_EQ(s.w.get<Actor>(c)->last_slot, 0u);
    EXPECT_EQ(s.w.get<game::Loadout>(a)->weapons[0].item, 2u);

    // Only items without a model: loadout and actor as they were.
    const auto before = *s.w.get<game::Loadout>(a);
    // Dropping everything for want of a model is a quiet no-op, unlike the refusal above, which
    // returns an error.
    ASSERT_TRUE(s.frame({{{{9, {}}}, a, 0}}).ok());
    EXPECT_EQ(s.w.get<game::Loadout>(a)->weapons[0].item, before.weapons[0].item);
    EXPECT_EQ(s.w.get<Actor>(a)->slot_models, (std::vector<std::size_t>{1}));
}

// ---- status effects ----

TEST(Status, TimersBurningAndControls) {
    game::Status s;
    s.slow_left = 0.02f;
    s.stun_left = 1.0f;
    // The return value is the damage due in this step, 0 here as nothing burns. The slow had 0.02
    // s left against a step of 0.05 s, so it is clamped.
    EXPECT_EQ(detail::tick_status(s, 0.05f), 0.0f);
    EXPECT_EQ(s.slow_left, 0.0f);  // never below 0
    EXPECT_FLOAT_EQ(s.stun_left, 0.95f);
    EXPECT_FALSE(detail::status_over(s));
    s.stun_left = 0.0f;
    EXPECT_TRUE(detail::status_over(s));

    // The last burn step deals what was gathered, even before its half second.
    game::Status b;
    b.burn_left = 0.1f;
    b.burn_rate = 10.0f;
    b.burn_tick = 0.5f;
    // Each step gathers 10 × 0.05 = 0.5. The first is held back because the half-second tick has
    // not come round; the second uses up the 0.1 s of burning and pays out both, 1.0 in all.
    EXPECT_EQ(detail::tick_status(b, 0.05f), 0.0f);
    EXPECT_NEAR(detail::tick_status(b, 0.05f), 1.0f, 1e-5f);
    EXPECT_EQ(b.burn_due, 0.0f);

    struct Case {
        float stun, root;
        bool moves, jumps, fires, dashes;
    } cases[] = {
        {0, 0, true, true, true, true},
        {0, 1, false, false, true, true},
        {1, 0, false, false, false, true},
    };
    // Every control is pressed first, so whatever is clear afterwards was cleared by the status. A
    // root takes moving and jumping; a stun takes the rest as well, except the dash.
    for (const Case& c : cases) {
        game::Status st;
        st.stun_left = c.stun;
        st.root_left = c.root;
        game::Intent in;
        in.move = {0, 1};
        in.jump = in.fire = in.reload = in.guard = in.dash = in.taunt = true;
        in.switch_to = 2;
        in.emote = "wave";
        detail::hold_controls(st, in);
        EXPECT_EQ(in.move != glm::vec2(0), c.moves);
        EXPECT_EQ(in.jump, c.jumps);
        EXPECT_EQ(in.fire, c.fires);
        EXPECT_EQ(in.reload, c.fires);
        EXPECT_EQ(in.guard, c.fires);
        EXPECT_EQ(in.taunt, c.fires);
        EXPECT_EQ(in.switch_to.has_value(), c.fires);
        EXPECT_EQ(in.emote.has_value(), c.fires);
        EXPECT_EQ(in.dash, c.dashes);
    }
}

struct StatusWorld {
    World w;
    test_support::Sys sys = test_support::add_system(w, &status);
    std::uint64_t damage_cursor = 0, vfx_cursor = 0;
    std::vector<game::Damage> damage;
    std::vector<combat::ModelOwned> vfx;

    StatusWorld() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<game::Afflict>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        w.insert_resource(engine::Messages<combat::Vfx>{});
        w.insert_resource(engine::Messages<game::NewRound>{});
    }
    // Spawned without a status, so `status_of` gives null until the system inserts one, and again
    // after it is removed.
    Entity character(glm::vec3 at = glm::vec3(0.0f)) {
        return w.spawn(arms::global_at(at), game::Motor{}, game::Intent{}, engine::Name{"Bob"});
    }
    void afflict(game::Afflict a) { w.resource_mut<engine::Messages<game::Afflict>>()->write(a); }
    void new_round() { w.resource_mut<engine::Messages<game::NewRound>>()->write({}); }
    void frame(float dt = 1.0f / 60.0f) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        sys.run();
        // Messages are copied out before the updates below, and the vectors keep growing over the
        // whole test, so later checks index past the earlier hits.
        for (const auto* d : w.resource<engine::Messages<game::Damage>>()->collect(damage_cursor))
            damage.push_back(*d);
        for (const auto* v : w.resource<engine::Messages<combat::Vfx>>()->collect(vfx_cursor))
            if (const auto* m = std::get_if<combat::ModelOwned>(v)) vfx.push_back(*m);
        w.resource_mut<engine::Messages<game::Afflict>>()->update();
        w.resource_mut<engine::Messages<game::Damage>>()->update();
        w.resource_mut<engine::Messages<combat::Vfx>>()->update();
        w.resource_mut<engine::Messages<game::NewRound>>()->update();
    }
    const game::Status* status_of(Entity e) { return w.get<game::Status>(e); }
};

game::Afflict slow(Entity target, float factor, float seconds) {
    // In order: target, source, seconds, slow factor, total burn damage, stun, root. A factor of 1
    // means no slow, which is how the other tests ask for a burn, stun or root alone.
    return {target, {}, seconds, factor, 0.0f, false, false};
}

TEST(Status, ANewStatusCountsDownFromTheNextFrame) {
    StatusWorld s;
    const Entity e = s.character({2, 0, 3});
    s.afflict(slow(e, 0.5f, 7.0f));
    s.afflict({e, {}, 3.0f, 1.0f, 0.0f, true, false});
    s.frame();
    ASSERT_TRUE(s.status_of(e));
    EXPECT_FLOAT_EQ(s.status_of(e)->slow_left, 7.0f);  // both requests, one insertion, no tick yet
    EXPECT_FLOAT_EQ(s.status_of(e)->stun_left, 3.0f);
    ASSERT_EQ(s.vfx.size(), 2u);
    EXPECT_EQ(s.vfx[0].name, "ef_slow_dam");
    EXPECT_EQ(s.vfx[1].name, "ef_stun");
    // The effect sits one metre above the character's origin at (2, 0, 3).
    EXPECT_EQ(s.vfx[1].transform.translation, glm::vec3(2, 1, 3));
    s.frame(0.5f);  // a long frame counts as 0.05 s
    EXPECT_NEAR(s.status_of(e)->slow_left, 6.95f, 1e-5f);

    // A second frost hit three seconds in renews the seven seconds; it does not add them.
    for (int i = 0; i < 60; ++i) s.frame(0.05f);
    EXPECT_NEAR(s.status_of(e)->slow_left, 3.95f, 1e-3f);
    s.afflict(slow(e, 0.7f, 7.0f));
    s.frame();
    // The status already exists, so the renewed time is ticked in the same frame, unlike the first
    // request, which kept its full seven seconds.
    EXPECT_NEAR(s.status_of(e)->slow_left, 7.0f - 1.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.status_of(e)->slow, 0.5f);  // the stronger slow stays while it runs
}

TEST(Status, BurningDealsItsDamageEveryHalfSecond) {
    StatusWorld s;
    const Entity e = s.character(), source = s.character();
    // 30 damage over 6 s is 5 a second, or 2.5 each half second, hence twelve hits. The ten extra
    // frames in the loop leave room for rounding and for the status to be removed.
    s.afflict({e, source, 6.0f, 1.0f, 30.0f, false, false});
    s.frame();
    EXPECT_TRUE(s.vfx.empty());  // no slow, no stun: no effect model
    for (int i = 0; i < 6 * 60 + 10; ++i) s.frame();
    ASSERT_EQ(s.damage.size(), 12u);
    float total = 0;
    // Must be taken by reference: the last hit is recognised by its address in the vector.
    for (const game::Damage& d : s.damage) {
        // About 2.5 each; the last one, when the burning ends, what is left.
        if (&d != &s.damage.back()) {
            EXPECT_NEAR(d.amount, 2.5f, 0.1f);
        }
        EXPECT_EQ(d.target, e);
        EXPECT_EQ(d.attacker, source);
        EXPECT_EQ(d.weapon, 0u);
        EXPECT_FALSE(d.to_health);
        EXPECT_EQ(d.direction, glm::vec3(0, 1, 0));
        total += d.amount;
    }
    EXPECT_NEAR(total, 30.0f, 1e-3f);
    EXPECT_FALSE(s.status_of(e));  // gone once everything ran out

    // A burn of no duration on a character not burning deals nothing; without a source the
    // burning character is credited.
    s.afflict({e, {}, 0.0f, 1.0f, 30.0f, false, false});
    s.afflict({source, {}, 1.0f, 1.0f, 2.0f, false, false});
    for (int i = 0; i < 90; ++i) s.frame();
    // The second burn adds two hits, 2 damage over 1 s, to the twelve before. Any hit from the
    // burn of no duration would raise the count.
    ASSERT_EQ(s.damage.size(), 14u);
    EXPECT_EQ(s.damage[12].attacker, source);
    EXPECT_EQ(s.damage[12].target, source);
}

TEST(Status, ANewRoundOrADeathEndsEveryStatus) {
    StatusWorld s;
    const Entity a = s.character(), b = s.character(), dead = s.character();
    s.w.insert(dead, game::Dead{});
    s.afflict(slow(a, 0.5f, 5.0f));
    s.afflict(slow(dead, 0.5f, 5.0f));
    s.frame();
    EXPECT_TRUE(s.status_of(a));
    EXPECT_FALSE(s.status_of(dead));  // the dead take no requests

    // The round's status requests of its first frame do not survive it either.
    s.new_round();
    // Both cases are covered in one frame: `b` has no status yet, while `a` already has one and is
    // asked to take another.
    s.afflict(slow(b, 0.5f, 5.0f));
    s.afflict({a, {}, 5.0f, 1.0f, 0.0f, false, true});
    s.frame();
    EXPECT_FALSE(s.status_of(a));
    EXPECT_FALSE(s.status_of(b));

    s.afflict({a, {}, 5.0f, 1.0f, 0.0f, false, true});
    s.frame();
    // Here death comes to a character whose status is already running, where `dead` above was dead
    // before its request arrived.
    s.w.insert(a, game::Dead{});
    s.frame();
    EXPECT_FALSE(s.status_of(a));
}

TEST(Status, RootAndStunHoldTheControlsWhileTheyRun) {
    StatusWorld s;
    const Entity e = s.character();
    s.afflict({e, {}, 0.5f, 1.0f, 0.0f, false, true});
    s.frame();
    auto press = [&] {
        auto* in = s.w.get_mut<game::Intent>(e);
        in->move = {1, 0};
        in->jump = in->fire = in->dash = true;
    };
    // Pressed again after the status exists, because the system clears the controls in the intent
    // itself and nothing in this world refills them.
    press();
    s.frame();
    EXPECT_EQ(s.w.get<game::Intent>(e)->move, glm::vec2(0));
    EXPECT_FALSE(s.w.get<game::Intent>(e)->jump);
    EXPECT_TRUE(s.w.get<game::Intent>(e)->fire);
    EXPECT_TRUE(s.w.get<game::Intent>(e)->dash);
    // The root lasts 0.5 s, about 30 frames, so 40 more see it end and the status removed.
    for (int i = 0; i < 40; ++i) s.frame();
    EXPECT_FALSE(s.status_of(e));
    press();
    s.frame();
    EXPECT_EQ(s.w.get<game::Intent>(e)->move, glm::vec2(1, 0));
}

}  // namespace
}  // namespace vorl::actor
