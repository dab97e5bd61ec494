// Building models as entities: node trees, meshes, skins, materials and the unit scale.
#include <gtest/gtest.h>

#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "glue/image.hpp"
#include "mkdata/models.hpp"
#include "model/model.hpp"

namespace vorl::model {
namespace {

using engine::GlobalTransform;
using engine::Transform;
using engine::render::AlphaMode;
using engine::render::CullMode;
using engine::render::Mesh3d;
using engine::render::MeshMaterial3d;
using engine::render::SkinnedMesh;

// The files are generated on the first call and kept for the rest of the run, so references into
// the map stay valid across tests.
const mkdata::Files& sample_files() {
    static const mkdata::Files files = [] {
        mkdata::Files out;
        mkdata::add_models(out);
        mkdata::add_textures(out);
        return out;
    }();
    return files;
}

// The sample models and textures as a mount.
pex::Index sample_index() {
    // The generated bytes are laid over an empty index as in-memory contents, so the builders find
    // their textures through the normal mount lookup without a data folder on disk.
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    for (const auto& [path, bytes] : sample_files())
        entries.push_back(
            {path, {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(bytes)}});
    return pex::with_overlay(pex::Index{}, std::move(entries));
}

// An unknown path throws from the map lookup. A parse failure marks the test as failed but returns
// an empty model, so the caller never dereferences a null pointer.
std::shared_ptr<const elu::Model> sample_model(const std::string& path) {
    auto r = elu::parse(sample_files().at(path));
    EXPECT_TRUE(r) << path;
    return r ? *r : std::make_shared<elu::Model>();
}

// A node holding one triangle (or two, across two sub-meshes) at the given placement.
elu::Node triangle_node(const std::string& name, std::int32_t parent, glm::mat4 t,
                        std::uint32_t material = 0) {
    elu::Node n;
    n.name = name;
    n.parent = parent;
    // The transform is the node's placement in model space, not relative to its parent. Builders
    // have to derive the local transform: a child at y 150 under a parent at y 90 sits at 60.
    n.transform = t;
    n.positions = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    n.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    n.uvs = {{0, 0}, {1, 0}, {0, 1}};
    n.indices = {0, 1, 2};
    // A sub-mesh is the material index, the first index and the number of indices, so this one
    // covers the whole triangle.
    n.submeshes = {{material, 0, 3}};
    return n;
}
glm::mat4 at(glm::vec3 p) {
    return glm::translate(glm::mat4(1.0f), p);
}

// A small app that holds the asset stores the builders write to, with helpers to look at the
// entities they spawn. The constructor has to register the four asset types first, because store()
// dereferences the resource without checking for it.
struct Scene {
    engine::App app;
    Scene() {
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
    }
    engine::World& w() { return app.world(); }
    template <class T>
    engine::Assets<T>& store() {
        return *w().resource_mut<engine::Assets<T>>();
    }
    // The result points into the app's own stores, so what a builder adds can be read back through
    // store().
    Stores stores() {
        return {&store<Mesh>(), &store<SkinnedMeshInverseBindposes>(), &store<Image>(),
                &store<StandardMaterial>()};
    }
    engine::Commands commands() { return engine::Commands(w()); }
    // Applies the builders' commands and propagates transforms.
    void settle() {
        // The flush comes first so that the update already sees the spawned entities when it works
        // out their global transforms.
        w().flush_commands();
        app.update();
    }
    std::vector<Entity> children(Entity e) {
        // An entity without children has no such component, which reads here as an empty list.
        const auto* c = w().get<engine::Children>(e);
        return c ? c->list : std::vector<Entity>{};
    }
    // A node's children are both its child nodes and its mesh entities; the Mesh3d component tells
    // them apart. The order of the child list is kept, which lets tests match meshes to sub-meshes
    // by position.
    std::vector<Entity> mesh_children(Entity e) {
        std::vector<Entity> out;
        for (Entity c : children(e))
            if (w().has<Mesh3d>(c)) out.push_back(c);
        return out;
    }
    // The entity must carry a Mesh3d, as those from mesh_children do; neither lookup is checked.
    const Mesh& mesh_of(Entity e) { return *store<Mesh>().get(w().get<Mesh3d>(e)->mesh); }
    const StandardMaterial& material_of(Entity e) {
        return *store<StandardMaterial>().get(
            w().get<MeshMaterial3d<StandardMaterial>>(e)->material);
    }
    // Reads the propagated transform, so it needs a settle() after the spawn.
    glm::vec3 world_of(Entity mesh_entity, glm::vec3 p) {
        return w().get<GlobalTransform>(mesh_entity)->transform_point(p);
    }
};

// A slot name is the lower-case prefix "eq_" and a known part word, which must end the name or be
// followed by an underscore. So eq_face_01 is slot 1, while eq_heads and eq_Head have no slot. An
// empty optional stands for no slot.
TEST(PartSlot, OfNodeNames) {
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"eq_head", 0},   {"eq_face_01", 1},  {"eq_chest", 2},  {"eq_hands_x_y", 3},
        {"eq_legs", 4},   {"eq_feet_2", 5},   {"eq_Head", {}},  {"EQ_head", {}},
        {"eq_heads", {}}, {"eq_", {}},        {"eq__head", {}}, {"eq_wd_katana", {}},
        {"head", {}},     {"Bip01 Head", {}}, {"", {}},
    };
    for (const auto& [name, slot] : cases) EXPECT_EQ(part_slot_of_node(name), slot) << name;
}

