// The generated sample models, clips and textures: they parse, hang together by name, and look
// like what they are meant to be.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <algorithm>
#include <cstring>

#include "elu/elu.hpp"
#include "mkdata/dds.hpp"
#include "mkdata/models.hpp"

namespace elu = vorl::elu;

namespace {

// Generated once, at the first call, and shared by the tests until the program ends. It is handed
// out as const because a change would reach every later test.
const mkdata::Files& files() {
    static const mkdata::Files f = [] {
        mkdata::Files out;
        mkdata::add_models(out);
        mkdata::add_textures(out);
        return out;
    }();
    return f;
}

// Records a failure and returns an empty model instead of null, so callers can go on without a
// null check. Node indices still need their own check, since an empty model has no nodes.
std::shared_ptr<const elu::Model> model(const std::string& path) {
    auto it = files().find(path);
    if (it == files().end()) {
        ADD_FAILURE() << path << " missing";
        return std::make_shared<elu::Model>();
    }
    auto r = elu::parse(it->second);
    if (!r.ok()) {
        ADD_FAILURE() << path << ": " << r.error().text;
        return std::make_shared<elu::Model>();
    }
    return *r;
}

// The same contract as model(), for clips: a failure is recorded and an empty clip comes back.
std::shared_ptr<const elu::Clip> clip(const std::string& path) {
    auto it = files().find(path);
    if (it == files().end()) {
        ADD_FAILURE() << path << " missing";
        return std::make_shared<elu::Clip>();
    }
    auto r = elu::parse_ani(it->second);
    if (!r.ok()) {
        ADD_FAILURE() << path << ": " << r.error().text;
        return std::make_shared<elu::Clip>();
    }
    return *r;
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Column 3 of the node's matrix is its translation. An unknown node is recorded as a failure and
// gives zero, so that nodes is not indexed with -1.
glm::vec3 origin(const elu::Model& m, const std::string& node) {
    const int i = m.find(node);
    EXPECT_GE(i, 0) << node;
    return i < 0 ? glm::vec3(0) : glm::vec3(m.nodes[i].transform[3]);
}

// Mean model-space position of a node's vertices.
glm::vec3 centre(const elu::Model& m, const std::string& node) {
    const int i = m.find(node);
    EXPECT_GE(i, 0) << node;
    // A node without vertices also returns zero here, which keeps the mean from dividing by 0.
    if (i < 0 || m.nodes[i].positions.empty()) return glm::vec3(0);
    glm::vec3 sum(0);
    for (glm::vec3 p : m.nodes[i].positions)
        sum += glm::vec3(m.nodes[i].transform * glm::vec4(p, 1));
    return sum / static_cast<float>(m.nodes[i].positions.size());
}

// Bones looked up by exact name in both base models. Clips and part files refer to bones by name
// too, so a renamed bone breaks that link.
const char* const kSkeleton[] = {
    "Bip01",
    "Bip01 Pelvis",
    "Bip01 Spine",
    "Bip01 Spine1",
    "Bip01 Neck",
    "Bip01 Head",
    "Bip01 L Clavicle",
    "Bip01 R Clavicle",
    "Bip01 L UpperArm",
    "Bip01 R UpperArm",
    "Bip01 L Forearm",
    "Bip01 R Forearm",
    "Bip01 L Hand",
    "Bip01 R Hand",
    "Bip01 L Thigh",
    "Bip01 R Thigh",
    "Bip01 L Calf",
    "Bip01 R Calf",
    "Bip01 L Foot",
    "Bip01 R Foot",
};
// Each word is used twice: as the start of a part file's key, and behind "eq_" as the name of the
// node in that file.
const char* const kSlots[] = {"head", "face", "chest", "hands", "legs", "feet"};

}  // namespace

// Compares a fresh run with the shared one, both paths and contents, so anything random or left
// over from an earlier run shows up.
TEST(Content, GenerationIsDeterministic) {
    mkdata::Files again;
    mkdata::add_models(again);
    mkdata::add_textures(again);
    EXPECT_EQ(again, files());
}

TEST(Content, EveryModelParsesAndNamesTexturesThatExist) {
    int models = 0;
    for (const auto& [path, bytes] : files()) {
        // Stored paths must be in lower case because the texture look-ups below lower the names
        // they search for.
        EXPECT_EQ(path, lower(path));
        if (!path.ends_with(".elu")) continue;
        ++models;
        // Keeps the trailing slash. For a path without one, rfind gives npos, npos + 1 wraps to 0,
        // and the folder is empty.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        const auto parsed = model(path);
        for (const elu::Material& m : parsed->materials) {
            // Textures are named relative to the model's folder and may be written in any case.
            // The main texture has to exist for each material, while the alpha texture may be left
            // empty.
            EXPECT_TRUE(files().count(folder + lower(m.texture))) << path << ": " << m.texture;
            if (!m.alpha_texture.empty()) {
                EXPECT_TRUE(files().count(folder + lower(m.alpha_texture)));
            }
        }
        for (const elu::Node& n : parsed->nodes) {
            for (const elu::Skin& s : n.skin) {
                // The four weights have to add up to 1, or a skinned vertex would be scaled
                // towards or away from the origin.
                EXPECT_NEAR(s.weights.x + s.weights.y + s.weights.z + s.weights.w, 1.0f, 1e-5f);
            }
        }
    }
    // Keeps the test from passing merely because few models, or none, were generated.
    EXPECT_GT(models, 40);
}

TEST(Content, CharactersAreSkinnedPeopleWithSlotsAndAttachPoints) {
    for (const mkdata::CharacterFiles& c : {mkdata::man_files(), mkdata::woman_files()}) {
        SCOPED_TRACE(c.name);
        const auto base = model(c.base);
        for (const char* bone : kSkeleton) EXPECT_GE(base->find(bone), 0) << bone;
        for (const char* attach :
             {"eq_wd_katana", "eq_wr_pistol", "eq_wl_pistol", "eq_wd_rifle", "eq_wd_grenade",
              "eq_wr_blade", "eq_wl_blade", "eq_wd_medikit"}) {
            const int i = base->find(attach);
            ASSERT_GE(i, 0) << attach;
            // Character 4 is the one after "eq_w": 'l' belongs to the left hand, while 'r' and 'd'
            // both belong to the right.
            const std::string hand = attach[4] == 'l' ? "Bip01 L Hand" : "Bip01 R Hand";
            EXPECT_EQ(base->nodes[i].parent, base->find(hand)) << attach;
        }
        // Recognisably a person: head over chest over legs over feet; the left side at +X;
        // about the height of one.
        const glm::vec3 head = centre(*base, "eq_head"), chest = centre(*base, "eq_chest");
        // Compared by the mean of the vertices rather than the node origins, so it is the visible
        // mesh that has to be in the right order.
        const glm::vec3 legs = centre(*base, "eq_legs"), feet = centre(*base, "eq_feet");
        EXPECT_GT(head.y, chest.y);
        EXPECT_GT(chest.y, legs.y);
        EXPECT_GT(legs.y, feet.y);
        EXPECT_GT(origin(*base, "Bip01 L Hand").x, 10.0f);
        EXPECT_LT(origin(*base, "Bip01 R Hand").x, -10.0f);
        // Start values that the first vertex replaces. Without any vertices bottom stays at 1e9
        // and the check near 0 fails.
        float top = 0, bottom = 1e9f;
        for (const elu::Node& n : base->nodes) {
            for (glm::vec3 p : n.positions) {
                top = std::max(top, p.y);
                bottom = std::min(bottom, p.y);
            }
        }
        EXPECT_NEAR(bottom, 0.0f, 1.0f);
        EXPECT_GT(top, 160.0f);
        EXPECT_LT(top, 190.0f);

        // Two or three part files per slot; each dresses its slot with bones of the base.
        for (const char* slot : kSlots) {
            int variants = 0;
            for (const std::string& part : c.parts) {
                // The text after the last dash: a path ending in "-chest01.elu" gives
                // "chest01.elu", which belongs to the slot "chest".
                const std::string key = part.substr(part.rfind('-') + 1);
                if (!key.starts_with(slot) || !key.ends_with(".elu")) continue;
                ++variants;
                const auto p = model(part);
                const int node = p->find(std::string("eq_") + slot);
                // Ends the test at a missing node, since node is used as an index right below.
                ASSERT_GE(node, 0) << part;
                EXPECT_TRUE(p->nodes[node].has_mesh());
                // A part brings its own bone list but moves with the base skeleton, so each of its
                // bones must be found there by name.
                for (const std::string& bone : p->nodes[node].bones) {
                    EXPECT_GE(base->find(bone), 0) << part << " bone " << bone;
                }
            }
            EXPECT_GE(variants, 2) << slot;
            EXPECT_LE(variants, 3) << slot;
        }
    }
}

TEST(Content, ClipsMoveTheRootTheWayTheirNameSays) {
    const auto base = model(mkdata::man_files().base);
    struct Case {
        const char* name;
        glm::vec3 direction;  // of the root's displacement over the clip, zero for none
        bool loops;
    };
    // +Z is forward and +X is the left side, so runL moves along +X and runR along -X. The die
    // clip falls backwards. Jumps and attackS stay in place on the ground.
    const Case cases[] = {
        {"idle", {0, 0, 0}, true},     {"run", {0, 0, 1}, true},    {"runB", {0, 0, -1}, true},
        {"runL", {1, 0, 0}, true},     {"runR", {-1, 0, 0}, true},  {"attack1", {0, 0, 1}, false},
        {"die", {0, 0, -1}, false},    {"jumpU", {0, 0, 0}, false}, {"jumpD", {0, 0, 0}, false},
        {"attackS", {0, 0, 0}, false},
    };
    const auto clips = mkdata::man_files().clips;
    // Together with the search by name below, equal counts mean that no clip is left without a row
    // in the table.
    ASSERT_EQ(clips.size(), std::size(cases));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto it = std::find_if(clips.begin(), clips.end(),
                               [&](const auto& c) { return c.first == k.name; });
        ASSERT_NE(it, clips.end());
        const auto c = clip(it->second);
        EXPECT_GT(c->frames, 0u);
        for (const elu::Track& t : c->tracks) EXPECT_GE(base->find(t.node), 0) << t.node;

        // The root's rest pose stands in when the clip gives no pose for it. Both ends are then
        // the same, and the clip counts as not moving.
        const elu::Pose rest = elu::local_rest(*base, base->find("Bip01"));
        const elu::Pose first = elu::sample(*c, "Bip01", 0, rest).value_or(rest);
        const elu::Pose last = elu::sample(*c, "Bip01", c->seconds(), rest).value_or(rest);
        glm::vec3 moved = last.position - first.position;
        // Only movement over the ground is judged; a jump or a fall may change the height freely.
        moved.y = 0;
        if (k.direction == glm::vec3(0)) {
            EXPECT_LT(glm::length(moved), 1.0f);
        } else {
            // Two separate demands: at least 30 units along the direction, and a cosine above
            // 0.99, which allows about 8 degrees to the side.
            EXPECT_GT(glm::dot(moved, k.direction), 30.0f);
            EXPECT_GT(glm::dot(glm::normalize(moved), k.direction), 0.99f);
        }
        // One-shot clips may end in another pose than they began with.
        if (!k.loops) continue;
        for (const elu::Track& t : c->tracks) {  // the loop closes: same pose at both ends
            const elu::Pose a = elu::sample(t, 0), b = elu::sample(t, c->seconds());
            // The absolute value is needed because q and -q are the same rotation. Positions are
            // left out, since the root of a running clip ends further on.
            EXPECT_NEAR(std::abs(glm::dot(a.rotation, b.rotation)), 1.0f, 1e-5f) << t.node;
        }
    }
}

