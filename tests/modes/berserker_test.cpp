// The berserker role: taken by the first kill, handed on by killing the berserker, refilled by
// kills and drained over time.
#include "actor/fixture.hpp"
#include "actor/stores.hpp"
#include "combat/fx.hpp"
#include "fixture.hpp"

namespace modes_test {
namespace {

// The effect table of the sample data set, as a match start builds it.
vorl::combat::Fx sample_fx() {
    vorl::combat::Fx fx;
    fx.archives = actor_test::sample();
    fx.spawner = vorl::effect::model_spawner(fx.archives, "sfx/");
    auto list = vorl::effect::read_effect_list(fx.archives);
    EXPECT_TRUE(list.ok()) << list.error().text;
    if (list) fx.effect_list = *list;
    return fx;
}

struct Rage : ModeWorld {
    Sys sys;
    // Without the sample's effects no effect model can be made.
    explicit Rage(bool effects = false) : ModeWorld(session::Berserker) {
        w.insert_resource(effects ? sample_fx() : vorl::combat::Fx{});
        actor_test::insert_fx_stores(w);
        sys = add_system(w, &modes::berserker);
    }
    std::optional<Entity> aura(Entity e) {
        const modes::Berserker* b = w.get<modes::Berserker>(e);
        return b ? b->effect_model : std::nullopt;
    }
    void kill(Entity killer, Entity victim) {
        game::Killed k;
        k.attacker = killer;
        k.victim = victim;
        send(k);
    }
    void frame(float dt = 0.0f) {
        tick(dt);
        sys.run();
    }
    bool raging(Entity e) { return w.has<modes::Berserker>(e) && w.has<game::Mods>(e); }
    std::vector<std::string> cues() {
        std::vector<std::string> out;
        for (const game::PlaySound& s : sent<game::PlaySound>()) out.push_back(s.name);
        return out;
    }
};

TEST(Berserker, TheFirstRealKillMakesItsKillerTheBerserker) {
    Rage r;
    const Entity a = r.character("Ann"), b = r.character("Bo");
    r.kill(a, a);  // a suicide changes nothing
    r.frame();
    EXPECT_FALSE(r.raging(a));
    r.kill(b, a);
    auto& v = *r.w.get_mut<game::Vitals>(b);
    v = {10.0f, 5.0f, 100.0f, 50.0f};
    r.frame();
    ASSERT_TRUE(r.raging(b));
    EXPECT_EQ(r.w.get<game::Mods>(b)->damage, 1.5f);
    EXPECT_EQ(r.w.get<game::Mods>(b)->taken, 1.0f);
    EXPECT_EQ(r.name(b), "Bo [BERSERKER]");
    EXPECT_EQ(r.w.get<game::Vitals>(b)->hp, 100.0f);
    EXPECT_EQ(r.w.get<game::Vitals>(b)->ap, 50.0f);
    EXPECT_TRUE(r.cues().empty());  // first blood has no narration

    // The berserker's kills refill him; the victim's death hands nothing on.
    r.w.get_mut<game::Vitals>(b)->hp = 20.0f;
    r.kill(b, a);
    r.frame();
    EXPECT_EQ(r.w.get<game::Vitals>(b)->hp, 100.0f);
    EXPECT_TRUE(r.raging(b));
}

TEST(Berserker, KillingTheBerserkerHandsTheRoleOnWithItsCue) {
    Rage r;
    const Entity me = r.character("Me", {}, true);
    const Entity a = r.character("A"), c = r.character("C");
    r.kill(a, c);
    r.frame();
    r.kill(me, a);
    r.frame();
    EXPECT_TRUE(r.raging(me));
    EXPECT_FALSE(r.raging(a));
    EXPECT_EQ(r.name(a), "A");
    EXPECT_EQ(r.name(me), "Me [BERSERKER]");
    EXPECT_EQ(r.cues(), std::vector<std::string>{"nar29"});

    // Two kills in one frame: C kills the berserker, then A kills C.
    r.kill(c, me);
    r.kill(a, c);
    r.frame();
    EXPECT_TRUE(r.raging(a));
    EXPECT_FALSE(r.raging(c));
    EXPECT_FALSE(r.raging(me));
    EXPECT_EQ(r.name(c), "C");
    EXPECT_EQ(r.name(me), "Me");
    EXPECT_EQ(r.cues(), (std::vector<std::string>{"nar28", "nar28"}));

    // The berserker kills himself: nobody holds the role until the next real kill.
    r.w.get_mut<engine::Name>(a)->value = "A [BERSERKER] [BERSERKER]";
    r.kill(a, a);
    r.frame();
    EXPECT_FALSE(r.raging(a));
    EXPECT_EQ(r.name(a), "A");
    r.kill(c, me);
    r.frame();
    EXPECT_TRUE(r.raging(c));
    EXPECT_TRUE(r.cues().empty());
}

TEST(Berserker, WearsItsAuraAsLongAsTheRoleAndNoLonger) {
    Rage r(true);
    const Entity a = r.character("A"), b = r.character("B");
    r.kill(a, b);
    r.frame();
    const std::optional<Entity> first = r.aura(a);
    ASSERT_TRUE(first);
    ASSERT_TRUE(r.w.alive(*first));
    EXPECT_EQ(r.w.get<engine::Parent>(*first)->entity, a);
    EXPECT_FALSE(r.w.has<vorl::combat::Lifetime>(*first));
    const engine::Transform& place = *r.w.get<engine::Transform>(*first);
    EXPECT_EQ(place.translation, glm::vec3(0, 1, 0));
    EXPECT_EQ(place.scale, glm::vec3(2));

    // Handed on: the old aura goes with the role, the new holder wears his own.
    r.kill(b, a);
    r.frame();
    EXPECT_FALSE(r.w.alive(*first));
    const std::optional<Entity> second = r.aura(b);
    ASSERT_TRUE(second);
    EXPECT_EQ(r.w.get<engine::Parent>(*second)->entity, b);
    r.kill(b, b);
    r.frame();
    EXPECT_FALSE(r.w.alive(*second));
    EXPECT_FALSE(r.raging(b));

    // Without the effect the role comes all the same, without an aura.
    Rage bare;
    const Entity c = bare.character("C"), d = bare.character("D");
    bare.kill(c, d);
    bare.frame();
    EXPECT_TRUE(bare.raging(c));
    EXPECT_FALSE(bare.aura(c));
}

TEST(Berserker, DrainsArmourFirstAndNeverBelowOneHealth) {
    struct Case {
        float hp, ap, dt;
        float hp_after, ap_after;
    } cases[] = {
        {50.0f, 1.0f, 1.0f, 49.0f, 0.0f},
        {50.0f, 10.0f, 1.0f, 50.0f, 8.0f},
        {1.5f, 0.0f, 1.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        Rage r;
        const Entity a = r.character("A"), b = r.character("B");
        r.kill(a, b);
        r.frame();
        *r.w.get_mut<game::Vitals>(a) = {c.hp, c.ap, 100.0f, 50.0f};
        r.frame(c.dt);
        EXPECT_FLOAT_EQ(r.w.get<game::Vitals>(a)->hp, c.hp_after) << c.hp << " " << c.ap;
        EXPECT_FLOAT_EQ(r.w.get<game::Vitals>(a)->ap, c.ap_after) << c.hp << " " << c.ap;
    }
}

}  // namespace
}  // namespace modes_test
