/*
 * Checks the reader and writer of the binary model and clip formats, and the sampling of poses
 * from a clip. Two builders, small_model and small_clip, supply known good data for the tests. The
 * round-trip tests write that data, parse it again and compare fields, while the refusal tests
 * spoil one thing at a time, in the structure before writing or in the bytes after it, and look
 * for a piece of the expected message. The sampling tests work on the structures directly, without
 * going through bytes.
 */
#include "elu/elu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

namespace elu = vorl::elu;
using engine::ErrorKind;

namespace {

// A root bone, a child bone and a skinned two-material quad under the root.
elu::Model small_model() {
    elu::Model m;
    m.version = elu::kOldVersion;
    elu::Material skin;
    skin.name = "skin";
    skin.texture = "Man\\Skin01.BMP";
    elu::Material cloth;
    cloth.name = "cloth";
    cloth.texture = "txa 8 100 fire01.bmp";
    cloth.alpha_texture = "mask.tga";
    cloth.alpha_ref = 128;
    cloth.two_sided = true;
    cloth.additive = true;
    cloth.diffuse = {0.5f, 0.25f, 1.0f, 0.75f};
    cloth.emissive = {0.1f, 0.2f, 0.3f};
    cloth.specular = 0.4f;
    cloth.shininess = 12.0f;
    m.materials = {skin, cloth};
    elu::Node root;
    root.name = "Bip01";
    root.transform = glm::translate(glm::mat4(1.0f), {0, 90, 0});
    elu::Node arm;
    // Node transforms are given in model space, not relative to the parent: the arm stands at y
    // 140 although its parent is already at y 90. LocalRestUndoesTheParentsPlacement relies on
    // this difference.
    arm.name = "Bip01 R UpperArm";
    arm.parent = 0;
    arm.transform = glm::rotate(glm::translate(glm::mat4(1.0f), {-20, 140, 0}), 0.5f, {0, 0, 1});
    elu::Node quad;
    quad.name = "eq_chest";
    quad.parent = 0;
    quad.positions = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    quad.normals.assign(4, {0, 0, 1});
    quad.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    // Each entry is material, first index, index count. The ranges must follow on from one another
    // and together cover all six indices, so the second starts at 3, where the first ends.
    quad.submeshes = {{0, 0, 3}, {1, 3, 3}};
    quad.bones = {"Bip01", "Bip01 R UpperArm"};
    // Joints index the bones list of this node, not the model's nodes. Every vertex hangs a
    // quarter on "Bip01" and three quarters on "Bip01 R UpperArm"; the two unused slots have
    // weight 0.
    quad.skin.assign(4, elu::Skin{{0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}});
    m.nodes = {root, arm, quad};
    return m;
}

// Thirty frames last one second. The root has keys at both ends for place and turn but opacity
// keys only from 10 to 20, and the arm has nothing but scale keys, so sampling meets times outside
// a channel's keys as well as channels without keys.
elu::Clip small_clip() {
    elu::Clip c;
    c.frames = 30;
    elu::Track root;
    root.node = "Bip01";
    root.position = {{0, {0, 90, 0}}, {30, {0, 90, 300}}};
    root.rotation = {{0, glm::quat(1, 0, 0, 0)},
                     {30, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))}};
    root.opacity = {{10, 1.0f}, {20, 0.0f}};
    elu::Track arm;
    arm.node = "Bip01 R UpperArm";
    arm.scale = {{0, {1, 1, 1}}, {15, {2, 2, 2}}};
    c.tracks = {root, arm};
    return c;
}

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Gives back the message of a refusal, or "parsed" if there was none. That word holds none of the
// expected messages, so a wrongly accepted input fails in the caller's comparison, which then
// shows it. The error kind is checked here for every refusal.
std::string parse_error(const elu::Bytes& bytes) {
    auto r = elu::parse(bytes);
    if (r.ok()) return "parsed";
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidData);
    return r.error().text;
}

std::string parse_ani_error(const elu::Bytes& bytes) {
    auto r = elu::parse_ani(bytes);
    if (r.ok()) return "parsed";
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidData);
    return r.error().text;
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

}  // namespace

