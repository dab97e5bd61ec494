// Building characters on the sample data set: the entity and its model, the loadout, the look,
// and spawns that fail without leaving anything behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "actor/detail/systems.hpp"
#include "actor/spawner.hpp"
#include "character/tints.hpp"
#include "elu/elu.hpp"
#include "engine/render/batch.hpp"
#include "fixture.hpp"
#include "support/systems.hpp"

namespace vorl::actor {
namespace {

using engine::Entity;
using engine::render::Image;
using engine::render::Mesh;
using engine::render::SkinnedMeshInverseBindposes;
using engine::render::StandardMaterial;

constexpr float kPi = 3.14159265358979f;

// The data is loaded once per process and shared by reference, so a test that needs it changed
// must copy it first, as the failure cases do. A load that fails records an expectation and yields
// an empty ActorData, so the tests using it go on to fail themselves rather than dereference an
// error.
const ActorData& sample_data() {
    static const ActorData data = [] {
        level::Level l;
        l.data = actor_test::sample();
        auto d = load_actor_data(l);
        EXPECT_TRUE(d) << d.error().text;
        return d ? std::move(*d) : ActorData{};
    }();
    return data;
}

// A world with the asset stores, a level over `index` and the character data.
struct Spawning {
    engine::App app;
    // A reference into app, so app has to be declared before it: members are initialised in the
    // order of their declaration.
    engine::World& w = app.world();

    // The files and the character data come in separately, so a test can break a file in the index
    // while the tables stay whole, or the other way round.
    explicit Spawning(const pex::Index& index = actor_test::sample(),
                      const ActorData& data = sample_data()) {
        // The stores have to exist before assets() can count them. Since each Spawning has fresh
        // ones, a test may compare the counts with zero.
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
        level::Level level;
        level.data = index;
        w.insert_resource(std::move(level));
        w.insert_resource(data);
    }