TEST(Content, WeaponsAndProps) {
    for (const auto& [name, path] : mkdata::weapon_files()) {
        const auto m = model(path);
        const bool gun = name.starts_with("pistol") || name.starts_with("rifle");
        // Checked in both directions: pistols and rifles need the node, and other weapons must not
        // have it.
        EXPECT_EQ(m->find("muzzle_flash") >= 0, gun) << name;
    }
    EXPECT_TRUE(files().count("model/weapon/grenade/grenade01.elu"));
    EXPECT_TRUE(files().count("model/weapon/item/spy_landmine.elu"));

    const auto sky = model("model/props/arena_sky.elu");
    ASSERT_FALSE(sky->nodes.empty());
    EXPECT_TRUE(sky->materials[0].two_sided);

    // The fan's clip sits at the model's path + ".ani" and turns a node of the model.
    const auto fan = model("model/props/fan_spin.elu");
    const auto spin = clip("model/props/fan_spin.elu.ani");
    ASSERT_EQ(spin->tracks.size(), 1u);
    EXPECT_GE(fan->find(spin->tracks[0].node), 0);
    // Frame 15 at 30 frames per second is half a second in. The blades have then turned 45
    // degrees, an average of 90 degrees per second.
    const glm::quat quarter = elu::sample(spin->tracks[0], 15.0f / 30.0f).rotation;
    EXPECT_NEAR(glm::degrees(glm::angle(quarter)), 45.0f, 0.01f);

    // A cloth flag: only its sheet, taller than one unit, wider along x than along z.
    const auto flag = model("model/props/flag_red.elu");
    ASSERT_EQ(flag->nodes.size(), 1u);
    // Inverted start values, so the first vertex sets both corners.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (glm::vec3 p : flag->nodes[0].positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    EXPECT_GE(hi.y - lo.y, 1.0f);
    EXPECT_GT(hi.x - lo.x, hi.z - lo.z);
}

