// The item catalogue: what the four tables make of an item, and the one error a bad record
// gives.
#include <gtest/gtest.h>

#include "actor/catalogue/catalogue.hpp"
#include "fixture.hpp"

namespace vorl::actor {
namespace {

using actor_test::Files;
using actor_test::mount;

// One string for each way a display name can turn out: a repeated key, the "#none" marker and an
// element without text. The key MISSING, which an item below asks for, is left out on purpose.
const char* kStrings = R"(<XML>
  <STR id="KATANA">Katana</STR>
  <STR id="HIDDEN">#none</STR>
  <STR id="EMPTY"/>
  <STR id="KATANA">Sword</STR>
</XML>)";

// The first two rows differ in the case of their names and in weapon_type, but their file names
// are the same path once case and slashes are normalised. That is why they count as a harmless
// repeat; two different files under one name are an error. The three spy rows must keep their
// names, because the loader looks them up for the spy items.
const char* kWeapons = R"(<XML>
  <AddWeaponElu name="Katana01" weapon_motion_type="1" weapon_type="0">
    <AddBaseModel filename="Model\Weapon\katana01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="KATANA01" weapon_motion_type="1" weapon_type="7">
    <AddBaseModel filename="model/weapon/katana01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="pistol01" weapon_motion_type="2" weapon_type="3">
    <AddBaseModel filename="model/weapon/pistol01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="medikit01" weapon_motion_type="8" weapon_type="16">
    <AddBaseModel filename="model/weapon/medikit01.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="spy_stungrenade" weapon_motion_type="6" weapon_type="20">
    <AddBaseModel filename="model/weapon/stun.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="spy_landmine" weapon_motion_type="8" weapon_type="21">
    <AddBaseModel filename="model/weapon/mine.elu"/>
  </AddWeaponElu>
  <AddWeaponElu name="katana_spycase" weapon_motion_type="15" weapon_type="19">
    <AddBaseModel filename="model/weapon/case.elu"/>
  </AddWeaponElu>
</XML>)";

// The four stand-ins of the spy items, a medikit and two equipment items.
std::string items(const std::string& extra = {}) {
    // Seven rows that all load. The extra text goes in last, so a bad row is met after the valid
    // ones and a repeated id is the second of its pair. Two flags are spelled to show different
    // rules: slug_output="TRUE" counts as set, limitwall="true" does not.
    return R"(<XML>
  <ITEM id="2010000" name="STR:KATANA" res_sex="a" weapon="katana" damage="+30" delay="500"
        magazine="0" slug_output="false" type="melee" slot="melee" weight="5" mesh_name="KATANA01"
        limitwall="true"/>
  <ITEM id="2050000" name="STR:HIDDEN" res_sex="a" weapon="pistol" damage="18" delay="250"
        magazine="12" maxbullet="48" slug_output="TRUE" type="range" slot="range" weight="3"
        mesh_name="pistol01" limitwall="1" snd_fire="we_pistol_fire"/>
  <ITEM id="2200001" name="STR:MISSING" res_sex="a" weapon="frag" damage="80" delay="1000"
        magazine="3" slug_output="false" type="custom" slot="custom" weight="2"/>
  <ITEM id="2200007" name="Flash" res_sex="a" weapon="flashbang" damage="0" delay="1000"
        magazine="2" slug_output="false" type="custom" slot="custom" weight="2"/>
  <ITEM id="2300001" name="STR:EMPTY" res_sex="a" weapon="medikit" damage="0" delay="1000"
        magazine="1" slug_output="false" type="custom" slot="custom" weight="2"
        mesh_name="medikit01"/>
  <ITEM id="3000001" name="Helmet" res_sex="fa" type="equip" slot="head" weight="1"
        mesh_name="eq_head_head02" res_level="3"/>
  <ITEM id="3000002" name="Coat" res_sex="&#x00e9;" type="equip" slot="chest" weight="1"/>
)" + extra +
           "</XML>";
}

