// Map files: write -> archive -> load round trips, lightmaps, dummies, find_map and bad data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "map/map.hpp"
#include "pex/temp_game.hpp"

using namespace vorl;

namespace {

// Copies the characters without a terminating null, so the byte count equals the text length. The
// lightmap offsets further down rely on this: "BM-page-zero" makes an image of 12 bytes and
// "BM-page-one" one of 11.
pex::Bytes as_bytes(std::string_view s) {
    return pex::Bytes(s.begin(), s.end());
}

// A game folder holding one archive "maps.pex", so an entry "a/a.kt" has the key "maps/a/a.kt".
class GameFolder {
public:
    // Packs the files into the archive and opens the folder as a game index. A constructor cannot
    // use the ASSERT macros, which return from the function, so a failed open is recorded with
    // EXPECT and leaves index default-constructed.
    explicit GameFolder(const std::map<std::string, pex::Bytes>& files) {
        std::vector<pex::ArchiveFile> entries;
        // The map hands the entries over sorted by name and without duplicates, so the order in
        // which a test lists its files does not reach the archive.
        for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
        game_.archive("maps.pex", entries);
        auto opened = pex::open(game_.root());
        EXPECT_TRUE(opened.ok()) << opened.error().text;
        if (opened) index = *opened;
    }

    pex::Index index;

private:
    // Held as a member so that the temporary game lives as long as the fixture. As a local of the
    // constructor it would be gone before a test calls load_map with the index.
    pex::test::TempGame game_;
};

// Derives uv from the position, so that vertices at different x or y also differ in uv.
// lightmap_uv stays at its default here and is filled in by sample_map.
map::Vertex vertex(float x, float y, float z) {
    map::Vertex v;
    v.position = {x, y, z};
    v.normal = {0, 0, 1};
    v.uv = {x / 100, y / 100};
    return v;
}

// Two materials, a quad on material 1, a triangle without material, a triangle on material 0,
// two lightmap pages, objects and dummies.
map::Map sample_map() {
    map::Map m;
    // The four flags are split between the two materials: alpha test and two-sided here, opacity
    // and additive on the other. A reader that swaps flags or materials therefore fails the round
    // trip.
    map::Material floor{"floor_mt_con", "floor.bmp"};
    floor.use_alpha_test = true;
    floor.two_sided = true;
    // The ampersand and angle brackets have to be escaped in the map XML and come back unchanged.
    // The missing diffuse map covers the empty optional.
    map::Material glow{"glow & <glass>", std::nullopt};
    glow.use_opacity = true;
    glow.additive = true;
    m.materials = {floor, glow};
    const map::Vertex quad[] = {vertex(0, 0, 0), vertex(100, 0, 0), vertex(100, 100, 0),
                                vertex(0, 100, 0)};
    const map::Vertex tri[] = {vertex(0, 0, 50), vertex(50, 0, 50), vertex(0, 50, 50)};
    // The order of these three loops fixes the vertex ranges that the polygons name: the quad
    // takes 0 to 3, the first triangle 4 to 6, the second 7 to 9.
    for (const auto& v : quad) m.vertices.push_back(v);
    for (const auto& v : tri) m.vertices.push_back(v);
    for (const auto& v : tri) m.vertices.push_back(v);
    // Gives the ten vertices different lightmap coordinates, so a shifted or swapped entry shows
    // up. Vertex 0 gets (0, 1) and vertex 9 gets (0.9, 0.55).
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
        m.vertices[i].lightmap_uv = {0.1f * float(i), 1.0f - 0.05f * float(i)};
    // The fields are material, first vertex, vertex count and lightmap. The ranges follow each
    // other without gaps, 4 + 3 + 3 = 10 vertices, and must be changed together with the vertex
    // list.
    m.polygons = {{1, 0, 4, 1}, {2, 4, 3, 0}, {0, 7, 3, 1}};  // 2 == no material
    // The pages are opaque bytes of different lengths, 12 and 11. The offsets in
    // BadLightmapsAreRefused are worked out from these lengths, so changing a text here moves
    // them.
    m.lightmaps = {as_bytes("BM-page-zero"), as_bytes("BM-page-one")};
    m.objects = {"props_sky.elu", "props_flag.elu"};
    m.dummies = {{"spawn_solo_01", {100, 200, 300}, {0, 1, 0}},
                 {"spawn_npc_melee_01", {-1.5f, 2.25f, 1e6f}, {0.5f, -0.5f, 0}}};
    return m;
}

// Writes the geometry, the XML and, when the map has pages, the lightmaps under the fixed entry
// name arena/arena.kt. In a GameFolder the map is then found as maps/arena/arena.kt.
std::map<std::string, pex::Bytes> map_files(const map::Map& m, std::string_view xml_extra = {}) {
    std::map<std::string, pex::Bytes> files;
    files["arena/arena.kt"] = map::write_kt(m);
    files["arena/arena.kt.xml"] = as_bytes(map::write_map_xml(m, xml_extra));
    if (!m.lightmaps.empty()) files["arena/arena.kt.lm"] = map::write_lm(m);
    return files;
}

// Overwrites four bytes with the value, lowest byte first, so version 2 becomes 2, 0, 0, 0.
// Writing byte by byte lets the offset be unaligned, and at() throws if it lies past the end.
void put_u32(pex::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = std::uint8_t(v >> (8 * i));
}

}  // namespace

