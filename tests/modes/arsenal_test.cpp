// The weapon lists of the modes that arm characters themselves, and what the match entry inserts.
#include "fixture.hpp"

namespace modes_test {
namespace {

using actor::WeaponKind;
using Ids = std::vector<std::uint32_t>;

std::optional<Ids> arsenal_of(std::uint8_t mode, actor::ItemCatalogue c) {
    session::Rules rules;
    rules.mode = mode;
    actor::ActorData data;
    data.catalogue = std::move(c);
    return modes::mode_arsenal(rules, data);
}

TEST(ModeArsenal, GivesEachArmingModeItsListAndTheOthersNone) {
    actor::ItemDef pistol_without_model = weapon(30, WeaponKind::Pistol, "Old pistol");
    actor::ItemCatalogue c = catalogue(
        {weapon(10, WeaponKind::Katana, "Blunt", 1), weapon(31, WeaponKind::Pistol, "Pistol"),
         weapon(40, WeaponKind::Rocket, "Rocket"), weapon(41, WeaponKind::Shotgun, "Shotgun")});
    c.items[30] = pistol_without_model;  // named, but its model is not in the table
    // Kind order 0..12: no katana (damage 1), the pistol that has a model, shotgun, rocket.
    EXPECT_EQ(arsenal_of(session::Gunman, c), (Ids{31, 41, 40}));
    // Gun game: heaviest first.
    EXPECT_EQ(arsenal_of(session::Gungame, c), (Ids{40, 41, 31}));
    EXPECT_EQ(arsenal_of(session::Spy, {}),
              (Ids{2010000, 2050000, 2100001, 2200001, 2200002, 601006, 601003, 601004, 601005}));
    EXPECT_EQ(arsenal_of(session::Gunman, {}), Ids{});  // present, and empty
    for (std::uint8_t mode : {session::Dm, session::Duel, session::Clanwar, session::Training})
        EXPECT_FALSE(arsenal_of(mode, c)) << int(mode);
}

TEST(ModeArsenal, TheMatchEntryInsertsTheListAndTheDieAtHook) {
    ModeWorld m(session::Gunman);
    actor::ActorData data;
    data.catalogue = catalogue({weapon(10, WeaponKind::Katana, "Katana")});
    m.w.insert_resource(std::move(data));
    vorl::phase::Launch launch;
    launch.die_at = 4.5f;
    modes::insert_mode_resources(m.w, launch);
    ASSERT_TRUE(m.w.contains_resource<game::Arsenal>());
    EXPECT_EQ(m.w.resource<game::Arsenal>()->items, Ids{10});
    ASSERT_TRUE(m.w.contains_resource<modes::DieAt>());
    EXPECT_EQ(m.w.resource<modes::DieAt>()->at, 4.5f);

    ModeWorld dm(session::Dm);
    dm.w.insert_resource(actor::ActorData{});
    modes::insert_mode_resources(dm.w, {});
    EXPECT_FALSE(dm.w.contains_resource<game::Arsenal>());
    EXPECT_FALSE(dm.w.contains_resource<modes::DieAt>());
}

}  // namespace
}  // namespace modes_test
