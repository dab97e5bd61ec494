// Content module: the NPC tables (system/npc.xml, npc2.xml, aifsm.xml, zskill.xml,
// zactoraction.xml), the model name maps (model/npc.xml, model/npc2.xml) and the NPC models
// with their descriptions and clips (docs/formats.md, "NPC tables").
//
// Models: a melee lizard, a ranged skeleton mage, a boss golem, both skinned bipeds with the
// hand and head bones, and two structures, a radar and a barricade. Centimetres, Y up, front +Z.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "mkdata.hpp"
#include "mkdata/figures.hpp"
#include "mkdata/models.hpp"

namespace {

namespace elu = vorl::elu;
using mkdata::Figure;

// One joint of a rest pose. A null parent marks the root. Positions are in model space, not
// relative to the parent: the biped's left hand is {28, 95, 4}, although its parent, the spine, is
// at {0, 110, 0}. A table must list a parent before its children, because add_bones looks each
// parent up among the nodes already added, and the root must come first, because root() reads
// entry 0.
struct BoneDef {
    // Matched as text, both by joint() and by the clip tracks, which name their bone the same way,
    // so renaming a bone means changing the shapes and clips that mention it too.
    const char* name;
    const char* parent;
    glm::vec3 at;
};

// The NPC biped: fewer bones than the characters', the three the brain looks for among them.
constexpr BoneDef kBiped[] = {
    {"Bip01", nullptr, {0, 90, 0}},
    {"Bip01 Spine", "Bip01", {0, 110, 0}},
    {"Bip01 Head", "Bip01 Spine", {0, 150, 0}},
    {"Bip01 L Hand", "Bip01 Spine", {28, 95, 4}},
    {"Bip01 R Hand", "Bip01 Spine", {-28, 95, 4}},
    {"Bip01 L Thigh", "Bip01", {11, 88, 0}},
    {"Bip01 R Thigh", "Bip01", {-11, 88, 0}},
};

// Structures stand on their root; the head turns (the radar's dish), the hands mark muzzles.
constexpr BoneDef kStructure[] = {
    {"Bip01", nullptr, {0, 0, 0}},
    {"Bip01 Head", "Bip01", {0, 160, 0}},
    {"Bip01 L Hand", "Bip01", {40, 80, 20}},
    {"Bip01 R Hand", "Bip01", {-40, 80, 20}},
};

// Looks up a rest position by bone name, so that the shapes are placed from the same table that
// makes the skeleton. Moving a bone in the table then moves what is built around it.
template <std::size_t N>
glm::vec3 joint(const BoneDef (&bones)[N], std::string_view name) {
    for (const BoneDef& b : bones)
        if (name == b.name) return b.at;
    // An unknown name is not reported: it yields the model's origin, so a misspelt bone shows up
    // as a shape drawn at the feet.
    return {};
}

// Appends the table's bones to the model in table order. The callers run this on an empty model,
// before adding any mesh, so node numbers equal table positions: in kBiped the root is node 0 and
// the spine node 1.
template <std::size_t N>
void add_bones(elu::Model& m, const BoneDef (&bones)[N]) {
    for (const BoneDef& b : bones) {
        elu::Node n;
        n.name = b.name;
        // The lookup sees only nodes pushed in earlier rounds, which is why parents must precede
        // children. For "Bip01 Head" it searches for "Bip01 Spine", added one round before. The
        // root has no parent and takes -1.
        n.parent = b.parent ? m.find(b.parent) : -1;
        // A pure translation to the model space position; it is not made relative to the parent,
        // and no bone has a rotation at rest. The left hand's matrix therefore holds {28, 95, 4},
        // not the {28, -15, 4} that separates it from the spine.
        n.transform = glm::translate(glm::mat4(1.0f), b.at);
        m.nodes.push_back(std::move(n));
    }
}

// Starts from the shared sample material and replaces only the diffuse colour, with full alpha.
// This lets the NPCs reuse a few textures in different colours. No function here writes a texture
// file, so the name must be one that another content module supplies.
elu::Material tinted(const std::string& name, const std::string& texture, glm::vec3 colour) {
    elu::Material m = mkdata::material(name, texture);
    m.diffuse = glm::vec4(colour, 1.0f);
    return m;
}

// A biped of `size` (1 a man's height) and `bulk` (width), in two colours.
std::vector<std::uint8_t> biped(const std::string& name, glm::vec3 skin, glm::vec3 cloth,
                                float bulk, bool horns) {
    // The height is the same for each biped; only widths follow `bulk`. Differences in height come
    // from the scale attribute of the NPC table, such as 1.6 for the golem of NPC 13.
    elu::Model m;
    // Bones go in before the mesh node, so the mesh added at the end does not shift their numbers.
    add_bones(m, kBiped);
    // The order matters: the first argument of each shape below is an index into this list, 0 for
    // skin and 1 for cloth.
    m.materials = {tinted(name + "_skin", "man_skin.dds", skin),
                   tinted(name + "_cloth", "man_coat.jpg", cloth)};
    // Collects all shapes into one mesh. The last argument of each call names the bone that the
    // shape follows. The figure is never given the model, so a name missing from kBiped is not
    // checked against the skeleton here.
    Figure f;
    const auto at = [](std::string_view bone) { return joint(kBiped, bone); };
    // The torso is centred at {0, 118, 0}, 8 above the spine joint. Bulk widens it in x and z but
    // leaves y alone: the x size is 17 at bulk 1, 13.6 for the mage at 0.8 and 23.8 for the golem
    // at 1.4.
    f.box(1, at("Bip01 Spine") + glm::vec3(0, 8, 0), {17 * bulk, 24, 10 * bulk}, "Bip01 Spine");
    f.ellipsoid(0, at("Bip01 Head") + glm::vec3(0, 8, 2), {10, 12, 12}, 5, 8, "Bip01 Head");
    // Set 14 forward of the head joint along +Z, the model's front, so the facing direction can be
    // seen.
    f.box(0, at("Bip01 Head") + glm::vec3(0, 4, 14), {5, 3, 6}, "Bip01 Head");  // snout
    // Each horn tapers from radius 2.5 to 0.5 and leans outward and back: the left one runs from
    // {6, 166, 0} to {12, 178, -6}, the right one is its mirror image in x. Both follow the head
    // bone, so they turn with it.
    if (horns) {
        f.tube(1, at("Bip01 Head") + glm::vec3(6, 16, 0), at("Bip01 Head") + glm::vec3(12, 28, -6),
               2.5f, 0.5f, 6, "Bip01 Head");
        f.tube(1, at("Bip01 Head") + glm::vec3(-6, 16, 0),
               at("Bip01 Head") + glm::vec3(-12, 28, -6), 2.5f, 0.5f, 6, "Bip01 Head");
    }
    // Builds the left and right limbs from one description. The side letter goes into the bone
    // names, giving "Bip01 L Hand" for instance, and also chooses the sign of x.
    for (const char* side : {"L", "R"}) {
        // Left is +x, as in kBiped. If the sign and the table disagreed, each arm would run from
        // one shoulder across the body to the opposite hand.
        const float s = side[0] == 'L' ? 1.0f : -1.0f;
        const std::string hand = std::string("Bip01 ") + side + " Hand";
        const std::string thigh = std::string("Bip01 ") + side + " Thigh";
        // The skeleton has no upper arm or forearm bone, so the whole arm, from the shoulder down,
        // is bound to the hand bone and moves with it as one stiff piece. The shoulder moves out
        // with bulk but the hand does not: at 1.4 the shoulder is at x = 28, straight above the
        // hand, at 0.8 it is at x = 16.
        f.tube(0, glm::vec3(s * 20 * bulk, 132, 0), at(hand), 5, 4, 8, hand);
        f.ellipsoid(0, at(hand), glm::vec3(5), 3, 6, hand);
        // The leg is a single tube from the hip at y = 88 to the ankle at y = 6, bound to the
        // thigh bone. There is no knee or foot bone, so the foot below is bound to the thigh as
        // well; otherwise it would stay behind when the run and walk clips swing the leg.
        f.tube(1, at(thigh), glm::vec3(s * 12, 6, 2), 7 * bulk, 5, 8, thigh);
        f.box(1, glm::vec3(s * 12, 3, 6), {6, 3, 10}, thigh);  // foot
    }
    // Taken from the figure only now, when every shape has been added, and placed after the bones
    // in the node list.
    m.nodes.push_back(f.node(name + "_body"));
    return elu::write(m);
}

// The mast is bound to the root and the dish and its feed to the head bone, so the clips that spin
// "Bip01 Head" turn the dish while the mast stands still. The hand bones carry no shape; they are
// there as positions only.
std::vector<std::uint8_t> radar() {
    elu::Model m;
    add_bones(m, kStructure);
    m.materials = {tinted("radar_base", "fan_metal.dds", {0.55f, 0.6f, 0.65f}),
                   tinted("radar_dish", "pole.png", {0.85f, 0.85f, 0.9f})};
    Figure f;
    // The mast stands on the ground, narrows from radius 22 to 10, and ends at y = 150, 10 below
    // the head joint.
    f.tube(0, {0, 0, 0}, {0, 150, 0}, 22, 10, 10, "Bip01");
    f.box(1, joint(kStructure, "Bip01 Head") + glm::vec3(0, 10, 0), {45, 22, 4}, "Bip01 Head");
    // The feed runs from the joint at {0, 160, 0} to {0, 170, 30}, towards the front, so it shows
    // which way the dish is pointing.
    f.tube(1, joint(kStructure, "Bip01 Head"),
           joint(kStructure, "Bip01 Head") + glm::vec3(0, 10, 30), 3, 2, 6, "Bip01 Head");
    m.nodes.push_back(f.node("radar_body"));
    return elu::write(m);
}

// Uses the same skeleton as the radar. The planks and rails hang on the root, so the death clip,
// which keys only the root, tips them over together.
std::vector<std::uint8_t> barricade() {
    elu::Model m;
    add_bones(m, kStructure);
    m.materials = {tinted("barricade_wood", "pole.png", {0.6f, 0.45f, 0.3f}),
                   tinted("barricade_steel", "fan_metal.dds", {0.5f, 0.5f, 0.5f})};
    Figure f;
    // Five planks centred at x = -80, -40, 0, 40 and 80, all at y = 60. The two steel rails below
    // cross them at y = 100 and y = 40, set 10 forward so that they lie on the front.
    for (int i = -2; i <= 2; ++i) f.box(0, {i * 40.0f, 60, 0}, {18, 60, 8}, "Bip01");
    f.box(1, {0, 100, 10}, {110, 6, 4}, "Bip01");
    f.box(1, {0, 40, 10}, {110, 6, 4}, "Bip01");
    // The one shape bound to the head bone. It sits at y = 160, above the planks.
    f.box(1, joint(kStructure, "Bip01 Head"), {4, 4, 4}, "Bip01 Head");
    m.nodes.push_back(f.node("barricade_body"));
    return elu::write(m);
}

// ---- clips ----

elu::Track turns(const std::string& node,
                 std::initializer_list<std::pair<std::uint32_t, glm::vec3>> keys) {
    // Makes a track with rotation keys only; its position list stays empty. The angles are radians
    // about x, y and z. Keys are stored in the order given, without sorting, so callers must list
    // frames in ascending order.
    elu::Track t;
    t.node = node;
    // The quaternion product applies its rightmost factor first: x, then y, then z. A run key of
    // {0.25, 0.1, 0} thus leans the spine forward about x and then yaws the leaned spine about y.
    // Changing the order of the factors would alter each key that uses more than one axis.
    for (const auto& [frame, e] : keys)
        t.rotation.push_back({frame, glm::angleAxis(e.z, glm::vec3(0, 0, 1)) *
                                         glm::angleAxis(e.y, glm::vec3(0, 1, 0)) *
                                         glm::angleAxis(e.x, glm::vec3(1, 0, 0))});
    return t;
}

// Makes a track with position keys only, for the root bone. Callers give offsets from rest, while
// the stored keys are absolute: with kBiped, whose root rests at y = 90, an offset of -1.5 is
// stored as 88.5. With kStructure the root rests at the origin, so offset and key are equal. Pass
// the table the model was built from, or the figure will jump to the wrong height.
template <std::size_t N>
elu::Track root(const BoneDef (&bones)[N],
                std::initializer_list<std::pair<std::uint32_t, glm::vec3>> keys) {
    elu::Track t;
    t.node = "Bip01";
    for (const auto& [frame, offset] : keys) t.position.push_back({frame, bones[0].at + offset});
    return t;
}

// The length is given by hand and not worked out from the keys. It must reach at least the last
// key of the tracks, and may go past it: in "die" the head's last key is at 24 while the clip runs
// to 30.
elu::Clip clip(std::uint32_t frames, std::vector<elu::Track> tracks) {
    elu::Clip c;
    c.frames = frames;
    c.tracks = std::move(tracks);
    return c;
}

// Ties a clip to its entry in the model's description. The animation name and the file name are
// independent: "melee_attack" is stored as attack.ani and "neglect1" as neglect.ani. The strings
// are held as bare pointers, which is fine for the literals used here; a pointer into a temporary
// string would dangle.
struct ClipFile {
    const char* name;  // the animation name the description gives
    const char* file;  // under the model's ani/ folder
    const char* loop;  // motion_loop_type
    elu::Clip clip;
};

// One set serves the lizard, the mage and the golem, because all three are built on kBiped. The
// animation attributes of kActions use these names ("idle", "walk", "melee_attack",
// "special_attack1"), so a renamed clip must be renamed there too.
std::vector<ClipFile> biped_clips() {
    // In radians, about 40 degrees each way. The two thighs take opposite signs at each key, so
    // one leg is forward while the other is back.
    const float swing = 0.7f;
    // The looping clips end on the pose they start with, so that the repeat does not jump. The
    // exception is the root in "walk", which travels 120 along +Z over 30 frames; the "stroll"
    // action that plays this clip is marked movinganimation. "run" keeps its root in place and
    // only bobs it up by 4 twice per cycle.
    return {
        {"idle", "idle.ani", "loop",
         clip(60,
              {root(kBiped, {{0, {0, 0, 0}}, {30, {0, -1.5f, 0}}, {60, {0, 0, 0}}}),
               turns("Bip01 Head", {{0, {0, 0.25f, 0}}, {30, {0, -0.25f, 0}}, {60, {0, 0.25f, 0}}}),
               turns("Bip01 Spine",
                     {{0, {0.04f, 0, 0}}, {30, {0.1f, 0, 0}}, {60, {0.04f, 0, 0}}})})},
        {"run", "run.ani", "loop",
         clip(20, {turns("Bip01 L Thigh",
                         {{0, {-swing, 0, 0}}, {10, {swing, 0, 0}}, {20, {-swing, 0, 0}}}),
                   turns("Bip01 R Thigh",
                         {{0, {swing, 0, 0}}, {10, {-swing, 0, 0}}, {20, {swing, 0, 0}}}),
                   turns("Bip01 Spine",
                         {{0, {0.25f, 0.1f, 0}}, {10, {0.25f, -0.1f, 0}}, {20, {0.25f, 0.1f, 0}}}),
                   root(kBiped, {{0, {0, 0, 0}},
                                 {5, {0, 4, 0}},
                                 {10, {0, 0, 0}},
                                 {15, {0, 4, 0}},
                                 {20, {0, 0, 0}}})})},
        {"walk", "walk.ani", "loop",
         clip(30, {turns("Bip01 L Thigh",
                         {{0, {-0.35f, 0, 0}}, {15, {0.35f, 0, 0}}, {30, {-0.35f, 0, 0}}}),
                   turns("Bip01 R Thigh",
                         {{0, {0.35f, 0, 0}}, {15, {-0.35f, 0, 0}}, {30, {0.35f, 0, 0}}}),
                   root(kBiped, {{0, {0, 0, 0}}, {15, {0, 0, 60}}, {30, {0, 0, 120}}})})},
        {"die", "die.ani", "once",
         clip(30, {[] {
                       // The root drops from y = 90 to 60 and then to 15, sliding back by 40. The
                       // keys at 24 and 30 are equal, so the body lies still for the last 6
                       // frames.
                       elu::Track t = root(kBiped, {{0, {0, 0, 0}},
                                                    {12, {0, -30, -10}},
                                                    {24, {0, -75, -40}},
                                                    {30, {0, -75, -40}}});
                       // root() fills only positions and turns() only rotations, so a root that
                       // moves and turns needs the two merged into one track; just the rotation
                       // list of the second track is taken. The turn reaches -1.5 radians about x,
                       // nearly a right angle, which lays the figure on its back.
                       t.rotation =
                           turns("Bip01",
                                 {{0, {0, 0, 0}}, {12, {-0.6f, 0, 0}}, {24, {-1.5f, 0, 0}}})
                               .rotation;
                       return t;
                   }(),
                   turns("Bip01 Head", {{0, {0, 0, 0}}, {24, {-0.4f, 0.5f, 0}}})})},
        {"die2", "die2.ani", "once",
         clip(30, {[] {
                  // The sideways death: the root moves 40 towards +x, the figure's left, while it
                  // falls to y = 15, and holds there from frame 26.
                  elu::Track t = root(
                      kBiped,
                      {{0, {0, 0, 0}}, {15, {20, -40, 0}}, {26, {40, -75, 0}}, {30, {40, -75, 0}}});
                  // Merged as in "die", but about z. A negative angle tips the top of the body
                  // towards +x, the same way the root slides; with the opposite sign the body
                  // would fall against its own movement.
                  t.rotation =
                      turns("Bip01", {{0, {0, 0, 0}}, {15, {0, 0, -0.7f}}, {26, {0, 0, -1.5f}}})
                          .rotation;
                  return t;
              }()})},
        {"neglect1", "neglect.ani", "onceidle",
         clip(45,
              {turns("Bip01 Head",
                     {{0, {0, 0, 0}}, {15, {0, 0.8f, 0}}, {30, {0, -0.8f, 0}}, {45, {0, 0, 0}}}),
               turns("Bip01 Spine", {{0, {0, 0, 0}}, {22, {-0.2f, 0, 0}}, {45, {0, 0, 0}}})})},
        {"melee_attack", "attack.ani", "once",
         clip(
             27,
             {turns(
                  "Bip01 R Hand",
                  {{0, {0, 0, 0}}, {9, {-2.2f, 0, 0.4f}}, {14, {0.8f, 0, -0.3f}}, {27, {0, 0, 0}}}),
              turns(
                  "Bip01 Spine",
                  {{0, {0, 0, 0}}, {9, {0, 0.4f, 0}}, {14, {0.3f, -0.4f, 0}}, {27, {0, 0, 0}}})})},
        {"melee_attacked1", "hit1.ani", "once",
         clip(12, {turns("Bip01 Spine", {{0, {0, 0, 0}}, {4, {-0.4f, 0, 0}}, {12, {0, 0, 0}}})})},
        {"melee_attacked2", "hit2.ani", "once",
         clip(12, {turns("Bip01 Spine", {{0, {0, 0, 0}}, {4, {0, 0.2f, 0.3f}}, {12, {0, 0, 0}}})})},
        {"special_attack1", "cast.ani", "once",
         clip(30, {turns("Bip01 L Hand", {{0, {0, 0, 0}}, {12, {-2.6f, 0, 0}}, {30, {0, 0, 0}}}),
                   turns("Bip01 R Hand", {{0, {0, 0, 0}}, {12, {-2.6f, 0, 0}}, {30, {0, 0, 0}}})})},
    };
}

// Radar actors need "call" besides the usual "idle" and "die", because the wave, knights and
// terminator actions of kActions play it. In "die" the radar does not tip over: its root sinks by
// 90, which leaves the top of the 150 high mast at y = 60.
std::vector<ClipFile> radar_clips() {
    elu::Clip spin = mkdata::spin_clip("Bip01 Head", 60);
    return {
        {"idle", "idle.ani", "loop", spin},
        {"call", "call.ani", "once", mkdata::spin_clip("Bip01 Head", 40)},
        {"die", "die.ani", "once",
         clip(30, {root(kStructure, {{0, {0, 0, 0}}, {30, {0, -90, 0}}})})},
    };
}

// Barricade actors use the "structure" state machine, whose one action plays "idle", so this clip
// and "die" are enough. The idle clip repeats a zero rotation at both ends: it has a length of 30
// frames but no movement.
std::vector<ClipFile> barricade_clips() {
    return {
        {"idle", "idle.ani", "loop",
         clip(30, {turns("Bip01 Head", {{0, {0, 0, 0}}, {30, {0, 0, 0}}})})},
        {"die", "die.ani", "once",
         clip(24, {[] {
                  // The barricade falls backwards about x by 1.45 radians, some 83 degrees, while
                  // its root sinks by 20 and slides back by 30. Position and rotation are merged
                  // into one root track, as in the biped's death clips.
                  elu::Track t = root(kStructure, {{0, {0, 0, 0}}, {24, {0, -20, -30}}});
                  t.rotation = turns("Bip01", {{0, {0, 0, 0}}, {24, {-1.45f, 0, 0}}}).rotation;
                  return t;
              }()})},
    };
}

// Writes the model, its clips and its description; returns the description's path.
std::string add_npc_model(mkdata::Tree& tree, const std::string& folder, const std::string& name,
                          std::vector<std::uint8_t> model, const std::vector<ClipFile>& clips) {
    // The folder must end with a slash, since names are simply appended: "model/npc/lizard/" and
    // "lizard" give "model/npc/lizard/lizard.elu". The file itself keeps its lower case name; only
    // the mention of it in the description is capitalised.
    tree.add(folder + name + ".elu", std::move(model));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    // Written in capitals: the description's file names are normalised when read.
    std::string upper = name;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold. Characters without a capital, such as the underscore in
    // "skeleton_mage", pass through unchanged.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    xml += "  <AddBaseModel name=\"" + name + "\" filename=\"" + upper + ".elu\"/>\n";
    // Writes each clip and its description entry in the same step, so the two cannot get out of
    // line. The file goes to "ani/idle.ani" under the model's folder, while the entry says
    // "ani\idle.ani". Bipeds share clip file names, so every model needs a folder of its own.
    // Names enter the XML without escaping and must not contain quotes, ampersands or angle
    // brackets.
    for (const ClipFile& c : clips) {
        tree.add(folder + "ani/" + c.file, elu::write_ani(c.clip));
        xml += std::string("  <AddAnimation name=\"") + c.name + "\" filename=\"ani\\" + c.file +
               "\" motion_loop_type=\"" + c.loop + "\"/>\n";
    }
    xml += "</XML>\n";
    // The description lies beside the model and shares its name. The caller puts this path into
    // the model name maps, which lead from a mesh name to the description and from there to the
    // model and clips.
    const std::string path = folder + name + ".xml";
    tree.add_text(path, xml);
    return path;
}

// ---- tables ----

constexpr const char* kNpcTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <!-- G set: 10 + n -->
  <NPC id="11" name="STR:NPC_NAME_11" meshname="lizard" grade="normal" scale="1.0" max_hp="120" max_ap="20" int="2" agility="2" view_angle="60" dyingtime="3" offensetype="1">
    <COLLISION radius="35" height="170"/>
    <ATTACK range="120" weaponitem_id="0"/>
    <SPEED default="320" rotate="5"/>
    <DROP table="G11"/>
  </NPC>
  <NPC id="12" name="STR:NPC_NAME_12" meshname="skeleton_mage" grade="normal" scale="0.95" max_hp="80" max_ap="10" int="3" agility="3" view_angle="90" dyingtime="3" offensetype="2">
    <COLLISION radius="30" height="165"/>
    <ATTACK range="100"/>
    <SPEED default="260"/>
    <SKILL id="101"/>
    <SKILL id="102"/>
    <DROP table="G12"/>
  </NPC>
  <NPC id="13" name="STR:NPC_NAME_13" meshname="golem" grade="boss" scale="1.6" max_hp="900" max_ap="200" int="5" agility="4" view_angle="120" dyingtime="5" offensetype="1">
    <COLLISION radius="55" height="260"/>
    <ATTACK range="200"/>
    <SPEED default="220" rotate="3"/>
    <FLAG never_pushed="true" never_blasted="true"/>
    <SKILL id="103"/>
    <DROP table="G13"/>
  </NPC>
  <!-- K set: 20 + n -->
  <NPC id="21" name="STR:NPC_NAME_21" meshname="lizard" scale="1.0" max_hp="100" max_ap="10" agility="2" view_angle="60" dyingtime="3" offensetype="1">
    <COLLISION radius="35" height="170"/><ATTACK range="110"/><SPEED default="330"/>
  </NPC>
  <NPC id="22" name="STR:NPC_NAME_22" meshname="skeleton_mage" scale="1.0" max_hp="90" agility="3" view_angle="90" dyingtime="3" offensetype="2">
    <COLLISION radius="30" height="165"/><ATTACK range="100"/><SPEED default="260"/><SKILL id="101"/>
  </NPC>
  <NPC id="23" name="STR:NPC_NAME_23" meshname="lizard" scale="1.2" max_hp="220" max_ap="40" agility="3" view_angle="70" dyingtime="3" offensetype="1">
    <COLLISION radius="40" height="190"/><ATTACK range="130"/><SPEED default="300"/>
  </NPC>
  <!-- S set: 30 + n; survival 31 to 35 -->
  <NPC id="31" name="STR:NPC_NAME_31" meshname="skeleton_mage" scale="1.0" max_hp="90" agility="2" view_angle="60" dyingtime="2" offensetype="1">
    <COLLISION radius="30" height="165"/><ATTACK range="100"/><SPEED default="300"/>
  </NPC>
  <NPC id="32" name="STR:NPC_NAME_32" meshname="skeleton_mage" scale="1.0" max_hp="80" agility="3" view_angle="90" dyingtime="2" offensetype="2">
    <COLLISION radius="30" height="165"/><ATTACK range="100"/><SPEED default="260"/><SKILL id="101"/>
  </NPC>
  <NPC id="33" name="STR:NPC_NAME_33" meshname="skeleton_mage" scale="1.15" max_hp="200" max_ap="30" agility="3" view_angle="70" dyingtime="2" offensetype="1">
    <COLLISION radius="35" height="185"/><ATTACK range="120"/><SPEED default="290"/>
  </NPC>
  <NPC id="34" name="STR:NPC_NAME_34" meshname="golem" scale="1.3" max_hp="500" max_ap="80" agility="4" view_angle="90" dyingtime="4" offensetype="1">
    <COLLISION radius="50" height="230"/><ATTACK range="180"/><SPEED default="230"/><SKILL id="103"/>
  </NPC>
  <NPC id="35" name="STR:NPC_NAME_35" meshname="lizard" scale="0.9" max_hp="60" agility="1" view_angle="45" dyingtime="2" offensetype="1">
    <COLLISION radius="30" height="150"/><ATTACK range="90"/><SPEED default="360"/>
  </NPC>
  <!-- P set: 40 + n -->
  <NPC id="41" name="STR:NPC_NAME_41" meshname="lizard" scale="0.7" max_hp="50" agility="1" view_angle="45" dyingtime="2" offensetype="1">
    <COLLISION radius="25" height="110"/><ATTACK range="80"/><SPEED default="380"/>
  </NPC>
  <NPC id="42" name="STR:NPC_NAME_42" meshname="golem" scale="1.1" max_hp="300" max_ap="50" agility="3" view_angle="80" dyingtime="3" offensetype="1">
    <COLLISION radius="45" height="200"/><ATTACK range="150"/><SPEED default="250"/>
  </NPC>
  <AI_VALUE>
    <INTELLIGENCE>
      <TIME step="1">2.0</TIME><TIME step="2">1.6</TIME><TIME step="3">1.2</TIME>
      <TIME step="4">0.9</TIME><TIME step="5">0.6</TIME>
    </INTELLIGENCE>
    <AGILITY>
      <TIME step="1">1.8</TIME><TIME step="2">1.5</TIME><TIME step="3">1.2</TIME>
      <TIME step="4">1.0</TIME><TIME step="5">0.8</TIME>
    </AGILITY>
    <SHAKING pathfinding_update="0.6" attack_update="0.3"/>
  </AI_VALUE>
</XML>
)";