TEST(MapLoad, RoundTripThroughArchive) {
    const map::Map written = sample_map();
    GameFolder game(map_files(written));
    // The path is given with capitals and backslashes on purpose. The loaded map must report it in
    // lower case with forward slashes.
    auto loaded = map::load_map(game.index, "Maps\\Arena\\Arena.kt");
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    const map::Map& m = *loaded;

    EXPECT_EQ(m.path, "maps/arena/arena.kt");
    EXPECT_EQ(m.folder, "maps/arena/");
    ASSERT_EQ(m.materials.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& a = m.materials[i];
        const auto& b = written.materials[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.diffuse_map, b.diffuse_map);
        EXPECT_EQ(std::tuple(a.use_opacity, a.use_alpha_test, a.additive, a.two_sided),
                  std::tuple(b.use_opacity, b.use_alpha_test, b.additive, b.two_sided));
    }
    ASSERT_EQ(m.vertices.size(), written.vertices.size());
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        // The comparisons are exact, without a tolerance, so the floats may not lose precision on
        // their way through the file.
        EXPECT_EQ(m.vertices[i].position, written.vertices[i].position);
        EXPECT_EQ(m.vertices[i].normal, written.vertices[i].normal);
        EXPECT_EQ(m.vertices[i].uv, written.vertices[i].uv);
        EXPECT_EQ(m.vertices[i].lightmap_uv, written.vertices[i].lightmap_uv);
    }
    ASSERT_EQ(m.polygons.size(), 3u);
    // The polygon without material (-1 in the file) names the material count.
    const std::uint32_t expect[3][4] = {{1, 0, 4, 1}, {2, 4, 3, 0}, {0, 7, 3, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& p = m.polygons[i];
        EXPECT_EQ(p.material, expect[i][0]);
        EXPECT_EQ(p.first_vertex, expect[i][1]);
        EXPECT_EQ(p.vertex_count, expect[i][2]);
        EXPECT_EQ(p.lightmap, expect[i][3]);
    }
    EXPECT_EQ(m.lightmaps, written.lightmaps);
    EXPECT_EQ(m.objects, written.objects);
    ASSERT_EQ(m.dummies.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m.dummies[i].name, written.dummies[i].name);
        // Dummies travel as decimal text in the XML and must still compare equal. The sample has a
        // negative, a fractional and a large value, 1e6, to try the number formatting.
        EXPECT_EQ(m.dummies[i].position, written.dummies[i].position);
        EXPECT_EQ(m.dummies[i].direction, written.dummies[i].direction);
    }
}

TEST(MapLoad, WithoutLightmapFile) {
    map::Map written = sample_map();
    // Without pages map_files leaves out the .lm entry, while the polygons and vertices in memory
    // keep their lightmap indices and coordinates. The zeros expected after loading show that the
    // geometry file does not carry these values.
    written.lightmaps.clear();
    GameFolder game(map_files(written));
    auto m = map::load_map(game.index, "maps/arena/arena.kt");
    ASSERT_TRUE(m.ok()) << m.error().text;
    EXPECT_TRUE(m->lightmaps.empty());
    for (const auto& p : m->polygons) EXPECT_EQ(p.lightmap, 0u);
    for (const auto& v : m->vertices) EXPECT_EQ(v.lightmap_uv, glm::vec2(0.0f));
}

