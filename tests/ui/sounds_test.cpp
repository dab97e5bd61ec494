// Interface sound cues: the cue files loaded once, pointer cues from interaction changes,
// messages, duplicates, screenshot runs and the memory bound.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "ui/detail/systems.hpp"
#include "wav.hpp"

using namespace vorl::ui;
using namespace ui_test;
using engine::audio::AudioClip;
using engine::audio::AudioPlayer;

namespace {

// Every cue file but "trash", and "item_off" as bytes that are no sound.
vorl::pex::Index cue_files() {
    std::vector<std::pair<std::string, vorl::pex::OverlayEntry>> files;
    for (std::string_view cue : CUES) {
        if (cue == "trash") continue;
        auto bytes = cue == "item_off" ? vorl::pex::Bytes{'n', 'o', 'p', 'e'} : wav(2205);
        files.push_back({"sound/effect/" + std::string(cue) + ".wav",
                         {vorl::pex::OverlayKind::Contents,
                          std::make_shared<const vorl::pex::Bytes>(std::move(bytes))}});
    }
    return vorl::pex::with_overlay({}, std::move(files));
}

struct Ui {
    engine::World world;
    Sys sys = add_system(world, &sounds);

    explicit Ui(bool mounted = true) {
        world.insert_resource(engine::Assets<AudioClip>{});
        world.insert_resource(engine::Messages<UiSound>{});
        if (mounted) world.insert_resource(vorl::phase::Mount{cue_files(), {}});
    }
    void say(std::string_view cue) {
        world.resource_mut<engine::Messages<UiSound>>()->write({std::string(cue)});
    }
    void set(engine::Entity e, Interaction i) { edit<Interaction>(world, e) = i; }
    // Spawned as by another system: newer than this system's last run.
    engine::Entity spawn(Interaction i) {
        world.increment_change_tick();
        return world.spawn(i);
    }
    // One frame: the log lines of "ui sound" it wrote, and the cues it started.
    std::vector<std::string> frame() {
        testing::internal::CaptureStderr();
        sys.run();
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < err.size()) {
            std::size_t end = err.find('\n', start);
            if (end == std::string::npos) end = err.size();
            const std::string line = err.substr(start, end - start);
            if (line.rfind("ui sound: ", 0) == 0) lines.push_back(line.substr(10));
            start = end + 1;
        }
        return lines;
    }
    // "play x" lines only.
    std::vector<std::string> plays() {
        std::vector<std::string> out;
        for (const std::string& l : frame())
            if (l.rfind("play ", 0) == 0) out.push_back(l.substr(5));
        return out;
    }
    std::size_t players() {
        std::size_t n = 0;
        for (engine::Entity e : world.entities()) n += world.has<AudioPlayer>(e);
        return n;
    }
};

using Cues = std::vector<std::string>;

}  // namespace

TEST(Sounds, FirstRunLoadsEveryCueOnceAndWarnsForTheMissingOne) {
    Ui ui;
    // The line of each decoded cue is for verbose runs.
    engine::set_log_level(engine::LogLevel::Debug);
    struct Restore {
        ~Restore() { engine::set_log_level(engine::LogLevel::Info); }
    } restore;
    const std::vector<std::string> lines = ui.frame();
    std::size_t decoded = 0;
    for (const std::string& l : lines) decoded += l.find(", decodes") != std::string::npos;
    EXPECT_EQ(decoded, 17u);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "sound/effect/trash.wav is not in the archives"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sound/effect/item_off.wav does not decode"),
              lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "mouse_over: 4 kB, 1 ch, 22050 Hz, 0.10 s, decodes"),
        lines.end());
    EXPECT_EQ(ui.world.resource<engine::Assets<AudioClip>>()->size(), 17u);

    // Never again; the missing and broken cues stay silent, the others play.
    EXPECT_TRUE(ui.frame().empty());
    ui.say("trash");
    ui.say("item_off");
    ui.say("item");
    EXPECT_EQ(ui.plays(), (Cues{"trash", "item_off", "item"}));
    EXPECT_EQ(ui.players(), 1u);
    const engine::audio::PlaybackSettings* settings = nullptr;
    for (engine::Entity e : ui.world.entities())
        if (ui.world.has<AudioPlayer>(e))
            settings = ui.world.get<engine::audio::PlaybackSettings>(e);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->mode, engine::audio::PlaybackMode::Despawn);
    EXPECT_FALSE(settings->spatial);
    EXPECT_EQ(settings->speed, 1.0f);
}

