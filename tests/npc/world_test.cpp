// NPCs on bare worlds: the roster of the sample, spawning (stats, entity, brain, models that
// fail), the brain's operations, movement around a wall, corpses, the demonstration's row and
// the mends of values that come from data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "col/shapes.hpp"
#include "npc/detail/systems.hpp"
#include "npc/detail/think.hpp"
#include "npc/fixture.hpp"
#include "support/overlay.hpp"
#include "support/sample_data.hpp"
#include "support/systems.hpp"

namespace vorl::npc {
namespace {

using test_support::add_system;
using test_support::with_files;
namespace render = engine::render;

// Hands out a const reference to shared sample data. Tests that need other files build a new index
// over it with with_files or with_overlay and leave this one as it is.
const pex::Index& sample_index() {
    return test_support::sample().index;
}

// The faces describe a square floor at height 0, reaching half metres from the origin each way, so
// floor_faces(20) is 40 m wide. They come back unbuilt so that a test can append boxes before it
// calls col::build.
std::vector<col::Face> floor_faces(float half) {
    std::vector<col::Face> f;
    col::test::floor_at(f, 0.0f, -half, -half, half, half);
    return f;
}

TEST(Roster, TheSampleLoadsEveryTable) {
    auto t = load_npc_xml(sample_index());
    ASSERT_TRUE(t) << t.error().text;
    for (const std::uint32_t id : {11u, 12u, 13u, 21u, 31u, 32u, 33u, 34u, 35u, 41u})
        EXPECT_EQ(t->monsters.count(id), 1u) << id;
    for (const char* a : {"knight_red", "radar_red", "barricade_blue", "guardian"})
        EXPECT_EQ(t->actors.count(a), 1u) << a;
    // Cross-references between the tables are checked here: an actor whose state machine or model
    // is absent could only fail later, when it is spawned. The loop over the monsters does the
    // same for their mesh names.
    for (const auto& [name, actor] : t->actors) {
        EXPECT_EQ(t->fsms.count(actor.fsm), 1u) << name;
        EXPECT_EQ(t->models.count(actor.model), 1u) << name;
    }
    for (const auto& [id, def] : t->monsters) EXPECT_EQ(t->models.count(def.meshname), 1u) << id;
    for (const auto& [name, fsm] : t->fsms) EXPECT_GE(fsm->states.size(), 1u) << name;
    EXPECT_GE(t->fsms.at("melee")->states.size(), 4u);
    EXPECT_EQ(t->strings.at("NPC_NAME_21"), "Lizard");
    EXPECT_EQ(t->ai_agility[4], 0.8f);
}

TEST(Roster, AMissingTableFailsTheLoadWithItsReadError) {
    for (const char* file : {"system/npc.xml", "model/npc2.xml", "system/aifsm.xml"}) {
        // The overlay hides one file at a time and leaves the rest of the sample readable, so the
        // error must name exactly that file.
        const pex::Index index =
            pex::with_overlay(sample_index(), {{file, {pex::OverlayKind::NotInPacks, nullptr}}});
        auto t = load_npc_xml(index);
        ASSERT_FALSE(t) << file;
        EXPECT_EQ(t.error().text, std::string(file) + " is not in the downloaded packs");
    }
    // This table can be read but its content is bad: an ACTOR without attributes fails the whole
    // load, and no partly filled tables come back.
    const pex::Index bad = with_files(sample_index(), {{"system/npc2.xml", "<XML><ACTOR/></XML>"}});
    EXPECT_EQ(load_npc_xml(bad).error().text, "npc2.xml: <ACTOR> without name/model");
}

TEST(Roster, InitInsertsTheRosterOrEndsTheProgram) {
    // Both outcomes of init run against a fresh app. With good data it inserts the Roster and
    // writes no exit message; with a damaged skill table it writes one AppExit with code 1 and
    // inserts no Roster.
    for (const bool bad : {false, true}) {
        engine::App app;
        engine::World& w = app.world();
        app.init_asset<render::Mesh>();
        app.init_asset<render::StandardMaterial>();
        app.add_message<engine::AppExit>();
        level::Level level;
        level.data =
            bad ? with_files(sample_index(), {{"system/zskill.xml", "<XML><SKILL/><SKILL/></XML>"}})
                : sample_index();
        w.insert_resource(std::move(level));
        add_system(w, &init).run();
        std::vector<int> exits;
        // A cursor of 0 starts at the oldest message, so whatever init wrote is seen.
        std::uint64_t cursor = 0;
        w.resource<engine::Messages<engine::AppExit>>()->read_from(
            cursor, [&](const engine::AppExit& e) { exits.push_back(e.code); });
        if (bad) {
            EXPECT_EQ(exits, std::vector<int>{1});
            EXPECT_FALSE(w.contains_resource<Roster>());
            continue;
        }
        EXPECT_TRUE(exits.empty());
        const Roster* r = w.resource<Roster>();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->glows.size(), 6u);
        const render::StandardMaterial* orange =
            w.resource<engine::Assets<render::StandardMaterial>>()->get(r->glows[1]);
        ASSERT_TRUE(orange);
        EXPECT_FLOAT_EQ(orange->base_color.r, 1.0f);
        EXPECT_NEAR(orange->base_color.g, 0.1706f, 1e-3f);  // 0.45 in sRGB
        // The base colour is converted to linear, but the emissive is not: its green, 1.8, is 4
        // times the sRGB 0.45, not 4 times the linear 0.1706.
        EXPECT_EQ(orange->emissive, glm::vec4(4.0f, 1.8f, 0.4f, 1.0f));
        const render::Mesh* orb = w.resource<engine::Assets<render::Mesh>>()->get(r->orb);
        ASSERT_TRUE(orb);
        // Measuring the first vertex from the origin gives the orb's radius, which holds only
        // while the mesh is centred there.
        EXPECT_NEAR(glm::length(orb->positions.front()), 0.12f, 1e-5f);
        EXPECT_EQ(r->die_sounds.at(11), 11u);  // the sample's lizard has "die" events
        // Loading the roster reads no models; they enter the cache when something first asks for
        // them through get_model.
        EXPECT_TRUE(r->model_cache.empty());
    }
}

// A monster with its own non-empty list of "die" events is its own donor. Without one it borrows
// from a monster that has the same name and the same mesh, the smallest id first; if there is none
// it gets no entry in the result.
TEST(Roster, DieSoundDonors) {
    anim::NpcEvents events;
    events.table[{5, "die"}] = {{"a", 0.1f}};
    events.table[{7, "die"}] = {{"b", 0.1f}};
    // The key exists but its list is empty, which must count the same as having no events. A mere
    // check for the key would wrongly make 9 its own donor.
    events.table[{9, "die"}] = {};
    std::unordered_map<std::uint32_t, NpcDef> monsters;
    const auto add = [&](std::uint32_t id, const char* name, const char* mesh) {
        NpcDef d;
        d.id = id;
        d.name = name;
        d.meshname = mesh;
        monsters[id] = d;
    };
    add(5, "orc", "orc");
    add(7, "orc", "orc");
    add(3, "orc", "orc");   // borrows the smaller donor
    add(9, "orc", "ork");   // own list empty, mesh differs: nothing
    add(11, "elf", "orc");  // name differs: nothing
    const auto donors = die_sound_donors(monsters, events);
    EXPECT_EQ(donors.at(5), 5u);
    EXPECT_EQ(donors.at(7), 7u);
    EXPECT_EQ(donors.at(3), 5u);
    EXPECT_EQ(donors.count(9), 0u);
    EXPECT_EQ(donors.count(11), 0u);
}

// ---- spawning ----

struct NpcWorld {
    // Members are initialised in the order they are declared, so app has to stay above w, which is
    // a reference into it.
    engine::App app;
    engine::World& w = app.world();