// A complete set of files that loads without error; the tests below break one thing at a time.
// Each weapon model needs its file to be present, but its content is not read here, so "m" is
// enough. The world item sits inside a GROUP and in capitals to show that neither hides it, and
// the amount "x" of the unused row does no harm.
Files tables(const std::string& extra_items = {}) {
    return {{"system/strings.xml", kStrings},
            {"model/weapon.xml", kWeapons},
            {"system/zitem.xml", items(extra_items)},
            {"system/worlditem.xml",
             R"(<XML><GROUP><WORLDITEM name="MEDIKIT01"><AMOUNT> 50 </AMOUNT></WORLDITEM></GROUP>
                <WORLDITEM name="other"><AMOUNT>x</AMOUNT></WORLDITEM></XML>)"},
            {"model/weapon/katana01.elu", "m"},
            {"model/weapon/pistol01.elu", "m"},
            {"model/weapon/medikit01.elu", "m"},
            {"model/weapon/stun.elu", "m"},
            {"model/weapon/mine.elu", "m"},
            {"model/weapon/case.elu", "m"}};
}

// Loads the unchanged tables once and checks every rule of a successful load against that one
// catalogue.
TEST(Catalogue, ReadsItemsWeaponsAndNames) {
    auto c = load_item_catalogue(mount(tables()));
    ASSERT_TRUE(c) << c.error().text;

    // Weapon models by lower-case name; the later of two equal names replaces the earlier.
    ASSERT_TRUE(c->weapon_model("katana01"));
    // The key is lower-case while the stored name keeps the spelling of its row, here the second
    // one.
    EXPECT_EQ(c->weapon_model("katana01")->name, "KATANA01");
    EXPECT_EQ(c->weapon_model("katana01")->weapon_type, 7u);
    EXPECT_EQ(c->weapon_model("katana01")->filename, "model/weapon/katana01.elu");
    // The lookup does not fold its argument, so a caller has to lower-case the name first.
    EXPECT_FALSE(c->weapon_model("Katana01"));

    const ItemDef* katana = c->item(2010000);
    ASSERT_TRUE(katana && katana->weapon);
    EXPECT_EQ(katana->display_name, "Sword");  // the later STR of a key
    // The table says "+30": a leading plus is accepted in numbers.
    EXPECT_EQ(katana->weapon->damage, 30u);
    EXPECT_EQ(katana->weapon->kind, WeaponKind::Katana);
    EXPECT_FALSE(katana->weapon->limitwall);  // only "1" bars wall moves
    EXPECT_FALSE(katana->weapon->slug_output);
    // The item keeps the spelling of its own row, although the model was found under the
    // lower-case key.
    EXPECT_EQ(katana->mesh_name, "KATANA01");

    const ItemDef* pistol = c->item(2050000);
    ASSERT_TRUE(pistol && pistol->weapon);
    EXPECT_FALSE(pistol->display_name);  // "#none"
    // Written as "TRUE" in the table, so this flag is read without regard to case.
    EXPECT_TRUE(pistol->weapon->slug_output);
    EXPECT_TRUE(pistol->weapon->limitwall);
    EXPECT_EQ(pistol->weapon->maxbullet, 48u);
    EXPECT_EQ(pistol->weapon->snd_fire, "we_pistol_fire");
    // An absent optional number stays empty instead of becoming 0, so the two can be told apart.
    EXPECT_FALSE(pistol->weapon->reloadtime);
    EXPECT_FALSE(c->item(2200001)->display_name);  // key not in the strings
    EXPECT_FALSE(c->item(2200007)->display_name);  // no "STR:"
    EXPECT_FALSE(c->item(2300001)->display_name);  // the STR has no text

    // The medikit's amount, found through its model name, trimmed.
    EXPECT_TRUE(c->item(2300001)->weapon->world_item_found);
    EXPECT_EQ(c->item(2300001)->weapon->world_item_amount, 50u);

    // Equipment: no weapon; its model name names no weapon model; the first character counts.
    const ItemDef* helmet = c->item(3000001);
    EXPECT_FALSE(helmet->weapon);
    // The row says "fa"; only the first character is kept.
    EXPECT_EQ(helmet->res_sex, U'f');
    EXPECT_EQ(helmet->res_level, 3u);
    EXPECT_EQ(helmet->type, "equip");
    // The character is held as one code point. In UTF-8 it takes two bytes, so taking the first
    // byte would give a different value.
    EXPECT_EQ(c->item(3000002)->res_sex, U'\u00e9');
    // The row has no res_level, and here absence does mean 0, unlike the optional weapon numbers.
    EXPECT_EQ(c->item(3000002)->res_level, 0u);

    // The spy items: copies with their own names, models and kinds.
    struct Spy {
        std::uint32_t id;
        const char* name;
        const char* mesh;
        WeaponKind kind;
        std::uint32_t magazine;
    } spies[] = {
        {601003, "Frost Bullets", "pistol01", WeaponKind::Pistol, 12},
        {601004, "Stun Grenade", "spy_stungrenade", WeaponKind::Stun, 3},
        {601005, "Antipersonnel Mine", "spy_landmine", WeaponKind::Mine, 1},
        {601006, "Spy Case", "katana_spycase", WeaponKind::SpyCase, 0},
    };
    for (const Spy& s : spies) {
        // Names the item in any failure below, since the same checks run for all four ids.
        SCOPED_TRACE(s.id);
        const ItemDef* item = c->item(s.id);
        ASSERT_TRUE(item && item->weapon);
        EXPECT_EQ(item->id, s.id);
        // The display name is optional; the comparison holds only when it is present and equal.
        EXPECT_EQ(item->display_name, s.name);
        EXPECT_EQ(item->mesh_name, s.mesh);
        EXPECT_EQ(item->weapon->kind, s.kind);
        EXPECT_EQ(item->weapon->magazine, s.magazine);
    }
    EXPECT_EQ(c->items.size(), 11u);
}

