// The effect table and the effect models: the knockback table, a model's life from its
// animation and what a broken entry does, the muzzle flash's hand and a facing model's turn.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <set>

#include "actor/fixture.hpp"
#include "actor/stores.hpp"
#include "combat/detail/fx_systems.hpp"
#include "support/arms.hpp"

namespace vorl::combat {
namespace {

using engine::Entity;

TEST(EffectTable, KnockbackByIdTheLaterWinsAndBadElementsAddNothing) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<XML>
        <EFFECT id="1" knockback="300"/><EFFECT id="+7" knockback="1.5"/>
        <GROUP><EFFECT id="2" knockback="10"/></GROUP><EFFECT id="1" knockback="400"/>
        <EFFECT id="3"/><EFFECT id="" knockback="5"/><EFFECT id="+" knockback="5"/>
        <EFFECT id="-4" knockback="5"/><EFFECT id="5" knockback="fast"/></XML>)"));
    std::unordered_map<std::uint32_t, float> knockback;
    read_effect_element(doc, knockback);
    EXPECT_EQ(knockback,
              (std::unordered_map<std::uint32_t, float>{{1, 400.0f}, {7, 1.5f}, {2, 10.0f}}));
}

// The effect models of the sample data set, spawned through the frame's requests.
struct Models : arms::Frames {
    explicit Models(const pex::Index& data) {
        message<Vfx>();
        Fx fx;
        fx.archives = data;
        fx.spawner = effect::model_spawner(data, "sfx/");
        auto list = effect::read_effect_list(data);
        EXPECT_TRUE(list.ok()) << list.error().text;
        if (list) fx.effect_list = *list;
        w.insert_resource(std::move(fx));
        actor_test::insert_fx_stores(w);
        add(&spawn_elu_fx);
    }
    // The model roots one request of each name spawned.
    std::vector<Entity> spawned(std::vector<std::string> names) {
        std::set<Entity> before;
        for (auto [e, life] : engine::Query<Entity, const Lifetime&>(w)) before.insert(e);
        for (const std::string& n : names) write(Vfx{Model{engine::Transform{}, n}});
        frame();
        std::vector<Entity> out;
        for (auto [e, life] : engine::Query<Entity, const Lifetime&>(w))
            if (!before.count(e)) out.push_back(e);
        return out;
    }
    // Their lives.
    std::vector<float> lives(std::vector<std::string> names) {
        std::vector<float> out;
        for (Entity e : spawned(std::move(names))) out.push_back(w.get<Lifetime>(e)->seconds);
        return out;
    }
};

TEST(EffectModels, LiveForTheirAnimationAndABrokenEntryMakesNoneWarningOnce) {
    Models m(actor_test::sample());
    // A still model half a second; an animated one its frames at 160 a second and 0.1 s more.
    EXPECT_EQ(m.lives({"ef_dust_1m"}), std::vector<float>{0.5f});
    EXPECT_EQ(m.lives({"ef_stun"}), std::vector<float>{30.0f / 160.0f + 0.1f});
    EXPECT_EQ(m.lives({"EF_SLOW_DAM"}), std::vector<float>{45.0f / 160.0f + 0.1f});
    // The list's loop flag: "ef_stun" repeats, "ef_slow_dam" plays once.
    for (const auto& [name, mode] :
         {std::pair{"ef_stun", anim::kLoop}, std::pair{"ef_slow_dam", anim::kOnce}}) {
        const std::vector<Entity> roots = m.spawned({name});
        ASSERT_EQ(roots.size(), 1u) << name;
        const anim::Animator* player = m.w.get<anim::Animator>(roots[0]);
        ASSERT_TRUE(player) << name;
        EXPECT_EQ(player->main.mode, mode) << name;
    }

    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.lives({"no_such_effect", "no_such_effect"}).empty());
    EXPECT_TRUE(m.lives({"no_such_effect"}).empty());
    Models broken(actor_test::mount({{"sfx/ef_stun.elu.ani", "not a clip"}}, actor_test::sample()));
    EXPECT_TRUE(broken.lives({"ef_stun"}).empty());  // not without its animation
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string missing = "effect no_such_effect not in effect_list.xml";
    const std::size_t first = log.find(missing);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(missing, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("effect ef_stun: "), std::string::npos) << log;
}

