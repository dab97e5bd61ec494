// Content module: what the match characters read besides their models. The character index
// model/character.xml and the two character lists with every part file and the whole clip list
// per motion type; the weapon model table model/weapon.xml with the further weapon models; the
// string table; the world-item table with its models; the effect table. The item table is
// tables_game.cpp, the effect list with its models and textures effects.cpp.
#include <cmath>
#include <sstream>

#include "mkdata.hpp"
#include "mkdata/character_clips.hpp"
#include "mkdata/clan_art.hpp"
#include "mkdata/figures.hpp"
#include "mkdata/menu_tables.hpp"
#include "mkdata/mode_data.hpp"
#include "mkdata/models.hpp"

namespace {

namespace elu = vorl::elu;

using mkdata::material;

using mkdata::one_mesh;
using mkdata::spin_clip;

// ---- further weapons: the grip at the origin, the barrel or blade along +Z ----

mkdata::Bytes dagger() {
    // The first argument of each shape picks a material by its place in the list given to
    // one_mesh: here 0 is the blade and 1 the handle, so reordering that list swaps the textures.
    // The grip runs from z -6 to 5 around the origin, and the guard sits at 5.5, where the grip
    // ends and the blade begins.
    mkdata::Figure f;
    f.tube(1, {0, 0, -6}, {0, 0, 5}, 1.4f, 1.4f, 8);
    f.box(1, {0, 0, 5.5f}, {3, 0.8f, 0.5f});
    f.box(0, {0, 0.2f, 17}, {0.3f, 1.4f, 11});
    return one_mesh(
        "dagger", {material("blade", "katana_blade.png"), material("handle", "katana_handle.tga")},
        f);
}

// The origin stays in the hand, so the body and the barrel lie above it at y 6 and the barrel
// continues forward from z 19 to 26. Both materials reuse picture files that are named for other
// weapons.
mkdata::Bytes smg() {
    mkdata::Figure f;
    f.box(0, {0, 6, 8}, {1.8f, 3, 11});
    f.box(0, {0, 0, 4}, {1.5f, 5, 2});
    f.box(1, {0, 0, 12}, {1.2f, 7, 1.6f});  // the long magazine
    f.tube(1, {0, 6, 19}, {0, 6, 26}, 0.9f, 0.9f, 8);
    return one_mesh("smg", {material("smg", "pistol.dds"), material("magazine", "rifle.jpg")}, f);
}

mkdata::Bytes shotgun() {
    mkdata::Figure f;
    f.box(0, {0, 3, -12}, {2.2f, 4.5f, 11});
    f.box(1, {0, 6, 10}, {2.4f, 3, 12});
    // Barrel and pump overlap a little so that no gap shows between them: the barrel's underside
    // is at 7.5 - 1.6 = 5.9 and the pump's top at 4.5 + 1.9 = 6.4.
    f.tube(1, {0, 7.5f, 20}, {0, 7.5f, 58}, 1.6f, 1.6f, 10);
    f.tube(0, {0, 4.5f, 24}, {0, 4.5f, 44}, 1.9f, 1.9f, 10);  // the pump
    return one_mesh("shotgun",
                    {material("stock", "katana_handle.tga"), material("metal", "pistol.dds")}, f);
}

mkdata::Bytes rocket_launcher() {
    mkdata::Figure f;
    f.tube(0, {0, 10, -40}, {0, 10, 55}, 6, 6, 14);
    // The wider muzzle starts at z 55, exactly where the main tube ends, and on the same axis at y
    // 10. Move both ends together when the length changes.
    f.tube(1, {0, 10, 55}, {0, 10, 62}, 7.5f, 7.5f, 14);
    f.box(1, {0, 2, 0}, {1.5f, 6, 2.5f});
    f.box(1, {-7, 14, 10}, {1.5f, 2, 6});  // the sight
    return one_mesh("rocket", {material("tube", "rifle.jpg"), material("grip", "pistol.dds")}, f);
}

// The handle is placed just under the origin and the case well below it, so the case hangs from
// the hand instead of being held at its middle.
mkdata::Bytes spy_case() {
    mkdata::Figure f;
    f.box(0, {0, -14, 0}, {16, 11, 4});
    f.box(1, {0, -2, 0}, {5, 1, 1});
    return one_mesh("spycase",
                    {material("case", "pistol.dds"), material("handle", "katana_handle.tga")}, f);
}

// ---- world-item models ----

mkdata::Bytes ring(const std::string& node, const std::string& texture, float radius,
                   float height) {
    mkdata::Figure f;
    // The band narrows towards the top by a tenth: with radius 30 the upper edge has 27. The
    // material is two-sided because the viewer also sees the inner face of the far side.
    f.tube(0, {0, 0, 0}, {0, height, 0}, radius, radius * 0.9f, 16, {}, false);
    elu::Material m = material(node, texture);
    m.two_sided = true;
    m.additive = true;
    return one_mesh(node, {m}, f);
}

// The three item boxes differ only in the texture passed here. Centre height and size are both 20,
// and the node is called "crate" for each of them.
mkdata::Bytes crate(const std::string& texture) {
    mkdata::Figure f;
    f.box(0, {0, 20, 0}, {20, 20, 20});
    return one_mesh("crate", {material("crate", texture)}, f);
}

// ---- tables ----

std::string listing_xml(const mkdata::CharacterFiles& c, bool woman) {
    // The folder keeps its trailing slash, and the file names in the list are written relative to
    // it. With the base in "model/man/", "model/man/ani/tumble_f.ani" becomes "ani/tumble_f.ani".
    // The cut is by length alone, so every part and clip has to lie under the base model's folder.
    const std::string folder = c.base.substr(0, c.base.rfind('/') + 1);
    auto local = [&](const std::string& path) { return path.substr(folder.size()); };
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    x << "  <AddBaseModel name=\"" << c.name << "\" filename=\"" << local(c.base) << "\"/>\n";
    for (const std::string& p : c.parts) x << "  <AddParts filename=\"" << local(p) << "\"/>\n";
    // A clip is repeated once per motion type: one with motions 1 and 7 gives two rows that differ
    // only in motion_type, and one with an empty motion list gives none. The sound and gm
    // attributes are left out, not written empty, when a clip has neither.
    for (const mkdata::ClipListing& clip : mkdata::clip_listings(woman)) {
        for (std::uint32_t motion : clip.motions) {
            x << "  <AddAnimation name=\"" << clip.name << "\" filename=\"" << local(clip.file)
              << "\" motion_type=\"" << motion << "\" motion_loop_type=\"" << clip.loop << "\"";
            if (!clip.sound.empty()) x << " sound=\"" << clip.sound << "\"";
            if (clip.gm) x << " gm=\"1\"";
            x << "/>\n";
        }
    }
    x << "</XML>\n";
    return x.str();
}

// The two file names must stay equal to the paths under which add_characters stores the lists,
// since the index is fixed text and nothing ties them together.
constexpr const char* kCharacterIndex = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <AddXml name="heroman1" filename="model/man/heroman1.xml"/>
  <AddXml name="herowoman1" filename="model/woman/herowoman1.xml"/>
</XML>
)";