TEST(Catalogue, AMedikitWithoutAWorldItemHasNoAmount) {
    Files files = tables();
    // The table is present but has no rows. Removing the file instead would fail the whole load,
    // as a later test checks.
    files["system/worlditem.xml"] = "<XML/>";
    auto c = load_item_catalogue(mount(files));
    ASSERT_TRUE(c) << c.error().text;
    // This flag separates a medikit without a row from one whose row gives 0, since the amount is
    // 0 in both cases.
    EXPECT_FALSE(c->item(2300001)->weapon->world_item_found);
    EXPECT_EQ(c->item(2300001)->weapon->world_item_amount, 0u);
}

// Each case adds one bad row to tables that otherwise load, and expects no catalogue at all, not
// one that lacks the row.
TEST(Catalogue, ABadRecordFailsTheWholeLoad) {
    // The attributes that a valid weapon row needs, except id and damage. Each case supplies those
    // itself, so the field under test is the only thing wrong with the row.
    const std::string weapon =
        R"(name="x" res_sex="a" weapon="katana" delay="1" magazine="1" slug_output="false" )"
        R"(type="melee" slot="melee" weight="1")";
    // The expected texts also fix the order of the checks. The row with weapon="Katana" has no
    // type, slot or weight either, yet the weapon word is what gets reported. Messages name the
    // item only once its id has been read, so the two id cases have no "item 5". The value
    // 4294967296 is one more than a 32-bit number can hold.
    struct Case {
        const char* what;
        std::string item;  // one more ITEM row
        std::string error;
    } cases[] = {
        {"no id", R"(<ITEM name="x" res_sex="a" type="t" slot="s" weight="1"/>)",
         "zitem.xml: <ITEM> missing id"},
        {"minus id", R"(<ITEM id="-5" name="x" res_sex="a" type="t" slot="s" weight="1"/>)",
         "zitem.xml: <ITEM> id=\"-5\" is not a number"},
        {"no name", R"(<ITEM id="5" res_sex="a" type="t" slot="s" weight="1"/>)",
         "zitem.xml: item 5: <ITEM> missing name"},
        {"no res_sex", R"(<ITEM id="5" name="x" type="t" slot="s" weight="1"/>)",
         "zitem.xml: item 5: <ITEM> missing res_sex"},
        {"capital weapon word", R"(<ITEM id="5" name="x" res_sex="a" weapon="Katana"/>)",
         "zitem.xml: item 5: unknown weapon Katana"},
        {"damage with a space", "<ITEM id=\"5\" damage=\" 3\" " + weapon + "/>",
         "zitem.xml: item 5: <ITEM> damage=\" 3\" is not a number"},
        {"minus zero damage", "<ITEM id=\"5\" damage=\"-0\" " + weapon + "/>",
         "zitem.xml: item 5: <ITEM> damage=\"-0\" is not a number"},
        {"damage past 32 bits", "<ITEM id=\"5\" damage=\"4294967296\" " + weapon + "/>",
         "zitem.xml: item 5: <ITEM> damage=\"4294967296\" is not a number"},
        {"weapon without damage", "<ITEM id=\"5\" " + weapon + "/>",
         "zitem.xml: item 5: <ITEM> missing damage"},
        {"bad optional number", "<ITEM id=\"5\" damage=\"1\" maxbullet=\"\" " + weapon + "/>",
         "zitem.xml: item 5: <ITEM> maxbullet=\"\" is not a number"},
        {"no slot", R"(<ITEM id="5" name="x" res_sex="a" type="t" weight="1"/>)",
         "zitem.xml: item 5: <ITEM> missing slot"},
        {"empty res_sex", R"(<ITEM id="5" name="x" res_sex="" type="t" slot="s" weight="1"/>)",
         "zitem.xml: item 5: empty res_sex"},
        {"bad level",
         R"(<ITEM id="5" name="x" res_sex="a" type="t" slot="s" weight="1" res_level="+"/>)",
         "zitem.xml: item 5: <ITEM> res_level=\"+\" is not a number"},
        {"no weight", R"(<ITEM id="5" name="x" res_sex="a" type="t" slot="s"/>)",
         "zitem.xml: item 5: <ITEM> missing weight"},
        {"weapon model unknown", "<ITEM id=\"5\" damage=\"1\" mesh_name=\"Nope\" " + weapon + "/>",
         "item 5: mesh Nope not in weapon.xml"},
        {"duplicate id",
         R"(<ITEM id="2010000" name="x" res_sex="a" type="t" slot="s" weight="1"/>)",
         "zitem.xml: duplicate item id 2010000"},
    };
    for (const Case& c : cases) {
        auto r = load_item_catalogue(mount(tables(c.item)));
        ASSERT_FALSE(r) << c.what;
        // The whole text is compared, so a change of wording in the loader has to be made here as
        // well.
        EXPECT_EQ(r.error().text, c.error) << c.what;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData) << c.what;
    }
}