// Actors, found by name. Three links must hold: `model` is a name from model/npc.xml or
// model/npc2.xml, `ai.fsm` is a machine in kStateMachines, and the names used by the SUMMON
// entries of kActions, such as "soldier_red", exist here. The raw string literal also matters: in
// an ordinary one, the backslash in the neverblasted.sound path would start an escape sequence.
constexpr const char* kActorTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ACTOR name="knight_red" model="lizard" ai.fsm="melee" max_hp="150" max_ap="30" collision.radius="35" collision.height="170" speed="340" rotspeed="6" groggyRecoverPerSec="10" sound.die="npc_lizard_die" type="soldier"/>
  <ACTOR name="knight_blue" model="lizard" ai.fsm="melee" max_hp="150" max_ap="30" collision.radius="35" collision.height="170" speed="340" rotspeed="6" groggyRecoverPerSec="10" sound.die="npc_lizard_die" type="soldier"/>
  <ACTOR name="archer_blue" model="skeleton_mage" ai.fsm="ranged" max_hp="90" max_ap="10" collision.radius="30" collision.height="165" speed="280" rotspeed="5" groggyRecoverPerSec="10" sound.die="npc_skeleton_die" type="soldier"/>
  <ACTOR name="patrol_blue" model="lizard" ai.fsm="patrol" max_hp="120" collision.radius="35" collision.height="170" speed="250" rotspeed="4" type="soldier"/>
  <ACTOR name="radar_red" model="radar" ai.fsm="blitz_radar_red" max_hp="800" max_ap="200" collision.radius="45" collision.height="200" neverblasted="true" neverblasted.sound="fx\bullethit_mt_met" type="radar"/>
  <ACTOR name="radar_blue" model="radar" ai.fsm="structure" max_hp="800" max_ap="200" collision.radius="45" collision.height="200" neverblasted="true" type="radar"/>
  <ACTOR name="barricade_red" model="barricade" ai.fsm="structure" max_hp="300" collision.radius="100" collision.height="130" neverblasted="true" type="barricade"/>
  <ACTOR name="barricade_blue" model="barricade" ai.fsm="structure" max_hp="600" collision.radius="100" collision.height="130" neverblasted="true" type="barricade"/>
  <ACTOR name="guardian" model="golem" ai.fsm="boss" max_hp="6000" max_ap="400" collision.radius="55" collision.height="260" speed="220" rotspeed="3" groggyRecoverPerSec="30" boss="true" sound.die="npc_golem_die" type="guardian"/>
  <!-- The blitzkrieg's own: the blue radar and barricade, the red guardian, the soldiers that
       march along the routes, the reinforcements and the honour crate. -->
  <ACTOR name="radar" model="radar" ai.fsm="blitz_radar_blue" max_hp="800" max_ap="200" collision.radius="45" collision.height="200" neverblasted="true" type="radar"/>
  <ACTOR name="barricade" model="barricade" ai.fsm="structure" max_hp="300" collision.radius="100" collision.height="130" neverblasted="true" type="barricade"/>
  <ACTOR name="guardian_red" model="golem" ai.fsm="boss" max_hp="6000" max_ap="400" collision.radius="55" collision.height="260" speed="220" rotspeed="3" groggyRecoverPerSec="30" boss="true" sound.die="npc_golem_die" type="guardian"/>
  <ACTOR name="soldier" model="lizard" ai.fsm="blitz_soldier" max_hp="120" max_ap="10" collision.radius="35" collision.height="170" speed="300" rotspeed="6" sound.die="npc_lizard_die" type="knifeman"/>
  <ACTOR name="soldier_red" model="lizard" ai.fsm="blitz_soldier" max_hp="120" max_ap="10" collision.radius="35" collision.height="170" speed="300" rotspeed="6" sound.die="npc_lizard_die" type="knifeman"/>
  <ACTOR name="knight" model="lizard" ai.fsm="blitz_soldier" max_hp="200" max_ap="40" collision.radius="40" collision.height="190" speed="320" rotspeed="6" sound.die="npc_lizard_die" type="knight"/>
  <ACTOR name="terminator" model="golem" ai.fsm="blitz_soldier" max_hp="1500" max_ap="300" collision.radius="55" collision.height="260" speed="240" rotspeed="3" boss="true" sound.die="npc_golem_die" type="terminator"/>
  <ACTOR name="honoritem" model="radar" ai.fsm="structure" max_hp="60" collision.radius="40" collision.height="120" neverblasted="true" type="honor_item"/>