TEST(MapLoad, FileErrorsNameTheFile) {
    const map::Map m = sample_map();
    auto files = map_files(m);

    struct Case {
        const char* what;
        std::string entry;  // replaced, or removed when `bytes` is empty
        pex::Bytes bytes;
        engine::ErrorKind kind;
        std::string text_start;  // the error text begins with this
    };
    pex::Bytes short_lm = files["arena/arena.kt.lm"];
    // Shortens the data but leaves the counts in the header as they were, so the contents no
    // longer fill what the header promises.
    short_lm.resize(short_lm.size() - 8);
    // An .lm written for a map with one polygon fewer: its own bytes are sound.
    map::Map fewer = m;
    // Dropping the last polygon also frees vertices 7 to 9, hence the resize to 7. The resulting
    // file describes 2 polygons and 7 vertices, and the clash shows when it meets geometry with 3
    // and 10.
    fewer.polygons.pop_back();
    fewer.vertices.resize(7);
    // The expected prefixes differ by source. A missing file is reported by its bare path, bad
    // geometry starts with "kt: ", bad lightmaps with "lm: ", and malformed XML with the path and
    // a colon.
    const Case cases[] = {
        {"no map XML",
         "arena/arena.kt.xml",
         {},
         engine::ErrorKind::NotFound,
         "maps/arena/arena.kt.xml"},
        {"map XML not well-formed", "arena/arena.kt.xml", as_bytes("<MAP><MATERIAL></MAP>"),
         engine::ErrorKind::InvalidData, "maps/arena/arena.kt.xml: "},
        {"no geometry", "arena/arena.kt", {}, engine::ErrorKind::NotFound, "maps/arena/arena.kt"},
        {"geometry of another format", "arena/arena.kt", as_bytes("not a map at all"),
         engine::ErrorKind::InvalidData, "kt: maps/arena/arena.kt: "},
        {"lightmaps cut short", "arena/arena.kt.lm", short_lm, engine::ErrorKind::InvalidData,
         "lm: maps/arena/arena.kt.lm: "},
        {"lightmaps of another geometry", "arena/arena.kt.lm", map::write_lm(fewer),
         engine::ErrorKind::InvalidData, "lm: maps/arena/arena.kt.lm: "},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy of the sound set, so a case breaks one entry and leaves nothing
        // behind for the next.
        auto broken = files;
        if (c.bytes.empty())
            broken.erase(c.entry);
        else
            broken[c.entry] = c.bytes;
        GameFolder game(broken);
        auto loaded = map::load_map(game.index, "maps/arena/arena.kt");
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.what << ": " << loaded.error().text;
        // rfind with position 0 can match at the very start and nowhere else, so this is a
        // starts-with test. Otherwise it returns npos.
        EXPECT_EQ(loaded.error().text.rfind(c.text_start, 0), 0u)
            << c.what << ": " << loaded.error().text;
    }
}

TEST(MapFind, NamingRule) {
    // One byte of junk is enough as content, because find_map picks a map by entry names and does
    // not need the file to parse.
    const pex::Bytes x = as_bytes("x");
    GameFolder game({{"arena/zeta.kt", x},
                     {"arena/arena.kt", x},
                     {"arena/alpha.kt", x},
                     {"two/b.kt", x},
                     {"two/a.kt", x},
                     {"two/a.kt.xml", x},
                     {"deep/sub/deep.kt", x},
                     {"short/.kt", x},
                     {"notkt/notkt.kt.lm", x},
                     {"notkt/notkt.ktx", x}});
    struct Case {
        const char* name;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"arena", "maps/arena/arena.kt"},  // <name>.kt wins over the others
        {"ARENA", "maps/arena/arena.kt"},  // names are looked up in lower case
        {"two", "maps/two/a.kt"},          // otherwise the first in byte order
        {"deep", std::nullopt},            // a .kt in a sub-folder does not count
        {"short", "maps/short/.kt"},       // three bytes are enough
        {"notkt", std::nullopt},          {"missing", std::nullopt}, {"", std::nullopt},
    };
    // An unknown folder, an empty name and a folder whose entries merely resemble .kt, such as
    // .ktx and .kt.lm, give an empty optional rather than an error.
    for (const Case& c : cases) EXPECT_EQ(map::find_map(game.index, c.name), c.path) << c.name;
}