TEST(Elu, ModelRoundTripKeepsEveryField) {
    const elu::Model m = small_model();
    auto parsed = elu::parse(elu::write(m));
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    // The first star opens the result, the second reaches the model it holds. The reference stays
    // valid only as long as parsed does.
    const elu::Model& p = **parsed;

    EXPECT_EQ(p.version, elu::kOldVersion);
    ASSERT_EQ(p.materials.size(), 2u);
    const elu::Material& c = p.materials[1];
    EXPECT_EQ(p.materials[0].texture, "Man\\Skin01.BMP");
    EXPECT_FALSE(p.materials[0].two_sided || p.materials[0].additive);
    EXPECT_EQ(c.texture, "txa 8 100 fire01.bmp");
    EXPECT_EQ(c.alpha_texture, "mask.tga");
    EXPECT_EQ(c.alpha_ref, 128);
    EXPECT_TRUE(c.two_sided && c.additive);
    EXPECT_EQ(c.diffuse, glm::vec4(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(c.emissive, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(c.specular, 0.4f);
    EXPECT_EQ(c.shininess, 12.0f);

    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.find("Bip01 R UpperArm"), 1);
    EXPECT_EQ(p.find("bip01"), -1);  // names match exactly
    // Compared exactly, not within a tolerance: floats must come through the bytes unrounded.
    EXPECT_EQ(p.nodes[1].transform, m.nodes[1].transform);
    EXPECT_FALSE(p.nodes[0].has_mesh());
    const elu::Node& q = p.nodes[2];
    EXPECT_EQ(q.parent, 0);
    EXPECT_EQ(q.positions, m.nodes[2].positions);
    EXPECT_EQ(q.normals, m.nodes[2].normals);
    EXPECT_EQ(q.uvs, m.nodes[2].uvs);
    EXPECT_EQ(q.indices, m.nodes[2].indices);
    ASSERT_EQ(q.submeshes.size(), 2u);
    EXPECT_EQ(q.submeshes[1].material, 1u);
    EXPECT_EQ(q.submeshes[1].first_index, 3u);
    EXPECT_EQ(q.bones, m.nodes[2].bones);
    ASSERT_EQ(q.skin.size(), 4u);
    EXPECT_EQ(q.skin[3].joints[1], 1);
    EXPECT_EQ(q.skin[3].weights, glm::vec4(0.25f, 0.75f, 0, 0));

    // Writing the parsed model gives the same bytes: one layout both ways.
    EXPECT_EQ(elu::write(p), elu::write(m));
}

TEST(Elu, ClipRoundTripAndFrameCountAtOffsetEight) {
    elu::Clip c = small_clip();
    // Four different bytes make the byte order visible: little-endian storage puts 0x04 first, at
    // offset 8, and 0x01 last, at offset 11.
    c.frames = 0x01020304;
    c.tracks.clear();
    const elu::Bytes bytes = elu::write_ani(c);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[9], 0x03);
    EXPECT_EQ(bytes[10], 0x02);
    EXPECT_EQ(bytes[11], 0x01);

    const elu::Clip full = small_clip();
    auto parsed = elu::parse_ani(elu::write_ani(full));
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    const elu::Clip& p = **parsed;
    EXPECT_EQ(p.frames, 30u);
    EXPECT_FLOAT_EQ(p.seconds(), 1.0f);
    ASSERT_EQ(p.tracks.size(), 2u);
    ASSERT_NE(p.find("Bip01"), nullptr);
    EXPECT_EQ(p.find("Bip01")->position[1].value, glm::vec3(0, 90, 300));
    EXPECT_EQ(p.find("Bip01")->opacity[1].frame, 20u);
    EXPECT_EQ(p.find("Bip01 R UpperArm")->scale[1].value, glm::vec3(2));
    EXPECT_EQ(p.find("nobody"), nullptr);
    // The dot product of two unit quaternions is 1 only when they are equal, sign included. A
    // tolerance is needed because rotation keys are brought to unit length on the way, which may
    // change the last bits.
    EXPECT_NEAR(glm::dot(p.find("Bip01")->rotation[1].value, full.tracks[0].rotation[1].value),
                1.0f, 1e-6f);
}

TEST(Elu, SamplingInterpolatesAndHoldsTheEnds) {
    const elu::Clip c = small_clip();
    const elu::Track& root = *c.find("Bip01");
    struct Case {
        float seconds;
        glm::vec3 position;
        float yaw_degrees;
        float opacity;
    };
    // The frame is seconds times 30. At 0.4 s that is frame 12: z is 300 * 12 / 30 = 120, the turn
    // is 90 * 12 / 30 = 36 degrees, and opacity, two frames into its ten-frame fall, is 0.8.
    const Case cases[] = {
        {0.0f, {0, 90, 0}, 0, 1.0f},
        {0.5f, {0, 90, 150}, 45, 0.5f},     // frame 15: half way, opacity half way from 10 to 20
        {0.25f, {0, 90, 75}, 22.5f, 1.0f},  // frame 7.5, before the first opacity key
        {0.4f, {0, 90, 120}, 36, 0.8f},
        {1.0f, {0, 90, 300}, 90, 0.0f},
        {-3.0f, {0, 90, 0}, 0, 1.0f},    // before the first key: the first key
        {7.5f, {0, 90, 300}, 90, 0.0f},  // after the last key: the last key
    };
    for (const Case& k : cases) {
        // A failure inside expect_near is reported at the helper's own line, so the trace is what
        // tells which case it came from.
        SCOPED_TRACE(k.seconds);
        const elu::Pose pose = elu::sample(root, k.seconds);
        expect_near(pose.position, k.position);
        // Recovers the angle from w, which is the cosine of half of it. The absolute value treats
        // q and -q as the one rotation they are, and the minimum keeps a w rounded just above 1
        // from turning acos into NaN.
        EXPECT_NEAR(glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(pose.rotation.w)))),
                    k.yaw_degrees, 1e-2f);
        EXPECT_NEAR(glm::length(pose.rotation), 1.0f, 1e-5f);
        EXPECT_NEAR(pose.opacity, k.opacity, 1e-5f);
        expect_near(pose.scale, {1, 1, 1});  // no scale keys: the rest value
    }
}