TEST(Sounds, PointerCuesFollowInteractionChanges) {
    Ui ui;
    const engine::Entity button = ui.spawn(Interaction::None);
    ui.frame();  // first sight of the button, at rest: nothing
    struct Step {
        Interaction to;
        Cues cues;
    };
    const Step steps[] = {
        {Interaction::Hovered, {"mouse_over"}},   // from rest
        {Interaction::Pressed, {"mouse_click"}},  // pressing
        {Interaction::Hovered, {}},               // releasing over the button
        {Interaction::None, {}},                  // moving off
        {Interaction::Pressed, {"mouse_click"}},  // pressed without being hovered first
    };
    for (const Step& s : steps) {
        ui.set(button, s.to);
        EXPECT_EQ(ui.plays(), s.cues) << "to " << int(s.to);
    }
    // An entity never seen before that is pressed clicks.
    ui.spawn(Interaction::Pressed);
    EXPECT_EQ(ui.plays(), (Cues{"mouse_click"}));
    EXPECT_EQ(ui.frame().size(), 0u);  // no change: no cue
}

TEST(Sounds, ConsecutiveDuplicatesPlayOnce) {
    Ui ui;
    ui.frame();
    const engine::Entity a = ui.spawn(Interaction::None), b = ui.spawn(Interaction::None);
    ui.frame();
    ui.set(a, Interaction::Hovered);
    ui.set(b, Interaction::Hovered);
    EXPECT_EQ(ui.plays(), (Cues{"mouse_over"}));

    ui.say("item");
    ui.say("item");
    EXPECT_EQ(ui.plays(), (Cues{"item"}));

    ui.set(a, Interaction::None);
    ui.frame();
    ui.set(a, Interaction::Hovered);
    ui.say("item");
    ui.say("mouse_over");
    EXPECT_EQ(ui.plays(), (Cues{"mouse_over", "item", "mouse_over"}));
}

TEST(Sounds, ScreenshotRunsLogButPlayNothing) {
    Ui ui;
    ui.world.insert_resource(vorl::view::Shot{});
    ui.frame();
    ui.say("item_buy");
    ui.say("mail");
    ui.say("no_such_cue");
    EXPECT_EQ(ui.plays(), (Cues{"item_buy", "mail", "no_such_cue"}));
    EXPECT_EQ(ui.players(), 0u);
}

TEST(Sounds, WithoutADataSetNothingHappens) {
    Ui ui(false);
    ui.spawn(Interaction::Pressed);
    ui.say("item");
    EXPECT_TRUE(ui.frame().empty());
    EXPECT_EQ(ui.players(), 0u);
    EXPECT_EQ(ui.world.resource<engine::Assets<AudioClip>>()->size(), 0u);
}

TEST(Sounds, MemoryIsEmptiedPastItsBound) {
    Ui ui;
    ui.frame();
    const engine::Entity held = ui.spawn(Interaction::Pressed);
    EXPECT_EQ(ui.plays(), (Cues{"mouse_click"}));
    for (std::size_t i = 1; i < MEMORY_LIMIT; ++i) ui.spawn(Interaction::None);
    ui.frame();  // 4,096 entries: kept
    ui.set(held, Interaction::Hovered);
    EXPECT_EQ(ui.plays(), Cues{});  // a release is still known as one

    ui.set(held, Interaction::Pressed);
    ui.frame();
    ui.spawn(Interaction::None);  // the 4,097th entry empties the memory
    ui.frame();
    ui.set(held, Interaction::Hovered);  // a release, but the press is forgotten
    EXPECT_EQ(ui.plays(), (Cues{"mouse_over"}));
}