TEST(MapXml, DummiesNeedNameAndThreeNumbers) {
    // Ten dummies of which three are usable. The others lack a name, a direction or three finite
    // numbers separated by blanks.
    const std::string xml = R"(<MAP><DUMMYLIST>
      <DUMMY name="ok"><POSITION>1 2 3</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="two numbers"><POSITION>1 2</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="word"><POSITION>1 two 3</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="glued"><POSITION>1,2,3</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="nan"><POSITION>1 nan 3</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="no direction"><POSITION>1 2 3</POSITION></DUMMY>
      <DUMMY name="empty"><POSITION/><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY><POSITION>1 2 3</POSITION><DIRECTION>0 0 1</DIRECTION></DUMMY>
      <DUMMY name="blanks and more"><POSITION>
         -1.5e2	4   5 6 </POSITION><DIRECTION>0 0 0</DIRECTION></DUMMY>
      <GROUP><DUMMY name="nested"><POSITION>7 8 9</POSITION><DIRECTION>1 0 0</DIRECTION></DUMMY></GROUP>
    </DUMMYLIST></MAP>)";
    auto parsed = map::parse_map_xml(xml, "test.kt.xml");
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    // A bad dummy is skipped without failing the parse, and the good ones keep their document
    // order.
    ASSERT_EQ(parsed->dummies.size(), 3u);
    EXPECT_EQ(parsed->dummies[0].name, "ok");
    EXPECT_EQ(parsed->dummies[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(parsed->dummies[1].name, "blanks and more");
    // Line breaks, tabs and repeated blanks separate numbers, exponents are read, and a fourth
    // number is ignored: "-1.5e2 4 5 6" gives (-150, 4, 5).
    EXPECT_EQ(parsed->dummies[1].position, glm::vec3(-150, 4, 5));
    EXPECT_EQ(parsed->dummies[1].direction, glm::vec3(0));
    // The dummy inside GROUP is found too, so the search is not limited to direct children of
    // DUMMYLIST.
    EXPECT_EQ(parsed->dummies[2].name, "nested");
}

TEST(MapXml, MaterialsKeepTheirPlaceAndFlags) {
    const std::string xml = R"(<MAP>
      <MATERIAL name="a"><DIFFUSEMAP>tex\A.BMP</DIFFUSEMAP><ADDITIVE/><USEOPACITY/></MATERIAL>
      <MATERIAL><TWOSIDED></TWOSIDED></MATERIAL>
      <MATERIAL name="c"><DIFFUSEMAP></DIFFUSEMAP><useopacity/></MATERIAL>
      <OBJECT name="Tree.elu"/><OBJECT/><OBJECT name=""/>
    </MAP>)";
    auto parsed = map::parse_map_xml(xml, "test.kt.xml");
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    ASSERT_EQ(parsed->materials.size(), 3u);
    // Binds names to references into the parsed list, which the size check above must precede. The
    // const reference keeps the tuple from std::tie alive to the end of the test.
    const auto& [a, b, c] =
        std::tie(parsed->materials[0], parsed->materials[1], parsed->materials[2]);
    EXPECT_EQ(a.diffuse_map, "tex\\A.BMP");  // as written
    EXPECT_TRUE(a.additive && a.use_opacity && !a.two_sided && !a.use_alpha_test);
    EXPECT_EQ(b.name, "");  // kept, so that later indices stay right
    EXPECT_TRUE(b.two_sided);
    // An element that is present but empty counts as no diffuse map, just like a missing one.
    EXPECT_EQ(c.diffuse_map, std::nullopt);
    EXPECT_FALSE(c.use_opacity);  // flag names are exact
    // Three OBJECT elements yield two names: of the two without a usable name, one leaves an empty
    // string and the other leaves nothing.
    EXPECT_EQ(parsed->objects, (std::vector<std::string>{"Tree.elu", ""}));
}