TEST(Elu, SamplingKeepsRestForMissingChannelsAndBadTimes) {
    const elu::Clip c = small_clip();
    // Differs from the default pose in place and turn, so a channel that fell back to the default
    // instead of the given rest would show.
    elu::Pose rest;
    rest.position = {1, 2, 3};
    rest.rotation = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
    auto arm = elu::sample(c, "Bip01 R UpperArm", 0.25f, rest);  // frame 7.5 of 0..15
    ASSERT_TRUE(arm.has_value());
    expect_near(arm->position, rest.position);
    EXPECT_NEAR(glm::dot(arm->rotation, rest.rotation), 1.0f, 1e-6f);
    expect_near(arm->scale, {1.5f, 1.5f, 1.5f});

    // A node without a track gives no pose at all, rather than the rest pose.
    EXPECT_FALSE(elu::sample(c, "Bip01 Head", 0.5f).has_value());
    // NaN compares false with every frame and so fits between no two keys. The track does have
    // position keys, yet the rest position must come back.
    const elu::Pose nan = elu::sample(*c.find("Bip01"), std::nanf(""), rest);
    expect_near(nan.position, rest.position);

    // Rotations take the shorter arc even when the stored keys lie in opposite hemispheres.
    elu::Track spin;
    spin.rotation = {{0, glm::angleAxis(glm::radians(170.0f), glm::vec3(0, 1, 0))},
                     {2, -glm::angleAxis(glm::radians(-170.0f), glm::vec3(0, 1, 0))}};
    // A thirtieth of a second is frame 1, half way between the keys at 0 and 2. From 170 degrees
    // to -170, which is also 190, the middle is 180, and that turns +z into -z.
    const glm::quat mid = elu::sample(spin, 1.0f / 30.0f).rotation;
    const glm::vec3 forward = mid * glm::vec3(0, 0, 1);
    expect_near(forward, {0, 0, -1});  // through 180 degrees, not through 0
}

// The local rest pose is the node's transform with its parent's taken off. The root has no parent
// and keeps its own place; the arm's height becomes 140 - 90 = 50.
TEST(Elu, LocalRestUndoesTheParentsPlacement) {
    const elu::Model m = small_model();
    const elu::Pose root = elu::local_rest(m, 0);
    expect_near(root.position, {0, 90, 0});
    const elu::Pose arm = elu::local_rest(m, 1);
    expect_near(arm.position, {-20, 50, 0});
    expect_near(arm.scale, {1, 1, 1});
    // Parent times local must give back the model-space transform. Comparing all sixteen numbers
    // covers the arm's rotation too, which the checks above leave out.
    const glm::mat4 rebuilt = m.nodes[0].transform * arm.matrix();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(rebuilt[c][r], m.nodes[1].transform[c][r], 1e-4f);
    }
}

