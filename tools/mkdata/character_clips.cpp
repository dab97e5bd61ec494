// The sample characters' further clips: each a few key poses of the biped skeleton, the root
// bone keyed from its rest. Rotations are local, about the parent's axes (the model's at rest):
// a negative turn about X swings a hanging limb forward, a positive one bends a knee; about Z a
// positive turn lifts the left arm (at +X) sideways and a negative one the right arm.
#include "mkdata/character_clips.hpp"

#include <set>

#include <glm/gtc/quaternion.hpp>

namespace mkdata {
namespace {

namespace elu = vorl::elu;

// roll() and spin() step by half of this, a quarter turn, so that their fifth key stands at a full
// turn.
constexpr float kPi = 3.14159265358979f;

// The bone pointer is not owned; the tables here fill it with string literals, which outlive every
// copy of a pose. Angles are in radians, so -1.57 is about a quarter turn.
struct Turn {
    const char* bone;  // without the "Bip01 " prefix: "R UpperArm", "Spine1", ...
    glm::vec3 euler;   // radians about X, then Y, then Z
};
// The tables fill this by position, so the order of the members is part of their format. Root
// offset and root turn default to zero, which makes {12, {}} a complete key: the whole body at
// rest at frame 12.
struct Key {
    std::uint32_t frame;
    std::vector<Turn> turns;
    glm::vec3 root{0.0f};       // centimetres from the rest position
    glm::vec3 root_turn{0.0f};  // radians, as `euler`
};
// The name need not be unique: seven entries are called "idle" and differ by file. The file must
// be, because add_character_clips() stores by path and a second entry would replace the first.
// Keys stand in rising frame order, and there must be at least one.
struct Posed {
    const char* name;
    const char* file;  // under "<folder>ani/", without ".ani"
    std::vector<Key> keys;
};

// The rightmost factor acts first, so the turn about X is made before those about Y and Z, all
// about fixed axes. An upper arm of {-2.6, 0, 0.3} is first swung forward and up, then tilted
// sideways. Swapping the factors would change every pose that uses more than one axis.
glm::quat euler(glm::vec3 e) {
    return glm::angleAxis(e.z, glm::vec3(0, 0, 1)) * glm::angleAxis(e.y, glm::vec3(0, 1, 0)) *
           glm::angleAxis(e.x, glm::vec3(1, 0, 0));
}

// Keys hold the named bones; a bone a key leaves out is back at rest in it.
elu::Clip build(const Posed& p, glm::vec3 rest) {
    // The union of the bones over all keys is needed before any track is written, since a bone
    // named in one key needs a value in the others too. The set drops repeats and sorts by name,
    // so the order of the tracks does not depend on how a pose is written.
    std::set<std::string> bones;
    for (const Key& k : p.keys)
        for (const Turn& t : k.turns) bones.insert(t.bone);
    // The clip is as long as its last key says: keys at 0, 3 and 10 give 10 frames. Calling back()
    // on an empty list is undefined, and a last key that is not the latest would give a length
    // that cuts off the others.
    elu::Clip clip;
    clip.frames = p.keys.back().frame;
    for (const std::string& bone : bones) {
        // One track per bone, with as many rotation keys as the clip has keys. Limbs get no
        // position keys; the root alone is moved.
        elu::Track track;
        track.node = "Bip01 " + bone;
        for (const Key& k : p.keys) {
            // Zero angles make the identity rotation, which is how a bone missing from this key
            // returns to rest instead of keeping its previous turn. To hold a limb, a pose has to
            // repeat it in each key, as the last two keys of "die4" do.
            glm::vec3 e(0.0f);
            // The search runs to the end of the list, so when a bone is named twice the later turn
            // replaces the earlier one; the two are not added. This is why with() and breathe()
            // append. The comparison is by characters, as one side is a std::string.
            for (const Turn& t : k.turns)
                if (bone == t.bone) e = t.euler;
            track.rotation.push_back({k.frame, euler(e)});
        }
        clip.tracks.push_back(std::move(track));
    }
    // The root is written for each clip, even one that never moves it. Its node name has no
    // suffix, so it cannot be reached through a Turn, whose bone always gets the prefix and a
    // space.
    elu::Track root;
    root.node = "Bip01";
    for (const Key& k : p.keys) {
        // Position keys are absolute, while the tables give offsets. With the rest added, {0, -80,
        // 0} means 80 cm below the standing height of this model; without it the hips would sit
        // near the origin.
        root.position.push_back({k.frame, rest + k.root});
        root.rotation.push_back({k.frame, euler(k.root_turn)});
    }
    // The root track goes in last, after the bones in name order.
    clip.tracks.push_back(std::move(root));
    return clip;
}

// Poses used by several clips.
const std::vector<Turn> kGuard = {{"L UpperArm", {-2.6f, 0, 0.3f}},
                                  {"R UpperArm", {-2.6f, 0, -0.3f}},
                                  {"L Forearm", {-1.0f, 0, 0}},
                                  {"R Forearm", {-1.0f, 0, 0}}};
// The tucked pose of rolls, and the start of "jumpwall_b" and "sword_damage3". Left and right have
// equal angles since they are all about X; a turn about Z would need opposite signs. These vectors
// are filled during static initialisation, so posed_clips() must not be called from another file's
// static initialiser.
const std::vector<Turn> kBall = {{"L Thigh", {-1.8f, 0, 0}},    {"R Thigh", {-1.8f, 0, 0}},
                                 {"L Calf", {2.2f, 0, 0}},      {"R Calf", {2.2f, 0, 0}},
                                 {"Spine", {0.6f, 0, 0}},       {"Spine1", {0.4f, 0, 0}},
                                 {"L UpperArm", {-1.0f, 0, 0}}, {"R UpperArm", {-1.0f, 0, 0}},
                                 {"L Forearm", {-1.5f, 0, 0}},  {"R Forearm", {-1.5f, 0, 0}}};
// Arms up and legs apart: the Z angles are mirrored, positive on the left and negative on the
// right, so both sides open outwards.
const std::vector<Turn> kSplayed = {
    {"L UpperArm", {-2.4f, 0, 0.6f}}, {"R UpperArm", {-2.4f, 0, -0.6f}},
    {"L Thigh", {-0.5f, 0, 0.3f}},    {"R Thigh", {-0.5f, 0, -0.3f}},
    {"L Calf", {0.4f, 0, 0}},         {"R Calf", {0.4f, 0, 0}}};

// The first list is taken by value and extended, so the shared poses stay unchanged. The turns of
// `b` come after those of `a` and therefore win in build() when both name the same bone.
std::vector<Turn> with(std::vector<Turn> a, const std::vector<Turn>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A pose held from `at` to the end, from rest and back to it when `back`.
std::vector<Key> reach(std::vector<Turn> pose, std::uint32_t at, std::uint32_t frames,
                       glm::vec3 root = glm::vec3(0.0f), glm::vec3 turn = glm::vec3(0.0f),
                       bool back = false) {
    // The clip starts at rest and reaches the pose at `at`, which has to lie between 0 and
    // `frames` to keep the keys in order. For "die2" these are 25 and 45: falling until frame 25,
    // then lying still.
    std::vector<Key> keys = {{0, {}}, {at, pose, root, turn}};
    // With `back` there is no hold: the pose stands at one key and the way back starts there.
    // "damage" has keys at 0, 3 and 10, so it is hit fully at frame 3 and is at rest again at 10.
    // Without it the last two keys are equal, which is what holds the pose.
    if (back)
        keys.push_back({frames, {}});
    else
        keys.push_back({frames, pose, root, turn});
    return keys;
}

// A looping idle: the pose breathing, the root sinking 0.7 cm at mid-loop.
std::vector<Key> breathe(std::vector<Turn> pose) {
    // The middle key gets its own copy, because the unchanged pose is needed again at both ends.
    std::vector<Turn> in = pose;
    in.push_back({"Spine1", {0.06f, 0, 0}});
    // Frames 0 and 60 hold the same pose with the root at rest, so the loop closes without a jump.
    return {{0, pose}, {30, in, {0, -0.7f, 0}}, {60, pose}};
}

// A roll of a full turn about `axis` while travelling `travel`.
std::vector<Key> roll(glm::vec3 axis, glm::vec3 travel) {
    // A full turn has the same orientation as none, so keys at the start and the end alone would
    // show no rolling. Five keys a quarter turn apart fix the direction, and every step stays well
    // below the half turn at which the shorter way becomes ambiguous.
    std::vector<Key> keys;
    for (std::uint32_t i = 0; i <= 4; ++i) {
        const float f = static_cast<float>(i) / 4.0f;
        // Keys fall on frames 0, 4, 8, 12 and 16. The first and last are at rest pose and height,
        // so the roll joins a standing clip; the three between are tucked and 45 cm lower. For
        // "tumble_f", with 300 cm of travel, the key at frame 8 has the root at {0, -45, 150} and
        // half a turn.
        keys.push_back({i * 4, i == 0 || i == 4 ? std::vector<Turn>{} : kBall,
                        travel * f + glm::vec3(0, i == 0 || i == 4 ? 0.0f : -45.0f, 0),
                        axis * (kPi / 2 * static_cast<float>(i))});
    }
    // The axis has to suit the travel, as nothing derives one from the other: a turn about +X tips
    // the head towards +Z, forward, and one about -Z tips it towards +X, the left.
    return keys;
}

// A loop of alternating legs under a leaning body.
std::vector<Key> wall_gait(glm::vec3 lean, std::vector<Turn> arms) {
    // The sign of `s` picks the leading leg. At 1 the left thigh swings forward by 0.9 and the
    // right one back by as much; at -1 they change places.
    auto step = [&](float s) {
        std::vector<Turn> t = arms;
        t.push_back({"L Thigh", {-0.9f * s, 0, 0}});
        t.push_back({"R Thigh", {0.9f * s, 0, 0}});
        // The leading leg is nearly straight (0.3) and the trailing one well bent (1.2), so the
        // calves swap along with the thighs.
        t.push_back({"L Calf", {s > 0 ? 0.3f : 1.2f, 0, 0}});
        t.push_back({"R Calf", {s > 0 ? 1.2f : 0.3f, 0, 0}});
        return t;
    };
    // The third key repeats the first, which closes the 20-frame loop. The lean is the same in all
    // three keys, so the body stays tilted and does not rock, and the root keeps its rest
    // position: the clip runs on the spot. A positive lean about Z tips the head towards -X, away
    // from a wall on the left.
    return {{0, step(1), {}, lean}, {10, step(-1), {}, lean}, {20, step(1), {}, lean}};
}

// Poses `a` and `b` in turn, ten frames apart, for `beats` beats. From rest and back to it, or,
// without `from_rest`, a loop that starts and ends in `a`.
std::vector<Key> alternate(std::vector<Turn> a, std::vector<Turn> b, int beats, bool from_rest,
                           glm::vec3 root = glm::vec3(0.0f), glm::vec3 turn = glm::vec3(0.0f),
                           glm::vec3 sway = glm::vec3(0.0f)) {
    // With `from_rest`, frame 0 is taken by the rest key and the beats start at 10: four beats, as
    // in "wave", give keys at 0, 10, 20, 30, 40 and 50. Without it the first beat itself is at 0,
    // so two beats, as in "blast_airmove", give `a` at 0, `b` at 10 and `a` at 20.
    std::vector<Key> keys;
    std::uint32_t frame = 0;
    if (from_rest) keys.push_back({frame, {}});
    for (int i = 0; i < beats; ++i) {
        const bool first = i % 2 == 0;
        frame = static_cast<std::uint32_t>(from_rest ? (i + 1) * 10 : i * 10);
        // The sway changes sign with the pose. In "dance", with a root of {0, -6, 0} and a sway of
        // {5, 0, 0}, the hips stand at x = 5 on even beats and x = -5 on odd ones, 6 cm low on
        // both.
        keys.push_back({frame, first ? a : b, root + (first ? sway : -sway), turn});
    }
    // The closing key comes ten frames after the last beat, keeping the rhythm. A loop needs an
    // even number of beats: with an odd one the last beat would be `a` and the closing key `a`
    // again, a pause of ten frames.
    frame += 10;
    if (from_rest)
        keys.push_back({frame, {}});
    else
        keys.push_back({frame, a, root + sway, turn});
    return keys;
}

// A spin about the up axis with the pose held.
std::vector<Key> spin(std::vector<Turn> pose, std::uint32_t frames, glm::vec3 travel) {
    // Quarter turns for the same reason as in roll(): the full turn at the end equals the start,
    // so the keys between carry the direction.
    std::vector<Key> keys;
    for (std::uint32_t i = 0; i <= 4; ++i) {
        const float f = static_cast<float>(i) / 4.0f;
        // Multiplying before dividing makes the last key land exactly on `frames` even if it is
        // not a multiple of 4: 18 would give 0, 4, 9, 13 and 18. Fewer than four frames would put
        // several keys on one frame. The pose is there from frame 0, unlike in roll(), and is
        // dropped at the last key. "attack4" at frame 10 has made half a turn and 25 of its 50 cm.
        keys.push_back({frames * i / 4,
                        i == 4 ? std::vector<Turn>{} : pose,
                        travel * f,
                        {0, kPi / 2 * static_cast<float>(i), 0}});
    }
    return keys;
}

// The single source for both the listing and the files: clip_listings() and add_character_clips()
// each walk this table, so an entry added here is listed and written. It is built anew on each
// call. A new entry also passes through motions_of(), loop_of() and sound_of(), whose defaults are
// all motion types, "once" and no sound.
std::vector<Posed> posed_clips() {
    // The model faces +Z, with +X on its left and +Y up. Moves to the right and backwards
    // therefore have negative offsets, as in "tumble_r" and "tumble_b".
    const glm::vec3 forward(0, 0, 1);
    return {
        // Idles of the weapon sets.
        {"idle", "idle_dagger",
         breathe({{"R UpperArm", {-0.7f, 0, -0.3f}},
                  {"R Forearm", {-1.4f, 0, 0}},
                  {"L UpperArm", {-0.5f, 0, 0.4f}},
                  {"L Forearm", {-1.6f, 0, 0}},
                  {"L Thigh", {-0.3f, 0, 0}},
                  {"L Calf", {0.4f, 0, 0}}})},
        {"idle", "idle_blades",
         breathe({{"L UpperArm", {-0.4f, 0, 0.5f}},
                  {"R UpperArm", {-0.4f, 0, -0.5f}},
                  {"L Forearm", {-0.8f, 0, 0}},
                  {"R Forearm", {-0.8f, 0, 0}}})},
        {"idle", "idle_pistol",
         breathe({{"R UpperArm", {-1.3f, 0, 0}}, {"R Forearm", {-0.2f, 0, 0}}})},
        {"idle", "idle_dual",
         breathe({{"R UpperArm", {-1.3f, 0, -0.15f}},
                  {"L UpperArm", {-1.3f, 0, 0.15f}},
                  {"R Forearm", {-0.2f, 0, 0}},
                  {"L Forearm", {-0.2f, 0, 0}}})},
        {"idle", "idle_rifle",
         breathe({{"R UpperArm", {-0.5f, 0, -0.2f}},
                  {"R Forearm", {-1.3f, 0, 0}},
                  {"L UpperArm", {-1.0f, 0, -0.5f}},
                  {"L Forearm", {-0.9f, 0, 0}},
                  {"Spine1", {0, 0.25f, 0}}})},
        {"idle", "idle_throw",
         breathe({{"R UpperArm", {-0.2f, 0, -1.4f}},
                  {"R Forearm", {-1.5f, 0, 0}},
                  {"L UpperArm", {-0.8f, 0, 0.2f}}})},
        {"idle", "idle_item",
         breathe({{"R UpperArm", {-0.6f, 0, 0}},
                  {"L UpperArm", {-0.6f, 0, 0}},
                  {"R Forearm", {-1.4f, 0, 0}},
                  {"L Forearm", {-1.4f, 0, 0}}})},

        // The menu preview's idle: the katana pose, breathing.
        {"login_idle", "login_idle",
         breathe({{"R UpperArm", {-0.9f, 0, -0.2f}}, {"R Forearm", {-0.8f, 0, 0}}})},

        // Dashes and wall moves.
        {"tumbleF", "tumble_f", roll({1, 0, 0}, forward * 300.0f)},
        {"tumbleB", "tumble_b", roll({-1, 0, 0}, -forward * 260.0f)},
        {"tumbleL", "tumble_l", roll({0, 0, -1}, {260, 0, 0})},
        {"tumbleR", "tumble_r", roll({0, 0, 1}, {-260, 0, 0})},
        {"jumpwallF", "jumpwall_f",
         reach({{"R Thigh", {-1.6f, 0, 0}},
                {"R Calf", {0.2f, 0, 0}},
                {"L Thigh", {0.3f, 0, 0}},
                {"L Calf", {1.0f, 0, 0}},
                {"L UpperArm", {0.6f, 0, 0.3f}},
                {"R UpperArm", {0.6f, 0, -0.3f}}},
               5, 12, {0, 20, 40})},
        {"jumpwallB", "jumpwall_b",
         reach(with(kBall, {{"Head", {-0.5f, 0, 0}}}), 6, 12, {0, 30, -60}, {-0.8f, 0, 0})},
        {"jumpwallL", "jumpwall_l",
         reach({{"L Thigh", {0, 0, 1.2f}},
                {"L Calf", {0.2f, 0, 0}},
                {"R UpperArm", {0, 0, -1.5f}},
                {"L UpperArm", {0, 0, 1.5f}}},
               5, 12, {60, 20, 0})},
        {"jumpwallR", "jumpwall_r",
         reach({{"R Thigh", {0, 0, -1.2f}},
                {"R Calf", {0.2f, 0, 0}},
                {"R UpperArm", {0, 0, -1.5f}},
                {"L UpperArm", {0, 0, 1.5f}}},
               5, 12, {-60, 20, 0})},
        {"runLW", "run_lw", wall_gait({0, 0, 0.5f}, {{"R UpperArm", {0, 0, -1.2f}}})},
        {"runRW", "run_rw", wall_gait({0, 0, -0.5f}, {{"L UpperArm", {0, 0, 1.2f}}})},
        {"runW", "run_w",
         wall_gait({-0.35f, 0, 0}, {{"L UpperArm", {-2.0f, 0, 0}}, {"R UpperArm", {-2.0f, 0, 0}}})},
        {"runLW_down", "run_lw_down",
         reach(with(kSplayed, {{"Spine1", {0, 0, 0.4f}}}), 6, 20, {0, -20, 0}, {0, 0, 0.3f})},
        {"runRW_down", "run_rw_down",
         reach(with(kSplayed, {{"Spine1", {0, 0, -0.4f}}}), 6, 20, {0, -20, 0}, {0, 0, -0.3f})},
        {"runW_downB", "run_w_down_b",
         reach({{"L UpperArm", {-2.8f, 0, 0.2f}},
                {"R UpperArm", {-2.8f, 0, -0.2f}},
                {"Head", {-0.4f, 0, 0}}},
               6, 20, {0, -30, -20}, {-0.4f, 0, 0})},
        {"runW_downF", "run_w_down_f",
         reach({{"L UpperArm", {-1.6f, 0, 0.8f}},
                {"R UpperArm", {-1.6f, 0, -0.8f}},
                {"L Thigh", {-0.6f, 0, 0}},
                {"R Thigh", {-0.6f, 0, 0}}},
               6, 20, {0, -30, 20}, {0.3f, 0, 0})},

        // Thrown by a blast: flung back, airborne, down, up again.
        {"blast", "blast",
         reach(with(kSplayed, {{"Head", {0.4f, 0, 0}}}), 5, 10, {0, 30, -40}, {-0.8f, 0, 0})},
        {"blast_dagger", "blast_dagger",
         reach({{"L UpperArm", {-1.4f, 0, -0.6f}},
                {"R UpperArm", {-1.4f, 0, 0.6f}},
                {"L Forearm", {-1.8f, 0, 0}},
                {"R Forearm", {-1.8f, 0, 0}},
                {"L Thigh", {-1.2f, 0, 0}},
                {"R Thigh", {-1.2f, 0, 0}}},
               5, 10, {0, 30, -40}, {-0.8f, 0, 0})},
        {"blast_fall",
         "blast_fall",
         {{0, kSplayed, {0, 20, 0}, {-1.4f, 0, 0}},
          {10, with(kSplayed, {{"Head", {0.5f, 0, 0}}}), {0, 20, 0}, {-1.3f, 0, 0}},
          {20, kSplayed, {0, 20, 0}, {-1.4f, 0, 0}}}},
        {"blast_airmove", "blast_airmove",
         alternate({{"L UpperArm", {-2.8f, 0, 0}}, {"R UpperArm", {-0.5f, 0, 0}}},
                   {{"L UpperArm", {-0.5f, 0, 0}}, {"R UpperArm", {-2.8f, 0, 0}}}, 2, false,
                   {0, 20, 0}, {-1.2f, 0, 0})},
        {"blast_drop", "blast_drop",
         reach(
             {{"L UpperArm", {0, 0, 1.3f}}, {"R UpperArm", {0, 0, -1.3f}}, {"Head", {0.3f, 0, 0}}},
             8, 15, {0, -80, -30}, {-1.57f, 0, 0})},
        {"blast_drop_dagger", "blast_drop_dagger",
         reach({{"L UpperArm", {-2.6f, 0, 0}},
                {"R UpperArm", {-2.6f, 0, 0}},
                {"Head", {-0.6f, 0, 0}}},
               8, 15, {0, -80, 30}, {1.57f, 0, 0})},
        {"blast_stand",
         "blast_stand",
         {{0,
           {{"L UpperArm", {0, 0, 1.3f}}, {"R UpperArm", {0, 0, -1.3f}}},
           {0, -80, 0},
           {-1.57f, 0, 0}},
          {10, with(kBall, {}), {0, -45, 0}, {-0.4f, 0, 0}},
          {20, {}}}},

        // Deaths beside the base "die" (on the back).
        {"die2", "die2",
         reach({{"L UpperArm", {-2.8f, 0, 0.3f}},
                {"R UpperArm", {-2.8f, 0, -0.3f}},
                {"Head", {-0.5f, 0.5f, 0}}},
               25, 45, {0, -83, 40}, {1.5f, 0, 0})},
        {"die3", "die3",
         reach({{"L UpperArm", {-0.5f, 0, 0.2f}},
                {"R UpperArm", {0, 0, -2.0f}},
                {"L Thigh", {-0.9f, 0, 0}},
                {"L Calf", {1.2f, 0, 0}}},
               25, 45, {40, -80, 0}, {0, 0, -1.5f})},
        {"die4",
         "die4",
         {{0, {}},
          {10,
           {{"L Thigh", {-0.1f, 0, 0}},
            {"R Thigh", {-0.1f, 0, 0}},
            {"L Calf", {1.5f, 0, 0}},
            {"R Calf", {1.5f, 0, 0}},
            {"Head", {0.6f, 0, 0}}},
           {0, -40, 0}},
          {30,
           {{"L Thigh", {-0.4f, 0, 0}}, {"L Calf", {0.8f, 0, 0}}, {"R UpperArm", {-1.8f, 0, 0}}},
           {0, -85, 50},
           {1.4f, 0, 0}},
          {45,
           {{"L Thigh", {-0.4f, 0, 0}}, {"L Calf", {0.8f, 0, 0}}, {"R UpperArm", {-1.8f, 0, 0}}},
           {0, -85, 50},
           {1.4f, 0, 0}}}},

        // Hits and stun.
        {"damage", "damage",
         reach({{"Spine", {-0.4f, 0, 0}},
                {"Head", {-0.4f, 0, 0}},
                {"L UpperArm", {-0.8f, 0, 0.6f}},
                {"R UpperArm", {-0.8f, 0, -0.6f}}},
               3, 10, {0, 0, -15}, {}, true)},
        {"damage2", "damage2",
         reach({{"Spine1", {0, 0, 0.5f}}, {"Head", {0, 0.5f, 0}}, {"R UpperArm", {0, 0, -0.9f}}}, 3,
               10, {15, 0, 0}, {}, true)},
        {"stun",
         "stun",
         {{0,
           {{"Spine", {0.6f, 0, 0}},
            {"Head", {0.5f, 0, 0}},
            {"L UpperArm", {-0.3f, 0, 0}},
            {"R UpperArm", {-0.3f, 0, 0}},
            {"L Calf", {0.4f, 0, 0}},
            {"R Calf", {0.4f, 0, 0}}},
           {-5, -8, 0}},
          {20,
           {{"Spine", {0.6f, 0, 0.15f}},
            {"Head", {0.5f, 0, -0.2f}},
            {"L UpperArm", {-0.3f, 0, 0}},
            {"R UpperArm", {-0.3f, 0, 0}},
            {"L Calf", {0.4f, 0, 0}},
            {"R Calf", {0.4f, 0, 0}}},
           {5, -8, 0}},
          {40,
           {{"Spine", {0.6f, 0, 0}},
            {"Head", {0.5f, 0, 0}},
            {"L UpperArm", {-0.3f, 0, 0}},
            {"R UpperArm", {-0.3f, 0, 0}},
            {"L Calf", {0.4f, 0, 0}},
            {"R Calf", {0.4f, 0, 0}}},
           {-5, -8, 0}}}},

        // Weapon handling.
        {"load", "load",
         reach({{"R UpperArm", {-0.9f, 0, 0.8f}}, {"R Forearm", {-1.6f, 0, 0}}}, 6, 15, {}, {},
               true)},
        {"reload", "reload",
         reach({{"L UpperArm", {-0.5f, 0, 0.2f}},
                {"R UpperArm", {-0.5f, 0, -0.2f}},
                {"L Forearm", {-1.8f, 0, 0}},
                {"R Forearm", {-1.8f, 0, 0}},
                {"Head", {0.4f, 0, 0}}},
               10, 40, {}, {}, true)},
        {"uppercut",
         "uppercut",
         {{0, {}},
          {6,
           {{"R UpperArm", {-0.3f, 0, -0.4f}},
            {"L Thigh", {-0.5f, 0, 0}},
            {"L Calf", {0.9f, 0, 0}}},
           {0, -25, 10}},
          {12,
           {{"R UpperArm", {-3.0f, 0, 0}}, {"R Forearm", {-0.2f, 0, 0}}, {"Spine", {-0.3f, 0, 0}}},
           {0, 20, 60}},
          {18, {{"R UpperArm", {-3.0f, 0, 0}}, {"R Forearm", {-0.2f, 0, 0}}}, {0, 10, 60}}}},
        {"attackS", "stab",
         reach({{"R UpperArm", {-1.5f, 0, 0}},
                {"R Forearm", {0, 0, 0}},
                {"L Thigh", {-0.6f, 0, 0}},
                {"L Calf", {0.5f, 0, 0}}},
               4, 12, {0, -6, 50}, {}, true)},

        // Emotes.
        {"bow", "bow",
         reach({{"Spine", {1.0f, 0, 0}}, {"Spine1", {0.3f, 0, 0}}, {"Head", {0.3f, 0, 0}}}, 20, 60,
               {0, 0, -5}, {}, true)},
        {"wave", "wave",
         alternate({{"R UpperArm", {-0.2f, 0, -2.6f}}, {"R Forearm", {0, 0, -0.4f}}},
                   {{"R UpperArm", {-0.2f, 0, -2.6f}}, {"R Forearm", {0, 0, 0.4f}}}, 4, true)},
        {"laugh", "laugh",
         reach({{"Spine", {-0.3f, 0, 0}},
                {"Head", {-0.5f, 0, 0}},
                {"L UpperArm", {-0.3f, 0, 0.3f}},
                {"R UpperArm", {-0.3f, 0, -0.3f}},
                {"L Forearm", {-2.0f, 0, 0}},
                {"R Forearm", {-2.0f, 0, 0}}},
               10, 60, {0, -2, 0}, {}, true)},
        {"cry", "cry",
         reach({{"L UpperArm", {-1.2f, 0, -0.3f}},
                {"R UpperArm", {-1.2f, 0, 0.3f}},
                {"L Forearm", {-2.3f, 0, 0}},
                {"R Forearm", {-2.3f, 0, 0}},
                {"Head", {0.5f, 0, 0}},
                {"Spine", {0.3f, 0, 0}}},
               10, 60, {0, -3, 0}, {}, true)},
        {"dance", "dance",
         alternate({{"L UpperArm", {-3.0f, 0, 0}},
                    {"R UpperArm", {-0.5f, 0, -0.6f}},
                    {"Spine", {0, 0.4f, 0}},
                    {"L Calf", {0.6f, 0, 0}}},
                   {{"L UpperArm", {-0.5f, 0, 0.6f}},
                    {"R UpperArm", {-3.0f, 0, 0}},
                    {"Spine", {0, -0.4f, 0}},
                    {"R Calf", {0.6f, 0, 0}}},
                   4, true, {0, -6, 0}, {}, {5, 0, 0})},
        {"taunt", "taunt",
         alternate({{"R UpperArm", {-1.5f, 0, 0}},
                    {"R Forearm", {-1.5f, 0, 0}},
                    {"L UpperArm", {0, 0, 0.6f}},
                    {"L Forearm", {-1.9f, 0, 0}}},
                   {{"R UpperArm", {-1.5f, 0, 0}},
                    {"R Forearm", {-0.3f, 0, 0}},
                    {"L UpperArm", {0, 0, 0.6f}},
                    {"L Forearm", {-1.9f, 0, 0}}},
                   3, true)},

        // The sword's clips.
        {"attack2",
         "attack2",
         {{0, {}},
          {5, {{"R UpperArm", {-1.5f, 0, -1.2f}}, {"Spine1", {0, 0.5f, 0}}}, {0, 0, 10}},
          {10, {{"R UpperArm", {-1.5f, 0, 0.6f}}, {"Spine1", {0, -0.5f, 0}}}, {0, -3, 30}},
          {18, {{"R UpperArm", {-1.5f, 0, 0.6f}}, {"Spine1", {0, -0.5f, 0}}}, {0, 0, 40}}}},
        {"attack3",
         "attack3",
         {{0, {}},
          {5, {{"R UpperArm", {-1.6f, 0, 0}}, {"R Forearm", {-1.6f, 0, 0}}}, {0, -5, 0}},
          {10,
           {{"R UpperArm", {-1.6f, 0, 0}},
            {"R Forearm", {0, 0, 0}},
            {"L Thigh", {-0.7f, 0, 0}},
            {"L Calf", {0.6f, 0, 0}}},
           {0, -10, 70}},
          {18,
           {{"R UpperArm", {-1.6f, 0, 0}}, {"L Thigh", {-0.7f, 0, 0}}, {"L Calf", {0.6f, 0, 0}}},
           {0, -10, 80}}}},
        {"attack4", "attack4",
         spin({{"R UpperArm", {0, 0, -1.5f}}, {"L UpperArm", {0, 0, 1.0f}}}, 20, forward * 50.0f)},
        {"attack1_ret",
         "attack1_ret",
         {{0, {{"R UpperArm", {-0.6f, 0, -0.5f}}, {"Spine1", {0.2f, 0, 0}}}}, {12, {}}}},
        {"attack2_ret",
         "attack2_ret",
         {{0, {{"R UpperArm", {-1.0f, 0, 0.7f}}, {"Spine1", {0, -0.4f, 0}}}}, {12, {}}}},
        {"attack3_ret",
         "attack3_ret",
         {{0, {{"R UpperArm", {-1.4f, 0, 0}}, {"L Thigh", {-0.5f, 0, 0}}}}, {12, {}}}},
        {"attack4_ret",
         "attack4_ret",
         {{0, {{"R UpperArm", {0, 0, -1.3f}}, {"L UpperArm", {0, 0, 0.9f}}}}, {12, {}}}},
        {"attack_Jump",
         "attack_jump",
         {{0, with(kGuard, {{"L Thigh", {-1.0f, 0, 0}}, {"L Calf", {1.5f, 0, 0}}})},
          {6,
           {{"R UpperArm", {-0.8f, 0, 0}},
            {"L UpperArm", {-0.8f, 0, 0}},
            {"L Thigh", {-1.0f, 0, 0}},
            {"L Calf", {1.5f, 0, 0}},
            {"Spine", {0.4f, 0, 0}}},
           {0, 0, 20}},
          {14, {{"R UpperArm", {-0.8f, 0, 0}}, {"L UpperArm", {-0.8f, 0, 0}}}, {0, 0, 30}}}},
        {"slash", "charged_slash",
         spin({{"R UpperArm", {0, 0, -1.6f}},
               {"R Forearm", {0, 0, 0}},
               {"L Thigh", {-0.6f, 0, 0.3f}}},
              20, forward * 30.0f)},
        {"jump_slash1", "jump_slash1",
         reach({{"R UpperArm", {-1.0f, 0, 0}},
                {"L UpperArm", {-1.0f, 0, 0}},
                {"L Thigh", {-0.5f, 0, 0}},
                {"R Thigh", {0.3f, 0, 0}}},
               6, 15, {0, 0, 40}, {0.6f, 0, 0})},
        {"jump_slash2", "jump_slash2",
         reach({{"L Thigh", {-1.2f, 0, 0}},
                {"R Thigh", {-1.2f, 0, 0}},
                {"L Calf", {1.8f, 0, 0}},
                {"R Calf", {1.8f, 0, 0}},
                {"R UpperArm", {-0.4f, 0, 0}},
                {"Spine", {0.7f, 0, 0}}},
               6, 20, {0, -35, 10})},
        {"guard_idle",
         "guard_idle",
         {{0, kGuard}, {15, with(kGuard, {{"Spine1", {0.05f, 0, 0}}}), {0, -1, 0}}, {30, kGuard}}},
        {"guard_start", "guard_start", {{0, {}}, {8, kGuard}}},
        {"guard_block1",
         "guard_block1",
         {{0, kGuard},
          {4, with(kGuard, {{"Spine", {-0.3f, 0, 0}}}), {0, 0, -20}},
          {10, kGuard, {0, 0, -20}}}},
        {"guard_block2",
         "guard_block2",
         {{0, kGuard},
          {4, with(kGuard, {{"Spine1", {0, 0.5f, 0}}}), {10, 0, -10}},
          {10, kGuard, {10, 0, -10}}}},
        {"guard_block1_ret",
         "guard_block1_ret",
         {{0, with(kGuard, {{"Spine", {-0.3f, 0, 0}}}), {0, 0, -20}},
          {10, with(kGuard, {{"Head", {0.35f, 0, 0}}})}}},
        {"guard_cancel", "guard_cancel", {{0, kGuard}, {8, {}}}},
        {"charge", "charge",
         reach({{"R UpperArm", {0.6f, 0, -0.6f}},
                {"R Forearm", {-0.8f, 0, 0}},
                {"Spine1", {0, 0.6f, 0}},
                {"L Thigh", {-0.6f, 0, 0}},
                {"L Calf", {0.9f, 0, 0}},
                {"R Calf", {0.5f, 0, 0}}},
               10, 40, {0, -15, 0})},
        {"cancel", "cancel",
         reach({{"R UpperArm", {-0.1f, 0, -0.2f}}, {"Head", {0.5f, 0, 0}}, {"Spine", {0.2f, 0, 0}}},
               4, 10, {}, {}, true)},
        {"sword_damage1", "sword_damage1",
         reach(
             {{"Spine", {-0.7f, 0, 0}}, {"Head", {-0.5f, 0, 0}}, {"L UpperArm", {-0.4f, 0, 0.9f}}},
             4, 14, {0, 0, -30}, {}, true)},
        {"sword_damage2", "sword_damage2",
         reach({{"Spine", {0, 0.8f, 0}}, {"R UpperArm", {0, 0, -1.0f}}}, 4, 14, {-20, 0, 0}, {},
               true)},
        {"sword_damage3", "sword_damage3",
         reach(with(kBall, {{"Head", {0.6f, 0, 0}}}), 4, 14, {0, -30, -10}, {}, true)},
        {"damage_down",
         "damage_down",
         {{0,
           {{"L UpperArm", {0, 0, 0.8f}}, {"R UpperArm", {0, 0, -0.8f}}},
           {0, -80, 0},
           {-1.57f, 0, 0}},
          {20,
           {{"L UpperArm", {0, 0, 0.8f}}, {"R UpperArm", {0, 0, -0.8f}}, {"Head", {0.3f, 0, 0}}},
           {0, -80, 0},
           {-1.57f, 0, 0}}}},
    };
}

// The next two lists split this one with no overlap: four types and nine make these thirteen, and
// 12 and 14 are not among them. A new type has to go in here and in one of the two, and needs an
// idle in motions_of().
const std::vector<std::uint32_t> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15};
// Types that get the sword's clips, such as attacks, guards and charged moves.
const std::vector<std::uint32_t> kBlades = {1, 7, 13, 15};
// The remaining types, which share the one file "shot".
const std::vector<std::uint32_t> kShooters = {2, 3, 4, 5, 6, 8, 9, 10, 11};

// Which motion types list a clip file, by its file name.
std::vector<std::uint32_t> motions_of(const std::string& file, const std::string& name) {
    // Idles are told apart by file, as they share the name "idle". These lines give each of the
    // thirteen types one "idle" clip; a type left out would have none, and one given twice would
    // have two.
    if (file == "idle") return {1, 15};
    if (file == "idle_dagger") return {7};
    if (file == "idle_blades") return {13};
    if (file == "idle_pistol") return {2};
    if (file == "idle_dual") return {3, 11};
    if (file == "idle_rifle") return {4, 5, 9, 10};
    if (file == "idle_throw") return {6};
    // Type 8 is listed for two files, which do not clash because the second has a name of its own,
    // "login_idle".
    if (file == "idle_item" || file == "login_idle") return {8};
    if (file == "shot") return kShooters;
    // File and name are mixed on purpose of the match: prefixes of the name catch whole families,
    // such as "attack1_ret" and "attack_Jump", while the file catches "charged_slash", whose name
    // is "slash". "damage_down" is compared whole, so that "damage" and "damage2" go on to the
    // default.
    if (file == "stab" || file == "slash" || file == "charged_slash" || file == "cancel" ||
        file == "charge" || name.starts_with("attack") || name.starts_with("jump_slash") ||
        name.starts_with("guard") || name.starts_with("sword_damage") || name == "damage_down")
        return kBlades;
    // Whatever no test above has caught is listed for all thirteen types: runs, dashes, deaths,
    // emotes. A new clip meant for one weapon ends up here too unless it gets a test.
    return kAll;
}

// The clip's name is tested, not its file, so one entry "idle" covers all the weapon idles. Names
// are compared whole and with their case: "runLW" loops, but "runLW_down" does not match it and
// plays once. The posed clips in this list begin and end in the same key, which a new looping clip
// should do as well.
std::string loop_of(const std::string& name) {
    for (const char* looping :
         {"idle", "login_idle", "run", "runB", "runL", "runR", "runLW", "runRW", "runW",
          "guard_idle", "stun", "blast_fall", "blast_airmove"})
        if (name == looping) return "loop";
    // These emotes all end at rest in posed_clips().
    for (const char* idle_after : {"bow", "wave", "laugh", "cry", "dance", "taunt"})
        if (name == idle_after) return "onceidle";
    // Both names are needed, as the comparison is not by prefix or ending.
    if (name == "reload" || name == "load") return "onceLowerbody";
    return "once";
}

// An empty string stands for a clip without a sound. The two prefixes cover the four dashes and
// the four wall jumps; "reload" is compared whole, so "load" stays silent. "jumpU" is not in
// posed_clips(); it can match only among the base clips.
std::string sound_of(const std::string& name) {
    if (name.starts_with("tumble")) return "man_tumble";
    if (name.starts_with("jumpwall")) return "man_walljump";
    if (name == "jumpU") return "man_jump";
    if (name == "reload") return "we_reload";
    return {};
}

// The result ends in a slash, and both callers append "ani/", the file and ".ani" to it directly.
std::string folder_of(bool woman) {
    return woman ? "model/woman/" : "model/man/";
}

}  // namespace

// The base clips come first and the posed ones after them, in table order. Nothing is merged: a
// name found in both, such as "idle", yields an entry for each file.
std::vector<ClipListing> clip_listings(bool woman) {
    std::vector<ClipListing> out;
    const CharacterFiles base = woman ? woman_files() : man_files();
    for (const auto& [name, file] : base.clips) {
        // Cuts the bare file name out of the path, as motions_of() expects it. The 5 is the slash
        // plus the four characters of ".ani": for "model/man/ani/idle.ani", 22 characters with the
        // last slash at 13, it takes 22 - 13 - 5 = 4 characters from position 14, "idle". An
        // extension of another length would give a wrong stem.
        const std::string stem =
            file.substr(file.rfind('/') + 1, file.size() - file.rfind('/') - 5);
        out.push_back({name, file, motions_of(stem, name), loop_of(name), sound_of(name)});
    }
    for (const Posed& p : posed_clips()) {
        // This path must be put together just as in add_character_clips(), or the listing would
        // name a file that is not written.
        const std::string file = folder_of(woman) + "ani/" + p.file + ".ani";
        // The name is a plain pointer, so it is wrapped in a string_view to compare characters and
        // not addresses. The last value is true for "dance" alone; the base clips above leave it
        // at its default.
        out.push_back({p.name, file, motions_of(p.file, p.name), loop_of(p.name), sound_of(p.name),
                       std::string_view(p.name) == "dance"});
    }
    return out;
}

// Writes the posed clips and not the base ones, which clip_listings() merely lists. An entry
// already stored under the same path is replaced.
void add_character_clips(Files& files) {
    for (bool woman : {false, true}) {
        // Both models use the same poses and the same offsets in centimetres; what differs is the
        // rest position they start from. It has to be fetched for each model, or one of them would
        // float or sink.
        const glm::vec3 rest = root_rest(woman);
        for (const Posed& p : posed_clips())
            files[folder_of(woman) + "ani/" + p.file + ".ani"] = elu::write_ani(build(p, rest));
    }
}

}  // namespace mkdata