// Covers the weapon table, the spy items that depend on it, and tables that cannot be read at all.
TEST(Catalogue, ABadWeaponModelOrTableFailsTheLoad) {
    auto with_weapon = [](const std::string& row) {
        Files f = tables();
        // "<XML>" is five characters long, so the row becomes the first child of the root and is
        // met before the valid rows. In the duplicate case both new rows therefore precede
        // pistol01, and the second of them is the one reported.
        f["model/weapon.xml"] = std::string(kWeapons).insert(5, row);
        return f;
    };
    // Each case owns a full set of files. Most rows in it lack several things, and the expected
    // text shows which check comes first: the base model and its file are checked before the
    // motion type, so that case needs a file that exists. A path that is refused is quoted as
    // written, while one that is merely absent is quoted in its normalised form, "A\None.elu" as
    // a/none.elu.
    struct Case {
        const char* what;
        Files files;
        std::string error;
    } cases[] = {
        {"no name", with_weapon(R"(<AddWeaponElu><AddBaseModel filename="a"/></AddWeaponElu>)"),
         "weapon.xml: <AddWeaponElu> missing name"},
        {"no base model", with_weapon(R"(<AddWeaponElu name="k"><Other/></AddWeaponElu>)"),
         "weapon.xml k: no AddBaseModel"},
        {"no file name", with_weapon(R"(<AddWeaponElu name="k"><AddBaseModel/></AddWeaponElu>)"),
         "weapon.xml: <AddBaseModel> missing filename"},
        {"file not mounted",
         with_weapon(
             R"(<AddWeaponElu name="k"><AddBaseModel filename="A\None.elu"/></AddWeaponElu>)"),
         "weapon.xml k: a/none.elu not in VFS"},
        {"path leaving the data set",
         with_weapon(
             R"(<AddWeaponElu name="k"><AddBaseModel filename="model\..\..\x.elu"/></AddWeaponElu>)"),
         "weapon.xml k: model\\..\\..\\x.elu is not a data-set path"},
        {"absolute path",
         with_weapon(R"(<AddWeaponElu name="k"><AddBaseModel filename="/etc/x"/></AddWeaponElu>)"),
         "weapon.xml k: /etc/x is not a data-set path"},
        {"drive",
         with_weapon(R"(<AddWeaponElu name="k"><AddBaseModel filename="C:x.elu"/></AddWeaponElu>)"),
         "weapon.xml k: C:x.elu is not a data-set path"},
        {"no motion type",
         with_weapon(
             R"(<AddWeaponElu name="k" weapon_type="1"><AddBaseModel filename="model/weapon/case.elu"/></AddWeaponElu>)"),
         "weapon.xml: <AddWeaponElu> missing weapon_motion_type"},
        {"conflicting duplicate",
         with_weapon(
             R"(<AddWeaponElu name="PISTOL01" weapon_motion_type="2" weapon_type="3"><AddBaseModel filename="model/weapon/case.elu"/></AddWeaponElu>)"
             R"(<AddWeaponElu name="Pistol01" weapon_motion_type="2" weapon_type="3"><AddBaseModel filename="model/weapon/pistol01.elu"/></AddWeaponElu>)"),
         "weapon.xml: conflicting duplicate Pistol01"},
        {"spy stand-in missing",
         [] {
             Files f = tables();
             const std::string flash = "<ITEM id=\"2200007\"";
             f["system/zitem.xml"].replace(f["system/zitem.xml"].find(flash), flash.size(),
                                           "<ITEM id=\"2200008\"");
             return f;
         }(),
         "zitem.xml: spy item 601005: stand-in 2200007 missing"},
        {"spy model missing",
         [] {
             Files f = tables();
             const std::string mine = "name=\"spy_landmine\"";
             // The model itself stays valid under its new name; only the lookup by the spy item
             // fails.
             f["model/weapon.xml"].replace(f["model/weapon.xml"].find(mine), mine.size(),
                                           "name=\"landmine\"");
             return f;
         }(),
         "spy item 601005: spy_landmine not in weapon.xml"},
        {"table without a root",
         [] {
             Files f = tables();
             // A declaration without any element. The message after the path is the XML parser's
             // own.
             f["system/strings.xml"] = "<?xml version=\"1.0\"?>";
             return f;
         }(),
         "system/strings.xml: XML documents must contain a root element"},
    };
    for (const Case& c : cases) {
        auto r = load_item_catalogue(mount(c.files));
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().text, c.error) << c.what;
    }

    // A missing table fails with the reader's error, the world-item table too.
    auto r = load_item_catalogue(actor_test::without(mount(tables()), "system/worlditem.xml"));
    ASSERT_FALSE(r);
    // Only the path is looked for, because the rest of the text belongs to the reader and not to
    // the catalogue.
    EXPECT_NE(r.error().text.find("system/worlditem.xml"), std::string::npos);
}