</XML>
)";

// State machines, chosen by an actor's ai.fsm. An entrystate, and a `next` other than "__die",
// must name a state of the same machine; "__die" is defined by none of them. Each `action` must
// exist in kActions. Distances are matched to the attacks there: "strike" starts within 150 and
// its swing reaches 160, "smash" starts within 250 and reaches 260. Widening a distTarget range
// without the action's range would let NPCs swing at targets they cannot reach. The two radar
// machines differ only in their name and in the actions they run.
constexpr const char* kStateMachines = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <FSM name="melee" entrystate="idle">
    <STATE name="idle" action="stand" func="findTargetInDist:3000, dice">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="chase" cond="hasTarget"/>
      <TRANS next="wander" cond="timeElapsedSinceEntered:3000,dice:30"/>
      <TRANS next="idle" cond="timeElapsedSinceEntered:3000,dice:70"/>
    </STATE>
    <STATE name="wander" action="stroll" cooltime="4000" func="findTargetInDist:3000">
      <TRANS next="chase" cond="hasTarget"/>
      <TRANS next="idle" cond="endAction"/>
    </STATE>
    <STATE name="chase" enterfunc="buildWaypointsToTarget" func="findTarget,rotateToTarget,runWaypoints,speedAccel:600">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="idle" cond="hasNoTarget"/>
      <TRANS next="strike" cond="distTarget:0;150,lookAtTarget:40"/>
      <TRANS next="circle" cond="FailedBuildWayPoints"/>
    </STATE>
    <STATE name="circle" enterfunc="turnOrbitalDirection" func="findTarget,runAlongTargetOrbital:200">
      <TRANS next="chase" cond="timeElapsedSinceEntered:1500"/>
    </STATE>
    <STATE name="strike" action="swing" cooltime="800" enterfunc="faceToTarget" exitfunc="dice" func="findTarget,rotateToTarget">
      <TRANS next="chase" cond="endAction"/>
    </STATE>
  </FSM>
  <FSM name="ranged" entrystate="watch">
    <STATE name="watch" action="stand" func="findTargetInDist:4000">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="aim" cond="canSeeTarget,distTarget:300;3000"/>
      <TRANS next="close" cond="hasTarget"/>
    </STATE>
    <STATE name="close" enterfunc="clearWaypoints" func="findTarget,rotateToTarget,runWaypoints">
      <TRANS next="aim" cond="canSeeTarget,distTarget:0;2500"/>
      <TRANS next="watch" cond="hasNoTarget"/>
    </STATE>
    <STATE name="aim" func="findTarget,rotateToTarget">
      <TRANS next="shoot" cond="lookAtTarget:15"/>
      <TRANS next="watch" cond="hasNoTarget"/>
    </STATE>
    <STATE name="shoot" action="arrow" cooltime="1500" func="findTarget,rotateToTarget">
      <TRANS next="step_aside" cond="endAction,isEmptySpace:90;300,dice:50"/>
      <TRANS next="aim" cond="endAction"/>
    </STATE>
    <STATE name="step_aside" func="findTarget,runAlongTargetOrbital:250">
      <TRANS next="aim" cond="timeElapsedSinceEntered:1000"/>
    </STATE>
  </FSM>
  <FSM name="patrol" entrystate="walk">
    <STATE name="walk" func="runWaypointsAlongRoute">
      <TRANS next="__die" cond="hpEqual:0"/>
    </STATE>
  </FSM>
  <FSM name="structure" entrystate="stand">
    <STATE name="stand" action="hum">
      <TRANS next="__die" cond="hpEqual:0"/>
    </STATE>
  </FSM>
  <FSM name="blitz_soldier" entrystate="march">
    <STATE name="march" func="findTargetInDist:1200,runWaypointsAlongRoute">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="chase" cond="hasTarget"/>
    </STATE>
    <STATE name="chase" enterfunc="buildWaypointsToTarget" func="findTarget,rotateToTarget,runWaypoints">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="march" cond="hasNoTarget"/>
      <TRANS next="strike" cond="distTarget:0;150,lookAtTarget:40"/>
      <TRANS next="march" cond="FailedBuildWayPoints"/>
    </STATE>
    <STATE name="strike" action="swing" cooltime="800" enterfunc="faceToTarget" func="findTarget,rotateToTarget">
      <TRANS next="chase" cond="endAction"/>
    </STATE>
  </FSM>
  <FSM name="blitz_radar_blue" entrystate="stand">
    <STATE name="stand" action="hum">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="wave" cond="timeElapsedSinceEntered:15000"/>
    </STATE>
    <STATE name="wave" action="wave_blue">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
    <STATE name="summon_knight" action="knights_blue">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
    <STATE name="summon_terminator" action="terminator_blue">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
  </FSM>
  <FSM name="blitz_radar_red" entrystate="stand">
    <STATE name="stand" action="hum">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="wave" cond="timeElapsedSinceEntered:15000"/>
    </STATE>
    <STATE name="wave" action="wave_red">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
    <STATE name="summon_knight" action="knights_red">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
    <STATE name="summon_terminator" action="terminator_red">
      <TRANS next="__die" cond="hpEqual:0"/>
      <TRANS next="stand" cond="endAction"/>
    </STATE>
  </FSM>
  <FSM name="boss" entrystate="guard">
    <STATE name="guard" action="stand" func="findTargetInHeight:300">
      <TRANS next="call" cond="hasTarget,SummonLess:2,dice:40"/>
      <TRANS next="march" cond="hasTarget,dice:60"/>
    </STATE>
    <STATE name="march" func="findTarget,rotateToTarget,runWaypoints,speedAccel:300">
      <TRANS next="smash" cond="distTarget:0;250"/>
      <TRANS next="guard" cond="hasNoTarget"/>
      <TRANS next="guard" cond="groggyGreater:200"/>
    </STATE>
    <STATE name="smash" action="smash" cooltime="2000" enterfunc="faceToLastestAttacker" exitfunc="reduceGroggy:100">
      <TRANS next="guard" cond="endAction"/>
    </STATE>
    <STATE name="call" action="summon" cooltime="8000">
      <TRANS next="guard" cond="endAction"/>
    </STATE>
  </FSM>
