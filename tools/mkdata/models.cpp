// Sample characters, part files, clips, weapons and props, built from low-poly shapes.
// Centimetres, Y up, the front facing +Z, the figure's left at +X.
#include "mkdata/models.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "mkdata/figures.hpp"

namespace mkdata {
namespace {

namespace elu = vorl::elu;

// Builds the sample models and animation clips in memory and stores them, serialised, in a file
// table keyed by path. Geometry starts in a Mesh, which pairs a shape with its own material list;
// append() turns that into a model node and shifts its material indexes. Characters come from one
// bone table scaled by a Body, and part builders and clips ask joint() for positions, so geometry,
// skeleton and root motion agree. Constant tables of slots, clips and weapons drive both the
// writing of files and the lists of paths handed to callers. Within a model the order of calls
// matters, because parents are found by name or index among nodes already added.
constexpr float kPi = 3.14159265358979f;

// A mesh with its own materials: one slot of a character, or one part of a prop.
struct Mesh {
    std::vector<elu::Material> materials;
    Figure figure;

    // Returns the index of a material for use by the figure's shapes. Only the name is compared: a
    // second material of the same name but another texture or gloss is dropped and the first one's
    // index comes back, so different looks within one mesh need different names.
    std::uint32_t use(const elu::Material& m) {
        for (std::uint32_t i = 0; i < materials.size(); ++i) {
            if (materials[i].name == m.name) return i;
        }
        materials.push_back(m);
        return static_cast<std::uint32_t>(materials.size() - 1);
    }
};

// Adds the mesh's node to the model, its sub-meshes pointing at the model's materials.
void append(elu::Model& model, const Mesh& mesh, const std::string& name, std::int32_t parent,
            const glm::mat4& transform = glm::mat4(1.0f)) {
    // Must be read before the insert below, since it is the number of materials already in the
    // model. In the man's base model the head brings two materials, so the face's indexes 0 and 1
    // become 2 and 3. Materials are not merged between meshes; "skin" appears once for each part
    // that uses it.
    const auto offset = static_cast<std::uint32_t>(model.materials.size());
    model.materials.insert(model.materials.end(), mesh.materials.begin(), mesh.materials.end());
    elu::Node node = mesh.figure.node(name, parent);
    for (elu::SubMesh& s : node.submeshes) s.material += offset;
    node.transform = transform;
    model.nodes.push_back(std::move(node));
}

// A node without geometry, used for bones, weapon attach points and muzzle positions. The
// transform is given in model space, not relative to the parent.
elu::Node marker(const std::string& name, std::int32_t parent, const glm::mat4& transform) {
    elu::Node n;
    n.name = name;
    n.parent = parent;
    n.transform = transform;
    return n;
}

glm::mat4 at(glm::vec3 p) {
    return glm::translate(glm::mat4(1.0f), p);
}

// ---------------------------------------------------------------------------------------------
// Characters

struct Body {
    std::string name;    // "heroman1"
    std::string folder;  // "model/man/"
    std::string tex;     // texture name prefix, "man"
    bool woman = false;
    float height = 1.0f;     // vertical scale of the skeleton
    float shoulders = 1.0f;  // lateral scale of the arms
    float hips = 1.0f;       // lateral scale of the legs
};

// With every scale at 1, joint() returns the positions of kBones unchanged; the table is this
// body.
Body man() {
    return {"heroman1", "model/man/", "man", false, 1.0f, 1.0f, 1.0f};
}
// The same skeleton made shorter, with arms closer in and legs slightly wider apart. The flag does
// not touch the bones; the part builders read it to change the shapes.
Body woman() {
    return {"herowoman1", "model/woman/", "woman", true, 0.94f, 0.88f, 1.05f};
}

struct BoneDef {
    const char* name;
    const char* parent;
    glm::vec3 at;  // rest position of the man, model space
    char side;     // 'a' arm, 'l' leg, 'c' centre: which lateral scale applies
};

// The biped skeleton, parents first. Rest pose: upright, arms hanging at the sides.
constexpr BoneDef kBones[] = {
    {"Bip01", nullptr, {0, 95, 0}, 'c'},
    {"Bip01 Pelvis", "Bip01", {0, 95, 0}, 'c'},
    {"Bip01 Spine", "Bip01 Pelvis", {0, 105, 0}, 'c'},
    {"Bip01 Spine1", "Bip01 Spine", {0, 122, 0}, 'c'},
    {"Bip01 Neck", "Bip01 Spine1", {0, 147, 0}, 'c'},
    {"Bip01 Head", "Bip01 Neck", {0, 155, 0}, 'c'},
    {"Bip01 L Clavicle", "Bip01 Neck", {4, 144, 0}, 'a'},
    {"Bip01 L UpperArm", "Bip01 L Clavicle", {19, 142, 0}, 'a'},
    {"Bip01 L Forearm", "Bip01 L UpperArm", {21, 114, 0}, 'a'},
    {"Bip01 L Hand", "Bip01 L Forearm", {22, 89, 1}, 'a'},
    {"Bip01 R Clavicle", "Bip01 Neck", {-4, 144, 0}, 'a'},
    {"Bip01 R UpperArm", "Bip01 R Clavicle", {-19, 142, 0}, 'a'},
    {"Bip01 R Forearm", "Bip01 R UpperArm", {-21, 114, 0}, 'a'},
    {"Bip01 R Hand", "Bip01 R Forearm", {-22, 89, 1}, 'a'},
    {"Bip01 L Thigh", "Bip01 Pelvis", {9, 92, 0}, 'l'},
    {"Bip01 L Calf", "Bip01 L Thigh", {9, 50, 1}, 'l'},
    {"Bip01 L Foot", "Bip01 L Calf", {9, 8, 0}, 'l'},
    {"Bip01 R Thigh", "Bip01 Pelvis", {-9, 92, 0}, 'l'},
    {"Bip01 R Calf", "Bip01 R Thigh", {-9, 50, 1}, 'l'},
    {"Bip01 R Foot", "Bip01 R Calf", {-9, 8, 0}, 'l'},
};

// Scales a bone's rest position to the body: x by the factor its side letter selects, y by the
// height, z not at all. The woman's left upper arm goes from (19, 142, 0) to (16.72, 133.48, 0).
// Names must match the table exactly, because an unknown one yields the origin and not an error.
glm::vec3 joint(const Body& b, const std::string& name) {
    for (const BoneDef& d : kBones) {
        if (name != d.name) continue;
        const float lateral = d.side == 'a' ? b.shoulders : d.side == 'l' ? b.hips : 1.0f;
        return {d.at.x * lateral, d.at.y * b.height, d.at.z};
    }
    return {};
}

// Bip01 has a null parent name, which becomes -1, the same value the other builders pass for a
// node without a parent.
int node_index(const elu::Model& m, const char* name) {
    return name ? m.find(name) : -1;
}

// Each parent is looked up among the nodes already pushed, so this relies on kBones listing
// parents before children. A bone moved above its parent in the table would be looked up too
// early.
void add_skeleton(elu::Model& m, const Body& b) {
    for (const BoneDef& d : kBones)
        m.nodes.push_back(marker(d.name, node_index(m, d.parent), at(joint(b, d.name))));
}

// Weapon attach points. Their rotation turns a weapon's +Z (barrel, blade) down the arm, so a
// weapon points at the ground while the arm hangs and forward once the forearm is raised.
void add_attach_points(elu::Model& m, const Body& b) {
    // Pairs an attach point with the hand bone that carries it. Blades, pistols and submachine
    // guns have a left and a right point; the other entries use the right hand alone.
    struct Attach {
        const char* name;
        const char* hand;
    };
    const Attach points[] = {
        {"eq_wd_katana", "Bip01 R Hand"},  {"eq_wr_dagger", "Bip01 R Hand"},
        {"eq_wr_blade", "Bip01 R Hand"},   {"eq_wl_blade", "Bip01 L Hand"},
        {"eq_wr_pistol", "Bip01 R Hand"},  {"eq_wl_pistol", "Bip01 L Hand"},
        {"eq_wr_smg", "Bip01 R Hand"},     {"eq_wl_smg", "Bip01 L Hand"},
        {"eq_wd_shotgun", "Bip01 R Hand"}, {"eq_wd_rifle", "Bip01 R Hand"},
        {"eq_wd_rl", "Bip01 R Hand"},      {"eq_wd_grenade", "Bip01 R Hand"},
        {"eq_wd_medikit", "Bip01 R Hand"},
    };
    for (const Attach& a : points) {
        // The grip lies 7 below and 2 in front of the wrist, at (-22, 82, 3) for the man's right
        // hand. The drop of 7 equals the offset of the hand box in hands_part(), so moving one
        // without the other takes the weapon out of the fist.
        const glm::vec3 grip = joint(b, a.hand) + glm::vec3(0, -7, 2);
        // A quarter turn about X takes +Z to -Y and +Y to +Z, so on a hanging arm the barrel
        // points down and the weapon's top faces forward. Raising the arm by a quarter turn then
        // brings the barrel to +Z and the top back to +Y.
        const glm::mat4 t = glm::rotate(at(grip), kPi / 2, glm::vec3(1, 0, 0));
        // The hand must already be in the model to be found here, which is why base_model() adds
        // the skeleton first.
        m.nodes.push_back(marker(a.name, m.find(a.hand), t));
    }
}

// Joins prefix, part and extension, as in "man_skin.dds". The extension differs from texture to
// texture, so each call has to pass the right one.
std::string tex(const Body& b, const char* what, const char* ext) {
    return b.tex + "_" + what + "." + ext;
}

// The six slots, each in two or three variants; variant 1 is the base model's own part.
Mesh head_part(const Body& b, int variant) {
    Mesh p;
    // The skull's centre is 10 above the head joint, scaled with the body's height so that it
    // stays in place on the shorter skeleton. The small offsets of hair, helmet and bandana are
    // not scaled.
    const glm::vec3 h = joint(b, "Bip01 Head") + glm::vec3(0, 10 * b.height, 0);
    const glm::vec3 r = glm::vec3(9.5f, 11.5f, 10.5f) * (b.woman ? 0.95f : 1.0f);
    const std::uint32_t skin = p.use(material("skin", tex(b, "skin", "dds")));
    p.figure.ellipsoid(skin, h, r, 6, 10, "Bip01 Head");
    if (variant == 1) {
        const std::uint32_t hair = p.use(material("hair", tex(b, "hair", "png")));
        // Wider than the skull but flatter and raised by 3: on the man it reaches 12.8 above the
        // skull's centre, against 11.5 for the skin, and only 6.8 below, which leaves the lower
        // face bare.
        p.figure.ellipsoid(hair, h + glm::vec3(0, 3, -1), r * glm::vec3(1.06f, 0.85f, 1.06f), 4, 10,
                           "Bip01 Head");
        if (b.woman) {  // a ponytail down the back
            p.figure.box(hair, h + glm::vec3(0, -10, -12), {4, 12, 3}, "Bip01 Head");
        }
    } else if (variant == 2) {
        // The shared defaults are nearly matt, so the gloss is raised on this copy before use()
        // stores it; changes made after that call would not reach the mesh.
        elu::Material m = material("helmet", tex(b, "helmet", "png"));
        m.specular = 0.6f;
        m.shininess = 32.0f;
        const std::uint32_t helmet = p.use(m);
        p.figure.ellipsoid(helmet, h + glm::vec3(0, 3, 0), r * glm::vec3(1.15f, 0.9f, 1.15f), 4, 12,
                           "Bip01 Head");
        p.figure.box(helmet, h + glm::vec3(0, 2, 10), {10, 1.5f, 3}, "Bip01 Head");  // brim
    } else {
        // Any variant other than 1 or 2 ends up here, so a fourth head would look like the third
        // until it gets a branch of its own.
        const std::uint32_t band = p.use(material("bandana", tex(b, "bandana", "jpg")));
        p.figure.tube(band, h + glm::vec3(0, 3, 0), h + glm::vec3(0, 8, 0), r.x * 1.05f,
                      r.x * 0.95f, 12, "Bip01 Head");
        p.figure.box(band, h + glm::vec3(0, 2, -12), {2, 6, 1}, "Bip01 Head");  // knot tails
    }
    return p;
}

Mesh face_part(const Body& b, int variant) {
    Mesh p;
    // Places the face at the front of the skull, whose depth radius is 10.5 for the man and about
    // 10 for the woman. Only the height follows the body's scale.
    const glm::vec3 h = joint(b, "Bip01 Head") + glm::vec3(0, 9 * b.height, 10.2f);
    if (variant == 1) {
        elu::Material m = material("face", tex(b, "face", "tga"));
        const std::uint32_t face = p.use(m);
        p.figure.box(face, h, {7, 8, 0.6f}, "Bip01 Head");
        p.figure.box(p.use(material("skin", tex(b, "skin", "dds"))), h + glm::vec3(0, 0, 1.5f),
                     {1.2f, 2, 1.5f}, "Bip01 Head");  // nose
    } else {
        elu::Material m = material("mask", tex(b, "mask", "bmp"));
        // The same image serves as colour and as alpha, with 128 as the reference value, so the
        // visor's outline comes from the texture and not from the box.
        m.alpha_texture = tex(b, "mask", "bmp");
        m.alpha_ref = 128;
        m.two_sided = true;
        p.figure.box(p.use(m), h + glm::vec3(0, 1, 0.5f), {9, 5, 1}, "Bip01 Head");  // visor
    }
    return p;
}

Mesh chest_part(const Body& b, int variant) {
    Mesh p;
    // The cloth name and the extension below are chosen by the same test and together form the
    // file name, so a new variant has to change both. Values other than 1 and 2 give the coat.
    const char* cloth = variant == 1 ? "shirt" : variant == 2 ? "vest" : "coat";
    const char* ext = variant == 1 ? "bmp" : variant == 2 ? "dds" : "jpg";
    const std::uint32_t top = p.use(material(cloth, tex(b, cloth, ext)));
    const std::uint32_t skin = p.use(material("skin", tex(b, "skin", "dds")));
    // Narrows the torso boxes across x only; their heights and depths are the same for both
    // bodies.
    const float w = b.woman ? 0.85f : 1.0f;
    const glm::vec3 spine = joint(b, "Bip01 Spine"), spine1 = joint(b, "Bip01 Spine1");
    p.figure.box(top, spine1 + glm::vec3(0, 10 * b.height, 0), glm::vec3(17 * w, 13, 10),
                 "Bip01 Spine1");
    p.figure.box(top, spine + glm::vec3(0, 8 * b.height, 0), glm::vec3(14 * w, 9, 9),
                 "Bip01 Spine");
    if (b.woman) p.figure.box(top, spine1 + glm::vec3(0, 12, 9), {12, 5, 3}, "Bip01 Spine1");
    // Runs 2 past the joints at both ends, from y 145 to 157 on the man, so that the neck reaches
    // into the head and meets the chest.
    p.figure.tube(skin, joint(b, "Bip01 Neck") - glm::vec3(0, 2, 0),
                  joint(b, "Bip01 Head") + glm::vec3(0, 2, 0), 5, 4.5f, 8, "Bip01 Neck");
    for (const char* s : {"L", "R"}) {
        const std::string side = s;
        const glm::vec3 shoulder = joint(b, "Bip01 " + side + " UpperArm");
        const glm::vec3 elbow = joint(b, "Bip01 " + side + " Forearm");
        const glm::vec3 wrist = joint(b, "Bip01 " + side + " Hand");
        // The ball is centred on the upper arm's joint but belongs to the clavicle, so it stays
        // still while the arm turns inside it and covers the gap at the top of the sleeve.
        p.figure.ellipsoid(top, shoulder, glm::vec3(6.5f), 3, 8, "Bip01 " + side + " Clavicle");
        p.figure.tube(top, shoulder, elbow, 5.5f, 4.5f, 8, "Bip01 " + side + " UpperArm");
        // Short sleeves show the forearm's skin; the vest and the coat cover it.
        p.figure.tube(variant == 1 ? skin : top, elbow, wrist, 4.5f, 3.5f, 8,
                      "Bip01 " + side + " Forearm");
        if (variant == 2) {  // shoulder pads
            p.figure.box(top, shoulder + glm::vec3(0, 4, 0), {7, 2.5f, 7},
                         "Bip01 " + side + " Clavicle");
        }
    }
    if (variant == 3) {  // coat tails over the hips
        // Placed from the pelvis but attached to the spine, so the tails lean with the upper body,
        // and the legs swing beneath them.
        p.figure.box(top, joint(b, "Bip01 Pelvis") + glm::vec3(0, -8, 0), {16 * w, 14, 11},
                     "Bip01 Spine");
    }
    return p;
}

Mesh hands_part(const Body& b, int variant) {
    Mesh p;
    const bool gauntlet = variant == 2;
    const std::uint32_t m =
        p.use(material(gauntlet ? "gauntlet" : "glove",
                       tex(b, gauntlet ? "gauntlet" : "glove", gauntlet ? "dds" : "tga")));
    for (const char* s : {"L", "R"}) {
        const std::string bone = std::string("Bip01 ") + s + " Hand";
        const glm::vec3 wrist = joint(b, bone);
        // The palm hangs 7 below the wrist. A gauntlet enlarges this box by a fifth around the
        // same centre, so the hand still encloses the weapon grip.
        p.figure.box(m, wrist + glm::vec3(0, -7, 0),
                     glm::vec3(2.5f, 7, 4.5f) * (gauntlet ? 1.2f : 1.0f), bone);
        p.figure.box(m, wrist + glm::vec3(0, -5, 4.5f), {1.5f, 3, 1.5f}, bone);  // thumb
        // The cuff starts 8 above the wrist but belongs to the hand bone, so it turns with the
        // hand and not with the forearm.
        if (gauntlet) p.figure.tube(m, wrist + glm::vec3(0, 8, 0), wrist, 5, 4.5f, 8, bone);
    }
    return p;
}

Mesh legs_part(const Body& b, int variant) {
    Mesh p;
    const char* cloth = variant == 3 ? "shorts" : "pants";
    const std::uint32_t m = p.use(material(cloth, tex(b, cloth, variant == 3 ? "png" : "jpg")));
    const std::uint32_t skin = p.use(material("skin", tex(b, "skin", "dds")));
    const float hip = b.woman ? 1.1f : 1.0f;
    p.figure.box(m, joint(b, "Bip01 Pelvis") + glm::vec3(0, -1, 0), {15 * hip, 8, 10},
                 "Bip01 Pelvis");
    for (const char* s : {"L", "R"}) {
        const std::string side = s;
        const glm::vec3 hip_j = joint(b, "Bip01 " + side + " Thigh");
        const glm::vec3 knee = joint(b, "Bip01 " + side + " Calf");
        const glm::vec3 ankle = joint(b, "Bip01 " + side + " Foot");
        p.figure.tube(m, hip_j, knee, 7.5f, 5.5f, 8, "Bip01 " + side + " Thigh");
        // Shorts end at the knee: the thigh tube stays cloth and the lower leg switches to skin.
        // The radius of 5.5 equals the lower end of the thigh tube, so the two meet without a
        // step.
        p.figure.tube(variant == 3 ? skin : m, knee, ankle, 5.5f, 4, 8, "Bip01 " + side + " Calf");
        if (variant == 2) {  // knee pads
            // Borrows the gauntlet texture under a name of its own. The left leg adds it as
            // material 2, after cloth and skin, and the right leg gets the same index back from
            // use().
            elu::Material pad = material("pad", tex(b, "gauntlet", "dds"));
            p.figure.box(p.use(pad), knee + glm::vec3(0, 0, 5), {4.5f, 5, 2},
                         "Bip01 " + side + " Calf");
        }
    }
    return p;
}

Mesh feet_part(const Body& b, int variant) {
    Mesh p;
    const bool boots = variant == 2;
    const std::uint32_t m = p.use(material(
        boots ? "boots" : "shoes", tex(b, boots ? "boots" : "shoes", boots ? "dds" : "tga")));
    for (const char* s : {"L", "R"}) {
        const std::string bone = std::string("Bip01 ") + s + " Foot";
        const glm::vec3 ankle = joint(b, bone);
        // The heights here are absolute and not taken from the ankle, whose y is 8 on the man and
        // 7.52 on the woman. Both bodies therefore stand on the same ground level.
        p.figure.box(m, {ankle.x, 4, ankle.z + 5}, {5, 4, 12}, bone);
        if (boots)
            p.figure.tube(m, {ankle.x, 6, ankle.z}, {ankle.x, 26, ankle.z}, 5.5f, 5.5f, 8, bone);
    }
    return p;
}

// One exchangeable part of a character. The word goes into the node name ("eq_head") and the file
// name ("-head01"), and the builder is called with variants counted from 1.
struct Slot {
    const char* word;
    int variants;
    Mesh (*build)(const Body&, int);
};
// The order sets the order of nodes and materials in the base model. Raising a count makes
// add_character() write another file and files_of() list it, so the builder must know the new
// variant first.
constexpr Slot kSlots[] = {
    {"head", 3, head_part},   {"face", 2, face_part}, {"chest", 3, chest_part},
    {"hands", 2, hands_part}, {"legs", 3, legs_part}, {"feet", 2, feet_part},
};

// Pads numbers from 0 to 9, so 1 gives "01" and 12 stays "12"; larger numbers are not cut.
std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Puts 20 bones first, then 13 attach points, then the six slots at indexes 33 to 38. The slot
// nodes have no parent; their shapes name the bones they follow.
elu::Model base_model(const Body& b) {
    elu::Model m;
    add_skeleton(m, b);
    add_attach_points(m, b);
    for (const Slot& s : kSlots) append(m, s.build(b, 1), std::string("eq_") + s.word, -1);
    return m;
}

// Holds a single mesh node and no skeleton, though its shapes refer to bones by name. The node is
// named like the one in the base model, for example "eq_legs", so the two can be matched.
elu::Model part_model(const Body& b, const Slot& s, int variant) {
    elu::Model m;
    append(m, s.build(b, variant), std::string("eq_") + s.word, -1);
    return m;
}

// Clips. Rotations are local, about the parent's axes, which at rest are the model's:
// a negative turn about X swings a hanging limb forward; a positive one bends a knee.

struct Turn {
    std::uint32_t frame;
    glm::vec3 euler;  // radians about X, then Y, then Z
};

// Quaternion products apply from right to left, so the turn about X comes first, then Y, then Z,
// each about the fixed axes. Another order would change the keys that use two axes, such as the
// raised arm in slash().
glm::quat euler(glm::vec3 e) {
    return glm::angleAxis(e.z, glm::vec3(0, 0, 1)) * glm::angleAxis(e.y, glm::vec3(0, 1, 0)) *
           glm::angleAxis(e.x, glm::vec3(1, 0, 0));
}

// Fills only the rotation keys and leaves position empty. Keys are stored as given, without
// sorting, so callers list them by rising frame; a single key at frame 0 describes a pose held for
// the whole clip.
elu::Track turns(const std::string& node, std::initializer_list<Turn> keys) {
    elu::Track t;
    t.node = node;
    for (const Turn& k : keys) t.rotation.push_back({k.frame, euler(k.euler)});
    return t;
}

// Clips state the root's movement as offsets, while the track stores full positions, so the rest
// position is added to each key. An offset of -5 in y puts the man's root at 90 and the woman's at
// 84.3.
elu::Track root(const Body& b, std::initializer_list<elu::Vec3Key> offsets) {
    elu::Track t;
    t.node = "Bip01";
    const glm::vec3 rest = joint(b, "Bip01");
    for (const elu::Vec3Key& k : offsets) t.position.push_back({k.frame, rest + k.value});
    return t;
}

// The frame count is passed separately and is not derived from the keys; in the clips here it
// equals the frame of the last key.
elu::Clip clip(std::uint32_t frames, std::vector<elu::Track> tracks) {
    elu::Clip c;
    c.frames = frames;
    c.tracks = std::move(tracks);
    return c;
}

// A two-step gait over 20 frames. `swing` is the leg turn that moves a foot the way of travel
// (about X forward or back, about Z sideways); the root covers `travel` per cycle.
elu::Clip gait(const Body& b, glm::vec3 swing, glm::vec3 travel, float lean) {
    const glm::vec3 knee = {1.0f, 0, 0};
    const float bob = 2.5f;
    // The phase is 1 for the left leg and -1 for the right, which puts them half a cycle apart.
    // From frame 0 to 10 the left thigh sweeps against the travel with its knee nearly straight,
    // as the standing leg; from 10 to 20 it returns with the knee bent to 1.1 at frame 15, so the
    // foot clears the ground.
    auto leg = [&](const char* side, float phase) {
        const float s = phase;
        return std::vector<elu::Track>{
            turns(std::string("Bip01 ") + side + " Thigh", {{0, swing * s},
                                                            {5, glm::vec3(0)},
                                                            {10, -swing * s},
                                                            {15, glm::vec3(0)},
                                                            {20, swing * s}}),
            turns(std::string("Bip01 ") + side + " Calf", {{0, knee * 0.2f},
                                                           {5, knee * (s > 0 ? 0.3f : 1.1f)},
                                                           {10, knee * 0.2f},
                                                           {15, knee * (s > 0 ? 1.1f : 0.3f)},
                                                           {20, knee * 0.2f}}),
        };
    };
    std::vector<elu::Track> tracks = leg("L", 1);
    for (elu::Track& t : leg("R", -1)) tracks.push_back(t);
    const glm::vec3 arm = {0.45f, 0, 0};
    // Positive is backwards for a hanging arm, so at frame 0 of the forward run the left arm is
    // back while the left leg is in front, and the right side mirrors it.
    tracks.push_back(turns("Bip01 L UpperArm", {{0, arm}, {10, -arm}, {20, arm}}));
    tracks.push_back(turns("Bip01 R UpperArm", {{0, -arm}, {10, arm}, {20, -arm}}));
    tracks.push_back(turns("Bip01 L Forearm", {{0, {-1.2f, 0, 0}}}));
    tracks.push_back(turns("Bip01 R Forearm", {{0, {-1.2f, 0, 0}}}));
    tracks.push_back(turns("Bip01 Spine", {{0, {lean, 0, 0}}}));
    tracks.push_back(
        turns("Bip01 Spine1", {{0, {0, 0.08f, 0}}, {10, {0, -0.08f, 0}}, {20, {0, 0.08f, 0}}}));
    // The root advances evenly and rises by 2.5 as the legs pass each other: at frame 5 of the run
    // it is 120 forward and 2.5 up. Frame 20 repeats the pose of frame 0 but one full `travel`
    // further on, so the movement does not close even though the pose does.
    tracks.push_back(root(b, {{0, {0, 0, 0}},
                              {5, travel * 0.25f + glm::vec3(0, bob, 0)},
                              {10, travel * 0.5f},
                              {15, travel * 0.75f + glm::vec3(0, bob, 0)},
                              {20, travel}}));
    return clip(20, std::move(tracks));
}

// The last keys equal the first, so the clip repeats without a jump. There are no leg tracks; the
// whole figure sinks by 0.7 and rises again.
elu::Clip idle(const Body& b) {
    return clip(
        60,
        {
            root(b, {{0, {0, 0, 0}}, {30, {0, -0.7f, 0}}, {60, {0, 0, 0}}}),
            turns("Bip01 Spine1", {{0, {0.02f, 0, 0}}, {30, {0.06f, 0, 0}}, {60, {0.02f, 0, 0}}}),
            turns("Bip01 Head", {{0, {0, 0.1f, 0}}, {30, {0, -0.1f, 0}}, {60, {0, 0.1f, 0}}}),
            turns("Bip01 L UpperArm", {{0, {-0.2f, 0, 0.1f}}}),
            turns("Bip01 R UpperArm", {{0, {-0.2f, 0, -0.1f}}}),
            turns("Bip01 L Forearm", {{0, {-1.2f, 0, 0}}}),
            turns("Bip01 R Forearm", {{0, {-1.2f, 0, 0}}}),
        });
}

// Only the tucking of the limbs is animated, and the root goes down by 5 and not up; the height of
// the jump is not in the clip. Its last pose is the first pose of jump_down(), so the two have to
// be changed together.
elu::Clip jump_up(const Body& b) {
    return clip(15, {
                        root(b, {{0, {0, 0, 0}}, {15, {0, -5, 0}}}),
                        turns("Bip01 L Thigh", {{0, {-0.3f, 0, 0}}, {15, {-1.0f, 0, 0}}}),
                        turns("Bip01 R Thigh", {{0, {-0.1f, 0, 0}}, {15, {-0.8f, 0, 0}}}),
                        turns("Bip01 L Calf", {{0, {0.4f, 0, 0}}, {15, {1.6f, 0, 0}}}),
                        turns("Bip01 R Calf", {{0, {0.4f, 0, 0}}, {15, {1.4f, 0, 0}}}),
                        turns("Bip01 L UpperArm", {{0, {-0.3f, 0, 0}}, {15, {-0.9f, 0, 0.3f}}}),
                        turns("Bip01 R UpperArm", {{0, {-0.3f, 0, 0}}, {15, {-0.9f, 0, -0.3f}}}),
                        turns("Bip01 L Forearm", {{0, {-1.2f, 0, 0}}}),
                        turns("Bip01 R Forearm", {{0, {-1.2f, 0, 0}}}),
                    });
}

// Starts from the final keys of jump_up() and stretches the legs for landing. It ends with
// slightly bent knees and the arms spread, not in the pose of idle().
elu::Clip jump_down(const Body& b) {
    return clip(15,
                {
                    root(b, {{0, {0, -5, 0}}, {15, {0, 0, 0}}}),
                    turns("Bip01 L Thigh", {{0, {-1.0f, 0, 0}}, {15, {-0.3f, 0, 0.1f}}}),
                    turns("Bip01 R Thigh", {{0, {-0.8f, 0, 0}}, {15, {-0.2f, 0, -0.1f}}}),
                    turns("Bip01 L Calf", {{0, {1.6f, 0, 0}}, {15, {0.3f, 0, 0}}}),
                    turns("Bip01 R Calf", {{0, {1.4f, 0, 0}}, {15, {0.3f, 0, 0}}}),
                    turns("Bip01 L UpperArm", {{0, {-0.9f, 0, 0.3f}}, {15, {-0.2f, 0, 0.6f}}}),
                    turns("Bip01 R UpperArm", {{0, {-0.9f, 0, -0.3f}}, {15, {-0.2f, 0, -0.6f}}}),
                    turns("Bip01 L Forearm", {{0, {-1.2f, 0, 0}}, {15, {-0.6f, 0, 0}}}),
                    turns("Bip01 R Forearm", {{0, {-1.2f, 0, 0}}, {15, {-0.6f, 0, 0}}}),
                });
}

// Sword slash: raise the sword over the right shoulder, cut down and across, lunging forward.
elu::Clip slash(const Body& b) {
    // By frame 5 the arm is raised 2.8 radians, about 160 degrees, and the chest is turned to the
    // right; by frame 10 both have swung through to the left. The limbs return to their first pose
    // at frame 18, but the root stays 60 further forward.
    return clip(
        18,
        {
            root(b, {{0, {0, 0, 0}}, {10, {0, -4, 40}}, {18, {0, 0, 60}}}),
            turns("Bip01 R UpperArm", {{0, {-0.3f, 0, 0}},
                                       {5, {-2.8f, 0, -0.3f}},
                                       {10, {-0.6f, 0.4f, 0}},
                                       {18, {-0.3f, 0, 0}}}),
            turns(
                "Bip01 R Forearm",
                {{0, {-1.2f, 0, 0}}, {5, {-0.6f, 0, 0}}, {10, {-0.2f, 0, 0}}, {18, {-1.2f, 0, 0}}}),
            turns("Bip01 Spine1",
                  {{0, {0, 0, 0}}, {5, {0, -0.4f, 0}}, {10, {0.2f, 0.5f, 0}}, {18, {0, 0, 0}}}),
            turns("Bip01 L Thigh", {{0, {0, 0, 0}}, {10, {-0.6f, 0, 0}}, {18, {0, 0, 0}}}),
            turns("Bip01 L Calf", {{0, {0, 0, 0}}, {10, {0.6f, 0, 0}}, {18, {0, 0, 0}}}),
        });
}

// Shot: the right arm aimed forward, kicked up by the recoil and settling back.
elu::Clip shot(const Body& b) {
    // Upper arm and forearm add up to -1.55 radians, almost a quarter turn, which levels the
    // barrel. At frame 2 the sum is -1.95, lifting the muzzle by about 22 degrees, and the
    // remaining seven frames bring it back, so shots can follow one another without a jump.
    return clip(9, {
                       root(b, {{0, {0, 0, 0}}, {2, {0, 0, -1.5f}}, {9, {0, 0, 0}}}),
                       turns("Bip01 R UpperArm",
                             {{0, {-1.45f, 0, 0}}, {2, {-1.7f, 0, 0}}, {9, {-1.45f, 0, 0}}}),
                       turns("Bip01 R Forearm",
                             {{0, {-0.1f, 0, 0}}, {2, {-0.25f, 0, 0}}, {9, {-0.1f, 0, 0}}}),
                       turns("Bip01 L UpperArm", {{0, {-1.2f, 0, -0.4f}}}),
                       turns("Bip01 L Forearm", {{0, {-0.4f, 0, 0}}}),
                       turns("Bip01 Spine1", {{0, {0, 0, 0}}, {2, {-0.06f, 0, 0}}, {9, {0, 0, 0}}}),
                   });
}

// Falls on its back and stays down.
elu::Clip die(const Body& b) {
    // Cancels the root's own rest height and leaves 12, so either body comes to lie at the same
    // level: the offset is -83 for the man and -77.3 for the woman.
    const float down = -joint(b, "Bip01").y + 12;
    elu::Track fall =
        root(b, {{0, {0, 0, 0}}, {12, {0, -20, -10}}, {25, {0, down, -35}}, {45, {0, down, -35}}});
    // The root needs both movement and rotation, and both belong in one track for its node, so the
    // rotation keys are taken from a temporary track. The turn of -1.5 about X tips the head
    // towards -Z, onto the back.
    fall.rotation =
        turns("Bip01", {{0, {0, 0, 0}}, {12, {-0.5f, 0, 0}}, {25, {-1.5f, 0, 0}}}).rotation;
    return clip(
        45,
        {
            fall,
            turns("Bip01 Head", {{0, {0, 0, 0}}, {25, {-0.3f, 0.4f, 0}}}),
            turns("Bip01 L UpperArm", {{0, {-0.2f, 0, 0}}, {25, {0, 0, 1.1f}}}),
            turns("Bip01 R UpperArm", {{0, {-0.2f, 0, 0}}, {25, {0, 0, -0.9f}}}),
            turns("Bip01 L Forearm", {{0, {-1.2f, 0, 0}}, {25, {-0.3f, 0, 0}}}),
            turns("Bip01 R Forearm", {{0, {-1.2f, 0, 0}}, {25, {-0.5f, 0, 0}}}),
            turns("Bip01 L Thigh", {{0, {0, 0, 0}}, {12, {-0.5f, 0, 0}}, {25, {-0.2f, 0, 0.15f}}}),
            turns("Bip01 R Thigh", {{0, {0, 0, 0}}, {12, {-0.3f, 0, 0}}, {25, {-0.1f, 0, -0.1f}}}),
            turns("Bip01 L Calf", {{0, {0, 0, 0}}, {12, {0.9f, 0, 0}}, {25, {0.3f, 0, 0}}}),
            turns("Bip01 R Calf", {{0, {0, 0, 0}}, {12, {0.6f, 0, 0}}, {25, {0.1f, 0, 0}}}),
        });
}

// Links the name used by the character tables to a file name, which may differ: "run" is stored as
// run_f.ani. The builder takes the body because root positions depend on its height.
struct ClipDef {
    const char* name;  // the name the character tables give it
    const char* file;
    elu::Clip (*build)(const Body&);
};
const ClipDef kClips[] = {
    {"idle", "idle", idle},
    {"run", "run_f",
     [](const Body& b) {
         // The signs of swing and travel belong together: a negative turn about X brings the leg
         // forward, along +Z. If only one were flipped, the feet would slide against the movement.
         return gait(b, {-0.6f, 0, 0}, {0, 0, 480}, 0.15f);
     }},
    {"runB", "run_b",
     [](const Body& b) {
         return gait(b, {0.5f, 0, 0}, {0, 0, -360}, -0.05f);
     }},
    {"runL", "run_l",
     [](const Body& b) {
         // Sideways steps turn the thighs about Z, where a positive angle moves a hanging leg
         // towards +X, the figure's left. The run to the right negates both values.
         return gait(b, {0, 0, 0.35f}, {380, 0, 0}, 0.05f);
     }},
    {"runR", "run_r",
     [](const Body& b) {
         return gait(b, {0, 0, -0.35f}, {-380, 0, 0}, 0.05f);
     }},
    {"jumpU", "jump_up", jump_up},
    {"jumpD", "jump_down", jump_down},
    {"attack1", "slash", slash},
    {"attackS", "shot", shot},
    {"die", "die", die},
};

// Lists the paths without building anything. They are put together separately from those in
// add_character(), so a change of naming must be made in both, for example for
// "model/man/heroman1-head01.elu".
CharacterFiles files_of(const Body& b) {
    CharacterFiles f;
    f.name = b.name;
    f.base = b.folder + b.name + ".elu";
    for (const Slot& s : kSlots) {
        for (int v = 1; v <= s.variants; ++v) {
            f.parts.push_back(b.folder + b.name + "-" + s.word + two_digits(v) + ".elu");
        }
    }
    for (const ClipDef& c : kClips)
        f.clips.push_back({c.name, b.folder + "ani/" + c.file + ".ani"});
    return f;
}

// Writes one base model, 15 parts and 10 clips. Clip paths contain the folder but not the
// character's name, so two bodies sharing a folder would overwrite each other's animations.
void add_character(Files& files, const Body& b) {
    files[b.folder + b.name + ".elu"] = elu::write(base_model(b));
    for (const Slot& s : kSlots) {
        for (int v = 1; v <= s.variants; ++v) {
            files[b.folder + b.name + "-" + s.word + two_digits(v) + ".elu"] =
                elu::write(part_model(b, s, v));
        }
    }
    for (const ClipDef& c : kClips)
        files[b.folder + "ani/" + c.file + ".ani"] = elu::write_ani(c.build(b));
}

// ---------------------------------------------------------------------------------------------
// Weapons and items. The grip is at the origin, the barrel or blade along +Z, the top +Y.

elu::Model single_mesh(const Mesh& p, const std::string& name) {
    elu::Model m;
    append(m, p, name, -1);
    return m;
}

elu::Model katana() {
    Mesh p;
    elu::Material steel = material("blade", "katana_blade.png");
    steel.specular = 0.9f;
    steel.shininess = 64.0f;
    const std::uint32_t blade = p.use(steel);
    const std::uint32_t grip = p.use(material("handle", "katana_handle.tga"));
    p.figure.tube(grip, {0, 0, -12}, {0, 0, 12}, 1.6f, 1.6f, 8);
    p.figure.box(grip, {0, 0, 12.5f}, {4, 1.2f, 0.6f});  // guard
    // Read as half sizes, these numbers span 13 to 93 along Z, from the guard to just inside the
    // tip.
    p.figure.box(blade, {0, 0.3f, 53}, {0.3f, 1.6f, 40});
    p.figure.box(blade, {0, 0.8f, 94}, {0.3f, 0.8f, 1.5f});  // tip
    return single_mesh(p, "katana");
}

elu::Model pistol() {
    Mesh p;
    const std::uint32_t m = p.use(material("pistol", "pistol.dds"));
    // Turned by 0.25 radians about X, which leans the top of the grip forward and its foot back.
    // The empty braces leave the bone unset, since weapons have no skeleton.
    p.figure.box(m, {0, 1, 1}, {1.5f, 6, 2.5f}, {},
                 glm::mat3(glm::rotate(glm::mat4(1), 0.25f, {1, 0, 0})));
    p.figure.box(m, {0, 7.5f, 7}, {1.6f, 1.8f, 10});  // slide
    p.figure.tube(m, {0, 7.5f, 16}, {0, 7.5f, 18.5f}, 0.8f, 0.8f, 8);
    elu::Model model = single_mesh(p, "pistol");
    // Parent 0 is the mesh node made just above. The point lies on the barrel's axis, half a unit
    // beyond its end at 18.5, so a longer barrel needs the marker moved as well.
    model.nodes.push_back(marker("muzzle_flash", 0, at({0, 7.5f, 19})));
    return model;
}

elu::Model rifle() {
    Mesh p;
    const std::uint32_t m = p.use(material("rifle", "rifle.jpg"));
    const std::uint32_t metal = p.use(material("barrel", "pistol.dds"));
    p.figure.box(m, {0, 4, -14}, {2, 4, 12});       // stock
    p.figure.box(m, {0, 6, 12}, {2.2f, 3.5f, 16});  // body
    p.figure.box(m, {0, 0, 10}, {1.8f, 6, 2.5f}, {},
                 glm::mat3(glm::rotate(glm::mat4(1), 0.2f, {1, 0, 0})));
    p.figure.box(metal, {0, -1, 20}, {1.5f, 5, 2.5f});                   // magazine
    p.figure.tube(metal, {0, 7, 28}, {0, 7, 62}, 1, 1, 8);               // barrel
    p.figure.tube(metal, {0, 11.5f, 6}, {0, 11.5f, 22}, 1.8f, 1.8f, 8);  // scope
    elu::Model model = single_mesh(p, "rifle");
    // Keeps to the barrel's height of 7 and sits one unit past its end at 62.
    model.nodes.push_back(marker("muzzle_flash", 0, at({0, 7, 63})));
    return model;
}

// All thrown items share the node and material name "grenade"; the texture and the choice between
// a cylinder and an egg shape tell them apart. Fuse and lever are placed to fit both bodies.
elu::Model grenade(const char* texture, bool can) {
    Mesh p;
    const std::uint32_t m = p.use(material("grenade", texture));
    if (can) {
        p.figure.tube(m, {0, -5, 0}, {0, 5, 0}, 3, 3, 10);
    } else {
        p.figure.ellipsoid(m, {0, 0, 0}, {3.5f, 4.5f, 3.5f}, 6, 10);
    }
    p.figure.box(m, {0, 5.5f, 0}, {1.2f, 1, 1.2f});  // fuse
    p.figure.box(m, {1.5f, 3, 0}, {0.4f, 3, 0.8f});  // lever
    return single_mesh(p, "grenade");
}

elu::Model medikit() {
    Mesh p;
    p.figure.box(p.use(material("medikit", "medikit.bmp")), {0, 0, 0}, {12, 8, 5});
    p.figure.box(p.use(material("handle", "mine.tga")), {0, 9, 0}, {5, 1, 1});
    return single_mesh(p, "medikit");
}

// Built upwards from y 0 and not around the origin, so placed at ground level it rests on the
// ground.
elu::Model landmine() {
    Mesh p;
    const std::uint32_t m = p.use(material("mine", "mine.tga"));
    p.figure.tube(m, {0, 0, 0}, {0, 4, 0}, 12, 11, 16);
    p.figure.tube(m, {0, 4, 0}, {0, 6, 0}, 3, 3, 8);
    return single_mesh(p, "landmine");
}

// The builder takes no arguments, so the grenade entries wrap their texture and shape in lambdas
// without captures, which convert to plain function pointers.
struct WeaponDef {
    const char* name;
    const char* path;
    elu::Model (*build)();
};
const WeaponDef kWeapons[] = {
    {"katana01", "model/weapon/katana01.elu", katana},
    {"pistol01", "model/weapon/pistol01.elu", pistol},
    {"rifle01", "model/weapon/rifle01.elu", rifle},
    {"grenade01", "model/weapon/grenade/grenade01.elu",
     [] { return grenade("grenade.tga", false); }},
    {"flashbang01", "model/weapon/grenade/flashbang01.elu",
     [] { return grenade("flashbang.png", true); }},
    {"smoke01", "model/weapon/grenade/smoke01.elu", [] { return grenade("smoke.jpg", true); }},
    {"spy_stungrenade", "model/weapon/grenade/spy_stungrenade.elu",
     [] { return grenade("stungrenade.bmp", false); }},
    {"medikit01", "model/weapon/item/medikit01.elu", medikit},
    {"spy_landmine", "model/weapon/item/spy_landmine.elu", landmine},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Props

elu::Material material(const std::string& name, const std::string& texture) {
    elu::Material m;
    m.name = name;
    m.texture = texture;
    m.specular = 0.1f;
    m.shininess = 8.0f;
    return m;
}

elu::Model sky_model() {
    Mesh p;
    elu::Material m = material("sky", "arena_sky.jpg");
    // The camera is inside the shell, so its inner faces have to be visible. Full emission and no
    // specular keep the sky's brightness from depending on the lights.
    m.two_sided = true;
    m.emissive = glm::vec3(1.0f);
    m.specular = 0.0f;
    p.figure.ellipsoid(p.use(m), {0, 0, 0}, {20000, 8000, 20000}, 8, 16, {}, true);
    return single_mesh(p, "sky");
}

elu::Model flag_model(glm::vec3 where) {
    Mesh p;
    elu::Material m = material("flag", "flag_cloth.tga");
    m.two_sided = true;
    m.alpha_ref = 64;
    // Hung from its top-left corner, reaching along +X; the pole stands at the same spot.
    p.figure.sheet(p.use(m), {0, -100, 0}, 150, 100, 10, 6);
    elu::Model model;
    append(model, p, "flag_cloth", -1, at(where + glm::vec3(0, 400, 0)));
    return model;
}

// The ball on top has radius 5 around y 408, so it overlaps the end of the tube and leaves no gap.
elu::Model flag_pole_model(glm::vec3 where) {
    Mesh p;
    const std::uint32_t m = p.use(material("pole", "pole.png"));
    p.figure.tube(m, {0, 0, 0}, {0, 405, 0}, 4, 3, 10);
    p.figure.ellipsoid(m, {0, 408, 0}, glm::vec3(5), 4, 8);
    elu::Model model;
    append(model, p, "flag_pole", -1, at(where));
    return model;
}

// Base and rotor are separate nodes so that the rotor can turn alone. Its blades are modelled
// around their own origin, the hub, and the node then moves them to the top of the stand.
elu::Model fan_model(glm::vec3 where) {
    Mesh base, rotor;
    const std::uint32_t metal = base.use(material("fan", "fan_metal.dds"));
    base.figure.box(metal, {0, 150, -10}, {8, 150, 8});
    const std::uint32_t blade = rotor.use(material("fan", "fan_metal.dds"));
    rotor.figure.tube(blade, {0, 0, -4}, {0, 0, 8}, 12, 10, 12);
    for (int i = 0; i < 4; ++i) {
        const glm::mat3 turn =
            glm::mat3(glm::rotate(glm::mat4(1), kPi / 2 * static_cast<float>(i), {0, 0, 1}));
        // The turn is applied to the blade's centre as well as to its shape: for i = 1 the centre
        // moves from (0, 60, 2) to (-60, 0, 2) and the blade lies flat.
        rotor.figure.box(blade, turn * glm::vec3(0, 60, 2), {10, 50, 1}, {}, turn);
    }
    elu::Model model;
    append(model, base, "fan_base", -1, at(where));
    // The base was appended first and is therefore parent 0. `where` is added again because node
    // transforms are in model space; without it the rotor would stay behind when the fan is moved.
    append(model, rotor, "fan_rotor", 0, at(where + glm::vec3(0, 300, 0)));
    return model;
}

elu::Clip fan_clip() {
    elu::Track t;
    // Must equal the rotor's node name in fan_model(), since tracks refer to nodes by name.
    t.node = "fan_rotor";
    // Nine keys 45 degrees apart make one full turn in 120 frames. The small steps fix the
    // direction of rotation: keys at 0 and 360 degrees alone describe the same orientation and
    // would show no movement.
    for (std::uint32_t k = 0; k <= 8; ++k) {
        t.rotation.push_back(
            {k * 15, glm::angleAxis(kPi / 4 * static_cast<float>(k), glm::vec3(0, 0, 1))});
    }
    return clip(120, {t});
}

CharacterFiles man_files() {
    return files_of(man());
}
CharacterFiles woman_files() {
    return files_of(woman());
}

// Gives the same position that root() adds to its offsets, (0, 95, 0) for the man and (0, 89.3, 0)
// for the woman, so a caller can subtract it to recover the movement alone.
glm::vec3 root_rest(bool is_woman) {
    return joint(is_woman ? woman() : man(), "Bip01");
}

// Pairs each weapon's name with its path in table order, from the same table add_models() writes,
// so each listed path has a file.
std::vector<std::pair<std::string, std::string>> weapon_files() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const WeaponDef& w : kWeapons) out.push_back({w.name, w.path});
    return out;
}

// Assigning by path replaces an entry already stored under the same key. The props are written at
// the origin, and the fan's clip takes the model's full file name with ".ani" added.
void add_models(Files& files) {
    add_character(files, man());
    add_character(files, woman());
    for (const WeaponDef& w : kWeapons) files[w.path] = elu::write(w.build());
    files["model/props/arena_sky.elu"] = elu::write(sky_model());
    files["model/props/flag_red.elu"] = elu::write(flag_model({0, 0, 0}));
    files["model/props/flag_pole.elu"] = elu::write(flag_pole_model({0, 0, 0}));
    files["model/props/fan_spin.elu"] = elu::write(fan_model({0, 0, 0}));
    files["model/props/fan_spin.elu.ani"] = elu::write_ani(fan_clip());
}

}  // namespace mkdata
