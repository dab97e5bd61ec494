// The clan icon table: which entries count, their ids and names, its errors, and the rival clans
// made from the emblem names.
#include <gtest/gtest.h>

#include "clan/clan.hpp"
#include "clan/picture.hpp"
#include "support/sample_data.hpp"

namespace vorl::clan {
namespace {

// Names for the table tests, looked up by each row's NAME once its prefix and spaces are gone. A
// counted row whose key is absent here makes the whole read fail, so a new row needs its string
// added as well. The wolf keeps its bracket, since reading the table does not split names.
const std::map<std::string, std::string> kStrings = {
    {"CLAN_ICON_WOLF", "Wolf (Red)"}, {"CLAN_ICON_BEAR", "Bear"}, {"CLAN_BG_SKY", "Sky"}};

// Builds one row with its fields in a fixed order. The arguments go in unescaped, so a value
// holding an angle bracket or an ampersand would change the markup instead of the field.
std::string entry(const char* visible, const char* emblem, const char* source, const char* name,
                  const char* id, const char* offset = "0") {
    return std::string("<CLANICONINFO><VISIBLE>") + visible + "</VISIBLE><EMBLEM>" + emblem +
           "</EMBLEM><SOURCE>" + source + "</SOURCE><NAME>" + name + "</NAME><ICONID>" + id +
           "</ICONID><OFFSET>" + offset + "</OFFSET></CLANICONINFO>";
}

std::string table(const std::string& rows) {
    return "<?xml version=\"1.0\"?><XML>" + rows + "</XML>";
}

TEST(ClanArt, VisibleEntriesSplitIntoEmblemsAndBackgrounds) {
    // VISIBLE counts only as upper-case TRUE, which drops the bear, and EMBLEM follows the same
    // rule, so the lower-case true makes the sky a background. The file name in SOURCE is matched
    // in either case. Numbers may carry a leading C or a plus sign: C12 reads as 12 and +7 as 7.
    // Keys lose repeated STR: prefixes and outer spaces.
    const std::string rows =
        entry("TRUE", "TRUE", "CLANICON_00.PNG", "STR:STR:CLAN_ICON_WOLF", "C12", "3") +
        entry("true", "TRUE", "clanicon_00.png", "CLAN_ICON_BEAR", "13") +     // not visible
        entry("TRUE", "true", "clanbg_00.png", " CLAN_BG_SKY ", "+7", "11") +  // a background
        "<CLANICONINFO><VISIBLE>FALSE</VISIBLE></CLANICONINFO>";  // skipped before the rest
    auto lists = read_icon_info(table(rows), kStrings);
    ASSERT_TRUE(lists) << lists.error().text;
    ASSERT_EQ(lists->emblems.size(), 1u);
    EXPECT_EQ(lists->emblems[0].name, "Wolf (Red)");
    EXPECT_EQ(lists->emblems[0].id, 12u);
    EXPECT_EQ(lists->emblems[0].offset, 3u);
    ASSERT_EQ(lists->backgrounds.size(), 1u);
    EXPECT_EQ(lists->backgrounds[0].name, "Sky");
    EXPECT_EQ(lists->backgrounds[0].id, 7u);
    EXPECT_EQ(lists->backgrounds[0].offset, 11u);
}

TEST(ClanArt, TableErrorsNameTheirText) {
    // A null error means that the row must be read. CC12 shows that every leading C is dropped,
    // and the error for CCC shows that the text is quoted after the dropping, with nothing left of
    // it. 4294967296 is 2 to the power 32, one more than 32 unsigned bits hold, so it must be
    // refused and not wrap to 0. The SOURCE rows pair an emblem with the background sheet and the
    // reverse.
    struct Case {
        std::string rows;
        const char* error;
    } cases[] = {
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "CC12"), nullptr},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "-12"),
         "claniconinfo.xml: bad number -12"},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "12a"),
         "claniconinfo.xml: bad number 12a"},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", ""),
         "claniconinfo.xml: bad number "},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "CCC"),
         "claniconinfo.xml: bad number "},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "4294967296"),
         "claniconinfo.xml: bad number 4294967296"},
        {entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "1", "x"),
         "claniconinfo.xml: bad number x"},
        {entry("TRUE", "TRUE", "clanbg_00.png", "CLAN_ICON_WOLF", "1"),
         "claniconinfo.xml: unexpected SOURCE clanbg_00.png"},
        {entry("TRUE", "true", "clanicon_00.png", "CLAN_BG_SKY", "1"),
         "claniconinfo.xml: unexpected SOURCE clanicon_00.png"},
        {entry("TRUE", "TRUE", "clanicon_00.png", "ZITEM_NAME_1", "1"),
         "strings.xml: ZITEM_NAME_1 missing"},
        {"<CLANICONINFO><VISIBLE>TRUE</VISIBLE><SOURCE>x</SOURCE></CLANICONINFO>",
         "claniconinfo.xml: <EMBLEM> missing"},
    };
    for (const Case& c : cases) {
        auto lists = read_icon_info(table(c.rows), kStrings);
        if (!c.error) {
            EXPECT_TRUE(lists) << c.rows;
            continue;
        }
        ASSERT_FALSE(lists) << c.rows;
        EXPECT_EQ(lists.error().text, c.error);
    }
    auto empty_strings =
        read_icon_info(table(entry("TRUE", "TRUE", "clanicon_00.png", "CLAN_ICON_WOLF", "1")), {});
    ASSERT_FALSE(empty_strings);
    EXPECT_EQ(empty_strings.error().text, "strings.xml: CLAN_ICON_WOLF missing");
    // The XML parser words this error, so only the file name in front of it is checked. rfind with
    // position 0 can match at the very start alone, which makes it a prefix test.
    auto broken = read_icon_info("<XML><CLANICONINFO>", kStrings);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text.rfind("claniconinfo.xml: ", 0), 0u) << broken.error().text;
}

