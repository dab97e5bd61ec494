// The PLAYER page's character on the sample: its model, sword and idle clip as the menu state and
// the profile change, the clip cache, and the dash and slash demonstration.
#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "fixture.hpp"
#include "menu/preview.hpp"
#include "support/sample_data.hpp"

namespace menu_test {
namespace {

using namespace vorl;
using engine::Entity;
using engine::Visibility;
using test_support::add_system;

// The menu entered on the sample, with the preview anchor and its floor rings.
struct Stage {
    engine::World w;
    Entity anchor;
    test_support::Sys sys;
    explicit Stage(std::function<void(menu::Catalog&)> edit = {}) {
        w.insert_resource(phase::Mount{test_support::sample().index, {}});
        w.insert_resource(phase::Launch{});
        w.insert_resource(profile::Profile{});
        w.insert_resource(engine::Messages<engine::AppExit>{});
        w.insert_resource(menu::Clips{});
        menu::prepare(w);
        if (edit) edit(*w.resource_mut<menu::Catalog>());
        w.insert_resource(engine::Assets<engine::render::Mesh>{});
        w.insert_resource(engine::Assets<engine::render::SkinnedMeshInverseBindposes>{});
        w.insert_resource(engine::Assets<engine::render::Image>{});
        w.insert_resource(engine::Assets<engine::render::StandardMaterial>{});
        engine::Commands commands(w);
        menu::spawn_floor(*w.resource_mut<engine::Assets<engine::render::Mesh>>(),
                          *w.resource_mut<engine::Assets<engine::render::StandardMaterial>>(),
                          commands);
        w.flush_commands();
        anchor = w.spawn(menu::Preview{}, engine::Transform{}, Visibility::Hidden);
        sys = add_system(w, &menu::preview);
    }
    menu::State& state() { return *w.resource_mut<menu::State>(); }
    void frame() {
        sys.run();
        w.flush_commands();
    }
    // The model under the anchor; none when there is not exactly one.
    std::optional<Entity> model() {
        const auto* c = w.get<engine::Children>(anchor);
        if (!c || c->list.size() != 1) return std::nullopt;
        return c->list[0];
    }
    std::vector<Entity> swords() { return having<menu::Sword>(w); }
    bool exited() { return w.resource<engine::Messages<engine::AppExit>>()->size() != 0; }
};

TEST(MenuPreview, BuildsTheDressedCharacterWithItsSwordAndFollowsTheTabAndTheLook) {
    Stage s;
    s.frame();  // on the MATCH tab: built, hidden
    const auto first = s.model();
    ASSERT_TRUE(first);
    EXPECT_EQ(*s.w.get<Visibility>(s.anchor), Visibility::Hidden);
    for (const Entity ring : having<menu::player::Floor>(s.w))
        EXPECT_EQ(*s.w.get<Visibility>(ring), Visibility::Hidden);
    const auto* animator = s.w.get<anim::Animator>(*first);
    ASSERT_TRUE(animator);
    ASSERT_TRUE(animator->main.clip);
    EXPECT_EQ(animator->main.mode, anim::kLoop);
    EXPECT_FALSE(animator->blend);
    // The sword hangs hidden on the katana node.
    const auto swords = s.swords();
    ASSERT_EQ(swords.size(), 1u);
    EXPECT_EQ(*s.w.get<Visibility>(swords[0]), Visibility::Hidden);
    const Entity hand = s.w.get<engine::Parent>(swords[0])->entity;
    EXPECT_EQ(s.w.get<engine::Name>(hand)->value, "eq_wd_katana");
    EXPECT_EQ(s.w.resource<menu::Shown>()->built->weapon, menu::kDefaultSword);

    // The PLAYER tab shows it and the rings; the SHOP tab and back rebuilds nothing.
    s.state().tab = 1;
    s.frame();
    EXPECT_EQ(*s.w.get<Visibility>(s.anchor), Visibility::Inherited);
    for (const Entity ring : having<menu::player::Floor>(s.w))
        EXPECT_EQ(*s.w.get<Visibility>(ring), Visibility::Inherited);
    s.state().tab = 2;
    s.frame();
    s.state().tab = 1;
    s.frame();
    EXPECT_EQ(s.model(), first);

    // A dye alone builds a new model; the old one and its sword are gone.
    s.state().setup.look.tints[2] = 5;
    s.frame();
    ASSERT_TRUE(s.model());
    EXPECT_NE(s.model(), first);
    EXPECT_FALSE(s.w.alive(*first));
    EXPECT_EQ(s.swords().size(), 1u);

    // The other sex builds the woman.
    const auto man = s.model();
    s.state().setup.sex = 1;
    s.frame();
    EXPECT_NE(s.model(), man);
    EXPECT_EQ(s.w.resource<menu::Shown>()->built->sex, 1);
    EXPECT_FALSE(s.exited());
}

TEST(MenuPreview, TheSwordIsTheEquippedKatanaElseTheStarterSword) {
    Stage s([](menu::Catalog& c) {
        actor::ItemDef other = c.arms.at(menu::kDefaultSword);
        other.id = 2010009;
        c.arms[other.id] = other;
    });
    const menu::Catalog& catalog = *s.w.resource<menu::Catalog>();
    struct Case {
        std::uint32_t equipped, sword;
    };
    const Case cases[] = {
        {2010009, 2010009},              // another katana
        {2010001, menu::kDefaultSword},  // a dagger
        {0, menu::kDefaultSword},        // nothing
        {777, menu::kDefaultSword},      // unknown to the catalogue
        {2050000, menu::kDefaultSword},  // a pistol
    };
    for (const Case& c : cases) {
        profile::Profile p;
        p.equipped[profile::Melee] = c.equipped;
        EXPECT_EQ(menu::preview_weapon(p, catalog), c.sword) << c.equipped;
    }
    // Equipping the other katana builds again.
    s.frame();
    const auto first = s.model();
    s.w.resource_mut<profile::Profile>()->equipped[profile::Melee] = 2010009;
    s.frame();
    EXPECT_NE(s.model(), first);
    EXPECT_EQ(s.swords().size(), 1u);
}

TEST(MenuPreview, WithoutTheSwordItemOrItsModelNameTheCharacterStandsUnarmed) {
    const std::function<void(menu::Catalog&)> edits[] = {
        [](menu::Catalog& c) { c.arms.erase(menu::kDefaultSword); },
        [](menu::Catalog& c) { c.arms.at(menu::kDefaultSword).mesh_name.reset(); },
        [](menu::Catalog& c) { c.models.clear(); },
    };
    for (const auto& edit : edits) {
        Stage s(edit);
        s.frame();
        EXPECT_TRUE(s.model());
        EXPECT_TRUE(s.swords().empty());
        EXPECT_FALSE(s.exited());
    }
}

TEST(MenuPreview, ALookBeyondThePartsIsDroppedForTheBuildButRecordedAsItCame) {
    Stage s;
    s.state().setup.look.parts[0] = 60000;
    s.state().setup.look.tints[1] = 40;
    s.frame();
    const auto first = s.model();
    ASSERT_TRUE(first);
    EXPECT_EQ(s.w.resource<menu::Shown>()->built->look.parts[0], 60000);
    s.frame();
    EXPECT_EQ(s.model(), first);
}

TEST(MenuPreview, AnUnreadableOutfitFallsBackToTheEmptyLookAndAMissingBaseEndsTheRun) {
    engine::LogCapture log;
    engine::capture_log_lines(&log);
    {
        Stage s([](menu::Catalog& c) {
            ASSERT_FALSE(c.man.parts.empty());
            c.man.parts[0] = "model/man/no-such-part.elu";
        });
        s.state().setup.look.parts[0] = 0;
        s.frame();
        EXPECT_TRUE(s.model());
        EXPECT_FALSE(s.exited());
        EXPECT_NE(log.err.find("heroman1: "), std::string::npos) << log.err;
    }
    {
        Stage s([](menu::Catalog& c) { c.man.base = "model/man/no-such-base.elu"; });
        s.frame();
        EXPECT_FALSE(s.model());
        EXPECT_TRUE(s.exited());
    }
    engine::capture_log_lines(nullptr);
}

TEST(MenuClips, ReadOncePerKeyMissingOnesRememberedAndTheMotionTypeMustMatch) {
    Stage s([](menu::Catalog& c) {
        c.man.animations.push_back({"broken", "model/man/ani/no-such.ani", "", "loop", 8, false});
        c.man.animations.push_back({"twice", "model/man/ani/login_idle.ani", "", "once", 3, false});
    });
    menu::Clips& clips = *s.w.resource_mut<menu::Clips>();
    const menu::Catalog& catalog = *s.w.resource<menu::Catalog>();
    const auto idle = menu::find_clip(clips, catalog, 0, 8, "login_idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->second, anim::kLoop);
    EXPECT_EQ(menu::find_clip(clips, catalog, 0, 8, "login_idle")->first, idle->first);
    const auto blow = menu::find_clip(clips, catalog, 1, 1, "attack1");
    ASSERT_TRUE(blow);
    EXPECT_EQ(blow->second, anim::kOnce);
    // Listed under another motion type only: not found, no warning.
    EXPECT_FALSE(menu::find_clip(clips, catalog, 0, 1, "login_idle"));
    EXPECT_EQ(menu::find_clip(clips, catalog, 0, 3, "twice")->second, anim::kOnce);

    engine::LogCapture log;
    engine::capture_log_lines(&log);
    EXPECT_FALSE(menu::find_clip(clips, catalog, 0, 8, "broken"));
    const std::string once = log.err;
    EXPECT_NE(once.find("model/man/ani/no-such.ani: "), std::string::npos) << once;
    EXPECT_FALSE(menu::find_clip(clips, catalog, 0, 8, "broken"));
    EXPECT_EQ(log.err, once);
    engine::capture_log_lines(nullptr);
    EXPECT_EQ(clips.cache.at({8, 0, "broken"}).looping, 255);
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// The preview on the PLAYER tab with its demonstration; the test moves the clock and the
// animator's play time (as the animation system would).
struct Show : Stage {
    test_support::Sys demo, reader;
    std::vector<std::vector<dashfx::Dash>> sent;  // per frame
    Show() {
        state().tab = 1;
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<dashfx::Dash>{});
        demo = add_system(w, &menu::demo);
        reader = add_system(w, [this](engine::MessageReader<dashfx::Dash> r) {
            std::vector<dashfx::Dash> got;
            for (const dashfx::Dash& d : r.read()) got.push_back(d);
            sent.push_back(std::move(got));
        });
        frame();
    }
    menu::Demo& d() { return *w.resource_mut<menu::Demo>(); }
    anim::Animator* animator() { return model() ? w.get_mut<anim::Animator>(*model()) : nullptr; }
    void step(float dt) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        if (anim::Animator* a = animator()) {
            a->main.time += dt;
            if (a->main.mode != anim::kLoop)
                a->main.time = std::min(a->main.time, a->main.length());
        }
        sys.run();
        demo.run();
        w.flush_commands();
        reader.run();
    }
    void run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) step(dt);
    }
    bool playing(std::string_view name, std::uint32_t motion) {
        auto* a = animator();
        auto clip = menu::find_clip(*w.resource_mut<menu::Clips>(), *w.resource<menu::Catalog>(),
                                    state().setup.sex, motion, name);
        return a && clip && a->main.clip == clip->first;
    }
    // Ends the clip being played.
    void finish_clip() { animator()->main.time = animator()->main.length(); }
};