TEST(Elu, EveryTruncationIsAnError) {
    const elu::Bytes model = elu::write(small_model());
    // Tries every proper prefix, from no bytes to one byte short. The search from position 0 is a
    // "starts with" test, which "parsed" would fail, and the assertion stops at the first bad
    // length instead of repeating itself for the rest.
    for (std::size_t n = 0; n < model.size(); ++n) {
        const std::string e = parse_error(elu::Bytes(model.begin(), model.begin() + n));
        ASSERT_EQ(e.rfind("elu: ", 0), 0u) << n << ": " << e;
    }
    const elu::Bytes clip = elu::write_ani(small_clip());
    for (std::size_t n = 0; n < clip.size(); ++n) {
        const std::string e = parse_ani_error(elu::Bytes(clip.begin(), clip.begin() + n));
        ASSERT_EQ(e.rfind("ani: ", 0), 0u) << n << ": " << e;
    }
    // The message names the section that was cut.
    EXPECT_PRED2(contains, parse_error(elu::Bytes(model.begin(), model.begin() + 10)),
                 "truncated in header");
    // The skin of the last node is the last thing in the bytes, so one missing byte is missed
    // there.
    EXPECT_PRED2(contains, parse_error(elu::Bytes(model.begin(), model.end() - 1)),
                 "truncated in node 2 skin");
    EXPECT_PRED2(contains, parse_ani_error(elu::Bytes(clip.begin(), clip.end() - 1)),
                 "truncated in track 1 scale keys");
}

// The writer passes bad values through unchecked, so these bytes are well formed and only their
// meaning is wrong; refusing them is up to the parser. Each case changes a fresh model, so no
// damage carries over to the next.
TEST(Elu, BadModelsAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(elu::Model&)> change;
        const char* message;
    };
    // Requiring a parent to come before its child rules out cycles and self-parents with one
    // comparison. Vertex indices run from 0 to 3 here, so 4 is the first bad one, just as 2 is for
    // the two materials and the two bones.
    const Case cases[] = {
        {"parent out of range", [](elu::Model& m) { m.nodes[2].parent = 3; },
         "elu: node 2 \"eq_chest\": parent 3 out of range"},
        {"parent below -1", [](elu::Model& m) { m.nodes[1].parent = -2; },
         "parent -2 out of range"},
        {"cycle", [](elu::Model& m) { m.nodes[0].parent = 1; },
         "node 0 \"Bip01\": parent 1 does not come before it"},
        {"own parent", [](elu::Model& m) { m.nodes[1].parent = 1; }, "does not come before it"},
        {"index past the vertices", [](elu::Model& m) { m.nodes[2].indices[4] = 4; },
         "index 4 is 4, but the node has 4 vertices"},
        {"not triangles", [](elu::Model& m) { m.nodes[2].indices.push_back(0); },
         "are not triangles"},
        {"unknown material", [](elu::Model& m) { m.nodes[2].submeshes[1].material = 2; },
         "sub-mesh 1 uses material 2 of 2"},
        {"sub-mesh gap", [](elu::Model& m) { m.nodes[2].submeshes[1].first_index = 0; },
         "sub-mesh 1 (indices 0 + 3) does not follow on at index 3"},
        {"sub-mesh past the end", [](elu::Model& m) { m.nodes[2].submeshes[1].index_count = 6; },
         "does not follow on"},
        {"indices left over", [](elu::Model& m) { m.nodes[2].submeshes.pop_back(); },
         "sub-meshes cover 3 of 6 indices"},
        {"unknown bone", [](elu::Model& m) { m.nodes[2].skin[1].joints[1] = 2; },
         "vertex 1 uses bone 2 of 2"},
        {"negative weight", [](elu::Model& m) { m.nodes[2].skin[0].weights.x = -1; },
         "bad skin weight"},
        {"newer version", [](elu::Model& m) { m.version = 7; }, "elu: unsupported version 7"},
        {"position not a number", [](elu::Model& m) { m.nodes[2].positions[1].y = std::nanf(""); },
         "elu: node 2 \"eq_chest\": vertex 1 is not at a finite place"},
        {"transform at infinity", [](elu::Model& m) { m.nodes[1].transform[3][0] = INFINITY; },
         "node 1 \"Bip01 R UpperArm\": the transform is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elu::Model m = small_model();
        c.change(m);
        EXPECT_PRED2(contains, parse_error(elu::write(m)), c.message);
    }
}