    // Sets up by hand the assets, messages and resources that spawning works with. The init system
    // is not run, so the roster holds the loaded tables while its glows, orb and death sounds keep
    // their defaults. The clock is a fresh Time, which is why NPCs spawned here carry times
    // counted from 0.
    explicit NpcWorld(const pex::Index& index, std::vector<col::Face> faces = floor_faces(20)) {
        app.init_asset<render::Mesh>();
        app.init_asset<render::Image>();
        app.init_asset<render::StandardMaterial>();
        app.init_asset<render::SkinnedMeshInverseBindposes>();
        app.add_message<game::SpawnNpc>();
        app.add_message<Summon>();
        level::Level level;
        level.data = index;
        w.insert_resource(std::move(level));
        w.insert_resource(col::build(faces));
        w.insert_resource(nav::Nav{});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(game::Routes{});
        Roster roster;
        auto tables = load_npc_xml(index);
        // Fatal ASSERT macros cannot be used in a constructor, so this only records the failure.
        // The check on the next line then keeps the empty result from being dereferenced.
        EXPECT_TRUE(tables) << tables.error().text;
        if (tables) roster.tables = std::move(*tables);
        w.insert_resource(std::move(roster));
    }
    // The reference is mutable on purpose: tests change the tables through it before they resolve
    // or spawn anything.
    Roster& roster() { return *w.resource_mut<Roster>(); }
    void request(game::SpawnNpc s) {
        w.resource_mut<engine::Messages<game::SpawnNpc>>()->write(std::move(s));
    }
    // Requests have to be written before this call, since the system runs once over the messages
    // that are waiting.
    void run_spawn() { add_system(w, &spawn).run(); }

