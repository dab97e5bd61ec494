/*
 * Checks the collision file from bytes to usable geometry. Faces written in file units are parsed
 * back into a metre-scale, Y-up tree, which is then queried by ray, sphere and capsule to show
 * that it works. Damaged copies of one good file must each be refused with a message that says
 * what is wrong. The last tests put such bytes into an archive on disk and load them by map path,
 * so the archive index and the parser are exercised together.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "col/col.hpp"
#include "pex/pex.hpp"
#include "pex/writer.hpp"
#include "shapes.hpp"

namespace vorl::col {
namespace {

using test::V;

// One floor triangle in file units: centimetres, Z up, 2 m above the ground.
const std::vector<Face> file_faces = {{V(0, 0, 200), V(100, 0, 200), V(0, 300, 200)}};

TEST(ColFormat, RoundTripConvertsToMetresYUp) {
    const Bytes bytes = write(file_faces);
    // A 12-byte header (magic, version and face count, 4 bytes each), then 36 bytes per face:
    // three corners of three floats.
    ASSERT_EQ(bytes.size(), 12u + 36u);
    auto col = parse(bytes);
    ASSERT_TRUE(col) << col.error().text;
    EXPECT_EQ(col->face_count, 1u);
    EXPECT_EQ(col->file_size, bytes.size());
    // The checksum covers the whole file, header included.
    EXPECT_EQ(col->file_crc32, crc32(crc32(0, Z_NULL, 0), bytes.data(), bytes.size()));
    // The corner (100, 0, 200) becomes (1, 2, 0) and (0, 300, 200) becomes (0, 2, 3), so the box
    // is flat at y = 2.
    EXPECT_EQ(col->box_min, V(0, 2, 0));
    EXPECT_EQ(col->box_max, V(1, 2, 3));

    // (x, y, z) cm Z up -> (x, z, y) m: the face is a floor at y = 2.
    const auto hit = raycast(*col, V(0.2f, 5, 0.2f), V(0, -1, 0), 10);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit->point.y, 2.0f);
    EXPECT_EQ(to_file(to_world(V(1, 2, 3))), V(1, 2, 3));
}

TEST(ColFormat, EmptyFileHasNoFaces) {
    auto col = parse(write({}));
    ASSERT_TRUE(col) << col.error().text;
    EXPECT_EQ(col->face_count, 0u);
    EXPECT_FALSE(raycast(*col, V(0), V(0, -1, 0), 100));
    // With nothing to collide with, the feet take the full displacement.
    EXPECT_EQ(move_capsule(*col, V(0), V(1, 0, 0), 0.35f, 1.75f).feet, V(1, 0, 0));
}

// Overwrites four bytes of a good file: offset 0 is the magic, 4 the version and 8 the face count.
Bytes patched(std::size_t at, std::uint32_t value) {
    Bytes b = write(file_faces);
    std::memcpy(b.data() + at, &value, 4);
    return b;
}

TEST(ColFormat, BadDataIsRefused) {
    Bytes good = write(file_faces);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes non_finite = good;
    // Skips the header and four floats, which lands on the second corner's middle coordinate.
    std::memcpy(non_finite.data() + 12 + 16, &nan, 4);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* text;
    };
    // The huge count times 36 does not fit in 32 bits, so the size check has to be made in a wider
    // type or it would wrap.
    const Case cases[] = {
        {"empty", {}, "col: truncated header"},
        {"short header", Bytes(good.begin(), good.begin() + 11), "col: truncated header"},
        {"bad magic", patched(0, 0x4c4f4358), "col: not a collision file"},
        {"version", patched(4, 2), "col: unsupported version 2"},
        {"truncated face", truncated, "col: 1 faces need 36 bytes, only 35 remain"},
        {"huge count", patched(8, 0xffffffffu), "col: 4294967295 faces need"},
        {"trailing byte", trailing, "col: 1 bytes after the last face"},
        {"non-finite", non_finite, "col: face 0 has a non-finite coordinate"},
    };
    for (const Case& c : cases) {
        auto col = parse(c.bytes);
        ASSERT_FALSE(col) << c.name;
        EXPECT_EQ(col.error().kind, engine::ErrorKind::InvalidData) << c.name;
        // Searching backwards from position 0 can match only at the start, so the expected text is
        // a prefix and may stop before the computed sizes.
        EXPECT_EQ(col.error().text.rfind(c.text, 0), 0u) << c.name << ": " << col.error().text;
    }
}

// Coordinates at the ends of the float range must build a tree and answer queries, not fault.
TEST(ColFormat, ExtremeCoordinatesAreHarmless) {
    // Scaled to metres the smallest float rounds to zero, so the first two faces shrink to points;
    // 3e38 becomes 3e36, whose square overflows to infinity.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = 3e38f;
    const std::vector<Face> faces = {
        {V(0, tiny, 0), V(tiny, 0, 0), V(0, 0, tiny)},
        {V(0, 0, 0), V(tiny, tiny, 0), V(0, tiny, tiny)},
        {V(-huge, -huge, 0), V(huge, -huge, 0), V(0, huge, 0)},
        {V(-huge, 0, -huge), V(huge, 0, huge), V(0, 0, 100)},
    };
    auto col = parse(write(faces));
    ASSERT_TRUE(col) << col.error().text;
    // The answers of these two queries are not checked; they only have to return.
    raycast(*col, V(0, 1, 0), V(0.3f, -1, 0.1f), 1e30f);
    sweep_sphere(*col, V(0, 1, 0), V(1, -1, 1), 0.25f);
    const CapsuleMove m = move_capsule(*col, V(0, 1, 0), V(0.1f, -0.5f, 0), 0.35f, 1.75f);
    EXPECT_TRUE(std::isfinite(m.feet.x) && std::isfinite(m.feet.y) && std::isfinite(m.feet.z));
}

class ColLoad : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("col_load_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    // Runs after a failed assertion too, so the directory does not outlive the test.
    void TearDown() override { std::filesystem::remove_all(dir); }

    pex::Index mount(std::vector<pex::ArchiveFile> files) {
        auto bytes = pex::write_archive(files);
        EXPECT_TRUE(bytes);
        // The stream is a temporary that closes at the end of this statement, so the archive is
        // fully on disk before it is opened below.
        std::ofstream(dir / "maps.pex", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        auto index = pex::open(dir);
        EXPECT_TRUE(index) << index.error().text;
        return *index;
    }

    std::filesystem::path dir;
};

TEST_F(ColLoad, ReadsBesideTheMapAndNamesTheFileOnBadData) {
    Bytes bad = write(file_faces);
    bad.pop_back();
    const pex::Index index =
        mount({{"arena/arena.kt.col", write(file_faces)}, {"broken/broken.kt.col", bad}});

    // The archive's own name supplies the leading "maps", letter case is ignored, and ".col" is
    // added to the map's path.
    auto col = load(index, "Maps/Arena/arena.kt");
    ASSERT_TRUE(col) << col.error().text;
    EXPECT_EQ(col->face_count, 1u);
    EXPECT_EQ(col->file_size, 48u);

    auto broken = load(index, "maps/broken/broken.kt");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, engine::ErrorKind::InvalidData);
    EXPECT_EQ(broken.error().text,
              "col: maps/broken/broken.kt.col: 1 faces need 36 bytes, only 35 remain");

    // An absent file is told apart from a damaged one by its error kind.
    auto missing = load(index, "maps/none/none.kt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, engine::ErrorKind::NotFound);
}

}  // namespace
}  // namespace vorl::col
