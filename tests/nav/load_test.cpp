// The match's graph from the map's cache file when it fits the map, else built; one line says
// which.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "level/level.hpp"
#include "pex/temp_game.hpp"

namespace vorl::nav {
namespace {

using test::V;
using Bytes = std::vector<std::uint8_t>;

// A small map: open floor with a low block, its box from the map's vertices (centimetres, Z up),
// its collision file loose in a game folder, and whatever cache a test puts beside it.
struct MapFolder {
    pex::test::TempGame game;
    Bytes col_file;
    col::MapCollision collision;
    level::Level level;

    MapFolder() {
        std::vector<col::Face> file_faces;
        // The faces go out in the file's units and come back through the parser below, so
        // `collision` holds what the written bytes give, and `col_file` keeps those same bytes for
        // the cache checksum.
        for (const col::Face& f : floor_faces())
            file_faces.push_back({col::to_file(f.a), col::to_file(f.b), col::to_file(f.c)});
        col_file = col::write(file_faces);
        collision = *col::parse(col_file);
        game.archive("system.pex", {{"a.txt", pex::test::bytes_of("a")}});
        game.write("maps/t/t.kt.col", col_file);
        level.map.path = "maps/t/t.kt";
        // Two opposite corners are enough to fix the box: (-300, -300, 0) to (300, 300, 200) in
        // centimetres with Z up becomes (-3, 0, -3) to (3, 2, 3) in metres with Y up, which
        // `box()` repeats by hand.
        for (const V corner : {V(-300, -300, 0), V(300, 300, 200)}) {
            map::Vertex v;
            v.position = corner;
            level.map.vertices.push_back(v);
        }
    }
    static test::Faces floor_faces() {
        test::Faces f = test::open_floor(3);
        col::test::box(f, V(1, 0, -1), V(2, 0.8f, 1));
        return f;
    }
    Box box() const { return {V(-3, 0, -3), V(3, 2, 3)}; }
    // `load()` calls this after a test has written or removed its files, so the folder is in its
    // final state when opened.
    void open() { level.data = *pex::open(game.root()); }
    void put_cache(const Bytes& bytes) { game.write("maps/t/t.kt.navcache", bytes); }
    // The expected graph, built anew on every call; comparing it with == relies on equal input
    // giving an equal graph.
    Nav fresh() const { return build_graph(collision, box().min, box().max); }
};

struct Loaded {
    Nav nav;
    std::string log;
};
Loaded load(MapFolder& m) {
    m.open();
    // The capture starts after the folder is opened, so the log holds only what `load_or_build`
    // prints. It must be ended by `GetCapturedStderr` before the next load, as gtest allows one
    // stderr capture at a time.
    testing::internal::CaptureStderr();
    Nav nav = load_or_build(m.level, m.collision);
    return {std::move(nav), testing::internal::GetCapturedStderr()};
}

constexpr const char* box_text = "(map box [-3, 0, -3] .. [3, 2, 3])";
constexpr const char* refused =
    "maps/t/t.kt.navcache: stale or damaged, building the nav instead\n";

TEST(LoadOrBuild, BuildsWithoutACacheAndSaysSo) {
    MapFolder m;
    EXPECT_EQ(map_box(m.level).min, m.box().min);
    EXPECT_EQ(map_box(m.level).max, m.box().max);
    const Loaded r = load(m);
    EXPECT_TRUE(r.nav == m.fresh());
    EXPECT_EQ(r.log.find("stale"), std::string::npos);
    EXPECT_NE(r.log.find("nav: " + std::to_string(r.nav.nodes.size()) + " floor nodes built in "),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(box_text), std::string::npos) << r.log;
}

TEST(LoadOrBuild, AValidCacheGivesTheGraphABuildWould) {
    MapFolder m;
    const Nav built = m.fresh();
    // The checksum covers both the collision file's bytes and the box, so a cache fits only when
    // both match.
    m.put_cache(write_cache(built, cache_crc(m.col_file, m.box())));
    const Loaded r = load(m);
    EXPECT_TRUE(r.nav == built);
    // The graph is the same whether loaded or built, so only this wording shows that the cache was
    // used.
    EXPECT_NE(r.log.find("floor nodes loaded in "), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("stale"), std::string::npos) << r.log;

    // Only a header, with the right checksum: an empty graph, loaded.
    MapFolder e;
    Nav none;
    none.origin_x = -3;
    none.origin_z = -3;
    e.put_cache(write_cache(none, cache_crc(e.col_file, e.box())));
    const Loaded empty = load(e);
    EXPECT_TRUE(empty.nav.nodes.empty());
    EXPECT_NE(empty.log.find("nav: 0 floor nodes loaded in "), std::string::npos) << empty.log;
}

TEST(LoadOrBuild, AGridAboveItsCellCapSaysWhyItIsEmpty) {
    // A floor 9 km across: 18000 x 18000 cells, far above the cap.
    MapFolder m;
    // Only the collision in memory and the vertices grow; 9000 m in 0.5 m cells is 18000 a side,
    // and 18000 squared is the 324000000 in the message.
    m.collision = col::build(test::open_floor(4500.0f));
    m.level.map.vertices.clear();
    for (const V corner : {V(-450000, -450000, 0), V(450000, 450000, 200)}) {
        map::Vertex v;
        v.position = corner;
        m.level.map.vertices.push_back(v);
    }
    const Loaded r = load(m);
    EXPECT_TRUE(r.nav.nodes.empty());
    EXPECT_NE(r.log.find("nav: maps/t/t.kt: the navigation grid would have 324000000 cells, "
                         "above the cap of 67108864 cells"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("nav: 0 floor nodes built in "), std::string::npos) << r.log;

    // Within the cap nothing is said.
    MapFolder fits;
    // The small map needs just 12 x 12 = 144 cells.
    EXPECT_EQ(load(fits).log.find("cap"), std::string::npos);
}

TEST(LoadOrBuild, RefusesAStaleOrDamagedCacheWithAWarningAndBuilds) {
    struct Case {
        const char* what;
        void (*prepare)(MapFolder&);
    };
    const Case cases[] = {
        {"made for another box",
         [](MapFolder& m) {
             Box other = m.box();
             // The graph itself is intact here; half a metre of extra height changes only the
             // checksum.
             other.max.y += 0.5f;
             m.put_cache(write_cache(m.fresh(), cache_crc(m.col_file, other)));
         }},
        {"cut short",
         [](MapFolder& m) {
             Bytes b = write_cache(m.fresh(), cache_crc(m.col_file, m.box()));
             b.resize(b.size() - 4);
             m.put_cache(b);
         }},
        {"a link that leads off the graph",
         [](MapFolder& m) {
             Nav nav = m.fresh();
             // The check guards the `[0][0]` below. On failure it returns from this lambda alone,
             // and the loop over the cases goes on.
             ASSERT_FALSE(nav.links.empty() || nav.links[0].empty());
             // Node indices end at size - 1, so this is the smallest target out of range.
             nav.links[0][0].target = static_cast<std::uint32_t>(nav.nodes.size());
             m.put_cache(write_cache(nav, cache_crc(m.col_file, m.box())));
         }},
        {"no collision file to check it against",
         [](MapFolder& m) {
             m.put_cache(write_cache(m.fresh(), cache_crc(m.col_file, m.box())));
             // The cache is valid, but its checksum can't be confirmed without the file. Building
             // still works, since it uses the collision already in memory.
             std::filesystem::remove(m.game.root() / "maps/t/t.kt.col");
         }},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's files out of the next.
        MapFolder m;
        c.prepare(m);
        const Loaded r = load(m);
        EXPECT_TRUE(r.nav == m.fresh()) << c.what;
        // `rfind` with position 0 matches only at the very start, so the warning has to be the
        // first thing printed; the reason then follows on a line of its own.
        EXPECT_EQ(r.log.rfind(refused, 0), 0u) << c.what << ": " << r.log;
        EXPECT_NE(r.log.find("\nnav: navcache: "), std::string::npos) << c.what << ": " << r.log;
        EXPECT_NE(r.log.find("floor nodes built in "), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace vorl::nav
