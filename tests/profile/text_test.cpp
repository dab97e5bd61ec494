/*
 * Pins the text form of a profile: one key=value line per setting, written by serialize and read
 * by parse. Tests go from a Profile to text and back, or from raw text to the line it becomes.
 * parse gives either a complete profile, with defaults for keys the text leaves out, or one error
 * naming the fault, and it can also list keys set more than once. The small helpers pick single
 * lines out of the written text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "engine/input.hpp"
#include "gfx/settings/settings.hpp"
#include "profile/profile.hpp"
#include "profile/tables.hpp"

using namespace vorl;
using profile::Binding;
using profile::Profile;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline yields no extra empty entry after a final newline, so the result has one entry per
    // written line.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The "=" is part of the comparison, so asking for mouse_accel does not match mouse_accel_cap. A
// key without a line gives "<missing>", which tells it apart from a key with an empty value.
std::string value_of(const std::string& text, const std::string& key) {
    for (const auto& l : lines_of(text))
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return "<missing>";
}

// Every field away from its default.
Profile everything_changed() {
    // A new profile field needs a non-default value here: if serialize or parse forgot it, the
    // round trip would otherwise still compare equal. Several numbers sit at the top of their
    // type, such as 18446744073709551615 for experience, so a narrower type on either side would
    // show.
    Profile p = profile::default_profile();
    p.name = "Mia Lee";
    p.woman = true;
    p.look = *character::parse_look("3,0,12,1,1,2;0,0,40,0,0,255");
    p.xp = 18446744073709551615ull;
    p.bounty = 4294967295u;
    p.medals = 7;
    p.owned = {5, 2010000, 2050000, 4000001};
    p.equipped = {2010000, 2050000, 0, 7, 8, 9, 10, 11, 12};
    p.quest_items = {{5001, 2}, {5002, 4294967295u}};
    p.rented = {{4000001, 1700000000}, {7, 18446744073709551615ull}};
    p.options = {false, true, true, false, true, false, false, true};
    p.clan = clan::ClanRecord{"Ravens", {"Mia", "Tom"}, 3, 1, 40, 5, 2};
    auto& c = p.controls;
    // Between them the three rows use keys, mouse buttons, both wheel directions and an empty
    // secondary binding, so each written form has to read back.
    c.bindings[0] = {Binding::key(*profile::key_index("IntlBackslash")), Binding::mouse(4)};
    c.bindings[6] = {Binding{Binding::Kind::WheelDown, 0}, Binding::none()};
    c.bindings[24] = {Binding::mouse(2), Binding{Binding::Kind::WheelUp, 0}};
    c.mouse_sens = 2.5f;
    c.mouse_vertical = 0.75f;
    c.mouse_accel = 0.3f;
    c.mouse_accel_cap = 3.5f;
    c.mouse_invert = true;
    c.mouse_raw = false;
    auto& g = p.graphics;
    // The value has an equals sign of its own, so a line may be split at its first one only.
    g.audio_out = "Speakers (A=B)";
    g.sliders = gfx::preset_values(gfx::SLIDERS, 2);
    // Set after the preset, which would otherwise overwrite it.
    g.sliders[0] = -1.7f;
    g.aniso = 16;
    g.fps = 144;
    g.vsync = false;
    g.aa = 1;
    g.tonemap = 6;
    p.dash = {0.25f, 6, 3};
    p.slash = {1.0f, 4, 2};
    return p;
}

TEST(ProfileText, EveryKeyRoundTrips) {
    const Profile p = everything_changed();
    auto back = profile::parse(profile::serialize(p));
    ASSERT_TRUE(back) << back.error().text;
    // Comparing the profiles finds lost or altered fields; comparing the texts as well shows that
    // a second save would not change the file.
    EXPECT_EQ(*back, p);
    EXPECT_EQ(profile::serialize(*back), profile::serialize(p));
}

// A key binding is stored as its index into the bindable keys: the indexes keep their keys, and
// every bindable key has a name that reads back to its index.
TEST(ProfileText, BindableKeysKeepTheirIndexes) {
    const struct {
        std::uint8_t index;
        const char* name;
    } pinned[] = {{0, "KeyA"},         {26, "Digit0"},   {48, "Numpad0"},
                  {63, "NumpadEnter"}, {73, "CapsLock"}, {94, "IntlBackslash"}};
    for (const auto& k : pinned) {
        EXPECT_EQ(engine::key_name(profile::kBindableKeys[k.index]), k.name);
        // Both directions are pinned, since moving one entry of the table would make an index mean
        // another key.
        EXPECT_EQ(profile::key_index(k.name), k.index) << k.name;
    }
    // Two entries with the same name would fail here: the lookup can give back only one index for
    // both.
    for (std::size_t i = 0; i < profile::kBindableKeys.size(); ++i)
        EXPECT_EQ(profile::key_index(engine::key_name(profile::kBindableKeys[i])), i) << i;
    // Names outside the table yield no index instead of some fallback key.
    EXPECT_FALSE(profile::key_index("Unidentified"));
    EXPECT_FALSE(profile::key_index("F13"));
}

TEST(ProfileText, DefaultsAreWrittenInKeyOrder) {
    Profile p = profile::default_profile();
    p.name = "Player";
    const std::string text = profile::serialize(p);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    std::vector<std::string> keys;
    // The key ends at the first "=", so values with further ones do no harm here.
    for (const auto& l : lines_of(text)) keys.push_back(l.substr(0, l.find('=')));
    // There is no clan line in this list: a profile without a clan leaves it out, whereas empty
    // lists such as quest_items still get their key.
    std::vector<std::string> want = {"name",   "woman", "look",     "xp",          "bounty",
                                     "medals", "owned", "equipped", "quest_items", "rented"};
    for (const auto& o : profile::kOptions) want.push_back("opt_" + std::string(o.key));
    for (const char* k : {"mouse_sens", "mouse_vertical", "mouse_invert", "mouse_accel",
                          "mouse_accel_cap", "mouse_raw"})
        want.push_back(k);
    for (const auto& r : profile::kBindingRows) want.push_back("bind_" + std::string(r.key));
    for (const char* k : {"gfx_tonemap", "gfx_aa", "gfx_aniso", "gfx_vsync", "gfx_fps"})
        want.push_back(k);
    for (const auto& s : gfx::SLIDERS) want.push_back("gfx_" + std::string(s.key));
    for (const char* k : {"gfx_audio_out", "dash_style", "dash_color", "dash_amount", "slash_style",
                          "slash_color", "slash_amount"})
        want.push_back(k);
    // Comparing whole vectors catches a missing, extra or moved key alike. The expected names come
    // partly from the same tables the game uses, so a new option or slider extends both sides.
    EXPECT_EQ(keys, want);

    // The forms differ by key: woman is written as a word and options as 0 or 1, an empty slot in
    // equipped is 0 and a missing binding is a dash.
    const std::pair<const char*, const char*> values[] = {
        {"woman", "false"},
        {"look", "0,0,0,0,0,0;0,0,0,0,0,0"},
        {"bounty", "20000"},
        {"owned", "2010000,2050000,2100001"},
        {"equipped", "2010000,2050000,2100001,0,0,0,0,0,0"},
        {"quest_items", ""},
        {"opt_hit_sound", "0"},
        {"opt_killcam", "1"},
        {"mouse_accel_cap", "2"},
        {"mouse_raw", "1"},
        {"bind_fire", "MouseLeft,ControlLeft"},
        {"bind_next_weapon", "KeyE,WheelDown"},
        {"bind_sens_up", "BracketRight,-"},
        {"gfx_tonemap", "tony"},
        {"gfx_aa", "msaa4"},
        {"gfx_aniso", "8"},
        {"gfx_exposure", "0.2"},
        {"gfx_contrast", "1.05"},
        {"gfx_fov", "90"},
        {"gfx_explosions", "0.6"},
        {"dash_style", "afterimage"},
        {"slash_style", "arc"},
        {"dash_amount", "0.5"},
    };
    for (auto [key, value] : values) EXPECT_EQ(value_of(text, key), value) << key;
}

// Text that goes in, and the line it must come out as once written back.
TEST(ProfileText, AcceptedLinesAndHowTheyAreWrittenBack) {
    // Readable input is normalised, not kept letter by letter. Numbers are clamped and rounded: a
    // field of view of 93.4 becomes 93, an exposure of 0.26 becomes 0.3 and one of -2.5 stops at
    // -2. Empty list parts are skipped, so "1,,2" still counts as two ids, and sets and maps come
    // back sorted, with the later entry winning for a repeated id. look and outfit change the same
    // field, so their order matters: outfit=4 after a look sets all six parts to 5 and clears the
    // tints.
    struct Case {
        const char* text;
        const char* key;
        const char* written;
    } cases[] = {
        {"bounty=5", "bounty", "5"},
        {"# a comment\r\n\r\n   #x=1\r\nbounty = +7 \r\n", "bounty", "7"},
        {"name = Mia Lee ", "name", "Mia Lee"},
        {"name=", "name", ""},
        {"equipped=1,,2,3,4,5,6,7,8,9", "equipped", "1,2,3,4,5,6,7,8,9"},
        {"owned=5,3,5", "owned", "3,5"},
        {"owned=", "owned", ""},
        {"rented=7:100,7:200", "rented", "7:200"},
        {"quest_items= 9 : 4 ,, 2:1", "quest_items", "2:1,9:4"},
        {"opt_combo=2", "opt_combo", "1"},
        {"opt_combo=0", "opt_combo", "0"},
        {"gfx_fov=93.4", "gfx_fov", "93"},
        {"gfx_hud_scale=5", "gfx_hud_scale", "1.6"},
        {"gfx_exposure=0.26", "gfx_exposure", "0.3"},
        {"gfx_exposure=-.25e1", "gfx_exposure", "-2"},
        {"mouse_sens=0", "mouse_sens", "0.1"},
        {"mouse_sens=1e9", "mouse_sens", "5"},
        // A value that is not a finite number is refused and the value held stays.
        {"mouse_sens=nan", "mouse_sens", "1"},
        {"mouse_accel_cap=3\nmouse_accel_cap=-INF", "mouse_accel_cap", "3"},
        {"gfx_fov=inf", "gfx_fov", "90"},
        {"gfx_exposure=0.5\ngfx_exposure=+Infinity", "gfx_exposure", "0.5"},
        {"bind_fire=KeyF", "bind_fire", "KeyF,-"},
        {"bind_fire=KeyF,KeyG,KeyH", "bind_fire", "KeyF,KeyG"},
        {"bind_fire= - , MouseBack", "bind_fire", "-,MouseBack"},
        {"clan=Ravens|3|1|40|5|2|", "clan", "Ravens|3|1|40|5|2|"},
        {"clan=Ravens|3|1|40|5|2| Mia ,, Tom", "clan", "Ravens|3|1|40|5|2|Mia,Tom"},
        {"look=1,2,3,4,5,6;0,0,300,0,0,0", "look", "1,2,3,4,5,6;0,0,255,0,0,0"},
        {"look=1,1,1,1,1,1;1,1,1,1,1,1\noutfit=4", "look", "5,5,5,5,5,5;0,0,0,0,0,0"},
        {"outfit=none\nlook=0,2,0,0,0,0;0,0,0,0,0,9", "look", "0,2,0,0,0,0;0,0,0,0,0,9"},
        {"gfx_audio_out=Speakers (A=B)", "gfx_audio_out", "Speakers (A=B)"},
        {"gfx_aniso=16\ngfx_fps=240", "gfx_fps", "240"},
        {"dash_color=rainbow", "dash_color", "rainbow"},
        {"slash_amount=-3", "slash_amount", "0"},
        {"\xEF\xBB\xBF"
         "bounty=9",
         "bounty", "9"},
        {"\xC2\xA0xp=3\xE2\x80\x83", "xp", "3"},
    };
    for (const Case& c : cases) {
        auto p = profile::parse(c.text);
        ASSERT_TRUE(p) << c.text << ": " << p.error().text;
        // Reading the key from serialized text rather than from the profile tests rounding,
        // clamping and number formatting together.
        EXPECT_EQ(value_of(profile::serialize(*p), c.key), c.written) << c.text;
    }
}

TEST(ProfileText, KeysSetOnMoreThanOneLineAreToldWithTheLineThatCounts) {
    // This list is used for two calls, so the second one also has to clear what the first left in
    // it.
    std::vector<profile::RepeatedKey> repeated;
    auto p = profile::parse(
        "bounty=5000\nclan=Owls|1|1|0|0|0|\n# bounty=2\n bounty = 1 \r\nclan=Bee|2|2|0|0|0|\n"
        "xp=3\nbounty=7",
        &repeated);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->bounty, 7u);
    EXPECT_EQ(p->clan->name, "Bee");
    const std::vector<profile::RepeatedKey> want = {{"bounty", 3, 1, 7, "bounty=7"},
                                                    {"clan", 2, 2, 5, "clan=Bee|2|2|0|0|0|"}};
    EXPECT_EQ(repeated, want);

    // Keys that change the same field, or one key of a family each, are no repeats.
    ASSERT_TRUE(
        profile::parse("look=1,1,1,1,1,1;0,0,0,0,0,0\noutfit=4\nopt_combo=1\n"
                       "opt_killcam=0\nbind_fire=KeyF\nbind_jump=KeyG",
                       &repeated));
    // outfit after look overrides it without being a repeat, because keys are compared by name and
    // not by the field they change.
    EXPECT_TRUE(repeated.empty());
}

TEST(ProfileText, MalformedLinesNameTheirFault) {
    // Spaces around the "=" are fine for good input but are shown as they stand in most errors,
    // hence "woman " and " maybe". The value of an option is checked before its name: opt_foo=1 is
    // an unknown key, while opt_foo=x is a bad value. Limits are tested one step outside, as with
    // 18446744073709551616 for 64 bits, 4294967296 for a 32-bit count and 256 for an option.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"hello", R"(bad line "hello")"},
        {"bounty=many", R"(bounty: bad value "many")"},
        {"woman = maybe", R"(woman : bad value " maybe")"},
        {"xp=-1", R"(xp: bad value "-1")"},
        {"xp=18446744073709551616", R"(xp: bad value "18446744073709551616")"},
        {"medals=1 2", R"(medals: bad value "1 2")"},
        {"bounty=", R"(bounty: bad value "")"},
        {"foo =1", R"(unknown key "foo ")"},
        {"equipped=1,2,3", "equipped: need 9 ids"},
        {"owned=1,x ,3", R"(owned: bad value "x ")"},
        {"quest_items=9", R"(quest_items: bad item "9")"},
        {"quest_items=9:4294967296", "quest_items: bad count 4294967296"},
        {"rented=a:1", R"(rented: bad value "a")"},
        {"rented=1:", R"(rented: bad value "")"},
        {"opt_combo=true", R"(opt_combo: bad value "true")"},
        {"opt_combo=256", R"(opt_combo: bad value "256")"},
        {"opt_foo=1", R"(unknown key "opt_foo")"},
        {"opt_foo=x", R"(opt_foo: bad value "x")"},
        {"gfx_foo=1", R"(gfx_foo: bad value "1")"},
        {"gfx_aniso=08", R"(gfx_aniso: bad value "08")"},
        {"gfx_tonemap=Tony", R"(gfx_tonemap: bad value "Tony")"},
        {"mouse_invert=true", R"(mouse_invert: bad value "true")"},
        {"mouse_sens=1.5.", R"(mouse_sens: bad value "1.5.")"},
        {"bind_fire=keyf", R"(bind_fire: bad value "keyf")"},
        {"bind_fire=KeyF,Escape", R"(bind_fire: bad value "KeyF,Escape")"},
        {"bind_nothing=KeyF", R"(unknown key "bind_nothing")"},
        {"dash_style=on", R"(dash_style: bad value "on")"},
        {"dash_foo=1", R"(unknown key "dash_foo")"},
        {"clan=Ravens|3|1|40|5|2", "clan: need 7 fields, got 6"},
        {"clan=R|3|1|40|5|2|", R"(clan: bad name "R")"},
        {"clan=Ravens |3|1|40|5|2|", R"(clan: bad name "Ravens ")"},
        {"clan=Ravens|3|1|4x|5|2|", R"(clan: bad number "4x")"},
        {"look=1,2,3,4,5,6", R"(bad look "1,2,3,4,5,6" (six parts ; six tints))"},
        {"look=1,2,3,4,5;1,2,3,4,5,6",
         R"(bad look "1,2,3,4,5;1,2,3,4,5,6" (six parts ; six tints))"},
        {"outfit= 70000 ", R"(outfit: bad value "70000")"},
        {"name=\x01\nbounty=x\ty", "bounty: bad value \"x\\ty\""},
        {"bounty=5\nbroken", R"(bad line "broken")"},
    };
    for (const Case& c : cases) {
        auto p = profile::parse(c.text);
        ASSERT_FALSE(p) << c.text;
        // The whole message is compared, so its wording is part of what these cases fix. parse
        // knows no file name; load_from puts the path in front.
        EXPECT_EQ(p.error().text, c.error) << c.text;
    }
}

TEST(ProfileText, QuotedFormEscapes) {
    EXPECT_EQ(profile::quoted("a\"b\\c\td\re\nf"), R"("a\"b\\c\td\re\nf")");
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. Zero has a short escape, while the delete character is written by its hexadecimal code.
    EXPECT_EQ(profile::quoted(std::string("x\0y\x7f", 4)), R"("x\0y\u{7f}")");
    // Apostrophes and printable letters outside ASCII pass through unchanged.
    EXPECT_EQ(profile::quoted("it's \xC3\xA9"), "\"it's \xC3\xA9\"");
}

// No value may start a line of its own, and separators inside a clan must not move its fields.
TEST(ProfileText, WrittenValuesStayOnTheirLine) {
    Profile p = profile::default_profile();
    // Written raw, the second part would be read as a bounty line and set the bounty to 0. The
    // newline becomes a space, and the one left from the final carriage return is trimmed on
    // reading.
    p.name = "Mia\nbounty=0\r";
    p.graphics.audio_out = "Out\x1b[2J\nxp=9";
    // The bar separates clan fields and the comma separates members, so both are replaced by
    // spaces inside a name. Otherwise "A|B" would add a field and "C,D" would turn one member into
    // two.
    p.clan = clan::ClanRecord{"Ravens", {"A|B", "C,D", "E\nF"}, 1, 2, 3, 4, 5};
    const std::string text = profile::serialize(p);
    auto back = profile::parse(text);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(back->name, "Mia bounty=0");
    EXPECT_EQ(back->bounty, 20000u);
    EXPECT_EQ(back->xp, 0u);
    EXPECT_EQ(back->graphics.audio_out, "Out [2J xp=9");
    ASSERT_TRUE(back->clan);
    EXPECT_EQ(back->clan->members, (std::vector<std::string>{"A B", "C D", "E F"}));
    // The last of the numbers is checked because it would be the one to shift if a name brought in
    // a separator.
    EXPECT_EQ(back->clan->losses, 5u);
}

// Values the reader would refuse are never written.
TEST(ProfileText, UnreadableValuesAreWrittenAsDefaults) {
    Profile p = profile::default_profile();
    // A single refused line fails the whole load, so an unreadable 3 written as it is would cost
    // the player every other setting too. The default 8 is written instead.
    p.graphics.aniso = 3;
    p.graphics.fps = 75;
    p.graphics.sliders[6] = std::numeric_limits<float>::quiet_NaN();
    p.controls.mouse_sens = std::numeric_limits<float>::infinity();
    // A mouse button that has no written form becomes an empty binding, not the default key of
    // that row.
    p.controls.bindings[1].primary = Binding::mouse(9);
    auto back = profile::parse(profile::serialize(p));
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(back->graphics.aniso, 8);
    EXPECT_EQ(back->graphics.fps, 0);
    EXPECT_EQ(back->graphics.sliders[6], 70.0f);  // "0", clamped into the field of view's range
    // Infinity does not return as the default 1 but ends at the low end of the range, the same
    // result as reading mouse_sens=0.
    EXPECT_EQ(back->controls.mouse_sens, 0.1f);
    EXPECT_EQ(back->controls.bindings[1].primary, Binding::none());
}

}  // namespace