    engine::Result<Entity> spawn(const SpawnSpec& spec) {
        // Starts as an error, so that a system that never calls the lambda shows up as a failed
        // spawn with this text.
        engine::Result<Entity> out = engine::Error("did not run");
        // ActorSpawner is a system parameter, so the spawn has to happen inside a system. The
        // lambda writes to out by reference, which is sound because the system is run before this
        // function returns.
        auto sys = test_support::add_system(
            w, [&](ActorSpawner spawner) { out = spawn_character(spawner, spec); });
        sys.run();
        return out;
    }
    template <class T>
    std::size_t assets() {
        return w.resource<engine::Assets<T>>()->size();
    }
    // The entity of the named node below `root`, or null.
    Entity find(Entity root, std::string_view name) {
        // Depth first, with the root itself tested before its children. An entity without a name
        // is not a match but is still searched below, and if two nodes share the name the first in
        // child order wins.
        if (const auto* n = w.get<engine::Name>(root); n && n->value == name) return root;
        if (const auto* c = w.get<engine::Children>(root))
            for (Entity k : c->list)
                if (Entity e = find(k, name); !e.is_null()) return e;
        return Entity::null();
    }
};

// A spec with no items asks for the default loadout. The position and yaw are the values the first
// test checks, and the drawing test places its camera around this position.
SpawnSpec spec_of(std::vector<std::uint32_t> items = {}) {
    SpawnSpec s;
    s.name = "Ann";
    s.items = std::move(items);
    s.position = {1, 2, 3};
    s.yaw = 0.5f;
    return s;
}

TEST(Spawn, BuildsTheCharacterWithItsModelAndLoadout) {
    Spawning s;
    // The order matters: the first item becomes the current weapon, so the twin pistols decide
    // which idle is played and which model is visible.
    SpawnSpec spec = spec_of({2050001, 2010000, 2100001});
    spec.woman = true;
    auto e = s.spawn(spec);
    ASSERT_TRUE(e) << e.error().text;
    engine::World& w = s.w;

    EXPECT_EQ(w.get<engine::Name>(*e)->value, "Ann");
    const auto* t = w.get<engine::Transform>(*e);
    EXPECT_EQ(t->translation, glm::vec3(1, 2, 3));
    // A yaw of 0.5 about Y is the quaternion with y = sin(0.5 / 2) and w = cos(0.5 / 2), hence
    // 0.25 in both lines.
    EXPECT_NEAR(t->rotation.y, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(t->rotation.w, std::cos(0.25f), 1e-6f);
    EXPECT_TRUE(w.has<game::Player>(*e));
    EXPECT_FALSE(w.has<game::Bot>(*e));
    EXPECT_TRUE(w.get<game::Motor>(*e)->woman);
    EXPECT_FLOAT_EQ(w.get<game::Intent>(*e)->yaw, 0.5f);
    const auto* v = w.get<game::Vitals>(*e);
    EXPECT_EQ(v->hp, 100);
    EXPECT_EQ(v->ap, 50);
    EXPECT_EQ(v->max_hp, 100);
    EXPECT_EQ(v->max_ap, 50);
    EXPECT_EQ(w.get<game::Score>(*e)->kills, 0u);

    // Full magazines and reserves from the item table: 24 rounds of 96, no maximum for the
    // katana's 0, 6 of 24.
    const auto* loadout = w.get<game::Loadout>(*e);
    // The reserve is what remains of the table's total once the magazine is filled: 96 - 24 = 72
    // for the pistols and 24 - 6 = 18 for the last weapon. The katana's zero must give zero on
    // both sides and not wrap below it.
    ASSERT_EQ(loadout->weapons.size(), 3u);
    EXPECT_EQ(loadout->weapons[0].item, 2050001u);
    EXPECT_EQ(loadout->weapons[0].loaded, 24u);
    EXPECT_EQ(loadout->weapons[0].reserve, 72u);
    EXPECT_EQ(loadout->weapons[1].loaded, 0u);
    EXPECT_EQ(loadout->weapons[1].reserve, 0u);
    EXPECT_EQ(loadout->weapons[2].loaded, 6u);
    EXPECT_EQ(loadout->weapons[2].reserve, 18u);
    EXPECT_EQ(loadout->current, 0u);

    const Actor* actor = w.get<Actor>(*e);
    EXPECT_EQ(actor->body, 1);
    EXPECT_EQ(actor->clip, (ClipKey{3, "idle"}));  // twin pistols play the dual set
    EXPECT_EQ(actor->model_items, (std::vector<std::uint32_t>{2050001, 2010000, 2100001}));
    EXPECT_EQ(actor->slot_models, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(actor->ready_at, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(actor->death_clip, "die");
    EXPECT_EQ(actor->last_slot, 0u);
    EXPECT_TRUE(std::holds_alternative<states::Free>(actor->state));
    // No shot has been fired yet, so both the time and the slot hold their sentinels instead of a
    // zero, which would be a real time and a real slot.
    EXPECT_EQ(actor->last_shot_time, kNever);
    EXPECT_EQ(actor->last_shot_slot, kNoSlot);
    EXPECT_EQ(actor->step, -1);

    // The model root: a child of the character, turned half round, in centimetres, playing
    // the dual idle.
    ASSERT_EQ(w.get<engine::Children>(*e)->list, std::vector<Entity>{actor->model});
    const auto* root = w.get<engine::Transform>(actor->model);
    // Half a turn about Y has |y| = sin(pi / 2) = 1. The sign is dropped because a quaternion and
    // its negative are the same rotation.
    EXPECT_NEAR(std::abs(root->rotation.y), 1.0f, 1e-6f);
    EXPECT_NEAR(root->scale.x, 0.01f, 1e-7f);
    const auto* animator = w.get<anim::Animator>(actor->model);
    ASSERT_TRUE(animator);
    // The arguments are the same body 1 and motion type 3 that the actor recorded above, so the
    // animator has to play the very clip that the actor's key names.
    EXPECT_EQ(animator->main.clip, sample_data().find_clip(1, 3, "idle")->anim);
    EXPECT_EQ(animator->main.mode, anim::kLoop);
    EXPECT_EQ(animator->main.time, 0.0f);

    // Twin pistols: one model in each hand, right first, shown; the others built hidden.
    ASSERT_EQ(actor->weapon_models.size(), 3u);
    ASSERT_EQ(actor->weapon_models[0].size(), 2u);
    // The attach nodes are looked up by name below the model root, so this also proves that the
    // weapon hangs in this character's own skeleton.
    EXPECT_EQ(w.get<engine::Parent>(actor->weapon_models[0][0])->entity,
              s.find(actor->model, "eq_wr_pistol"));
    EXPECT_EQ(w.get<engine::Parent>(actor->weapon_models[0][1])->entity,
              s.find(actor->model, "eq_wl_pistol"));
    // The shown weapon is Inherited, so it follows the visibility of the character above it. The
    // other weapons are built at spawn too and merely hidden.
    EXPECT_EQ(*w.get<engine::Visibility>(actor->weapon_models[0][0]),
              engine::Visibility::Inherited);
    EXPECT_EQ(actor->weapon_models[1].size(), 1u);
    EXPECT_EQ(*w.get<engine::Visibility>(actor->weapon_models[1][0]), engine::Visibility::Hidden);
    EXPECT_EQ(*w.get<engine::Visibility>(actor->weapon_models[2][0]), engine::Visibility::Hidden);
}

TEST(Spawn, TheItemsComeFromTheArsenalTheSpecOrTheDefault) {
    struct Case {
        const char* what;
        // Nullopt means that no Arsenal resource is inserted, which differs from an Arsenal with
        // an empty list: the empty one still overrides the spec's items and then leads to the
        // default loadout.
        std::optional<std::vector<std::uint32_t>> arsenal;
        std::vector<std::uint32_t> spec;
        std::vector<std::uint32_t> loadout;
    } cases[] = {
        {"the spec's", std::nullopt, {2100001}, {2100001}},
        {"the default", std::nullopt, {}, {2010000, 2050000, 2100001}},
        {"the arsenal over the spec's",
         std::vector<std::uint32_t>{2070000, 2080000},
         {2100001},
         {2070000, 2080000}},
        {"an empty arsenal arms like none",
         std::vector<std::uint32_t>{},
         {},
         {2010000, 2050000, 2100001}},
        {"an empty arsenal over the spec's",
         std::vector<std::uint32_t>{},
         {2010001},
         {2010000, 2050000, 2100001}},
    };
    for (const Case& c : cases) {
        Spawning s;
        if (c.arsenal) s.w.insert_resource(game::Arsenal{*c.arsenal});
        SpawnSpec spec = spec_of(c.spec);
        // Spawning as a bot lets the same loop check that the Bot marker replaces the Player
        // marker.
        spec.bot = true;
        auto e = s.spawn(spec);
        ASSERT_TRUE(e) << c.what << ": " << e.error().text;
        EXPECT_EQ(s.w.get<Actor>(*e)->model_items, c.loadout) << c.what;
        EXPECT_TRUE(s.w.has<game::Bot>(*e)) << c.what;
        EXPECT_FALSE(s.w.has<game::Player>(*e)) << c.what;
    }
}

TEST(Spawn, AFailedSpawnLeavesNothingBehind) {
    const auto& sample = actor_test::sample();
    // Each of the three copies is spoilt in one place, so that a case can fail for its own reason
    // only. They outlive the table below, which keeps pointers to them.
    ActorData no_model = sample_data();
    no_model.catalogue.items[2100001].mesh_name.reset();
    ActorData no_idle = sample_data();
    // The indices are body 0, the man, and motion type 5, which is that of item 2100001. Its case
    // lists that item first because the first item picks the idle clip; as a second item it would
    // not need one.
    no_idle.clips[0][5].erase("idle");
    ActorData no_base = sample_data();
    no_base.characters[0].base = "model/man/gone.elu";

    struct Case {
        const char* what;
        pex::Index index;
        const ActorData* data;
        // Several cases put a sound item before the bad one, such as 2010000 before 999, so that
        // the failure comes after an item that could be built and anything made for it has to be
        // gone as well.
        std::vector<std::uint32_t> items;
        std::string error;
    } cases[] = {
        {"unknown item", sample, &sample_data(), {2010000, 999}, "no item 999"},
        {"equipment in the loadout",
         sample,
         &sample_data(),
         {3000001},
         "item 3000001 is not a weapon"},
        {"weapon without a model",
         sample,
         &no_model,
         {2010000, 2100001},
         "item 2100001 has no model"},
        {"unreadable weapon model",
         actor_test::mount({{"model/weapon/rifle01.elu", "broken"}}, sample),
         &sample_data(),
         {2010000, 2100001},
         "model/weapon/rifle01.elu: elu"},
        {"no idle clip for the first item",
         sample,
         &no_idle,
         {2100001, 2010000},
         "no idle clip for motion type 5"},
        {"no base model even with the default look",
         sample,
         &no_base,
         {},
         "character heroman1: model/man/gone.elu"},
    };
    for (const Case& c : cases) {
        Spawning s(c.index, *c.data);
        // Counted after the world is set up, because the comparison is with whatever it held just
        // before the spawn and not with zero.
        const std::size_t entities = s.w.entity_count();
        auto e = s.spawn(spec_of(c.items));
        ASSERT_FALSE(e) << c.what;
        // Only the start of the message is compared, so an expected text can stop early: the one
        // for the broken rifle ends at "elu" and leaves the parser's own detail open.
        EXPECT_EQ(e.error().text.substr(0, c.error.size()), c.error) << c.what;
        EXPECT_EQ(s.w.entity_count(), entities) << c.what;
        EXPECT_EQ(s.assets<Mesh>(), 0u) << c.what;
        EXPECT_EQ(s.assets<StandardMaterial>(), 0u) << c.what;
    }
}

TEST(Spawn, ALookThatFailsToBuildFallsBackToTheDefault) {
    Spawning s(
        actor_test::mount({{"model/man/heroman1-head02.elu", "broken"}}, actor_test::sample()));
    // Part 0 is the one that cannot be read, while tint 4 is valid by itself. The fallback
    // replaces the look as a whole, so the tint must be gone too and the result equal to a default
    // Look.
    SpawnSpec spec = spec_of();
    spec.look.parts[0] = 1;  // head02
    spec.look.tints[2] = 4;
    auto e = s.spawn(spec);
    ASSERT_TRUE(e) << e.error().text;
    EXPECT_EQ(s.w.get<Actor>(*e)->look, Look{});
}

// The colour factor of the materials of the meshes built for a slot node.
std::vector<glm::vec4> slot_colours(Spawning& s, const char* node) {
    // Searches the whole world by name, so it suits a world with a single character. Only direct
    // children that carry a material count, and the result is empty when no node matches; callers
    // therefore check the size before they look at colours.
    std::vector<glm::vec4> out;
    auto& materials = *s.w.resource<engine::Assets<StandardMaterial>>();
    engine::Query<const engine::Name&, const engine::Children&> named(s.w);
    for (auto [name, children] : named) {
        if (name.value != node) continue;
        for (Entity mesh : children.list)
            if (const auto* m = s.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(mesh))
                out.push_back(materials.get(m->material)->base_color);
    }
    return out;
}

TEST(Spawn, TheLookChoosesPartsAndTintsPerSlot) {
    // Calling sample_data() here makes sure its one load is over before tracing is switched on, so
    // files read by that load cannot be counted as reads of the spawn.
    const auto& parts = sample_data().characters[0].parts;
    // A file that is not in the list gives parts.size(), an index that validation drops, so a
    // misspelt name would show up as a slot left at its default.
    auto index_of = [&](const std::string& file) {
        return static_cast<std::uint16_t>(std::find(parts.begin(), parts.end(), file) -
                                          parts.begin());
    };
    // The process id keeps test processes that run at the same time from writing into one trace
    // file.
    const std::string trace =
        (std::filesystem::temp_directory_path() / ("vorl-actor-trace-" + std::to_string(getpid())))
            .string();
    ::setenv("VORL_TRACE", trace.c_str(), 1);
    Spawning s;
    SpawnSpec spec = spec_of();
    spec.look.parts[0] = index_of("model/man/heroman1-head03.elu");
    // Two slots name the same file here, which is what the read count below relies on. For the
    // chest the choice finds nothing, so the base model's part has to stay.
    spec.look.parts[2] = index_of("model/man/heroman1-head03.elu");  // no chest in it
    spec.look.parts[3] = index_of("model/man/heroman1-hands02.elu");
    spec.look.parts[4] = static_cast<std::uint16_t>(parts.size());  // one past the list
    // Slot 2, the chest, gets the valid tint 13. Slot 3, the hands, gets 20, one past the last
    // tint 19, and must come back as 0.
    spec.look.tints = {0, 0, 13, 20, 0, 0};
    auto e = s.spawn(spec);
    ::unsetenv("VORL_TRACE");
    ASSERT_TRUE(e) << e.error().text;

    // The same part file chosen twice is read once.
    std::ifstream lines(trace);
    int reads = 0;
    for (std::string line; std::getline(lines, line);)
        reads += line == "model/man/heroman1-head03.elu";
    // Deleted before the assertions that follow, since a failing ASSERT leaves the test at once
    // and would leave the file behind.
    std::filesystem::remove(trace);
    EXPECT_EQ(reads, 1);

    const Actor* actor = s.w.get<Actor>(*e);
    EXPECT_FALSE(actor->look.parts[4]);  // made valid
    EXPECT_EQ(actor->look.tints[3], 0);
    // The chest keeps the base model's part, tinted blue; the hands are the gauntlets, untinted.
    const auto chest = slot_colours(s, "eq_chest");
    // Without this an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(chest.empty());
    const glm::vec3 blue = character::kTints[13].colour;
    for (const glm::vec4& c : chest) EXPECT_EQ(glm::vec3(c), blue);
    const auto hands = slot_colours(s, "eq_hands");
    ASSERT_EQ(hands.size(), 1u);
    // White leaves the texture's colour as it is, which is what tint 0 stands for; it shows that
    // the rejected tint 20 did not reach the material.
    EXPECT_EQ(glm::vec3(hands[0]), glm::vec3(1.0f));
}

TEST(Spawn, AWeaponWithoutItsAttachNodeIsShownOnTheOtherOne) {
    // The man's base model with its left pistol node renamed.
    auto base = elu::parse(*pex::read(actor_test::sample(), "model/man/heroman1.elu"));
    ASSERT_TRUE(base);
    // The parsed model is copied so that it can be edited, then written back to bytes and mounted
    // over the original path. The spawn thus reads it like any other file.
    elu::Model changed = **base;
    // Only the name changes. The node and its place in the hierarchy stay, so looking up the
    // attach node is what fails and not the reading of the model.
    changed.nodes[changed.find("eq_wl_pistol")].name = "eq_wl_gone";
    const auto bytes = elu::write(changed);
    Spawning s(
        actor_test::mount({{"model/man/heroman1.elu", std::string(bytes.begin(), bytes.end())}},
                          actor_test::sample()));
    auto e = s.spawn(spec_of({2050001}));
    ASSERT_TRUE(e) << e.error().text;
    const Actor* actor = s.w.get<Actor>(*e);
    ASSERT_EQ(actor->weapon_models.size(), 1u);
    // One model and not two: the left pistol is neither hung on some other node nor does its
    // absence make the spawn fail.
    ASSERT_EQ(actor->weapon_models[0].size(), 1u);
    EXPECT_EQ(s.w.get<engine::Parent>(actor->weapon_models[0][0])->entity,
              s.find(actor->model, "eq_wr_pistol"));
}

// A character's body is drawn with one draw per material its parts share, and looks the same
// as when each part is drawn alone: the man with his hands' gauntlets, his chest tinted, a
// pistol in each hand, lit by a lamp, an arm raised.
TEST(Spawn, TheBodyDrawsOncePerMaterialWithThePictureOfItsParts) {
    using namespace engine::render;
    Spawning s;
    s.app.add_plugins(RenderPlugin{});
    engine::World& w = s.w;
    const auto& parts = sample_data().characters[0].parts;
    SpawnSpec spec = spec_of({2050001});
    spec.look.parts[3] = static_cast<std::uint16_t>(
        std::find(parts.begin(), parts.end(), "model/man/heroman1-hands02.elu") - parts.begin());
    spec.look.tints = {0, 0, 4, 0, 0, 0};
    auto e = s.spawn(spec);
    ASSERT_TRUE(e) << e.error().text;
    // Applies whatever is still queued, so that the hierarchy is complete before it is searched
    // and the arm is turned.
    w.flush_commands();
    const Entity arm = s.find(w.get<Actor>(*e)->model, "Bip01 R UpperArm");
    ASSERT_FALSE(arm.is_null());
    // A raised arm takes the skin out of its rest pose, so the comparison also covers the bone
    // matrices that the merged and the single draws use.
    w.get_mut<engine::Transform>(arm)->rotation = glm::angleAxis(-1.2f, glm::vec3(1, 0, 0));
    auto* materials = w.resource_mut<engine::Assets<StandardMaterial>>();
    // The ids are gathered first and the materials changed afterwards, so the store is not
    // modified while it is being walked.
    std::vector<engine::AssetId<StandardMaterial>> ids;
    materials->for_each(
        [&](engine::AssetId<StandardMaterial> id, const StandardMaterial&) { ids.push_back(id); });
    // Lit materials make the shading depend on the normals, so a merge that spoilt those would
    // change the picture as well.
    for (auto id : ids) materials->get_mut(id)->unlit = false;
    w.spawn(PointLight{{1, 0.9f, 0.8f}, 400000.0f, 12.0f}, engine::Transform::from_xyz(2, 4, 6));

    const auto target =
        w.resource_mut<engine::Assets<Image>>()->add(engine::image::render_target(64, 96));
    Camera3dBundle cam;
    cam.camera.target.image = target;
    // A black background is what lets the count of bright pixels below stand for the character.
    cam.camera.clear_color = {ClearColorMode::Custom, {0, 0, 0, 1}};
    // The character stands at (1, 2, 3), so the camera is 3 m from it and looks at a point 0.9 m
    // above its feet.
    w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping, Msaa{1},
            engine::Transform::from_xyz(1, 3, 6).looking_at({1, 2.9f, 3}));
    // One call runs a whole frame and then reads the target back, for which the renderer's context
    // has to be current. The image is returned by value, so the first picture survives the second
    // frame.
    auto picture = [&] {
        s.app.update();
        RenderState* rs = w.resource_mut<RenderState>();
        (void)rs->context->make_current();
        return *rs->renderer->read_texture(rs->texture(w, target.id()));
    };
    // The statistics are those of the latest frame, so the count has to be taken before the next
    // call of picture().
    auto draws = [&] { return w.resource<RenderState>()->last_stats.draws; };

    const Image merged = picture();
    const std::uint32_t merged_draws = draws();
    // Removing a component while the query runs would disturb what it walks over, so the parts are
    // collected first. With their SkinGroup gone, the same parts are drawn one by one in the next
    // frame.
    std::vector<Entity> grouped;
    for (auto [part, group] : engine::Query<Entity, const SkinGroup&>(w)) grouped.push_back(part);
    for (Entity part : grouped) w.remove<SkinGroup>(part);
    const Image alone = picture();
    // Alone: the head's skin and hair, the face and its nose's skin, the shirt and the neck's
    // and forearms' skin, the gauntlets, the trousers, the shoes, and the two pistols. Merged,
    // the untinted skin of the head and the face is one draw; the chest's tinted skin is not
    // theirs.
    EXPECT_EQ(draws(), 11u);
    EXPECT_EQ(merged_draws, 10u);
    // Pixels are four bytes each. The lit count guards the comparison, since two pictures that are
    // both black would match as well; the differing count takes in all four channels and allows no
    // deviation.
    int lit = 0, differ = 0;
    for (std::size_t i = 0; i + 3 < alone.pixels.size(); i += 4) {
        lit += alone.pixels[i] + alone.pixels[i + 1] + alone.pixels[i + 2] > 30;
        differ += !std::equal(&alone.pixels[i], &alone.pixels[i + 4], &merged.pixels[i]);
    }
    EXPECT_GT(lit, 500);  // the character fills much of the picture
    EXPECT_EQ(differ, 0);
}

TEST(Look, ValidationAndThePalette) {
    using P = std::array<std::optional<std::uint16_t>, 6>;
    using T = std::array<std::uint8_t, 6>;
    struct Case {
        P parts;
        T tints;
        // The number of parts bounds the valid indices: with 15 parts, 14 is kept while 15 and 200
        // become unset. With no parts even index 0 is dropped. Tints are bounded by the palette
        // instead, so 20 and 255 become 0.
        std::size_t part_count;
        P valid_parts;
        T valid_tints;
    } cases[] = {
        {{}, {}, 15, {}, {}},
        {{0, 14, 15, {}, 3, 200},
         {0, 19, 20, 255, 1, 7},
         15,
         {0, 14, {}, {}, 3, {}},
         {0, 19, 0, 0, 1, 7}},
        {{0, {}, {}, {}, {}, {}}, {}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        Look look;
        look.parts = c.parts;
        look.tints = c.tints;
        const Look valid = validate_look(look, c.part_count);
        EXPECT_EQ(valid.parts, c.valid_parts);
        EXPECT_EQ(valid.tints, c.valid_tints);
    }
    struct Row {
        std::uint8_t index;
        const char* name;
        glm::vec3 colour;
    } rows[] = {
        {0, "None", {1, 1, 1}},           {1, "Ash", {0.75f, 0.75f, 0.75f}},
        {4, "Crimson", {1, 0.25f, 0.3f}}, {12, "Sky", {0.5f, 0.8f, 1}},
        {19, "Tan", {0.9f, 0.78f, 0.6f}}, {20, "None", {1, 1, 1}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(character::tint_colour(r.index), r.colour) << int(r.index);
        // Index 20 is past the palette, so only its colour is asked for; tint_colour answers
        // white, whereas indexing the table there would read beyond its end.
        if (r.index < character::kTints.size()) {
            EXPECT_STREQ(character::kTints[r.index].name, r.name);
        }
    }
}

}  // namespace
}  // namespace vorl::actor