    // The pointers refer to components inside the world and are not copies, so read them before
    // anything else is spawned or removed.
    std::vector<std::tuple<Entity, const game::Npc*, const Brain*>> npcs() {
        std::vector<std::tuple<Entity, const game::Npc*, const Brain*>> out;
        for (auto [e, npc, brain] : engine::Query<Entity, const game::Npc&, const Brain&>(w))
            out.push_back({e, &npc, &brain});
        return out;
    }
};

// Fills in only the name and the position. The yaw, health scale, route and team keep the defaults
// of SpawnNpc unless the test sets them afterwards.
game::SpawnNpc ask(std::string npc, glm::vec3 pos = glm::vec3(0.0f)) {
    game::SpawnNpc s;
    s.npc = std::move(npc);
    s.pos = pos;
    return s;
}

TEST(Spawn, TableAndActorRequestsBecomeNpcs) {
    NpcWorld m(sample_index());
    game::SpawnNpc lizard = ask("+11", {1, 0, 2});
    lizard.yaw = 0.5f;
    lizard.hp_scale = 2.0f;
    m.request(lizard);
    m.request(ask("radar_red", {4, 0, 0}));
    m.request(ask("11"));  // the same new mesh: loaded once
    m.run_spawn();
    const auto npcs = m.npcs();
    ASSERT_EQ(npcs.size(), 3u);
    // Three requests leave two cached models, because "+11" and "11" name the same monster and
    // share one mesh; the radar brings the second.
    EXPECT_EQ(m.roster().model_cache.size(), 2u);
    for (const auto& [e, npc, brain] : npcs) {
        const game::Vitals& v = *m.w.get<game::Vitals>(e);
        EXPECT_EQ(v.hp, v.max_hp);
        EXPECT_EQ(brain->anim, "idle");
        EXPECT_TRUE(m.w.get<engine::Name>(e));
        // A xorshift generator that starts at 0 produces nothing but 0, so a zero seed would
        // freeze the NPC's random choices.
        EXPECT_NE(brain->rng, 0u);
        EXPECT_GE(brain->think_clock, 0.0f);
        EXPECT_LT(brain->think_clock, 0.1f);
        for (const auto& bone : brain->bone_entities) EXPECT_TRUE(bone);
        EXPECT_EQ(brain->next_melee, 1.0f);  // the time is 0
        EXPECT_EQ(brain->state_since, 0.0f);
        // With infinite acceleration the NPC reaches its wanted speed in a single step, so a
        // gradual start happens only when something sets a finite value.
        EXPECT_EQ(brain->accel, INFINITY);
        EXPECT_EQ(brain->orbit_sign, 1.0f);
        // The key keeps the text of the request, plus sign included. That is how the test tells
        // this lizard, with its own yaw and health scale, from the plain "11".
        if (npc->key == "+11") {
            EXPECT_EQ(v.max_hp, 240.0f);
            EXPECT_EQ(brain->def->name, "Lizard Warrior");
            EXPECT_FLOAT_EQ(brain->def->radius, 0.35f);
            EXPECT_FLOAT_EQ(brain->def->speed, 3.2f);
            EXPECT_EQ(brain->yaw, 0.5f);
            EXPECT_EQ(npc->drop_table, "G11");
            const engine::Transform& t = *m.w.get<engine::Transform>(e);
            // A turn by an angle about the Y axis is stored in the quaternion as the sine of half
            // the angle, so a yaw of 0.5 gives sin(0.25).
            EXPECT_NEAR(t.rotation.y, std::sin(0.25f), 1e-6f);
            EXPECT_EQ(m.w.get<game::Team>(e)->kind, game::Team::Kind::Blue);
        } else if (npc->key == "radar_red") {
            EXPECT_EQ(npc->kind, "radar");
            EXPECT_EQ(m.w.get<game::Team>(e)->kind, game::Team::Kind::Red);
            // The brain keeps one entry for each state of its machine, so the two sizes must
            // agree. std::get throws if the radar's mind is not a state machine.
            EXPECT_EQ(brain->state_entered.size(),
                      std::get<FsmMind>(brain->def->mind).fsm->states.size());
            EXPECT_EQ(brain->def->never_blasted_sound, "fx/bullethit_mt_met");
            EXPECT_EQ(brain->def->dying_time, 4.0f);
            EXPECT_EQ(brain->def->scale, 1.0f);
        }
    }
}

TEST(Spawn, RequestTextsAndHealth) {
    NpcWorld m(sample_index());
    const Roster& r = m.roster();
    // Numbers are table ids; anything else is an actor name.
    EXPECT_TRUE(resolve_stats(r, ask("+12"), 1.0f));
    // An id must be the whole text: a trailing space or a minus sign spoils it, and so does a
    // value outside 32 bits, 4294967296 being one more than the largest. Such requests resolve to
    // nothing.
    for (const char* text : {"12 ", "-12", "", "4294967296"})
        EXPECT_FALSE(resolve_stats(r, ask(text), 1.0f)) << text;
    game::Routes routes;
    routes.npc_bonus = 0.5f;
    game::SpawnNpc q = ask("12");
    // A scale of 0 or less counts as 1. A route other than 0 multiplies the result by 1 plus the
    // bonus, so scale 2 on route 5 with a bonus of 0.5 gives 2 x 1.5 = 3.
    for (const auto& [scale, route, factor] :
         {std::tuple{0.0f, 0u, 1.0f}, {-3.0f, 0u, 1.0f}, {2.0f, 0u, 2.0f}, {2.0f, 5u, 3.0f}}) {
        q.hp_scale = scale;
        q.route = route;
        EXPECT_FLOAT_EQ(health_factor(q, routes), factor) << scale << " " << route;
    }
    // The request still carries route 5 from the last row, so the formula alone would give 1 x (1
    // - 3) = -2. A factor that is not positive would spawn NPCs without health, so it falls back
    // to 1.
    routes.npc_bonus = -3.0f;
    q.hp_scale = 1.0f;
    EXPECT_EQ(health_factor(q, routes), 1.0f);
    // An actor named *_red is Red unless the request names a side; a boss by grade or request.
    EXPECT_EQ(resolve_stats(r, ask("knight_red"), 1.0f)->team, 0);
    game::SpawnNpc blue = ask("knight_red");
    blue.team = 1;
    EXPECT_EQ(resolve_stats(r, blue, 1.0f)->team, 1);
    EXPECT_TRUE(resolve_stats(r, ask("13"), 1.0f)->boss);
    EXPECT_FALSE(resolve_stats(r, ask("11"), 1.0f)->boss);
}

TEST(Spawn, NpcsGoByTheirDisplayNamesElseByTheirMesh) {
    NpcWorld m(sample_index());
    Roster& r = m.roster();
    for (const auto& [npc, name] : {std::pair{"11", "Lizard Warrior"},
                                    {"12", "Skeleton Sorcerer"},
                                    {"13", "Stone Golem (Boss)"},
                                    {"21", "Lizard"},
                                    {"radar_red", "radar_red"}})
        EXPECT_EQ(resolve_stats(r, ask(npc), 1.0f)->name, name) << npc;
    // No entry, or one that is not ASCII: the mesh name.
    r.tables.strings.erase("NPC_NAME_12");
    // The two escaped bytes are one accented letter in UTF-8. Both lie above 127, which is enough
    // to reject the whole entry instead of showing part of it.
    r.tables.strings["NPC_NAME_13"] = "Golem \xc3\xa9";
    EXPECT_EQ(resolve_stats(r, ask("12"), 1.0f)->name, "skeleton_mage");
    EXPECT_EQ(resolve_stats(r, ask("13"), 1.0f)->name, "golem");
}

TEST(Spawn, FailingModelsLeaveNothingBehind) {
    // A description whose clips are all missing, one whose model is damaged, and a mesh no
    // description names.
    const pex::Bytes lizard = *pex::read(sample_index(), "model/npc/lizard/lizard.elu");
    // The bare model reuses the real lizard's bytes, so its geometry loads and only the clip is
    // missing. That keeps the failure apart from the broken model, whose bytes cannot be parsed at
    // all.
    const pex::Index index = with_files(
        sample_index(),
        {{"model/npc/bare/bare.xml",
          R"(<XML><AddBaseModel filename="bare.elu"/><AddAnimation name="idle" filename="none.ani"/></XML>)"},
         {"model/npc/bare/bare.elu", std::string(lizard.begin(), lizard.end())},
         {"model/npc/broken/broken.xml", R"(<XML><AddBaseModel filename="broken.elu"/></XML>)"},
         {"model/npc/broken/broken.elu", "not a model"}});
    NpcWorld m(index);
    NpcDef d = m.roster().tables.monsters.at(11);
    for (const auto& [id, mesh] : {std::pair{901u, "bare"}, {902u, "nowhere"}, {903u, "broken"}}) {
        d.id = id;
        d.meshname = mesh;
        m.roster().tables.monsters[id] = d;
    }
    m.roster().tables.models["bare"] = "model/npc/bare/bare.xml";
    m.roster().tables.models["broken"] = "model/npc/broken/broken.xml";
    // Counting the entities, and not just the NPCs, also catches stray bones or mesh parts that a
    // half-finished spawn would leave in the world.
    const std::size_t before = m.w.entity_count();
    // The id 901 is asked for twice so that the second request meets the model already in the
    // cache and must still be refused.
    for (const char* npc : {"901", "902", "903", "nobody", "901"}) m.request(ask(npc));
    m.run_spawn();
    EXPECT_EQ(m.w.entity_count(), before);
    EXPECT_TRUE(m.npcs().empty());
    // The clipless model is kept (refused again without a reload); failed loads are not.
    EXPECT_EQ(m.roster().model_cache.size(), 1u);
    EXPECT_EQ(m.roster().model_cache.count("bare"), 1u);
    EXPECT_TRUE(m.roster().model_cache.at("bare")->anims.empty());
}

TEST(Spawn, ClipsAndLoopModesOfTheModel) {
    NpcWorld m(sample_index());
    auto model = get_model(m.roster(), sample_index(), "lizard");
    ASSERT_TRUE(model) << model.error().text;
    const auto& anims = (*model)->anims;
    EXPECT_EQ(anims.at("idle").mode, anim::kLoop);
    EXPECT_EQ(anims.at("die").mode, anim::kOnce);
    EXPECT_EQ(anims.at("neglect1").mode, anim::kOnceIdle);
    EXPECT_FLOAT_EQ(anims.at("idle").length, 2.0f);
    // This compares addresses: first_clip returns a pointer to the entry inside the model, which
    // stays usable only as long as the model does.
    EXPECT_EQ(first_clip(**model), &anims.at("idle"));
    // A second look-up is the cached record.
    EXPECT_EQ(get_model(m.roster(), sample_index(), "lizard")->get(), model->get());
}

TEST(Spawn, SeedAndHold) {
    // The seed mixes the time and the position's bits; it is never 0.
    float x = 0.0f;
    // Five seconds go into the seed as 5000 milliseconds, which are XORed with a constant and with
    // the bits of the position.
    const std::uint32_t t = 5000;
    std::uint32_t bits = t ^ 0x9E3779B9u;  // the position whose bits cancel the rest
    // The bits are copied unchanged, since a numeric conversion would produce a different pattern.
    // XORing them with the time and the constant gives exactly 0, the one result spawn_seed has to
    // replace.
    std::memcpy(&x, &bits, sizeof x);
    EXPECT_NE(spawn_seed(5.0f, x), 0u);
    EXPECT_EQ(spawn_seed(5.0f, 0.0f), 5000u ^ 0x9E3779B9u);
    // A negative time counts as 0, which leaves just the constant.
    EXPECT_EQ(spawn_seed(-1.0f, 0.0f), 0x9E3779B9u);
    // Both a null text and one that is not a number mean no hold at all, not an error.
    EXPECT_EQ(hold_seconds(nullptr), 0.0f);
    EXPECT_EQ(hold_seconds("2.5"), 2.5f);
    EXPECT_EQ(hold_seconds("soon"), 0.0f);
}

// ---- brain operations ----

Brain brain_with_clips(std::vector<std::pair<std::string, ClipEntry>> clips, bool fsm) {
    auto model = std::make_shared<NpcModel>();
    for (auto& [name, clip] : clips) model->anims[name] = clip;
    Brain b;
    b.anims = model;
    auto stats = std::make_shared<NpcStats>();
    // A state machine without states is enough here: start_action only has to see which kind of
    // mind the brain has, because that decides whether a looping clip makes the action endless.
    if (fsm) stats->mind = FsmMind{std::make_shared<Fsm>(), 0.0f};
    b.def = stats;
    return b;
}

ClipEntry clip_of(float length, std::uint8_t mode) {
    ClipEntry c;
    // The clip itself stays empty. Length and mode are set by hand, so these tests need no
    // animation files.
    c.clip = std::make_shared<elu::Clip>();
    c.length = length;
    c.mode = mode;
    return c;
}

ActionRef action_of(const std::string& animation, std::vector<float> times) {
    auto a = std::make_shared<ActionDef>();
    a->animation = animation;
    for (float t : times) a->events.push_back({t, SoundEvent{"s"}});
    return a;
}

TEST(BrainOps, ActionLengthsAndAnimations) {
    const Roster roster;
    Brain b = brain_with_clips({{"swing", clip_of(1.0f, anim::kLoop)}}, true);
    start_action(b, nullptr, roster, action_of("swing", {0.2f, 1.2f}));
    // The last event, at 1.2 s, lies beyond the 1 s clip, so the action runs until 0.05 s after
    // that event. Ending with the clip would drop the event.
    EXPECT_FLOAT_EQ(b.action->length, 1.25f);
    // A looping clip played by a state machine never ends the action by itself. The same clip
    // under the other kind of mind, tested below, still gives an action that finishes.
    EXPECT_TRUE(b.action->endless);
    EXPECT_FALSE(action_finished(b));
    Brain t = brain_with_clips({{"swing", clip_of(1.0f, anim::kLoop)}}, false);
    start_action(t, nullptr, roster, action_of("swing", {1.2f}));
    EXPECT_FALSE(t.action->endless);
    start_action(t, nullptr, roster, action_of("missing", {0.3f}));
    EXPECT_FLOAT_EQ(t.action->length, 0.4f);
    EXPECT_EQ(t.anim, "swing");  // no clip played
    // The end is inclusive: an action whose time equals its length is already finished.
    t.action->time = 0.4f;
    EXPECT_TRUE(action_finished(t));

    t.anim_time = 0.7f;
    // Asking for the clip that is already playing leaves its time alone unless the last argument
    // demands a restart. Without that rule a repeated request would hold the NPC on the first
    // frame.
    play_animation(t, nullptr, roster, "swing", 0.1f, false);
    EXPECT_EQ(t.anim_time, 0.7f);
    play_animation(t, nullptr, roster, "swing", 0.1f, true);
    EXPECT_EQ(t.anim_time, 0.0f);
    EXPECT_EQ(t.anim_length, 1.0f);
}

TEST(BrainOps, TheGeneratorIsTheStatedXorshift) {
    Brain b;
    b.rng = 1;
    draw_random(b);
    // Worked with shifts of 13, 17 and 5: 1 becomes 8193, the right shift adds nothing, and 8193 ^
    // 262176 is 270369.
    EXPECT_EQ(b.rng, 270369u);
    // Only the upper 24 bits are used, because a float holds those exactly. The largest roll is
    // then (2^24 - 1) / 2^24, so rounding can never lift it to 1.
    EXPECT_FLOAT_EQ(b.roll, static_cast<float>(270369u >> 8) / 16777216.0f);
    for (int i = 0; i < 1000; ++i) {
        draw_random(b);
        ASSERT_GE(b.roll, 0.0f);
        ASSERT_LT(b.roll, 1.0f);
    }
}

// ---- movement ----

TEST(Movement, WalksAPathAroundAWall) {
    // A wall 0.6 m thick and too high to jump across x = 0 from z = -6 to z = 6; the goal is
    // straight behind it.
    std::vector<col::Face> faces = floor_faces(12);
    col::test::box(faces, col::test::V(-0.3f, 0.0f, -6.0f), col::test::V(0.3f, 8.0f, 6.0f));
    const col::MapCollision collision = col::build(faces);
    const nav::Nav graph = nav::build_graph(collision, {-12, -1, -12}, {12, 9, 12}, 2);
    const MoveWorld world{collision, &graph, 0.0f};
    Brain b;
    auto stats = std::make_shared<NpcStats>();
    stats->speed = 3.0f;
    b.def = stats;
    b.grounded = true;
    Transform place = Transform::from_translation({-4.0f, 0.0f, 0.0f});
    const glm::vec3 goal(4.0f, 0.0f, 0.0f);
    float dt = 1.0f / 60.0f;
    bool reached = false;
    // The limit is 30 s of frames. The way round an end of the wall is about 14.4 m, or roughly 5
    // s at 3 m/s, so a run that hits the limit is stuck and not just slow.
    for (int frame = 0; frame < 60 * 30 && !reached; ++frame) {
        // The test counts the timer down itself before each call of run_to. The order matters:
        // run_to picks the direction and speed, and move then carries them out.
        b.repath_timer -= dt;
        run_to(b, world, place.translation, goal, stats->speed);
        const float side_before = place.translation.x;
        move(b, place, collision, dt, false, glm::vec3(0.0f));
        // Never through the wall: crossing x = 0 happens only beyond its ends.
        if ((side_before < 0.0f) != (place.translation.x < 0.0f)) {
            ASSERT_GT(std::fabs(place.translation.z), 6.0f) << frame;
        }
        reached = glm::distance(place.translation, goal) < 0.8f;
    }
    EXPECT_TRUE(reached) << place.translation.x << " " << place.translation.z << " path "
                         << b.path.size() << " at " << b.path_index << " no path " << b.no_path;
    EXPECT_FALSE(b.no_path);
}

TEST(Movement, WaypointsTurnsSpeedAndFalls) {
    const col::MapCollision collision = col::build(floor_faces(40));
    // Waypoints nearer than 0.7 m are passed.
    nav::Nav graph;  // any graph: the goal is more than 30 m away, so a path is asked for
    Brain b;
    // The first waypoint lies at 0.69 m and is skipped. The second is at exactly 0.70 m, which is
    // not nearer than the limit, so the index stops at 1.
    b.path = {{0.69f, 0, 0}, {0, 0, 0.70f}, {5, 0, 0}};
    // A timer that is still running keeps run_to from replacing this hand-made path with a new
    // one.
    b.repath_timer = 1.0f;
    const MoveWorld world{collision, &graph, 0.0f};
    run_to(b, world, glm::vec3(0.0f), {35, 0, 0}, 2.0f);
    EXPECT_EQ(b.path_index, 1u);
    EXPECT_EQ(b.want_speed, 2.0f);
    // Without a graph: straight at the goal.
    Brain straight;
    run_to(straight, MoveWorld{collision, nullptr, 0.0f}, glm::vec3(0.0f), {35, 0, 0}, 2.0f);
    EXPECT_FALSE(straight.no_path);
    EXPECT_NEAR(straight.move_dir.x, 1.0f, 1e-6f);

    // A half turn at 6 rad/s takes about 0.52 s; a negative or NaN turn rate turns at the default.
    for (const float rate : {6.0f, -6.0f, NAN}) {
        Brain t;
        auto stats = std::make_shared<NpcStats>();
        stats->turn = rate;
        t.def = stats;
        t.turning = true;
        t.want_yaw = 3.0f;
        t.grounded = true;
        Transform p = Transform::from_translation({0, 0, 0});
        int frames = 0;
        // The frame limit ends the loop if the yaw never arrives, so a wrong turn rate fails the
        // test instead of hanging it.
        while (std::fabs(t.yaw - 3.0f) > 1e-4f && frames < 600) {
            move(t, p, collision, 1.0f / 60.0f, false, glm::vec3(0.0f));
            ++frames;
        }
        // The turn is 3 rad, which at 6 rad/s takes 0.5 s or 30 frames. The same time is expected
        // for -6 and NaN, so the default rate has to be 6 as well.
        EXPECT_NEAR(frames / 60.0f, 0.5f, 0.02f) << rate;
    }
    // Acceleration: 3 m/s after 1 s at 3 m/s2; a negative or NaN one acts at once, never backwards.
    for (const auto& [accel, after] :
         {std::pair{3.0f, 1.0f}, {-3.0f, 1.0f / 60.0f}, {NAN, 1.0f / 60.0f}}) {
        Brain s;
        s.def = std::make_shared<NpcStats>();
        s.accel = accel;
        s.want_speed = 3.0f;
        s.move_dir = {1, 0, 0};
        s.grounded = true;
        Transform p = Transform::from_translation({0, 0, 0});
        float time = 0.0f;
        while (s.speed < 3.0f - 1e-4f && time < 5.0f) {
            move(s, p, collision, 1.0f / 60.0f, false, glm::vec3(0.0f));
            time += 1.0f / 60.0f;
            ASSERT_GE(s.speed, 0.0f);
        }
        EXPECT_NEAR(time, after, 0.02f) << accel;
    }
    // A push of 10 m/s keeps about 7 m/s after 0.05 s; a dead NPC still falls but never walks.
    Brain d;
    d.def = std::make_shared<NpcStats>();
    d.push = {10, 0, 0};
    // The field is optional: a value of 0 means the NPC has just died, while an unset one means it
    // is alive. Testing the number instead of its presence would get this case wrong.
    d.dead = 0.0f;
    d.want_speed = 5.0f;
    d.move_dir = {0, 0, 1};
    Transform p = Transform::from_translation({0, 5, 0});
    move(d, p, collision, 0.05f, false, glm::vec3(0.0f));
    EXPECT_NEAR(d.push.x, 7.0f, 1e-4f);
    // The full 0.5 m shows that the push moves the body at its old speed and fades afterwards.
    // Falling works the other way round: the speed first grows to 1.25 m/s and then moves the body
    // by 0.0625 m.
    EXPECT_NEAR(p.translation.x, 0.5f, 1e-4f);            // pushed at 10 m/s for 0.05 s
    EXPECT_NEAR(p.translation.y, 5.0f - 0.0625f, 1e-4f);  // falling at 25 x 0.05 m/s
    EXPECT_NEAR(p.translation.z, 0.0f, 1e-4f);
    // Slow rates from data are kept: 0.5 rad/s turns 0.5 rad in a second, 0.5 m/s2 gains
    // 0.5 m/s.
    Brain slow;
    auto stats = std::make_shared<NpcStats>();
    stats->turn = 0.5f;
    slow.def = stats;
    slow.turning = true;
    slow.want_yaw = 3.0f;
    slow.accel = 0.5f;
    slow.want_speed = 3.0f;
    slow.move_dir = {1, 0, 0};
    slow.grounded = true;
    Transform q = Transform::from_translation({0, 0, 0});
    for (int i = 0; i < 60; ++i) move(slow, q, collision, 1.0f / 60.0f, false, glm::vec3(0.0f));
    EXPECT_NEAR(slow.yaw, 0.5f, 1e-4f);
    EXPECT_NEAR(slow.speed, 0.5f, 1e-4f);
    // Orbiting a target that stands on the NPC's own spot gives no direction.
    Brain o;
    // Normalising the zero offset between the two points would give NaN, which would then spread
    // into the position. The direction stays zero and only the wanted speed is set.
    orbit(o, {1, 0, 1}, {1, 0, 1}, 2.0f);
    EXPECT_EQ(o.move_dir, glm::vec3(0.0f));
    EXPECT_EQ(o.want_speed, 2.0f);
}

TEST(Movement, SideStepsAndRootMotion) {
    // A wall across the way at x = 1, wide enough to block but with room to slide along.
    std::vector<col::Face> faces = floor_faces(20);
    col::test::box(faces, col::test::V(1.0f, 0.0f, -3.0f), col::test::V(1.6f, 4.0f, 3.0f));
    const col::MapCollision collision = col::build(faces);
    const auto walker = [&](float want_speed, glm::vec3 push) {
        Brain b;
        b.def = std::make_shared<NpcStats>();
        b.grounded = true;
        b.want_speed = want_speed;
        b.move_dir = {1, 0, 0};
        b.push = push;
        return b;
    };
    // Walking head-on into the wall: the side-step slides the NPC along it.
    Brain w = walker(3.0f, glm::vec3(0.0f));
    // The wall's face is at x = 1 and the capsule halts at 0.698, so just 0.008 m of the 0.3 m
    // step is free.
    Transform p = Transform::from_translation({0.69f, 0.0f, 0.0f});
    move(w, p, collision, 0.1f, false, glm::vec3(0.0f));
    EXPECT_GT(std::fabs(p.translation.z), 0.05f);
    // 0.3 m wanted, the capsule (0.3 m) stops 0.698 m along x. Moving 0.098 m (at least 0.3 of
    // the way) it takes no side-step; 0.078 m is too little: the move turned by 30 degrees
    // (toward -z) slides 0.16 m along the wall, at least half the way, and is taken.
    for (const auto& [start, z] : {std::pair{0.60f, 0.0f}, {0.62f, -0.15f}}) {
        Brain b = walker(3.0f, glm::vec3(0.0f));
        Transform t = Transform::from_translation({start, 0.0f, 0.0f});
        move(b, t, collision, 0.1f, false, glm::vec3(0.0f));
        EXPECT_NEAR(t.translation.x, 0.698f, 1e-3f) << start;
        EXPECT_NEAR(t.translation.z, z, 1e-3f) << start;
    }
    // In a dead end no side-step gets half the way: the NPC stays where the first move left it.
    std::vector<col::Face> end_faces = floor_faces(20);
    col::test::box(end_faces, col::test::V(1.0f, 0.0f, -3.0f), col::test::V(1.6f, 4.0f, 3.0f));
    // These two boxes leave a corridor 0.7 m wide. The capsule is 0.6 m across, so it has 0.05 m
    // on each side, far less than the 0.15 m that a side-step needs.
    col::test::box(end_faces, col::test::V(-3.0f, 0.0f, 0.35f), col::test::V(1.0f, 4.0f, 0.6f));
    col::test::box(end_faces, col::test::V(-3.0f, 0.0f, -0.6f), col::test::V(1.0f, 4.0f, -0.35f));
    const col::MapCollision dead_end = col::build(end_faces);
    Brain stuck = walker(3.0f, glm::vec3(0.0f));
    Transform s = Transform::from_translation({0.62f, 0.0f, 0.0f});
    move(stuck, s, dead_end, 0.1f, false, glm::vec3(0.0f));
    EXPECT_NEAR(s.translation.x, 0.698f, 1e-3f);
    EXPECT_NEAR(s.translation.z, 0.0f, 1e-4f);
    // Pushed into the wall without a speed goal: no side-step.
    Brain still = walker(0.0f, {3.0f, 0.0f, 0.0f});
    Transform q = Transform::from_translation({0.69f, 0.0f, 0.0f});
    move(still, q, collision, 0.1f, false, glm::vec3(0.0f));
    EXPECT_NEAR(q.translation.z, 0.0f, 1e-4f);

    // Root motion moves only an NPC whose action has a moving animation, turned by its yaw.
    for (const bool moving : {false, true}) {
        Brain r = walker(0.0f, glm::vec3(0.0f));
        auto def = std::make_shared<ActionDef>();
        def->movinganimation = moving;
        r.action = ActionRun{def, 0, 0.0f, 1.0f, false};
        // Forward is -Z, and a quarter turn about Y brings it to -X, so motion along the
        // animation's own -Z must show up as a drop in x.
        r.yaw = glm::half_pi<float>();  // facing -X
        Transform t = Transform::from_translation({-5.0f, 0.0f, 0.0f});
        move(r, t, collision, 1.0f / 60.0f, false, glm::vec3(0.0f, 0.0f, -0.5f));
        // Root motion is a distance for this frame and not a speed: the whole 0.5 m is applied
        // although dt is only 1/60 s.
        EXPECT_NEAR(t.translation.x, moving ? -5.5f : -5.0f, 1e-3f) << moving;
    }
}

// ---- corpses and the demonstration ----

TEST(Corpses, RemovedOnceTheirDyingTimeIsOver) {
    engine::World w;
    // A body is kept for its dying time but for at least 0.5 s, so 0, 0.2 and NaN all remove it at
    // 0.5. The limit is inclusive, as the row with 3.0 and 3.0 shows.
    const struct {
        float dying_time;
        float dead;
        bool removed;
    } rows[] = {{0.0f, 0.49f, false}, {0.0f, 0.5f, true}, {0.2f, 0.5f, true},  {3.0f, 2.9f, false},
                {3.0f, 3.0f, true},   {NAN, 0.5f, true},  {4.0f, -1.0f, false}};
    std::vector<Entity> bodies;
    for (const auto& row : rows) {
        Brain b;
        auto stats = std::make_shared<NpcStats>();
        stats->dying_time = row.dying_time;
        b.def = stats;
        // A negative entry stands for a living NPC: its field stays unset, and the system must
        // leave it in place.
        if (row.dead >= 0.0f) b.dead = row.dead;
        bodies.push_back(w.spawn(std::move(b)));
    }
    add_system(w, &corpses).run();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(!w.alive(bodies[i]), rows[i].removed) << i;
}

TEST(Demonstration, ARowInFrontOfThePlayerOnce) {
    engine::App app;
    engine::World& w = app.world();
    app.add_message<game::SpawnNpc>();
    w.insert_resource(col::build(floor_faces(30)));
    w.insert_resource(DemoDone{});
    w.insert_resource(NpcDemo{demo_names("a,,b"), 8.0f});
    const Entity player =
        w.spawn(game::Player{}, Transform::from_translation({1, 0, 2}), game::Motor{});
    // The same system object is run three times, so anything it remembers between runs is tested
    // together with the DemoDone flag.
    auto sys = add_system(w, &demo);
    sys.run();  // in the air: waits
    EXPECT_FALSE(w.resource<DemoDone>()->done);
    w.get_mut<game::Motor>(player)->grounded = true;
    sys.run();
    sys.run();  // once per match
    std::vector<game::SpawnNpc> out;
    std::uint64_t cursor = 0;
    w.resource<engine::Messages<game::SpawnNpc>>()->read_from(
        cursor, [&](const game::SpawnNpc& s) { out.push_back(s); });
    ASSERT_EQ(out.size(), 3u);
    // Places in the row are 3 m apart and the whole row is shifted by 0.35 m, which gives -3 +
    // 0.35, 0.35 and 3 + 0.35. With the player at x = 1 and z = 2, the first lands at x = -1.65
    // and z = -6.
    const float lateral[] = {-2.65f, 0.35f, 3.35f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i].pos.x, 1.0f + lateral[i], 1e-4f);
        EXPECT_NEAR(out[i].pos.z, 2.0f - 8.0f, 1e-4f);
        EXPECT_NEAR(out[i].pos.y, 0.0f, 1e-4f);
        EXPECT_EQ(out[i].team, 255);
        // Facing the player: forward (0, 0, -1) turned by the yaw points at it.
        const glm::vec3 f = glm::angleAxis(out[i].yaw, glm::vec3(0, 1, 0)) * glm::vec3(0, 0, -1);
        const glm::vec3 to = glm::normalize(glm::vec3(1, 0, 2) - out[i].pos);
        EXPECT_NEAR(glm::dot(f, to), 1.0f, 1e-4f);
    }
    // The empty name between the commas still takes its place in the row and is sent as a request.
    // Dropping it would move the other NPCs.
    EXPECT_EQ(out[1].npc, "");
}