TEST(Elu, BadBytesAreRefused) {
    const elu::Bytes good = elu::write(small_model());
    // Returns a copy of the good bytes with one 32-bit little-endian number replaced at the given
    // offset. The header takes 16 bytes, with the material count at 8 and the node count at 12, so
    // offset 16 is the length of the first material's name.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        elu::Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    elu::Bytes magic = good;
    magic[0] = 'X';
    elu::Bytes flags = good;
    // The sum is 16 for the header, 4 + 4 for the length and text of "skin", 4 + 14 for the
    // texture, 4 for the length of an alpha texture without text, and 1 for the alpha ref: byte
    // 47. The value 0x80 is the 128 in the message.
    flags[16 + (4 + 4) + (4 + 14) + 4 + 1] =
        0x80;  // after the first material's texts and alpha ref
    elu::Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        elu::Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"bad magic", magic, "elu: bad magic"},
        {"empty", {}, "elu: truncated in header"},
        {"material count too large", patched(8, 0x7fffffff),
         "elu: header: 2147483647 materials do not fit"},
        {"node count too large", patched(12, 0xffffffff), "4294967295 nodes do not fit"},
        {"text longer than the data", patched(16, 1000000), "1000000 bytes of text do not fit"},
        {"bytes after the end", longer, "elu: 1 bytes after the end of the data"},
        {"unknown material flags", flags, "elu: material 0: unknown flags 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_PRED2(contains, parse_error(c.bytes), c.message);
    }
    // A vertex count larger than the data is refused before anything is allocated for it.
    const std::string name = "eq_chest";
    // Finds the node's record by its name. After the name come 4 bytes of parent and 64 of
    // transform, sixteen floats, and then the vertex count that is patched.
    const auto at = std::search(good.begin(), good.end(), name.begin(), name.end()) - good.begin();
    EXPECT_PRED2(contains, parse_error(patched(at + name.size() + 4 + 64, 0x10000000)),
                 "node 2: 268435456 vertices do not fit");
}

// Keys must lie at strictly rising frames, so a repeated frame is refused like a backward one. A
// key may sit on the frame count itself: 30 of 30 is accepted in small_clip, while 30 of 29 is
// not. A zero quaternion has no direction and cannot be brought to unit length.
TEST(Elu, BadClipsAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(elu::Clip&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"key past the frame count", [](elu::Clip& c) { c.frames = 29; },
         "ani: track 0 \"Bip01\": position key 1 at frame 30 is past the clip's 29 frames"},
        {"keys out of order",
         [](elu::Clip& c) { std::swap(c.tracks[1].scale[0], c.tracks[1].scale[1]); },
         "scale key 1 at frame 0 does not follow frame 15"},
        {"repeated key frame", [](elu::Clip& c) { c.tracks[0].opacity[1].frame = 10; },
         "opacity key 1 at frame 10 does not follow frame 10"},
        {"zero rotation",
         [](elu::Clip& c) { c.tracks[0].rotation[1].value = glm::quat(0, 0, 0, 0); },
         "rotation key 1 is not a rotation"},
        {"not a number", [](elu::Clip& c) { c.tracks[0].rotation[0].value.x = std::nanf(""); },
         "rotation key 0 is not a rotation"},
        {"position not a number",
         [](elu::Clip& c) { c.tracks[0].position[1].value.z = std::nanf(""); },
         "ani: track 0 \"Bip01\": position key 1 is not finite"},
        {"scale at infinity", [](elu::Clip& c) { c.tracks[1].scale[0].value.x = -INFINITY; },
         "scale key 0 is not finite"},
        {"opacity not a number", [](elu::Clip& c) { c.tracks[0].opacity[0].value = std::nanf(""); },
         "opacity key 0 is not finite"},
        {"two tracks for one node", [](elu::Clip& c) { c.tracks[1].node = "Bip01"; },
         "ani: track 1: a second track for node \"Bip01\""},
        {"newer version", [](elu::Clip& c) { c.version = 2; }, "ani: unsupported version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elu::Clip clip = small_clip();
        c.change(clip);
        EXPECT_PRED2(contains, parse_ani_error(elu::write_ani(clip)), c.message);
    }
    elu::Bytes magic = elu::write_ani(small_clip());
    magic[3] = 'U';
    EXPECT_PRED2(contains, parse_ani_error(magic), "ani: bad magic");
    elu::Bytes tracks = elu::write_ani(small_clip());
    // The track count follows the frame count, at bytes 12 to 15. Setting its third byte to 0xff
    // adds 16,711,680 tracks, far more than the remaining bytes can hold.
    tracks[14] = 0xff;
    EXPECT_PRED2(contains, parse_ani_error(tracks), "tracks do not fit");
}

// The key goes in with length 2 and must come back with length 1. Only the result of the whole
// trip is checked, not which side does the scaling.
TEST(Elu, RotationKeysAreStoredAsUnitQuaternions) {
    elu::Clip c = small_clip();
    c.tracks[0].rotation[1].value = glm::quat(2, 0, 0, 0);
    auto parsed = elu::parse_ani(elu::write_ani(c));
    ASSERT_TRUE(parsed.ok());
    EXPECT_NEAR(glm::length((*parsed)->tracks[0].rotation[1].value), 1.0f, 1e-6f);
}