TEST(ClanArt, OnlyClanStringsAreKeptTheLastOfAnIdWinning) {
    // The second CLAN_ICON_A sits one level deeper, so the search has to go below the root's
    // children, and document order decides which text wins. An STR without an id has no key and is
    // left out, as is an id of another family.
    auto doc = pex::parse_xml(
        "<XML><STR id=\"CLAN_ICON_A\">One</STR><G><STR id=\"CLAN_ICON_A\">Two</STR></G>"
        "<STR id=\"CLAN_BG_B\">Sky</STR><STR id=\"ZITEM_NAME_1\">Katana</STR><STR>x</STR></XML>",
        "system/strings.xml");
    ASSERT_TRUE(doc);
    const auto strings = read_strings(*doc);
    const std::map<std::string, std::string> want = {{"CLAN_ICON_A", "Two"}, {"CLAN_BG_B", "Sky"}};
    EXPECT_EQ(strings, want);
}

TEST(ClanArt, RivalsGroupEmblemsByBaseName) {
    // The two wolves share the name before the bracket and form one clan, so three emblems give
    // two rivals, in order of first appearance. Wolf is at place 0 and takes entry 0 of its two,
    // id 21; Bear is at place 1 in a group of one, and 1 mod 1 is 0, so it takes id 23. Points
    // start at 700 and grow by 50 for the next place.
    const std::vector<IconInfo> emblems = {
        {"Wolf (Red)", 21, 0}, {"Wolf (Blue)", 22, 1}, {"Bear", 23, 2}};
    const std::vector<IconInfo> backgrounds = {{"Sky", 5, 0}};
    const auto rivals = make_rivals(emblems, backgrounds);
    ASSERT_EQ(rivals.size(), 2u);
    EXPECT_EQ(rivals[0].name, "Wolf");
    EXPECT_EQ(rivals[0].emblem, 21u);
    EXPECT_EQ(rivals[0].points, 700u);
    EXPECT_EQ(rivals[0].members, (std::vector<std::string>{"Ash", "Bolt", "Cinder", "Dagger"}));
    EXPECT_EQ(rivals[1].name, "Bear");
    EXPECT_EQ(rivals[1].emblem, 23u);
    EXPECT_EQ(rivals[1].background, 5u);
    EXPECT_EQ(rivals[1].points, 750u);
    EXPECT_EQ(rivals[1].members, (std::vector<std::string>{"Ember", "Falcon", "Gale", "Havoc"}));
    // With no backgrounds to choose from, the id falls back to 0 and the rival is still made.
    EXPECT_EQ(make_rivals(emblems, {})[1].background, 0u);

    // A group of two picks its entry by the clan's place: the second clan takes its entry 1.
    std::vector<IconInfo> many;
    for (std::uint32_t c = 0; c < 14; ++c)
        many.push_back({"Clan" + std::to_string(c) + " (a)", 100 + 2 * c, 0});
    // This row comes last, far from Clan1 (a) with id 102, yet joins its group: fifteen emblems,
    // fourteen clans.
    many.push_back({"Clan1 (b)", 999, 0});
    const auto fourteen = make_rivals(many, backgrounds);
    ASSERT_EQ(fourteen.size(), 14u);
    EXPECT_EQ(fourteen[1].emblem, 999u);  // 1 mod 2
    // Each clan takes four handles in list order. Place 12 starts at handle 48 counted from 0, and
    // place 13 would start at 52, where the list begins again with Ash.
    EXPECT_EQ(fourteen[12].members,
              (std::vector<std::string>{"Quartz", "Ridge", "Shard", "Tundra"}));
    EXPECT_EQ(fourteen[13].members, (std::vector<std::string>{"Ash", "Bolt", "Cinder", "Dagger"}));
}