TEST(MenuDemo, TheDashRunTumblesLeftAndBackWithTrailPulsesAndPausesAfterIt) {
    Show s;
    s.run(0.95f);
    EXPECT_FALSE(s.d().running);
    s.run(0.1f);  // the first run starts 1 s after the page opened
    ASSERT_TRUE(s.d().running);
    EXPECT_FLOAT_EQ(s.d().length, 2.7f);
    s.sent.clear();
    float widest = 0.0f;
    bool left = false, right = false;
    for (int i = 0; i < 180 && s.d().running; ++i) {
        s.step(1.0f / 60.0f);
        widest = std::max(widest, s.d().shift);
        if (!left && s.playing("tumbleL", 8)) EXPECT_FALSE(s.animator()->blend);  // a cut
        left = left || s.playing("tumbleL", 8);
        right = right || s.playing("tumbleR", 8);
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_NEAR(widest, 0.5f, 1e-3f);
    // Eight pulses to the character's left, then eight back, from the model root, as the player.
    std::vector<float> dirs;
    for (const auto& frame : s.sent) {
        EXPECT_LE(frame.size(), 1u);
        for (const dashfx::Dash& d : frame) {
            dirs.push_back(d.dir.x);
            EXPECT_EQ(d.entity, *s.model());
            EXPECT_EQ(d.team, 255);
            EXPECT_TRUE(d.player);
        }
    }
    ASSERT_EQ(dirs.size(), 16u);
    EXPECT_EQ(std::count(dirs.begin(), dirs.begin() + 8, 1.0f), 8);
    EXPECT_EQ(std::count(dirs.begin() + 8, dirs.end(), -1.0f), 8);
    EXPECT_FALSE(s.d().running);
    EXPECT_FLOAT_EQ(s.d().wait, 4.0f);
    EXPECT_EQ(s.d().shift, 0.0f);
    EXPECT_EQ(s.d().blend, 0.0f);
    EXPECT_TRUE(s.playing("login_idle", 8));  // each tumble went back to the idle

    // Long frames slow it down: a 0.2 s frame counts as 0.05 s, with one pulse at most.
    s.d().wait = 0.0f;
    s.step(0.2f);
    ASSERT_TRUE(s.d().running);
    s.sent.clear();
    for (int i = 0; i < 20; ++i) s.step(0.2f);
    EXPECT_NEAR(s.d().time, 1.0f, 1e-4f);
    for (const auto& frame : s.sent) EXPECT_LE(frame.size(), 1u);
}

TEST(MenuDemo, LeavingThePageStopsTheRunAndResetsIt) {
    Show s;
    s.run(1.6f);
    ASSERT_TRUE(s.d().running);
    ASSERT_GT(s.d().shift, 0.0f);
    s.state().tab = 0;
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.d().running);
    EXPECT_EQ(s.d().shift, 0.0f);
    EXPECT_EQ(s.d().blend, 0.0f);
    EXPECT_FLOAT_EQ(s.d().wait, 1.0f);
    EXPECT_TRUE(s.playing("login_idle", 8));
    ASSERT_TRUE(s.animator()->blend);
    EXPECT_FLOAT_EQ(s.animator()->blend->duration, 0.12f);
    s.run(2.0f);  // off the page nothing starts
    EXPECT_FALSE(s.d().running);
}