// One row becomes one AddWeaponElu element. The name is written twice, on the element and on its
// base model; motion is the animation set, which several weapons may share, while type differs in
// every row.
struct WeaponRow {
    const char* name;
    const char* file;
    int motion;
    int type;
};
// Some rows share a model on purpose: the twin blades use the katana, the twin pistols the pistol,
// and the repair kit the medikit. The four throwables share motion 6 and the three items motion 8.
// A row only names its file, so a new model also has to be added to the tree.
constexpr WeaponRow kWeaponTable[] = {
    {"katana01", "model/weapon/katana01.elu", 1, 0},
    {"dagger01", "model/weapon/dagger01.elu", 7, 1},
    {"doublekatana01", "model/weapon/katana01.elu", 13, 2},
    {"katana_spycase", "model/weapon/item/spy_case.elu", 15, 19},
    {"pistol01", "model/weapon/pistol01.elu", 2, 3},
    {"Pistolx2_01", "model/weapon/pistol01.elu", 3, 4},
    {"smg01", "model/weapon/smg01.elu", 10, 7},
    {"shotgun01", "model/weapon/shotgun01.elu", 4, 9},
    {"rifle01", "model/weapon/rifle01.elu", 5, 11},
    {"rocket01", "model/weapon/rocket01.elu", 9, 12},
    {"grenade01", "model/weapon/grenade/grenade01.elu", 6, 13},
    {"flashbang01", "model/weapon/grenade/flashbang01.elu", 6, 14},
    {"smoke01", "model/weapon/grenade/smoke01.elu", 6, 15},
    {"spy_stungrenade", "model/weapon/grenade/spy_stungrenade.elu", 6, 20},
    {"medikit01", "model/weapon/item/medikit01.elu", 8, 16},
    {"repairkit01", "model/weapon/item/medikit01.elu", 8, 18},
    {"spy_landmine", "model/weapon/item/spy_landmine.elu", 8, 21},
};