// Error cases of the geometry reader, each a mutation of a sound file.
TEST(MapKt, BadGeometryIsRefused) {
    const pex::Bytes good = map::write_kt(sample_map());  // 3 polygons, 10 vertices
    // Proves that the unchanged file parses with two materials, so a refusal below comes from the
    // mutation alone.
    ASSERT_TRUE(map::parse_kt(good, 2).ok());
    // Offsets: header 16 bytes; polygon 0 at 16 (material, count), its vertices at 24.
    struct Case {
        const char* what;
        pex::Bytes bytes;
        std::string text;  // part of the error text
    };
    auto with_u32 = [&](std::size_t at, std::uint32_t v) {
        pex::Bytes b = good;
        put_u32(b, at, v);
        return b;
    };
    auto cut = [&](std::size_t n) { return pex::Bytes(good.begin(), good.begin() + n); };
    pex::Bytes longer = good;
    longer.push_back(0);
    // The polygon count sits at offset 8 and the vertex count at 12. The huge counts check that
    // the size calculation does not wrap round to a plausible length. With two materials the file
    // may name 0, 1 or -1, so 2 is already refused, although in memory 2 means no material.
    const Case cases[] = {
        {"empty", {}, "not a geometry file"},
        {"magic", with_u32(0, 0x4b4c5657), "not a geometry file"},
        {"header cut", cut(10), "truncated header"},
        {"version", with_u32(4, 2), "unsupported version 2"},
        {"huge polygon count", with_u32(8, 0xffffffff), "do not fill"},
        {"huge vertex count", with_u32(12, 0x7fffffff), "do not fill"},
        {"one byte more", longer, "do not fill"},
        {"one byte less", cut(good.size() - 1), "do not fill"},
        {"fewer than 3 vertices", with_u32(20, 2), "polygon 0 has 2 vertices, fewer than 3"},
        {"more vertices than remain", with_u32(20, 11), "more than remain"},
        {"material past the list", with_u32(16, 2), "polygon 0 names material 2 of 2"},
        {"material below -1", with_u32(16, 0xfffffffe), "names material -2"},
    };
    for (const Case& c : cases) {
        auto r = map::parse_kt(c.bytes, 2, "x.kt");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData) << c.what;
        // The caller's file name must follow the format tag in the message, whatever the cause.
        EXPECT_EQ(r.error().text.rfind("kt: x.kt: ", 0), 0u) << c.what << ": " << r.error().text;
        EXPECT_NE(r.error().text.find(c.text), std::string::npos)
            << c.what << ": " << r.error().text;
    }
}

TEST(MapLm, BadLightmapsAreRefused) {
    const map::Map m = sample_map();
    const pex::Bytes good = map::write_lm(m);
    ASSERT_TRUE(map::parse_lm(good).ok());
    // Header 20 bytes; image 0 size at 20, its 12 bytes at 24; image 1 size at 36, bytes at 40.
    const std::size_t pages_at = 40 + 11;
    auto with_u32 = [&](std::size_t at, std::uint32_t v) {
        pex::Bytes b = good;
        put_u32(b, at, v);
        return b;
    };
    struct Case {
        const char* what;
        pex::Bytes bytes;
        std::string text;
    };
    // Image 1 starts its size at 24 + 12 = 36. The page numbers follow its 11 bytes at offset 51,
    // so polygon 1 has its page at 55, and with two images page 2 is the first one out of range.
    const Case cases[] = {
        {"magic", with_u32(0, 0), "not a lightmap file"},
        {"header cut", pex::Bytes(good.begin(), good.begin() + 12), "truncated header"},
        {"version", with_u32(4, 7), "unsupported version 7"},
        {"huge image count", with_u32(8, 0xffffffff), "images do not fit"},
        {"image larger than the file", with_u32(36, 0x10000000), "image 1 truncated"},
        {"page past the images", with_u32(pages_at + 4, 2), "polygon 1 names lightmap 2 of 2"},
        {"huge vertex count", with_u32(16, 0xffffffff), "do not fill"},
    };
    for (const Case& c : cases) {
        auto r = map::parse_lm(c.bytes, "x.lm");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData) << c.what;
        EXPECT_EQ(r.error().text.rfind("lm: x.lm: ", 0), 0u) << c.what << ": " << r.error().text;
        EXPECT_NE(r.error().text.find(c.text), std::string::npos)
            << c.what << ": " << r.error().text;
    }
}

TEST(MapLm, LightmapsSetIndicesAndUvs) {
    const map::Map written = sample_map();
    map::Map m = written;
    // Blanks what the lightmap file has to supply. What the checks below find can then come from
    // apply_lightmaps and not from the copy.
    for (auto& v : m.vertices) v.lightmap_uv = {};
    for (auto& p : m.polygons) p.lightmap = 0;
    m.lightmaps.clear();
    auto lm = map::parse_lm(map::write_lm(written));
    ASSERT_TRUE(lm.ok()) << lm.error().text;
    ASSERT_TRUE(map::apply_lightmaps(std::move(*lm), m).ok());
    EXPECT_EQ(m.lightmaps, written.lightmaps);
    EXPECT_EQ(m.polygons[0].lightmap, 1u);
    // The last vertex is checked because it shows that the coordinates were applied up to the end
    // of the list.
    EXPECT_EQ(m.vertices[9].lightmap_uv, written.vertices[9].lightmap_uv);
}