TEST(MenuDemo, TheSlashRunSwingsFourBlowsWithTheTrailAndOnlyItsOwnSettingsReplayIt) {
    Show s;
    s.run(1.5f);
    ASSERT_TRUE(s.d().running);
    // The SLASH tab stops the dash run at once and starts the slash 0.4 s later.
    ASSERT_GT(s.d().shift, 0.0f);
    s.w.resource_mut<menu::Fx>()->slash = true;
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.d().running);
    EXPECT_TRUE(s.d().replay);
    EXPECT_EQ(s.d().shift, 0.0f);
    EXPECT_EQ(s.d().blend, 0.0f);
    s.run(0.35f);
    EXPECT_FALSE(s.d().running);
    s.run(0.1f);
    ASSERT_TRUE(s.d().running);
    EXPECT_FLOAT_EQ(s.d().length, 8.0f);
    s.step(1.0f / 60.0f);  // the run's first frame
    const Entity sword = s.swords().at(0);
    EXPECT_EQ(*s.w.get<Visibility>(sword), Visibility::Inherited);
    const auto* swing = s.w.get<slashfx::Swing>(sword);
    ASSERT_TRUE(swing);
    EXPECT_FLOAT_EQ(swing->life, 0.16f);
    EXPECT_EQ(swing->team, 255);
    EXPECT_TRUE(swing->player);
    EXPECT_TRUE(s.playing("attack1", 1));
    ASSERT_TRUE(s.animator()->blend);
    EXPECT_FLOAT_EQ(s.animator()->blend->duration, 0.1f);

    // The dash colour does not count while the slash is shown.
    s.w.resource_mut<profile::Profile>()->dash.color = 3;
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.d().replay);

    for (const char* blow : {"attack2", "attack3", "attack4"}) {
        s.finish_clip();
        s.step(1.0f / 60.0f);
        EXPECT_TRUE(s.playing(blow, 1)) << blow;
        EXPECT_FALSE(s.animator()->blend) << blow;
    }
    // After the last blow the idle, and the run ends half a second later.
    s.finish_clip();
    s.step(1.0f / 60.0f);
    EXPECT_TRUE(s.playing("login_idle", 8));
    EXPECT_LT(s.d().length, 8.0f);
    // A slash setting during the run: the run goes on and the next follows 0.4 s after it.
    s.w.resource_mut<profile::Profile>()->slash.style = 2;
    s.step(1.0f / 60.0f);
    EXPECT_TRUE(s.d().running);
    s.run(0.5f);
    EXPECT_FALSE(s.d().running);
    EXPECT_EQ(*s.w.get<Visibility>(sword), Visibility::Hidden);
    EXPECT_FALSE(s.w.get<slashfx::Swing>(sword));
    EXPECT_FLOAT_EQ(s.d().wait, 0.4f);
}

TEST(MenuDemo, TheReplayButtonStartsAtOnceAndWithoutAnimatorRunsEndAtOnce) {
    Show s;
    s.d().wait = 0.0f;  // as the replay button sets it
    s.d().replay = true;
    s.step(1.0f / 60.0f);
    EXPECT_TRUE(s.d().running);

    s.w.remove<anim::Animator>(*s.model());
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.d().running);
    EXPECT_FLOAT_EQ(s.d().wait, 4.0f);
    int frames = 0;  // the next one 4 s later, and it ends in its first frame again
    while (!s.d().running && frames < 300) {
        s.step(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 240, 1);
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.d().running);
}

}  // namespace
}  // namespace menu_test