// Checks the rounds of a fully loaded weapon and the mapping from weapon kinds to motion types and
// from table words to kinds.
TEST(Catalogue, FullLoadsAndMotionTypes) {
    struct Case {
        std::uint32_t magazine;
        // The maximum includes the loaded magazine: 120 with a magazine of 30 leaves 90 in
        // reserve. Without a maximum the total is four magazines, so 4 * 6 - 6 = 18.
        std::optional<std::uint32_t> maxbullet;
        Rounds full;
    } cases[] = {
        {30, 120, {30, 90}},
        {6, std::nullopt, {6, 18}},  // four magazines in all
        {6, 4, {6, 0}},              // a maximum below the magazine leaves no reserve
        {0, std::nullopt, {0, 0}},
    };
    for (const Case& c : cases) {
        WeaponDef w;
        w.magazine = c.magazine;
        w.maxbullet = c.maxbullet;
        // For a maximum of 4 and a magazine of 6 a plain unsigned subtraction would wrap round to
        // a huge reserve; the expected value is 0.
        const Rounds r = full_rounds(w);
        EXPECT_EQ(r.magazine, c.full.magazine);
        EXPECT_EQ(r.reserve, c.full.reserve) << c.magazine;
    }
    EXPECT_EQ(motion_type_of(WeaponKind::Katana), 1u);
    EXPECT_EQ(motion_type_of(WeaponKind::PistolX2), 3u);
    EXPECT_EQ(motion_type_of(WeaponKind::MachineGun), 4u);
    EXPECT_EQ(motion_type_of(WeaponKind::Rifle), 5u);
    EXPECT_EQ(motion_type_of(WeaponKind::Dagger), 7u);
    EXPECT_EQ(motion_type_of(WeaponKind::SmgX2), 11u);
    EXPECT_EQ(motion_type_of(WeaponKind::SpyCase), 15u);
    EXPECT_EQ(motion_type_of(WeaponKind::Mine), 8u);
    EXPECT_EQ(weapon_kind_of("repairkit"), WeaponKind::RepairKit);
    // The kind Stun exists, but the item table has no such word for it; the spy item is given that
    // kind directly.
    EXPECT_FALSE(weapon_kind_of("stun"));
}