TEST(EluMaterial, MapsTheRecord) {
    struct Case {
        const char* what;
        bool additive, two_sided;
        std::uint8_t alpha_ref;
        AlphaMode mode;
        float cutoff;
    };
    // The alpha reference is a byte scaled to 0..1: 51 / 255 gives the cutoff 0.2. With additive
    // set, the reference of 128 is ignored and the cutoff stays at 0.5, the same value as for an
    // opaque record.
    const Case cases[] = {
        {"opaque", false, false, 0, AlphaMode::Opaque, 0.5f},
        {"alpha test", false, false, 51, AlphaMode::Mask, 0.2f},
        {"additive wins over the alpha test", true, false, 128, AlphaMode::Add, 0.5f},
        {"two-sided", false, true, 0, AlphaMode::Opaque, 0.5f},
    };
    Scene s;
    // One context serves all the cases, which is what lets the last check expect a single image
    // for four materials.
    BuildContext ctx = make_context(sample_index(), "model/man/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elu::Material r;
        r.texture = "man_hair.png";
        r.additive = c.additive;
        r.two_sided = c.two_sided;
        r.alpha_ref = c.alpha_ref;
        // Multiplied by the tint (1, 0.5, 1) this gives (0.5, 0.5, 1, 0.8): green is halved and
        // alpha is not tinted.
        r.diffuse = {0.5f, 1.0f, 1.0f, 0.8f};
        auto h = elu_material(r, ctx.folder, ctx, s.store<Image>(), s.store<StandardMaterial>(),
                              {1.0f, 0.5f, 1.0f});
        ASSERT_TRUE(h.is_strong());
        const StandardMaterial& m = *s.store<StandardMaterial>().get(h);
        EXPECT_EQ(m.alpha_mode, c.mode);
        EXPECT_FLOAT_EQ(m.alpha_cutoff, c.cutoff);
        EXPECT_EQ(m.double_sided, c.two_sided);
        EXPECT_EQ(m.cull_mode, c.two_sided ? CullMode::None : CullMode::Back);
        EXPECT_TRUE(m.unlit);
        EXPECT_TRUE(m.fog_enabled);
        EXPECT_EQ(m.base_color, glm::vec4(0.5f, 0.5f, 1.0f, 0.8f));  // diffuse times the tint
        const Image* texture = s.store<Image>().get(m.base_color_texture);
        ASSERT_NE(texture, nullptr);
        // Colour textures have to be marked sRGB so that sampling turns them into linear values.
        EXPECT_TRUE(texture->srgb);
    }
    EXPECT_EQ(s.store<Image>().size(), 1u);  // the texture is read once per context
}