</XML>
)";

// Skills, found by id: the SKILL entries of kNpcTable refer to 101, 102 and 103, so an id changed
// here must be changed there. The mages use 101, one of them 102 as well, and golems use 103. The
// two REPEAT entries of the fire bolt are turned by 10 and -10 about the same axis, one to each
// side.
constexpr const char* kSkills = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <SKILL id="101" name="fire bolt" delay="3000" hitcheck="true" guidable="false" velocity="1800" lifetime="2500" colradius="20" knockback="0" effecttype="1" effectstarttime="400" mod.damage="18" mod.criticalrate="10" castinganimation="1" traileffect="ef_trail_fire" traileffectscale="1.5" castingeffect="ef_cast_fire" castingeffectAddPos="0 40 120" sound.explosion="npc_bolt_blast" effectsound="npc_bolt_cast">
    <REPEAT delay="0.25" angle="0 0 10"/>
    <REPEAT delay="0.25" angle="0 0 -10"/>
  </SKILL>
  <SKILL id="102" name="mend" delay="8000" effecttype="6" effectstarttime="300" effectarea="6" mod.heal="40" castinganimation="1" castingpreeffect="ef_heal"/>
  <SKILL id="103" name="stomp" delay="6000" effecttype="2" effectstarttime="600" effecttime="2000" effectarea="4" effectareamin="0" effectangle="360" mod.damage="35" mod.speed="50" camera.power="0.6" camera.duration="500" camera.range="12" castinganimation="1" castingpreeffect="ef_stun" effectsound="npc_golem_stomp"/>