// The classes of the kinds at the borders between them, and what each test of a class takes in.
TEST(WeaponClasses, SortEveryKindOnce) {
    using C = WeaponClass;
    struct Case {
        WeaponKind kind;
        C cls;
        // The expected answers of the four tests. They do not simply follow the class: a rocket
        // launcher is a gun but no firearm, and smoke is thrown but is no grenade, while flashbang
        // and stun are.
        bool melee, firearm, gun, grenade;
    };
    const Case cases[] = {
        {WeaponKind::Katana, C::Blade, true, false, false, false},
        {WeaponKind::DoubleKatana, C::Blade, true, false, false, false},
        {WeaponKind::Pistol, C::Firearm, false, true, true, false},
        {WeaponKind::Rifle, C::Firearm, false, true, true, false},
        {WeaponKind::Rocket, C::Launcher, false, false, true, false},
        {WeaponKind::Frag, C::Thrown, false, false, false, true},
        {WeaponKind::Flashbang, C::Thrown, false, false, false, true},
        {WeaponKind::Smoke, C::Thrown, false, false, false, false},
        {WeaponKind::Medikit, C::Kit, false, false, false, false},
        {WeaponKind::RepairKit, C::Kit, false, false, false, false},
        {WeaponKind::SpyCase, C::Blade, true, false, false, false},
        {WeaponKind::Stun, C::Thrown, false, false, false, true},
        {WeaponKind::Mine, C::Mine, false, false, false, false},
    };
    for (const Case& c : cases) {
        // An enum class does not print as a number by itself, so the value is converted for the
        // failure messages.
        const int k = static_cast<int>(c.kind);
        EXPECT_EQ(weapon_class(c.kind), c.cls) << k;
        EXPECT_EQ(is_melee(c.kind), c.melee) << k;
        EXPECT_EQ(is_firearm(c.kind), c.firearm) << k;
        EXPECT_EQ(is_gun(c.kind), c.gun) << k;
        EXPECT_EQ(is_grenade(c.kind), c.grenade) << k;
    }
}

}  // namespace
}  // namespace vorl::actor