TEST(EluMaterial, MissingTextureLeavesTheColourAlone) {
    Scene s;
    BuildContext ctx = make_context(sample_index());
    elu::Material r;
    // No such file is in the mount. The material must still be made, with the default handle in
    // place of a texture, so a lost file does not lose the mesh.
    r.texture = "nowhere.tga";
    auto h = elu_material(r, "model/", ctx, s.store<Image>(), s.store<StandardMaterial>());
    EXPECT_TRUE(s.store<StandardMaterial>().get(h)->base_color_texture.id().is_default());
}

TEST(BuildMesh, TakesVerticesToModelSpacePerSubMesh) {
    elu::Model model;
    // The scale applies before the move, so the vertex (10, 0, 0) becomes (20, 0, 0) and then
    // (120, 0, 0).
    elu::Node n = triangle_node("n", -1, at({100, 0, 0}) * glm::scale(glm::mat4(1), {2, 2, 2}));
    // A fourth vertex, number 3, used by the second sub-mesh only; it ends up at (110, 10, 0).
    n.positions.push_back({5, 5, 0});
    n.normals.push_back({0, 0, 1});
    n.uvs.push_back({0.5f, 0.5f});
    n.indices = {0, 1, 2, 1, 3, 2, 0, 9, 2};  // the last triangle names a vertex that is not there
    // The second sub-mesh starts at index 3 and takes six indices: the triangle 1, 3, 2 and the
    // bad one 0, 9, 2. Vertex 0 is named only by the bad triangle there, so it must be missing
    // from that mesh too.
    n.submeshes = {{0, 0, 3}, {1, 3, 6}};
    const std::vector<Mesh> meshes = build_mesh(model, n);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].positions,
              (std::vector<glm::vec3>{{100, 0, 0}, {120, 0, 0}, {100, 20, 0}}));
    EXPECT_EQ(meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // Only the vertices the sub-mesh uses, renumbered; the bad triangle is dropped.
    EXPECT_EQ(meshes[1].positions,
              (std::vector<glm::vec3>{{120, 0, 0}, {110, 10, 0}, {100, 20, 0}}));
    // Vertices are numbered in the order of first use: 1, 3, 2 become 0, 1, 2.
    EXPECT_EQ(meshes[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // Entry 1 is the old vertex 3, which shows that the other attributes are renumbered along with
    // the positions.
    EXPECT_EQ(meshes[1].uv0[1], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(meshes[1].normals[0], glm::vec3(0, 0, 1));  // scaled, then made unit again
    // A node without skin data gives no joints, which marks the mesh as rigid.
    EXPECT_TRUE(meshes[0].joints.empty());
}

TEST(BuildMesh, MirroringTransformKeepsFrontFaces) {
    elu::Model model;
    // Negating x turns the triangle's winding around. Swapping the last two indices, 0, 1, 2 to 0,
    // 2, 1, turns it back, so back-face culling still keeps the side the normal points to.
    const elu::Node n = triangle_node("n", -1, glm::scale(glm::mat4(1), {-1, 1, 1}));
    const Mesh m = build_mesh(model, n)[0];
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(m.normals[0], glm::vec3(0, 0, 1));
}

TEST(BuildMesh, SkinAddressesTheNodeBones) {
    elu::Model model;
    elu::Node n = triangle_node("n", -1, glm::mat4(1));
    // Joint numbers index this list of the node's own bones, not the nodes of the model.
    n.bones = {"Bip01", "Bip01 Head"};
    n.skin = {{{1, 0, 0, 0}, {1, 0, 0, 0}},
              {{0, 1, 7, 0}, {0.5f, 0.5f, 0, 0}},  // slot 2 weighs nothing: joint 7 is not used
              {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    const Mesh m = build_mesh(model, n)[0];
    ASSERT_EQ(m.joints.size(), 3u);
    EXPECT_EQ(m.joints[0], glm::u16vec4(1, 0, 0, 0));
    // The unused joint 7 becomes 0, so no joint number points past the two bones even where its
    // weight is zero.
    EXPECT_EQ(m.joints[1], glm::u16vec4(0, 1, 0, 0));
    EXPECT_EQ(m.weights[1], glm::vec4(0.5f, 0.5f, 0, 0));
}

// A base model: a bone with a mesh, a body mesh, a part-slot mesh, an attach node with a mesh.
std::shared_ptr<elu::Model> character() {
    // Parents are given as indices into the node list: 0 is "Bip01" and 1 is "Bip01 Head", so the
    // order of the push_back calls matters. The one default material serves the material index 0
    // that the triangles use.
    auto m = std::make_shared<elu::Model>();
    m->materials.push_back({});
    m->nodes.push_back(triangle_node("Bip01", -1, at({0, 90, 0})));
    m->nodes.push_back(triangle_node("Bip01 Head", 0, at({0, 150, 0})));
    m->nodes.push_back(triangle_node("body", 0, at({0, 100, 0})));
    m->nodes.push_back(triangle_node("eq_chest", -1, glm::mat4(1)));
    m->nodes.push_back(triangle_node("eq_wd_katana", 1, at({5, 140, 0})));
    m->nodes.push_back(triangle_node("eq_wl_blade", 1, at({5, 140, 0})));
    m->nodes.push_back(triangle_node("eq_wr_pistol", 1, at({5, 140, 0})));
    m->nodes.push_back(triangle_node("eq_weapon", -1, glm::mat4(1)));  // not an attach prefix
    return m;
}

TEST(CharacterModel, BuildsTheTreeButMeshesOnlyTheBody) {
    Scene s;
    BuildContext ctx = make_context(sample_index());
    auto cmd = s.commands();
    // A local transform with both rotation and scale shows that the unit scale multiplies the
    // caller's scale and leaves the rotation as it was.
    Transform local = Transform::from_xyz(0, 0, 0);
    local.rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    local.scale = glm::vec3(2.0f);
    const SpawnedModel built = build_character_model(cmd, s.stores(), ctx, character(), local);
    s.settle();

    const Transform& root = *s.w().get<Transform>(built.root);
    EXPECT_EQ(root.scale, glm::vec3(0.02f));  // the caller's scale times 0.01
    EXPECT_EQ(root.rotation, local.rotation);
    ASSERT_EQ(built.nodes.size(), 8u);
    for (const auto& [name, e] : built.nodes) {
        EXPECT_EQ(s.w().get<engine::Name>(e)->value, name);
        // All eight nodes carry a triangle, but bones, part slots and attach nodes only get an
        // entity, so that other things can hang on them. "eq_weapon" shares the start of its name
        // with the attach nodes but matches none of their prefixes, so it is drawn like the body.
        const bool meshed = name == "body" || name == "eq_weapon";
        EXPECT_EQ(s.mesh_children(e).size(), meshed ? 1u : 0u) << name;
    }
    // Nodes hang under their parents at their rest relative to them.
    EXPECT_EQ(s.w().get<engine::Parent>(built.nodes.at("Bip01 Head"))->entity,
              built.nodes.at("Bip01"));
    // Both placements are in model space, so the head's own offset is 150 - 90 = 60 along y.
    EXPECT_EQ(s.w().get<Transform>(built.nodes.at("Bip01 Head"))->translation, glm::vec3(0, 60, 0));
    // The context remembers the root because collect_part_slots takes no root of its own.
    EXPECT_EQ(ctx.root, built.root);
}

TEST(CharacterModel, RigidMeshLandsWhereTheModelPutsIt) {
    Scene s;
    BuildContext ctx = make_context(sample_index());
    auto cmd = s.commands();
    const SpawnedModel built =
        build_character_model(cmd, s.stores(), ctx, character(), Transform::from_xyz(1, 2, 3));
    s.settle();
    // The vertices are already in model space while the mesh hangs under its node, so the mesh
    // entity has to cancel the node's placement. The point (10, 100, 0) times 0.01, plus the root
    // at (1, 2, 3), gives (1.1, 3, 3). If the node's offset of 100 counted twice, y would come out
    // as 4.
    const Entity mesh = s.mesh_children(built.nodes.at("body"))[0];
    const glm::vec3 p = s.mesh_of(mesh).positions[1];  // (10, 0, 0) in the node: (10, 100, 0)
    EXPECT_EQ(p, glm::vec3(10, 100, 0));
    const glm::vec3 world = s.world_of(mesh, p);
    EXPECT_NEAR(world.x, 1.1f, 1e-5f);
    EXPECT_NEAR(world.y, 3.0f, 1e-5f);
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);
}

TEST(CharacterModel, PartSlotsAreSkinnedToTheNodeMapAndTinted) {
    Scene s;
    BuildContext ctx = make_context(sample_index(), "model/man/");
    auto cmd = s.commands();
    // The base model supplies the skeleton and the part file only the clothing; the two are joined
    // by bone name through built.nodes.
    const auto base = sample_model("model/man/heroman1.elu");
    const SpawnedModel built = build_character_model(cmd, s.stores(), ctx, base, Transform{});
    const auto part = sample_model("model/man/heroman1-chest02.elu");
    // Slot 2 is the chest, and the colour is the tint for its materials.
    const std::vector<Entity> chest =
        collect_part_slots(cmd, *part, 2, {1.0f, 0.25f, 0.3f}, s.stores(), ctx, built.nodes);
    const std::vector<Entity> none =
        collect_part_slots(cmd, *part, 0, glm::vec3(1.0f), s.stores(), ctx, built.nodes);
    s.settle();

    EXPECT_TRUE(none.empty());  // the chest file has no head node
    ASSERT_EQ(chest.size(), 1u);
    // The part hangs on the character's root and not on a bone, since its movement comes from the
    // skin joints.
    EXPECT_EQ(s.w().get<engine::Parent>(chest[0])->entity, built.root);
    const elu::Node& node = part->nodes[part->find("eq_chest")];
    const std::vector<Entity> meshes = s.mesh_children(chest[0]);
    ASSERT_EQ(meshes.size(), node.submeshes.size());
    for (Entity m : meshes) {
        const SkinnedMesh* skin = s.w().get<SkinnedMesh>(m);
        ASSERT_NE(skin, nullptr);
        // The joint list must match the node's bone list in length and order, because the vertices
        // refer to joints by their position in it.
        ASSERT_EQ(skin->joints.size(), node.bones.size());
        for (std::size_t i = 0; i < node.bones.size(); ++i)
            EXPECT_EQ(skin->joints[i], built.nodes.at(node.bones[i])) << node.bones[i];
        // The inverse bind poses come from the base model's skeleton.
        const auto* inverse = s.store<SkinnedMeshInverseBindposes>().get(skin->inverse_bindposes);
        ASSERT_NE(inverse, nullptr);
        // The bone is looked up by name in the base model, since the same bone may have another
        // index in the part file. The bind pose is its model-space transform there, inverted.
        EXPECT_EQ(inverse->matrices[0],
                  glm::inverse(base->nodes[base->find(node.bones[0])].transform));
        const glm::vec4 colour = s.material_of(m).base_color;
        // The tint's green of 0.25 scales the diffuse green of the part's own material record.
        EXPECT_FLOAT_EQ(colour.g, 0.25f * part->materials[0].diffuse.g);
    }
}

TEST(CharacterModel, SampleClipsPoseTheSkeleton) {
    Scene s;
    // The plugin must be in place before the updates, or nothing would play the Animator that is
    // added below.
    s.app.add_plugins(anim::AnimPlugin{});
    s.app.insert_resource(engine::TimeUpdateStrategy{50'000'000});
    BuildContext ctx = make_context(sample_index(), "model/man/");
    auto cmd = s.commands();
    const SpawnedModel built = build_character_model(
        cmd, s.stores(), ctx, sample_model("model/man/heroman1.elu"), Transform{});
    // The clip is picked by position, so the assertion on its name below catches a change in the
    // order of the sample clips.
    auto run = elu::parse_ani(sample_files().at(mkdata::man_files().clips[1].second));
    ASSERT_TRUE(run);
    ASSERT_EQ(mkdata::man_files().clips[1].first, "run");
    // The Animator goes on the root and finds the bones through the node tree below it, so it is
    // queued after the build commands.
    cmd.entity(built.root).insert(anim::Animator(*run, anim::kLoop));
    s.settle();
    // settle() has already run one update; this second one moves the clip on past its start.
    s.app.update();

    const Entity thigh = built.nodes.at("Bip01 L Thigh");
    // The quaternion is given w first, so this is the identity, the value of a thigh that has no
    // rotation applied.
    EXPECT_NE(s.w().get<Transform>(thigh)->rotation, glm::quat(1, 0, 0, 0));
    // The run moves forward: root motion on z, the root bone pinned where the clip starts.
    const anim::Animator& a = *s.w().get<anim::Animator>(built.root);
    EXPECT_GT(a.root_motion.z, 0.0f);
    const glm::vec3 bip = s.w().get<Transform>(built.nodes.at("Bip01"))->translation;
    const elu::Track* root = (*run)->find("Bip01");
    ASSERT_NE(root, nullptr);
    // The forward movement is taken out of the bone and reported as root motion. The bone keeps
    // the z of the clip's first key, otherwise the figure would move forward twice once its owner
    // applies the motion.
    EXPECT_EQ(bip.z, root->position.front().value.z);
}

TEST(SpawnModel, PropsGetTheUnitScaleAndMeshesUnderTheirNodes) {
    Scene s;
    BuildContext ctx = make_context(sample_index());
    auto cmd = s.commands();
    auto fan = std::make_shared<elu::Model>(mkdata::fan_model({0, 0, 0}));
    auto clip = std::make_shared<elu::Clip>(mkdata::fan_clip());
    Transform t;
    // With w first and close to zero, this is a half turn about y. The root's scale must come out
    // as 0.01 whatever the rotation.
    t.rotation = glm::quat(-4.371139e-8f, 0, 1, 0);
    // The folder for textures is passed in the call and differs from the context's own empty one,
    // which has to be back in place afterwards.
    const SpawnedModel built = spawn_model(cmd, s.stores(), ctx, "model/props/", fan, clip, t);
    s.settle();

    EXPECT_EQ(s.w().get<Transform>(built.root)->scale, glm::vec3(0.01f));
    for (std::size_t i = 0; i < fan->nodes.size(); ++i) {
        const elu::Node& node = fan->nodes[i];
        const Entity e = built.nodes.at(node.name);
        const std::vector<Entity> meshes = s.mesh_children(e);
        // One mesh entity per sub-mesh, since each sub-mesh draws with a material of its own.
        ASSERT_EQ(meshes.size(), node.submeshes.size()) << node.name;
        // The same meshes in the same order as build_mesh makes them.
        const std::vector<Mesh> expected = build_mesh(*fan, node);
        for (std::size_t k = 0; k < meshes.size(); ++k)
            EXPECT_EQ(s.mesh_of(meshes[k]).positions, expected[k].positions);
    }
    EXPECT_EQ(s.w().get<engine::Parent>(built.nodes.at("fan_rotor"))->entity,
              built.nodes.at("fan_base"));
    const anim::Animator* a = s.w().get<anim::Animator>(built.root);
    ASSERT_NE(a, nullptr);
    // Without an effect clock a clip plays at normal speed and loops.
    EXPECT_EQ(a->speed, 1.0f);
    EXPECT_EQ(a->main.mode, anim::kLoop);
    EXPECT_EQ(ctx.folder, "");  // the folder was only borrowed
}

// A model parsed after an earlier one was freed can hold its material record at the freed
// record's address: the context must not hand it the earlier model's material.
TEST(SpawnModel, ARecordAtAnEarlierRecordsAddressGetsAMaterialOfItsOwn) {
    Scene s;
    BuildContext ctx = make_context(sample_index(), "model/man/");
    auto model = std::make_shared<elu::Model>();
    model->materials.resize(1);
    model->materials[0].texture = "man_hair.png";
    model->nodes.push_back(triangle_node("a", -1, glm::mat4(1)));
    auto cmd = s.commands();
    // No clip is passed, so only the node tree and the meshes matter here. The context is shared
    // by all three spawns and may reuse materials between them.
    const SpawnedModel first = spawn_model(cmd, s.stores(), ctx, "model/man/", model, nullptr, {});
    // The record is unchanged, so reuse is wanted: the ids of the first two materials must be
    // equal.
    const SpawnedModel same = spawn_model(cmd, s.stores(), ctx, "model/man/", model, nullptr, {});
    // The same address, another record: what a reused allocation looks like.
    model->materials[0].texture = "nowhere.tga";
    model->materials[0].diffuse = {0.25f, 0.5f, 1.0f, 1.0f};
    const SpawnedModel other = spawn_model(cmd, s.stores(), ctx, "model/man/", model, nullptr, {});
    s.settle();
    // Takes the node's first mesh; at(0) throws if the node has none, so the test fails instead of
    // reading past the end.
    const auto mesh_of = [&](const SpawnedModel& m) {
        return s.mesh_children(m.nodes.at("a")).at(0);
    };
    const auto handle_of = [&](const SpawnedModel& m) {
        return s.w().get<MeshMaterial3d<StandardMaterial>>(mesh_of(m))->material.id();
    };
    EXPECT_EQ(handle_of(first), handle_of(same));
    EXPECT_NE(handle_of(first), handle_of(other));
    // The material made first must keep its texture: the later record gets a new material and does
    // not overwrite the old one.
    EXPECT_FALSE(s.material_of(mesh_of(first)).base_color_texture.id().is_default());
    EXPECT_TRUE(s.material_of(mesh_of(other)).base_color_texture.id().is_default());
    EXPECT_EQ(s.material_of(mesh_of(other)).base_color, glm::vec4(0.25f, 0.5f, 1.0f, 1.0f));
}

TEST(SpawnModel, EffectClockGivesAStillFrame) {
    Scene s;
    BuildContext ctx = make_context(sample_index());
    auto cmd = s.commands();
    auto fan = std::make_shared<elu::Model>(mkdata::fan_model({0, 0, 0}));
    auto clip = std::make_shared<elu::Clip>(mkdata::fan_clip());
    // The last argument is the effect clock. Given one, the Animator stands at that time, 2.5,
    // with speed 0, so whoever drives the effect decides which frame shows.
    const auto with_clock = spawn_model(cmd, s.stores(), ctx, "", fan, clip, {}, 2.5f);
    const auto without_clip = spawn_model(cmd, s.stores(), ctx, "", fan, nullptr, {});
    // Flushing is enough here: the components are there once the commands have run, and no global
    // transforms are read.
    s.w().flush_commands();
    const anim::Animator* a = s.w().get<anim::Animator>(with_clock.root);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 0.0f);
    EXPECT_EQ(a->main.time, 2.5f);
    EXPECT_EQ(s.w().get<anim::Animator>(without_clip.root), nullptr);
}

TEST(BuildModel, CallsTheMakerOncePerRecordAndKeepsTheGivenScale) {
    Scene s;
    elu::Model m;
    // Nodes a and b draw with record 1 and node c with record 0. That makes three meshes but only
    // two calls to the maker.
    m.materials.resize(2);
    m.nodes.push_back(triangle_node("a", -1, glm::mat4(1), 1));
    m.nodes.push_back(triangle_node("b", 0, glm::mat4(1), 1));
    m.nodes.push_back(triangle_node("c", 0, glm::mat4(1), 0));
    int calls = 0;
    const MaterialMaker maker = [&](const elu::Model&, const elu::Material&) {
        ++calls;
        return s.store<StandardMaterial>().add({});
    };
    auto cmd = s.commands();
    const Entity root = build_model(cmd, s.store<Mesh>(), s.store<SkinnedMeshInverseBindposes>(), m,
                                    maker, Transform::from_scale(glm::vec3(3)));
    s.settle();
    EXPECT_EQ(calls, 2);
    // The scale of 3 stays 3 and does not become 0.03: this builder leaves the unit scale to its
    // caller.
    EXPECT_EQ(s.w().get<Transform>(root)->scale, glm::vec3(3));
}

TEST(NpcModel, PartsGoThroughTheSinkAndShareMaterials) {
    Scene s;
    BuildContext ctx = make_context(sample_index(), "model/man/");
    auto model = sample_model("model/man/heroman1.elu");
    int parts = 0;
    // The builder hands over finished parts and the sink decides where they are stored. This one
    // counts them and turns them into assets; the shared context is what lets parts with the same
    // record share a material.
    const PartSink sink = [&](MeshPart part) {
        ++parts;
        return add_mesh_asset(std::move(part), ctx, s.store<Mesh>(), s.store<Image>(),
                              s.store<StandardMaterial>());
    };
    auto cmd = s.commands();
    const SpawnedModel built = build_npc_model(cmd, s.store<SkinnedMeshInverseBindposes>(), *model,
                                               sink, Transform::from_scale(glm::vec3(0.02f)));
    s.settle();
    EXPECT_EQ(s.w().get<Transform>(built.root)->scale, glm::vec3(0.02f));  // as given
    // One mesh asset per part that went through the sink.
    EXPECT_EQ(static_cast<std::size_t>(parts), s.store<Mesh>().size());
    std::set<std::uint32_t> used;  // one material per record that a sub-mesh draws with
    for (const elu::Node& n : model->nodes)
        for (const elu::SubMesh& sub : n.submeshes) used.insert(sub.material);
    EXPECT_EQ(s.store<StandardMaterial>().size(), used.size());
    // A second NPC of the same model and context shares the materials, not the meshes.
    auto again = s.commands();
    // These commands are not flushed before the checks: the sink runs during the build, so the
    // stores already hold the new assets. The counter runs on over both builds, so it still has to
    // equal the number of meshes.
    build_npc_model(again, s.store<SkinnedMeshInverseBindposes>(), *model, sink, Transform{});
    EXPECT_EQ(s.store<StandardMaterial>().size(), used.size());
    EXPECT_EQ(s.store<Mesh>().size(), static_cast<std::size_t>(parts));
    ASSERT_TRUE(built.nodes.count("Bip01 Head"));
    ASSERT_TRUE(built.nodes.count("Bip01 R Hand"));
    // Unlike build_character_model, this builder does draw the part-slot nodes, and their meshes
    // are skinned.
    const auto meshes = s.mesh_children(built.nodes.at("eq_chest"));
    ASSERT_FALSE(meshes.empty());
    EXPECT_NE(s.w().get<SkinnedMesh>(meshes[0]), nullptr);
}

TEST(DecodeImage, ByExtension) {
    const auto& files = sample_files();
    struct Case {
        const char* path;
        const char* ext;
        bool decodes;
    };
    // The extension chooses the decoder, not the contents: the same PNG bytes decode as "png" or
    // "PNG" and are refused as "gif". An empty extension is refused too.
    const Case cases[] = {
        {"model/man/man_hair.png", "png", true},
        {"model/man/man_hair.png", "PNG", true},
        {"model/weapon/pistol.dds", "dds", true},
        {"model/weapon/rifle.jpg", "jpg", true},
        {"model/weapon/katana_handle.tga", "tga", true},
        {"model/weapon/item/medikit.bmp", "bmp", true},
        {"model/man/man_hair.png", "gif", false},
        {"model/weapon/katana_handle.tga", "", false},
    };
    // The caller's sampler has to come back on the image unchanged, as does the sRGB flag, which
    // is passed as false below.
    engine::image::Sampler sampler;
    sampler.address_u = engine::image::AddressMode::ClampToEdge;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" as ") + c.ext);
        auto it = files.find(c.path);
        ASSERT_NE(it, files.end());
        auto image = glue::decode_image_bytes(it->second, c.ext, false, sampler, c.path);
        ASSERT_EQ(image.has_value(), c.decodes);
        // A refused case has no image to look at; the assertion above has already checked that the
        // refusal was expected.
        if (!image) continue;
        EXPECT_GT(image->width, 0u);
        EXPECT_FALSE(image->srgb);
        EXPECT_EQ(image->sampler, sampler);
    }
    // Five bytes are fewer than the 18 of a TGA header, so decoding must stop before it reads any
    // field past the end.
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
    // Capturing has to start before the two calls. The exact text shows that a failure logs a
    // single line with the extension, the name and the reason, and returns no image instead of
    // throwing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(glue::decode_image_bytes(junk, "tga", true, sampler, "model/junk.tga"));
    EXPECT_FALSE(glue::decode_image_bytes({}, "png", true, sampler, "model/empty.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "glue: decode .tga: model/junk.tga: truncated TGA header\n"
              "glue: decode .png: model/empty.png: truncated PNG header\n");
}

}  // namespace
}  // namespace vorl::model