</XML>
)";

// Actions, found by name from the states of kStateMachines. An action's animation must be among
// the clips of each model whose machine runs it: "idle" exists for all models, "call" only for the
// radar, and "walk", "melee_attack" and "special_attack1" only for the bipeds. Summoned names come
// from kActorTable. The blue radar's actions send their troops along route 1 and the red radar's
// along route 2; the boss's "summon" uses route 0.
constexpr const char* kActions = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <ACTION name="stand" animation="idle"/>
  <ACTION name="stroll" animation="walk" movinganimation="true">
    <SOUND delay="0" sound="npc_step"/>
  </ACTION>
  <ACTION name="swing" animation="melee_attack">
    <SOUND delay="0" sound="npc_lizard_swing"/>
    <MELEESHOT delay="400" damage="15" range="160" angle="90" sound="npc_lizard_hit"/>
  </ACTION>
  <ACTION name="arrow" animation="special_attack1">
    <EFFECT delay="0" mesh="ef_cast_fire" posparts="rhand" scale="1"/>
    <RANGESHOT delay="400" damage="12" mesh="ef_arrow" speed="2500" collradius="10" posparts="rhand" sound="npc_bolt_cast"/>
  </ACTION>
  <ACTION name="hum" animation="idle">
    <SOUND delay="500" sound="npc_radar_hum"/>
  </ACTION>
  <ACTION name="smash" animation="melee_attack">
    <MELEESHOT delay="450" damage="40" range="260" angle="120" uppercut="true" pierce="30"/>
    <EFFECT delay="450" mesh="ef_stomp" posmod="150 0 0" scale="2"/>
  </ACTION>
  <ACTION name="summon" animation="special_attack1">
    <EFFECT delay="0" mesh="ef_summon" posparts="head"/>
    <SUMMON delay="600" name="knight_blue" range="250" angle="40" route="0"/>
    <SUMMON delay="600" name="knight_blue" range="250" angle="-40" route="0"/>
  </ACTION>
  <ACTION name="wave_blue" animation="call">
    <SUMMON delay="300" name="soldier" range="300" angle="30" route="1"/>
    <SUMMON delay="300" name="soldier" range="300" angle="-30" route="1"/>
  </ACTION>
  <ACTION name="knights_blue" animation="call">
    <EFFECT delay="0" mesh="ef_summon" posparts="head"/>
    <SUMMON delay="300" name="knight" range="300" angle="40" route="1"/>
    <SUMMON delay="300" name="knight" range="300" angle="0" route="1"/>
    <SUMMON delay="300" name="knight" range="300" angle="-40" route="1"/>
  </ACTION>
  <ACTION name="terminator_blue" animation="call">
    <EFFECT delay="0" mesh="ef_summon" posparts="head"/>
    <SUMMON delay="300" name="terminator" range="400" angle="0" route="1"/>
  </ACTION>
  <ACTION name="wave_red" animation="call">
    <SUMMON delay="300" name="soldier_red" range="300" angle="30" route="2"/>
    <SUMMON delay="300" name="soldier_red" range="300" angle="-30" route="2"/>
  </ACTION>
  <ACTION name="knights_red" animation="call">
    <EFFECT delay="0" mesh="ef_summon" posparts="head"/>
    <SUMMON delay="300" name="knight" range="300" angle="40" route="2"/>
    <SUMMON delay="300" name="knight" range="300" angle="0" route="2"/>
    <SUMMON delay="300" name="knight" range="300" angle="-40" route="2"/>
  </ACTION>
  <ACTION name="terminator_red" animation="call">
    <EFFECT delay="0" mesh="ef_summon" posparts="head"/>
    <SUMMON delay="300" name="terminator" range="400" angle="0" route="2"/>
  </ACTION>