TEST(Content, TexturesDecodeInEveryFormat) {
    std::map<std::string, int> formats;
    for (const auto& [path, bytes] : files()) {
        const std::string ext = path.substr(path.rfind('.') + 1);
        // Models and clips are covered by the tests above; whatever is left counts as a texture.
        if (ext == "elu" || ext == "ani") continue;
        ++formats[ext];
        if (ext == "dds") {
            // A DDS file has 4 magic bytes and a 124-byte header before its pixels. stb_image does
            // not read the format, so only the size and magic are checked here; the block contents
            // are tested further down.
            ASSERT_GE(bytes.size(), 128u);
            EXPECT_EQ(std::memcmp(bytes.data(), "DDS ", 4), 0) << path;
            continue;
        }
        int w = 0, h = 0, n = 0;
        // The 4 asks for RGBA output whatever the file holds, while n receives the file's own
        // channel count.
        stbi_uc* px =
            stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
        EXPECT_NE(px, nullptr) << path;
        EXPECT_GT(w, 0);
        // Also reached when decoding failed, which is fine because freeing null does nothing.
        stbi_image_free(px);
    }
    // A format that never occurred is created with a count of 0 by the look-up, and so fails the
    // check.
    for (const char* ext : {"bmp", "tga", "png", "jpg", "dds"}) EXPECT_GE(formats[ext], 2) << ext;
}