// Values go into the XML as they are, without escaping, so names and paths in the table have to
// stay free of quotes, ampersands and angle brackets.
std::string weapon_xml() {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    for (const WeaponRow& w : kWeaponTable) {
        x << "  <AddWeaponElu name=\"" << w.name << "\" weapon_motion_type=\"" << w.motion
          << "\" weapon_type=\"" << w.type << "\">\n    <AddBaseModel name=\"" << w.name
          << "\" filename=\"" << w.file << "\"/>\n  </AddWeaponElu>\n";
    }
    x << "</XML>\n";
    return x.str();
}

// These are the base rows only. add_characters joins the rows of the game modes, the menu and the
// clan pictures to them, so a new id here should not repeat one of theirs.
constexpr const char* kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <STR id="ZITEM_NAME_2010000">Katana</STR>
  <STR id="ZITEM_NAME_2010001">Dagger</STR>
  <STR id="ZITEM_NAME_2010002">Twin Blades</STR>
  <STR id="ZITEM_NAME_2050000">Pistol</STR>
  <STR id="ZITEM_NAME_2050001">Twin Pistols</STR>
  <STR id="ZITEM_NAME_2070000">Machine Pistol</STR>
  <STR id="ZITEM_NAME_2080000">Shotgun</STR>
  <STR id="ZITEM_NAME_2100001">Rifle</STR>
  <STR id="ZITEM_NAME_2110000">Rocket Launcher</STR>
  <STR id="ZITEM_NAME_2200001">Frag Grenade</STR>
  <STR id="ZITEM_NAME_2200007">Flash Bang</STR>
  <STR id="ZITEM_NAME_2200010">Smoke Grenade</STR>
  <STR id="ZITEM_NAME_2300001">Medikit</STR>
  <STR id="ZITEM_NAME_2300002">Potion</STR>
  <STR id="ZITEM_NAME_2300003">Repair Kit</STR>
  <STR id="ZITEM_NAME_3000001">Steel Helmet</STR>
  <STR id="ZITEM_NAME_3000002">Padded Vest</STR>
  <STR id="ZITEM_NAME_3000003">Gauntlets</STR>
  <STR id="ZITEM_NAME_3000004">Knee Guards</STR>
  <STR id="ZITEM_NAME_3000005">Boots</STR>
  <STR id="ZITEM_NAME_3000006">Bandana</STR>
  <STR id="ZITEM_NAME_3000007">Visor</STR>
  <STR id="ZITEM_NAME_3000008">Long Coat</STR>
  <STR id="ZITEM_NAME_3000009">Shorts</STR>
  <STR id="ZITEM_NAME_3000010">#none</STR>
  <STR id="ZITEM_NAME_3000011">Short Hair</STR>
  <STR id="ZITEM_NAME_3000012">Plain Shirt</STR>
  <STR id="NPC_NAME_11">Lizard Warrior</STR>
  <STR id="NPC_NAME_12">Skeleton Sorcerer</STR>
  <STR id="NPC_NAME_13">Stone Golem (Boss)</STR>
</XML>
)";

