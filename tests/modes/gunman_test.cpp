// Gunman: a blade and a gun drawn from the match's weapon list at entry and at every revival.
#include "fixture.hpp"
#include "modes/detail/random.hpp"

namespace modes_test {
namespace {

using actor::WeaponKind;

TEST(GunmanDraw, KnownStepsOfTheGenerator) {
    EXPECT_EQ(game::xorshift(0x9E3779B9u), 0x510C4619u);
    EXPECT_EQ(game::xorshift(0x510C4619u), 0xE02E553Eu);
    EXPECT_EQ(modes::detail::draw_index(0x510C4619u, 3), 0u);
    EXPECT_EQ(modes::detail::draw_index(0xE02E553Eu, 10), 8u);
    EXPECT_EQ(modes::detail::draw_index(0xFFFFFFFFu, 7), 6u);  // never n itself
}

struct Gunman : ModeWorld {
    Sys sys = add_system(w, &modes::gunman);
    explicit Gunman(std::vector<std::uint32_t> arsenal) : ModeWorld(session::Gunman) {
        actor::ActorData data;
        std::vector<actor::ItemDef> items = {weapon(10, WeaponKind::Katana, "Katana"),
                                             weapon(11, WeaponKind::Dagger, "Dagger"),
                                             weapon(12, WeaponKind::DoubleKatana, "Twins")};
        for (std::uint32_t id = 20; id < 30; ++id)
            items.push_back(weapon(id, WeaponKind::Pistol, "Gun " + std::to_string(id)));
        data.catalogue = catalogue(items);
        w.insert_resource(std::move(data));
        w.insert_resource(game::Arsenal{std::move(arsenal)});
        w.insert_resource(modes::GunmanSeed{});
    }
    std::uint32_t state() { return w.resource<modes::GunmanSeed>()->state; }
};

std::vector<std::uint32_t> full_arsenal() {
    std::vector<std::uint32_t> a = {10, 11, 12};
    for (std::uint32_t id = 20; id < 30; ++id) a.push_back(id);
    return a;
}

TEST(Gunman, ArmsNewcomersAndTheRevivedWithABladeAndAGunInHand) {
    Gunman g(full_arsenal());
    const Entity a = g.character("A");
    const Entity b = g.character("B");
    g.sys.run();
    const auto equips = g.sent<game::Equip>();
    ASSERT_EQ(equips.size(), 2u);
    // From 0x9E3779B9: blade 0 and gun 8 for the first, blade 1 and gun 0 for the second.
    EXPECT_EQ(equips[0].target, a);
    EXPECT_EQ(equips[0].items[0].item, 10u);
    EXPECT_EQ(equips[0].items[1].item, 28u);
    EXPECT_EQ(equips[1].target, b);
    EXPECT_EQ(equips[1].items[0].item, 11u);
    EXPECT_EQ(equips[1].items[1].item, 20u);
    for (const game::Equip& e : equips) {
        EXPECT_EQ(e.items.size(), 2u);
        EXPECT_EQ(e.slot, 1u);  // the gun
        EXPECT_FALSE(e.items[0].rounds);
    }

    g.sys.run();  // nothing new: the generator rests
    EXPECT_TRUE(g.sent<game::Equip>().empty());
    const std::uint32_t rested = g.state();
    g.sys.run();
    EXPECT_EQ(g.state(), rested);

    // Revived, and in the same frame a newcomer that was revived too: three draws of two.
    g.w.insert(a, game::Dead{0.0f});
    g.w.remove<game::Dead>(a);
    const Entity c = g.character("C");
    g.w.insert(c, game::Dead{0.0f});
    g.w.remove<game::Dead>(c);
    g.sys.run();
    const auto again = g.sent<game::Equip>();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].target, c);
    EXPECT_EQ(again[1].target, a);
    EXPECT_EQ(again[2].target, c);
}

TEST(Gunman, AListWithoutBladesOrGunsArmsNobody) {
    Gunman g({20, 21, 22});
    g.character("A");
    g.sys.run();
    EXPECT_TRUE(g.sent<game::Equip>().empty());
    EXPECT_EQ(g.state(), 0x9E3779B9u);  // seeded, never advanced
}

}  // namespace
}  // namespace modes_test
