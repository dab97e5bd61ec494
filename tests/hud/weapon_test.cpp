// The weapon box: the ammunition rules over a table of magazines, the box filled from a loadout,
// the touch layout, and the key labels it shows.
#include <gtest/gtest.h>

#include "controls/controls.hpp"
#include "hud/weapon/weapon.hpp"
#include "profile/tables.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::weapon;
using engine::Entity;

namespace {

// Builds the least definition these tests need: type, weapon kind and magazine size, with every
// other field left at its default. A null name leaves the display name as it was constructed.
actor::ItemDef item(const char* type, actor::WeaponKind kind, std::uint32_t magazine,
                    const char* name = nullptr) {
    actor::ItemDef d;
    d.type = type;
    // The weapon part is optional and starts empty, so it has to be given a value before its
    // fields are set through the arrow.
    d.weapon = actor::WeaponDef{};
    d.weapon->kind = kind;
    d.weapon->magazine = magazine;
    if (name) d.display_name = name;
    return d;
}

}  // namespace

// Each row gives the item, loaded rounds, spare rounds and reload flag, then the expected flags
// and text. A gun is low at or below a quarter of its magazine, rounded up, so 8 of 30 is low and
// 9 is not. Being low does not by itself bring up the line: 5 loaded with no spare stays silent,
// while an empty magazine or a running reload speaks up. The katana ignores its reload flag, and a
// null item gives the same blank result.
TEST(WeaponBox, AmmunitionRulesForATableOfMagazines) {
    const actor::ItemDef rifle = item("range", actor::WeaponKind::Rifle, 30);
    const actor::ItemDef one = item("range", actor::WeaponKind::Rocket, 1);
    const actor::ItemDef katana = item("melee", actor::WeaponKind::Katana, 0);
    const struct {
        const actor::ItemDef* item;
        std::uint32_t loaded, spare;
        bool reloading;
        bool gun, low, line;
        const char* state;
    } cases[] = {
        {&rifle, 30, 90, false, true, false, false, ""},
        {&rifle, 8, 90, false, true, true, true, "LOW AMMO · RELOAD"},  // 8 = ceil(30 / 4)
        {&rifle, 9, 90, false, true, false, false, ""},
        {&rifle, 0, 90, false, true, true, true, "NO AMMO · RELOAD"},
        {&rifle, 0, 0, false, true, true, true, "NO AMMO"},
        {&rifle, 5, 0, false, true, true, false, ""},
        {&rifle, 5, 0, true, true, true, true, "RELOADING"},
        {&one, 1, 3, false, true, true, false, ""},  // low but full: no line
        {&katana, 0, 0, true, false, false, false, ""},
        {nullptr, 0, 0, false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        const Shown s = shown_for(c.item, c.loaded, c.spare, c.reloading);
        EXPECT_EQ(s.gun, c.gun) << c.loaded << "/" << c.spare;
        EXPECT_EQ(s.low, c.low) << c.loaded << "/" << c.spare;
        EXPECT_EQ(s.line, c.line) << c.loaded << "/" << c.spare;
        EXPECT_EQ(s.state, c.state) << c.loaded << "/" << c.spare;
    }
    // The counts are the same in both calls, so only the magazine size can change the scale: 30
    // rounds keep full size, 200 shrink to about 0.524.
    EXPECT_FLOAT_EQ(shown_for(&rifle, 1, 1, false).pip_scale, 1.0f);
    const actor::ItemDef big = item("range", actor::WeaponKind::MachineGun, 200);
    EXPECT_FLOAT_EQ(shown_for(&big, 1, 1, false).pip_scale, 440.0f / 840.0f);

    // Without a weapon kind the labels still have fallbacks, which the box shows further down for
    // an item the table does not hold.
    EXPECT_EQ(class_label(std::nullopt), "ITEM");
    EXPECT_EQ(mode_label(std::nullopt), "BLADE");
    using K = actor::WeaponKind;
    const struct {
        K kind;
        const char* cls;
        const char* mode;
    } labels[] = {{K::Katana, "SWORD", "BLADE"}, {K::RevolverX2, "PISTOL", "SEMI"},
                  {K::SmgX2, "SMG", "AUTO"},     {K::Rifle, "RIFLE", "AUTO"},
                  {K::Medikit, "MEDKIT", "USE"}, {K::SpyCase, "CASE", "USE"},
                  {K::Mine, "MINE", "THROW"}};
    for (auto [kind, cls, mode] : labels) {
        EXPECT_EQ(class_label(kind), cls) << int(kind);
        EXPECT_EQ(mode_label(kind), mode) << int(kind);
    }
}

TEST(WeaponBox, FillsFromTheLoadoutAndMovesForTouch) {
    engine::World w;
    actor::ActorData data;
    // The catalogue holds ids 1 and 2 only. The loadout below also carries id 77, to reach the
    // path for an unknown item.
    data.catalogue.items[1] = item("melee", actor::WeaponKind::Katana, 0, "Katana");
    data.catalogue.items[2] = item("range", actor::WeaponKind::Rifle, 30, "Rifle");
    w.insert_resource(std::move(data));
    game::Loadout loadout;
    // Each entry is item id, loaded rounds, spare rounds. The current weapon is a position in this
    // list counted from 0, not an item id, so 1 selects the rifle with 7 loaded and 90 spare.
    loadout.weapons = {{1, 0, 0}, {2, 7, 90}, {77, 0, 0}};
    loadout.current = 1;
    const Entity me = w.spawn(game::Player{}, loadout, actor::Actor{});
    // Every text starts as "old", so a text that update leaves alone can be told from one it
    // clears.
    auto text = [&](std::uint8_t role, std::uint32_t index = 0) {
        return w.spawn(Txt{role, index}, engine::ui::Text{"old"}, engine::ui::TextColor{});
    };
    // Slots are checked by their image colour and pips by their background colour, so one helper
    // gives each part both.
    auto part = [&](std::uint8_t role, std::uint32_t index = 0) {
        return w.spawn(Part{role, index}, engine::ui::Node{}, engine::ui::ImageNode{},
                       engine::ui::BackgroundColor{});
    };
    std::vector<Entity> pips;
    for (std::uint32_t i = 0; i < kPips; ++i) pips.push_back(part(1, i));
    // The loadout fills slots 0 to 2, so slot 3 has no weapon behind it and must end up hidden.
    const Entity slot1 = part(0, 1), slot3 = part(0, 3), ammo = part(3), infinity = part(4),
                 plate = part(5);
    const Entity key0 = text(0, 0), cls2 = text(1, 2), cls4 = text(1, 4), name = text(2),
                 mode = text(3), cls = text(4), count = text(5), spare = text(6), state = text(8),
                 reload = text(7);
    auto sys = test_support::add_system(w, &update);
    sys.run();
    auto read = [&](Entity e) { return w.get<engine::ui::Text>(e)->text; };
    auto shown = [&](Entity e) {
        return w.get<engine::ui::Node>(e)->display == engine::ui::Display::Flex;
    };
    EXPECT_EQ(read(name), "Rifle");
    EXPECT_EQ(read(mode), "AUTO");
    EXPECT_EQ(read(cls), "RIFLE");
    EXPECT_EQ(read(count), "7");
    // 7 rounds are within the low limit of 8 for this magazine, so the count takes its warning
    // colour.
    EXPECT_NEAR(w.get<engine::ui::TextColor>(count)->color.g, 0.702f, 1e-6f);
    EXPECT_EQ(read(spare), "90");
    EXPECT_EQ(read(state), "LOW AMMO · RELOAD");
    EXPECT_EQ(read(reload), "R");   // the default binding of reload
    EXPECT_EQ(read(key0), "1");     // the default binding of melee
    EXPECT_EQ(read(cls2), "ITEM");  // not in the item table
    EXPECT_EQ(read(cls4), "old");   // no slot 4: untouched
    EXPECT_TRUE(shown(slot1));
    EXPECT_FALSE(shown(slot3));
    EXPECT_EQ(w.get<engine::ui::ImageNode>(slot1)->color,
              engine::ui::Color::srgb(1, 0.416f, 0.122f));
    EXPECT_TRUE(shown(ammo) && shown(plate));
    EXPECT_FALSE(shown(infinity));
    // Of all the pips only as many as the magazine holds are shown, here 30. The spent ones are
    // told by an alpha below one half: 30 less 7 loaded leaves 23.
    int on = 0, spent = 0;
    for (Entity p : pips) {
        if (!shown(p)) continue;
        ++on;
        if (w.get<engine::ui::BackgroundColor>(p)->color.a < 0.5f) ++spent;
    }
    EXPECT_EQ(on, 30);
    EXPECT_EQ(spent, 23);

    // A shot: one more pip spent. A pip written by something else is put right at once.
    test_support::edit<game::Loadout>(w, me).weapons[1].loaded = 6;
    sys.run();
    // Hidden pips are left out, so the count is magazine less loaded: 30 - 6 = 24 after the shot.
    auto spent_pips = [&] {
        int n = 0;
        for (Entity p : pips)
            if (shown(p) && w.get<engine::ui::BackgroundColor>(p)->color.a < 0.5f) ++n;
        return n;
    };
    EXPECT_EQ(spent_pips(), 24);
    // The loadout stays the same for this run, so update cannot skip its work on that ground
    // alone; it also has to notice that the nodes and colours no longer match.
    test_support::edit<engine::ui::Node>(w, pips[29]).display = engine::ui::Display::None;
    test_support::edit<engine::ui::BackgroundColor>(w, pips[0]).color = engine::ui::kWhite;
    test_support::edit<engine::ui::ImageNode>(w, slot1).color = engine::ui::kWhite;
    sys.run();
    EXPECT_TRUE(shown(pips[29]));
    EXPECT_EQ(spent_pips(), 24);
    EXPECT_EQ(w.get<engine::ui::ImageNode>(slot1)->color,
              engine::ui::Color::srgb(1, 0.416f, 0.122f));

    w.get_mut<game::Loadout>(me)->current = 2;  // an item the table does not hold
    sys.run();
    // With no definition the name is made from the id and the mode falls back to the one for no
    // weapon kind. The item does not count as a gun, so the infinity sign replaces the ammunition,
    // plate and pips.
    EXPECT_EQ(read(name), "ITEM 77");
    EXPECT_EQ(read(mode), "BLADE");
    EXPECT_TRUE(shown(infinity));
    EXPECT_FALSE(shown(ammo) || shown(plate) || shown(pips[0]));

    // The touch layout: centred at the bottom while touch controls are on, back in the corner.
    engine::ui::Node corner;
    // Only the right offset is set here; the bottom offset of 28 checked at the end is written by
    // the layout system itself.
    corner.right = engine::ui::px(28);
    const Entity box = w.spawn(WeaponBox{}, corner, engine::ui::UiTransform{});
    auto touch = test_support::add_system(w, &touch_layout);
    // The presence of this resource is what switches the touch layout on, and removing it switches
    // back.
    w.insert_resource(game::TouchScreen{});
    touch.run();
    // Left at 50 percent puts the box's left edge on the middle, and the shift by minus half its
    // own width centres it: a 200 pixel box in a 1000 pixel parent spans 400 to 600.
    EXPECT_EQ(w.get<engine::ui::Node>(box)->left, engine::ui::percent(50));
    EXPECT_EQ(w.get<engine::ui::UiTransform>(box)->translation_x, engine::ui::percent(-50));
    const auto moved = test_support::changed_at<engine::ui::Node>(w, box);
    // The tick moves on so that a needless second write would leave a later stamp than the one
    // just saved.
    w.increment_change_tick();
    touch.run();  // already centred: nothing written
    EXPECT_EQ(test_support::changed_at<engine::ui::Node>(w, box), moved);
    w.remove_resource<game::TouchScreen>();
    touch.run();
    EXPECT_EQ(w.get<engine::ui::Node>(box)->right, engine::ui::px(28));
    EXPECT_EQ(w.get<engine::ui::Node>(box)->bottom, engine::ui::px(28));
    // The left offset and the shift must be undone too, or the centring would still act on the box
    // in its corner.
    EXPECT_EQ(w.get<engine::ui::Node>(box)->left, engine::ui::Auto);
    EXPECT_EQ(w.get<engine::ui::UiTransform>(box)->translation_x, engine::ui::px(0));
    EXPECT_EQ(w.get<engine::ui::UiTransform>(box)->translation_y, engine::ui::px(0));
}

TEST(WeaponBox, KeyLabels) {
    using profile::Binding;
    // An unknown key name gives an empty binding, whose label is empty, so a mistyped name fails
    // the comparison in its row.
    const auto key = [](std::string_view name) {
        const auto i = profile::key_index(name);
        return i ? Binding::key(*i) : Binding::none();
    };
    // Mouse buttons are numbered from 0 in a binding but from 1 in the label.
    const struct {
        Binding b;
        const char* label;
    } labels[] = {{key("KeyW"), "W"},
                  {key("Digit1"), "1"},
                  {key("ArrowLeft"), "LEFT"},
                  {key("ControlLeft"), "L-CTRL"},
                  {key("Space"), "SPACE"},
                  {key("F10"), "F10"},
                  {Binding::mouse(0), "MOUSE 1"},
                  {{Binding::Kind::WheelDown, 0}, "WHEEL DN"},
                  {Binding::none(), ""}};
    for (const auto& [b, label] : labels) EXPECT_EQ(controls::binding_label(b), label) << label;
    // Only the second binding of action 8 is filled in; action 9 keeps both empty and so yields an
    // empty label.
    std::array<profile::BindingPair, 25> bindings{};
    bindings[8].secondary = key("KeyR");
    EXPECT_EQ(key_of(bindings, 8), "R");  // the second binding when the first is empty
    EXPECT_EQ(key_of(bindings, 9), "");
}