TEST(Output, HitsWriteTheDamageItsEffectAndThePush) {
    test::Fight f;
    engine::World& w = f.w;
    const Entity npc = w.spawn(game::Vitals{});
    const Entity wall = w.spawn(game::Vitals{});
    const Entity tall = w.spawn(game::Vitals{});
    add_system(w, [npc, wall, tall](Out out, Commands commands) {
        Candidate barricade;
        barricade.entity = wall;
        barricade.pos = {0, 0, -5};
        barricade.hit_height = 1.5f;
        barricade.structure = true;
        // The origin is as high as the point that will be hit, 0.67 x 1.5 = 1.005, so the
        // direction comes out level as (0, 0, -1). The zero push at the end must not add a Push
        // component.
        out.hit(commands, npc, barricade, 12.0f, 7, 0.5f, {0, 1.005f, 0}, glm::vec3(0.0f));
        Candidate player;
        player.entity = tall;
        player.pos = {3, 0, 0};
        player.hit_height = 2.0f;
        // Here 0.67 x 2.0 would be 1.34 m, so the cap of 1.2 m applies. This target is not a
        // structure and therefore gives blood, with the damage as its amount, instead of a spark.
        out.hit(commands, npc, player, 20.0f, 0, std::nullopt, {0, 1.2f, 0}, {6, 0, 0});
        // Of the three sounds only the last is written: the name "hitsound" and the empty name are
        // both dropped, which leaves a single message below.
        out.sound_at("hitsound", glm::vec3(0.0f));
        out.sound_at("", glm::vec3(0.0f));
        out.sound_at("npc\\roar", glm::vec3(1.0f));
    }).run();
    const auto damage = test::read_all<game::Damage>(w);
    const auto vfx = test::read_all<combat::Vfx>(w);
    const auto sounds = test::read_all<game::PlaySound>(w);
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[0].to_health, 0.5f);
    EXPECT_EQ(damage[0].weapon, 7u);
    EXPECT_NEAR(damage[0].point.y, 1.005f, 1e-5f);  // 0.67 of 1.5 m
    EXPECT_NEAR(damage[0].direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(damage[1].point.y, 1.2f, 1e-5f);  // at most 1.2 m up
    ASSERT_EQ(vfx.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<combat::Spark>(vfx[0]));
    EXPECT_NEAR(std::get<combat::Spark>(vfx[0]).normal.z, 1.0f, 1e-5f);  // back at the attacker
    ASSERT_TRUE(std::holds_alternative<combat::Blood>(vfx[1]));
    EXPECT_EQ(std::get<combat::Blood>(vfx[1]).amount, 20.0f);
    EXPECT_FALSE(w.get<game::Push>(wall));
    ASSERT_TRUE(w.get<game::Push>(tall));
    EXPECT_EQ(w.get<game::Push>(tall)->impulse, glm::vec3(6, 0, 0));
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name, "npc/roar");
}

TEST(Output, SoundNamesAndLogText) {
    // This one quest sound is mapped to a different path altogether. For other names, like the one
    // below, only the backslashes turn into slashes.
    EXPECT_EQ(sound_name("quest\\lab_chaser_summon"),
              "challenge_quest/researchlab/lab_tower_summon");
    EXPECT_EQ(sound_name("a\\b"), "a/b");
    // Control characters become visible text, so a name from the data cannot clear the terminal
    // with an escape sequence or break a log entry into two lines.
    EXPECT_EQ(log_text("ok\x1b[2Jx\n"), "ok\\x1b[2Jx\\x0a");
    EXPECT_EQ(demo_names("11,12"), (std::vector<std::string>{"11", "12"}));
    // Splitting yields one more name than there are commas, so an empty text is a list with one
    // empty name and not an empty list.
    EXPECT_EQ(demo_names(""), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace vorl::npc