// MODELNAME refers to the name of an AddWorldItemElu entry further down, not to a file: hp,
// medikit01 and hp01 all show hp_box. A new item therefore needs an existing entry or a new one
// with its model. The amount of medikit01 has blanks around the number, so a reader has to accept
// padded values.
constexpr const char* kWorldItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <WORLDITEM name="hp"><TYPE>hp</TYPE><AMOUNT>30</AMOUNT><TIME>30000</TIME><MODELNAME>hp_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="ap"><TYPE>ap</TYPE><AMOUNT>30</AMOUNT><TIME>30000</TIME><MODELNAME>ap_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="bullet"><TYPE>bullet</TYPE><AMOUNT>2</AMOUNT><TIME>20000</TIME><MODELNAME>bullet_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="medikit01"><TYPE>hp</TYPE><AMOUNT> 50 </AMOUNT><TIME>30000</TIME><MODELNAME>hp_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="repairkit01"><TYPE>ap</TYPE><AMOUNT>40</AMOUNT><TIME>30000</TIME><MODELNAME>ap_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="hp01"><TYPE>hp</TYPE><AMOUNT>25</AMOUNT><TIME>30000</TIME><MODELNAME>hp_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="ap01"><TYPE>ap</TYPE><AMOUNT>25</AMOUNT><TIME>30000</TIME><MODELNAME>ap_box</MODELNAME></WORLDITEM>
  <WORLDITEM name="bullet01"><TYPE>bullet</TYPE><AMOUNT>1</AMOUNT><TIME>20000</TIME><MODELNAME>bullet_box</MODELNAME></WORLDITEM>
  <AddWorldItemElu name="baseEffect"><AddBaseModel filename="model/worlditem/base_effect.elu"/><AddAnimation filename="model/worlditem/base_effect.elu.ani"/></AddWorldItemElu>
  <AddWorldItemElu name="hp_box"><AddBaseModel filename="model/worlditem/hp_box.elu"/></AddWorldItemElu>
  <AddWorldItemElu name="ap_box"><AddBaseModel filename="model/worlditem/ap_box.elu"/></AddWorldItemElu>
  <AddWorldItemElu name="bullet_box"><AddBaseModel filename="model/worlditem/bullet_box.elu"/></AddWorldItemElu>
</XML>
)";

// Knockback per effect id, in centimetres.
constexpr const char* kEffects = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <EFFECT id="1" name="knockback_light" knockback="150"/>
  <EFFECT id="2" name="knockback_heavy" knockback="600"/>
  <EFFECT id="3" name="frost" knockback="0"/>
</XML>
)";

// Only fills the tree; a path that is refused or added twice is recorded as an error there and
// does not stop the rest.
void add_characters(mkdata::Tree& tree) {
    tree.add_text("model/character.xml", kCharacterIndex);
    tree.add_text("model/man/heroman1.xml", listing_xml(mkdata::man_files(), false));
    tree.add_text("model/woman/herowoman1.xml", listing_xml(mkdata::woman_files(), true));
    // The clips are first gathered in a local collection, the form add_character_clips fills, and
    // their bytes are then moved into the tree one by one.
    mkdata::Files clips;
    mkdata::add_character_clips(clips);
    for (auto& [path, bytes] : clips) tree.add(path, std::move(bytes));

    tree.add_text("model/weapon.xml",
                  mkdata::modes::with_rows(weapon_xml(), mkdata::modes::kWeaponModelRows));
    tree.add("model/weapon/dagger01.elu", dagger());
    tree.add("model/weapon/smg01.elu", smg());
    tree.add("model/weapon/shotgun01.elu", shotgun());
    tree.add("model/weapon/rocket01.elu", rocket_launcher());
    tree.add("model/weapon/item/spy_case.elu", spy_case());

    // The calls nest, so the base table takes the mode rows first, then the menu rows, then the
    // clan rows.
    tree.add_text(
        "system/strings.xml",
        mkdata::modes::with_rows(
            mkdata::modes::with_rows(mkdata::modes::with_rows(kStrings, mkdata::modes::kStringRows),
                                     mkdata::menu::kStringRows),
            mkdata::clan::kStringRows));
    tree.add_text("system/worlditem.xml", kWorldItems);
    tree.add("model/worlditem/base_effect.elu", ring("base_effect", "flashbang.png", 30, 4));
    // The clip is made for the same name, "base_effect", that ring gives to its mesh node one line
    // above. Rename both together.
    tree.add("model/worlditem/base_effect.elu.ani", elu::write_ani(spin_clip("base_effect", 60)));
    tree.add("model/worlditem/hp_box.elu", crate("medikit.bmp"));
    tree.add("model/worlditem/ap_box.elu", crate("stungrenade.bmp"));
    tree.add("model/worlditem/bullet_box.elu", crate("rifle.jpg"));

    tree.add_text("system/zeffect.xml", kEffects);
}

// Constructing this object enters the function in the registry before main runs. Nothing else
// refers to add_characters, so without it the module would never be called. The name also decides
// its turn and prefixes its error messages.
mkdata::Register r("characters", add_characters);

}  // namespace