TEST(MuzzleFlash, EachHandItsSideOfTheShooterAndBothForTheSecondHand) {
    const glm::vec3 x(1, 0, 0);
    const std::vector<detail::MuzzlePoint> two = {{{0.2f, 1, 0}}, {{-0.2f, 1, 0}}};
    for (const auto& [hand, at] :
         {std::pair{std::uint8_t(1), -0.2f}, {std::uint8_t(0), 0.2f}, {std::uint8_t(3), -0.2f}}) {
        const auto chosen = detail::select_hand(two, hand, glm::vec3(0.0f), x);
        ASSERT_EQ(chosen.size(), 1u) << int(hand);
        EXPECT_EQ(chosen[0].position.x, at) << int(hand);
    }
    EXPECT_EQ(detail::select_hand(two, 2, glm::vec3(0.0f), x).size(), 2u);
    // Sides are measured from the shooter along its right axis.
    const auto turned = detail::select_hand(two, 1, glm::vec3(0.0f), -x);
    EXPECT_EQ(turned.at(0).position.x, 0.2f);
}

TEST(FacingModel, TurnsItsFrontToTheCameraOrStandsOnTheSurface) {
    const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    const glm::vec3 pos(1, 2, 3);
    const glm::quat toward = detail::facing_rotation(pos, pos + glm::vec3(4, 0, 0), std::nullopt);
    EXPECT_TRUE(near(toward * glm::vec3(0, 0, 1), {1, 0, 0}));
    const glm::quat same = detail::facing_rotation(pos, pos, std::nullopt);  // camera at the point
    EXPECT_TRUE(near(same * glm::vec3(0, 0, 1), {0, 0, 1}));

    // On a floor seen from above and aside: up along the normal, front toward the viewer's side.
    const glm::quat floor =
        detail::facing_rotation(pos, pos + glm::vec3(0, 5, 5), glm::vec3(0, 2, 0));
    EXPECT_TRUE(near(floor * glm::vec3(0, 1, 0), {0, 1, 0}));
    EXPECT_TRUE(near(floor * glm::vec3(0, 0, 1), {0, 0, 1}));
    // Seen straight along the normal: any front across it, still a rotation.
    const glm::quat head_on =
        detail::facing_rotation(pos, pos + glm::vec3(0, 0, 5), glm::vec3(0, 0, 1));
    EXPECT_TRUE(near(head_on * glm::vec3(0, 1, 0), {0, 0, 1}));
    EXPECT_NEAR(glm::dot(head_on * glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(head_on), 1.0f, 1e-5f);
}

// The sample's effect models are placed at unit scale (a hit, a dust cloud) or twice that (the
// berserker's aura), so their vertices lie within a few metres of their origin; a model made in
// another unit shows as a ring around the whole arena.
TEST(EffectModels, EveryModelOfTheSampleIsOfAnEffectsSize) {
    const pex::Index& data = actor_test::sample();
    auto list = effect::read_effect_list(data);
    ASSERT_TRUE(list) << list.error().text;
    ASSERT_FALSE(list->empty());
    for (const effect::EffectEntry& entry : *list) {
        auto bytes = pex::read(data, entry.model);
        ASSERT_TRUE(bytes) << entry.model;
        auto model = elu::parse(*bytes);
        ASSERT_TRUE(model) << entry.model << ": " << model.error().text;
        float reach = 0.0f;
        for (const elu::Node& node : (*model)->nodes)
            for (const glm::vec3& p : node.positions)
                reach =
                    std::max(reach, glm::length(glm::vec3(node.transform * glm::vec4(p, 1.0f))));
        EXPECT_LT(reach, 3.0f) << entry.name << " (" << entry.model << ")";
    }
}

}  // namespace
}  // namespace vorl::combat