namespace {

// Reference decoding of the DDS blocks, to check the writer against.
std::array<std::uint8_t, 4> dxt_color(const std::uint8_t* block, int k) {
    // Two little-endian 5:6:5 colours open the block. Expanding scales each part to 0..255, so a
    // full red of 31 becomes 31 * 255 / 31 = 255.
    const int c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    auto expand = [](int v) {
        return std::array<int, 3>{(v >> 11 & 31) * 255 / 31, (v >> 5 & 63) * 255 / 63,
                                  (v & 31) * 255 / 31};
    };
    const auto e0 = expand(c0), e1 = expand(c1);
    // Two bits for each of the 16 texels, lowest bits first: texel 5 uses bits 10 and 11. The last
    // byte is widened before the shift so that its top bit does not land in the sign of an int.
    const std::uint32_t bits =
        block[4] | block[5] << 8 | block[6] << 16 | static_cast<std::uint32_t>(block[7]) << 24;
    const int index = bits >> (2 * k) & 3;
    std::array<std::uint8_t, 4> out{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) {
        // Indices 0 and 1 are the end colours, 2 and 3 the points a third and two thirds of the
        // way. Between 255 and 0 they give 170 and 85.
        const int v = index == 0   ? e0[i]
                      : index == 1 ? e1[i]
                      : index == 2 ? (2 * e0[i] + e1[i]) / 3
                                   : (e0[i] + 2 * e1[i]) / 3;
        out[i] = static_cast<std::uint8_t>(v);
    }
    // With the first colour below the second, DXT1 means a palette of three colours plus
    // transparent black, which the formula above does not cover.
    EXPECT_GE(c0, c1);  // four-colour mode (or one flat colour)
    return out;
}

int dxt_alpha(const std::uint8_t* block, int k) {
    const int a0 = block[0], a1 = block[1];
    std::uint64_t bits = 0;
    // Six bytes make 48 bits, three for each texel, so they are gathered in one 64-bit value; an
    // index can straddle two bytes.
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    const int index = static_cast<int>(bits >> (3 * k) & 7);
    if (index == 0) return a0;
    if (index == 1) return a1;
    // Indices 2 to 7 step from the first alpha to the second in sevenths: 2 gives (6 * a0 + a1) /
    // 7 and 7 gives (a0 + 6 * a1) / 7.
    return ((8 - index) * a0 + (index - 1) * a1) / 7;
}

// Reads a 32-bit little-endian number whatever the byte order of the machine. The caller must make
// sure that four bytes follow the offset.
std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(Content, DdsWriterRoundTripsWithinBlockError) {
    mkdata::Image img{8, 8, std::vector<std::uint8_t>(8 * 8 * 4)};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = &img.rgba[(y * 8 + x) * 4];
            // Within a block the colours lie on a line, red rising as green falls.
            p[0] = static_cast<std::uint8_t>(x * 32);
            p[1] = static_cast<std::uint8_t>(255 - x * 32);
            // Blue changes exactly at the border between two blocks, so inside a block it is
            // constant and does not bend the line of colours.
            p[2] = static_cast<std::uint8_t>(x < 4 ? 40 : 200);
            // Alpha rises by rows while red rises by columns, so exchanged axes would show. The
            // largest value, 7 * 36 = 252, still fits a byte.
            p[3] = static_cast<std::uint8_t>(y * 36);
        }
    }
    struct Case {
        mkdata::DdsFormat format;
        const char* four_cc;
        std::size_t block_bytes;
    };
    for (const Case& c :
         {Case{mkdata::DdsFormat::Dxt1, "DXT1", 8}, Case{mkdata::DdsFormat::Dxt5, "DXT5", 16}}) {
        SCOPED_TRACE(c.four_cc);
        const auto dds = mkdata::write_dds(img, c.format, true);
        // The offsets count from the start of the file, magic included, so the header's own size
        // field is at 4.
        EXPECT_EQ(word(dds, 4), 124u);
        EXPECT_EQ(word(dds, 12), 8u);  // height
        EXPECT_EQ(word(dds, 16), 8u);  // width
        EXPECT_EQ(word(dds, 28), 4u);  // mipmaps 8, 4, 2, 1
        EXPECT_EQ(std::memcmp(&dds[84], c.four_cc, 4), 0);
        // The 8 by 8 level takes four blocks, and the levels 4, 2 and 1 take one each, since a
        // block cannot be split. That makes 128 + 7 * 8 = 184 bytes for DXT1 and 240 for DXT5.
        EXPECT_EQ(dds.size(), 128 + (4 + 1 + 1 + 1) * c.block_bytes);
        for (int by = 0; by < 2; ++by) {
            for (int bx = 0; bx < 2; ++bx) {
                // Blocks of the largest level come first, row by row, directly after the header.
                const std::uint8_t* block = &dds[128 + (by * 2 + bx) * c.block_bytes];
                for (int k = 0; k < 16; ++k) {
                    // Texel k runs along the rows of its block: k = 6 is column 2, row 1, which in
                    // the right upper block is pixel (6, 1).
                    const int x = bx * 4 + k % 4, y = by * 4 + k / 4;
                    const std::uint8_t* want = &img.rgba[(y * 8 + x) * 4];
                    // The colour part is the last 8 bytes of a block: offset 0 in DXT1, and offset
                    // 8 in DXT5, where the alpha part comes first.
                    const auto got = dxt_color(block + (c.block_bytes - 8), k);
                    // The tolerance covers the 5:6:5 rounding and the four-step palette, and stays
                    // below the 32 between neighbouring columns.
                    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 24) << x << "," << y;
                    if (c.format == mkdata::DdsFormat::Dxt5) {
                        EXPECT_NEAR(dxt_alpha(block, k), want[3], 10);
                    }
                }
            }
        }
    }
    const auto bgra = mkdata::write_dds(img, mkdata::DdsFormat::Bgra);
    // Without the mipmap argument there is only the top level, at 4 bytes for each pixel: 128 +
    // 256 = 384.
    EXPECT_EQ(bgra.size(), 128u + 8 * 8 * 4);
    EXPECT_EQ(word(bgra, 88), 32u);                         // bits per pixel
    // Pixel 9 is (1, 1), with red 32, blue 40 and alpha 36. All three differ, so a wrong channel
    // order cannot pass.
    EXPECT_EQ(bgra[128 + 4 * 9 + 0], img.rgba[4 * 9 + 2]);  // blue first
    EXPECT_EQ(bgra[128 + 4 * 9 + 2], img.rgba[4 * 9 + 0]);
    EXPECT_EQ(bgra[128 + 4 * 9 + 3], img.rgba[4 * 9 + 3]);
}