</XML>
)";

// Writes the tables first, then the models, and the two name maps last, because these need the
// description paths that add_npc_model returns. The tables refer to one another by name or id
// only, and nothing here checks those references.
void add_npcs(mkdata::Tree& tree) {
    // Each meshname in this table must be one of the three names listed in model/npc.xml below:
    // "lizard", "skeleton_mage" or "golem". Actors in the second table may also use the models of
    // model/npc2.xml.
    tree.add_text("system/npc.xml", kNpcTable);
    tree.add_text("system/npc2.xml", kActorTable);
    tree.add_text("system/aifsm.xml", kStateMachines);
    tree.add_text("system/zskill.xml", kSkills);
    tree.add_text("system/zactoraction.xml", kActions);

    // The three bipeds differ only in name, colours, bulk and horns; only the golem has horns.
    const std::string lizard = add_npc_model(
        tree, "model/npc/lizard/", "lizard",
        biped("lizard", {0.35f, 0.6f, 0.3f}, {0.5f, 0.35f, 0.2f}, 1.0f, false), biped_clips());
    // Here the folder and the model name differ, so the description is
    // "model/npc/skeleton/skeleton_mage.xml". The map entry must use the full name, because that
    // is what the tables give as mesh name.
    const std::string mage =
        add_npc_model(tree, "model/npc/skeleton/", "skeleton_mage",
                      biped("skeleton_mage", {0.9f, 0.88f, 0.8f}, {0.3f, 0.2f, 0.5f}, 0.8f, false),
                      biped_clips());
    const std::string golem = add_npc_model(
        tree, "model/npc/golem/", "golem",
        biped("golem", {0.45f, 0.42f, 0.4f}, {0.3f, 0.3f, 0.32f}, 1.4f, true), biped_clips());
    const std::string radar_desc =
        add_npc_model(tree, "model/npc/radar/", "radar", radar(), radar_clips());
    const std::string barricade_desc =
        add_npc_model(tree, "model/npc/barricade/", "barricade", barricade(), barricade_clips());

    // The first map names its files in capitals and with backslashes, as the data set does.
    auto dos = [](std::string path) {
        // Works on its own copy, so the path passed in keeps its form.
        // "model/npc/lizard/lizard.xml" becomes "MODEL\NPC\LIZARD\LIZARD.XML", which can only lead
        // back to the stored lower case file if the reader normalises both case and separators.
        for (char& c : path) {
            if (c == '/')
                c = '\\';
            else
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return path;
    };
    // The names are the keys that the tables use and stay in lower case; only the file names go
    // through dos().
    tree.add_text("model/npc.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n"
                  "  <AddXml name=\"lizard\" filename=\"" +
                      dos(lizard) +
                      "\"/>\n"
                      "  <AddXml name=\"skeleton_mage\" filename=\"" +
                      dos(mage) +
                      "\"/>\n"
                      "  <AddXml name=\"golem\" filename=\"" +
                      dos(golem) +
                      "\"/>\n"
                      "</XML>\n");
    // The second map gives its paths just as they are stored, in lower case with forward slashes,
    // so the sample data contains both spellings.
    tree.add_text("model/npc2.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n"
                  "  <AddXml name=\"radar\" filename=\"" +
                      radar_desc +
                      "\"/>\n"
                      "  <AddXml name=\"barricade\" filename=\"" +
                      barricade_desc +
                      "\"/>\n"
                      "</XML>\n");
}

// The constructor of this namespace-scope object runs during static initialisation and is handed
// the module's name and add_npcs; nothing else here calls that function. C++ leaves the order of
// such objects across source files unspecified, so this module must not rely on running before or
// after another one.
mkdata::Register r("npcs", add_npcs);

}  // namespace