TEST(ClanArt, PictureCellsOfTenARow) {
    EXPECT_EQ(cell_rect(0), (engine::ui::ImageRect{0, 0, 100, 100}));
    // Offset 13 is column 3 of row 1, as 13 is 1 times 10 plus 3. With cells of 100 by 100 that
    // puts the corner at 300, 100.
    EXPECT_EQ(cell_rect(13), (engine::ui::ImageRect{300, 100, 100, 100}));
    ClanArt art;
    // The ids 4 and 9 differ from the offsets 12 and 2, so a lookup that used the id as the cell
    // would fail here.
    art.emblems = {{"A", 4, 12}};
    art.backgrounds = {{"B", 9, 2}};
    const EmblemBundle known = emblem_bundle(art, 4, 9, 48);
    EXPECT_EQ(known.emblem.rect, cell_rect(12));
    EXPECT_EQ(known.background.rect, cell_rect(2));
    const EmblemBundle unknown = emblem_bundle(art, 5, 1, 48);  // ids no entry carries
    EXPECT_EQ(unknown.emblem.rect, cell_rect(0));
    EXPECT_EQ(unknown.background.rect, cell_rect(0));
}

TEST(ClanArt, SampleDataLoadsAndDamagedDataNamesTheFile) {
    const pex::Index& data = test_support::sample().index;
    engine::Assets<engine::image::Image> images;
    auto art = load_art(data, images);
    ASSERT_TRUE(art) << art.error().text;
    EXPECT_EQ(art->emblems.size(), 7u);  // the hidden row left out
    EXPECT_EQ(art->backgrounds.size(), 4u);
    std::vector<std::string> names;
    for (const Rival& r : art->rivals) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Wolf", "Raven", "Bear", "Viper", "Stag"}));
    const auto* sheet = images.get(art->emblem_sheet);
    ASSERT_NE(sheet, nullptr);
    // Ten cells of 100 pixels fill this width, the layout cell_rect counts on.
    EXPECT_EQ(sheet->width, 1000u);

    // Returns a separate index in which one path has the given bytes and the rest comes from the
    // sample. The shared sample is held by const reference, so one damaged case does not leak into
    // the next.
    const auto damaged = [&](const char* path, std::string bytes) {
        auto contents = std::make_shared<const pex::Bytes>(bytes.begin(), bytes.end());
        return pex::with_overlay(data, {{path, {pex::OverlayKind::Contents, contents}}});
    };
    struct Case {
        pex::Index data;
        std::string error_start;
    } cases[] = {
        {damaged("system/claniconinfo.xml", "<XML><CLANICONINFO>"), "claniconinfo.xml: "},
        {damaged("interface/loadable/clanbg_00.png", "not a picture"),
         "interface/loadable/clanbg_00.png: cannot decode"},
        {pex::with_overlay(data, {{"system/claniconinfo.xml", {pex::OverlayKind::NotInPacks, {}}}}),
         ""},
    };
    for (const Case& c : cases) {
        auto broken = load_art(c.data, images);
        ASSERT_FALSE(broken);
        EXPECT_EQ(broken.error().text.rfind(c.error_start, 0), 0u) << broken.error().text;
    }
}

}  // namespace
}  // namespace vorl::clan
