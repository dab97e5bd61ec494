// Animated textures: the names, the frame names and the frame chosen at a time, the material
// maker with its frames from the archives, and the flipping through the app.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect/effect.hpp"
#include "engine/log.hpp"
#include "support/bmp.hpp"

namespace vorl::effect {
namespace {

using engine::render::AlphaMode;
using engine::render::Image;
using engine::render::StandardMaterial;

TEST(TxaName, ParsesOnlyTheFourPiecesOfTheLastSegment) {
    // The defaults let a row for a refused name stop after its flag, because nothing else is
    // compared for it.
    struct Case {
        const char* name;
        bool animated;
        const char* base = "";
        const char* ext = "";
        unsigned digits = 0;
        std::uint32_t count = 0, first = 0;
        float period = 0.0f;
    };
    // In "sfx/ef/txa 4 200 smoke 07.tga" only the part after the last slash counts: 4 frames, a
    // cycle of 200 ms stored as 0.2 s, base "smoke " with its space kept, and a number 07 giving
    // two digits and first frame 7. A count or period of zero, a missing number or a missing
    // extension makes the name an ordinary one.
    const Case cases[] = {
        {"txa 8 100 fire01.bmp", true, "fire", "bmp", 2, 8, 1, 0.1f},
        {"TXA 8 100 fire01.bmp", true, "fire", "bmp", 2, 8, 1, 0.1f},
        {"sfx/ef/txa 4 200 smoke 07.tga", true, "smoke ", "tga", 2, 4, 7, 0.2f},
        {"a\\txa +3 1000 x9.dds", true, "x", "dds", 1, 3, 9, 1.0f},
        {"txa8 100 fire01.bmp", false},
        {"txa 0 100 fire01.bmp", false},
        {"txa 8 0 fire01.bmp", false},
        {"txa 8 100 fire.bmp", false},
        {"txa 8 100 fire01", false},
        {"txa 8 -1 fire01.bmp", false},
        {"txa 8 100 fire99999999999.bmp", false},  // no 32-bit frame number
        {"txa/ 8 100 fire01.bmp", false},
        {"fire01.bmp", false},
    };
    for (const Case& c : cases) {
        const auto t = parse_txa(c.name);
        // Stops at a mismatch, so the fields below are read only from a parsed name.
        ASSERT_EQ(t.has_value(), c.animated) << c.name;
        if (!t) continue;
        EXPECT_EQ(t->base, c.base) << c.name;
        EXPECT_EQ(t->ext, c.ext) << c.name;
        EXPECT_EQ(t->digits, c.digits) << c.name;
        EXPECT_EQ(t->count, c.count) << c.name;
        EXPECT_EQ(t->first, c.first) << c.name;
        EXPECT_FLOAT_EQ(t->period, c.period) << c.name;
    }
}

// The number is first plus the index, padded with zeros to the digits of the written name. Here 7
// + 1 gives 08 and 7 + 3 gives 10.
TEST(TxaName, FrameNumbersArePaddedNeverShortenedAndDoNotWrap) {
    TexFrames f;
    f.base = "smoke ";
    f.ext = "tga";
    f.digits = 2;
    f.first = 7;
    EXPECT_EQ(txa_frame_name(f, 1), "smoke 08.tga");
    EXPECT_EQ(txa_frame_name(f, 3), "smoke 10.tga");
    // Three digits pad 8 + 3 to 011.
    f.digits = 3;
    f.first = 8;
    EXPECT_EQ(txa_frame_name(f, 3), "smoke 011.tga");
    // The width is a minimum: 9 + 1 needs two digits and gets them, although the name had one.
    f.digits = 1;
    f.first = 9;
    EXPECT_EQ(txa_frame_name(f, 1), "smoke 10.tga");
    // A first frame at the top of the 32-bit range: the next number is one more, not 0.
    f.first = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(txa_frame_name(f, 1), "smoke 4294967296.tga");
}

TEST(TxaFrame, FrameAtEveryTimeOfATable) {
    // Only count and period are set; the choice of a frame does not need the frame handles.
    TexFrames f;
    f.count = 8;
    f.period = 0.8f;
    // Eight frames in 0.8 s last 0.1 s each. 1.05 s is 0.25 s into the second cycle, so frame 2.
    // Negative times wrap from the end: -0.05 becomes 0.75, frame 7, and -0.95 becomes 0.65, frame
    // 6. NaN gives 0, and huge times must still give an index below count.
    const std::pair<float, std::uint32_t> cases[] = {
        {0.0f, 0},   {0.05f, 0}, {0.15f, 1},         {1.05f, 2}, {-0.05f, 7}, {-0.85f, 7},
        {-0.95f, 6}, {0.8f, 0},  {std::nanf(""), 0}, {1e30f, 7}, {-1e30f, 0}, {1e6f, 0},
    };
    for (const auto& [t, frame] : cases) EXPECT_EQ(txa_frame_at(f, t), frame) << t;
}

TEST(TxaPath, NamesThatLeaveTheGameFolderAreRefused) {
    // What counts is where the path ends up, not whether it holds "..". From sfx/ one step up
    // reaches the top of the game folder and is allowed, a second step leaves it; from an empty
    // folder the first step already does. Both slashes count as separators, and rooted or drive
    // names are refused.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"sfx/", "fire01.bmp", true},
        {"sfx/", "ef/../fire01.bmp", true},
        {"sfx/", "../fire01.bmp", true},
        {"sfx/", "../../fire01.bmp", false},
        {"sfx/", "..\\..\\fire01.bmp", false},
        {"sfx/", "/etc/fire01.bmp", false},
        {"sfx/", "\\fire01.bmp", false},
        {"sfx/", "C:\\fire01.bmp", false},
        {"", "../x.elu", false},
    };
    for (const auto& [folder, name, inside] : cases)
        EXPECT_EQ(stays_inside(folder, name), inside) << folder << " + " << name;
}

// ---- the material maker over a small archive ----

std::shared_ptr<const pex::Bytes> grey(std::uint8_t v) {
    // A real 2 by 2 picture in one shade, so that the image loader has something to decode.
    return std::make_shared<pex::Bytes>(test_support::grey_bmp({{v, v}, {v, v}}));
}

pex::Index archive(const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    // Raised before each use, so the first file is shade 30, the second 50, and neighbours in the
    // list differ in content.
    std::uint8_t shade = 10;
    for (const std::string& f : files)
        entries.push_back({f, {pex::OverlayKind::Contents, grey(shade += 20)}});
    return pex::with_overlay(pex::Index{}, std::move(entries));
}

// Holds everything load_txa reads and fills, so each test starts with empty asset stores and an
// empty registry. Tests may change the context or the model before calling make.
struct Maker {
    model::BuildContext context;
    engine::Assets<Image> images;
    engine::Assets<StandardMaterial> materials;
    TxaRegistry txa;
    elu::Model model;

    explicit Maker(const std::vector<std::string>& files) { context.index = archive(files); }
    // The model path matters for the text of the cap warning; the folder "sfx/" is where the
    // textures are looked for.
    engine::Handle<StandardMaterial> make(const elu::Material& record) {
        return load_txa(model, "sfx/ef_fire.elu", record, "sfx/", context, images, materials, txa);
    }
    // The registry is keyed by the raw material id. Null means the material is not animated;
    // otherwise the pointer is into the registry and lasts as long as its entry.
    const TexFrames* frames_of(const engine::Handle<StandardMaterial>& h) const {
        auto it = txa.by_material.find(h.id().value);
        return it == txa.by_material.end() ? nullptr : &it->second;
    }
};

elu::Material named(std::string texture) {
    elu::Material m;
    m.texture = std::move(texture);
    return m;
}

TEST(TxaMaterial, RegistersEveryFrameAndShowsTheFirst) {
    Maker m({"sfx/fire01.bmp", "sfx/fire02.bmp", "sfx/fire03.bmp", "sfx/fire04.bmp"});
    // Digits 2 and first frame 1 turn the count of 4 into fire01 to fire04, the four files above.
    const auto h = m.make(named("txa 4 100 fire01.bmp"));
    const TexFrames* f = m.frames_of(h);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->frames.size(), 4u);
    // The picture is set by the maker itself, before any flipping has run.
    EXPECT_FALSE(m.materials.get(h)->base_color_texture.id().is_default());
    for (const auto& frame : f->frames) EXPECT_NE(m.images.get(frame), nullptr);
}

TEST(TxaMaterial, FirstFrameFromTheFramePieceElseTheWholeName) {
    // The name's frame piece lies in the model's folder.
    Maker piece({"sfx/ef/fire01.bmp", "sfx/ef/fire02.bmp"});
    // Replaces the index given to the constructor, so the files under sfx/ef/ are gone. The name's
    // own "ef/" must therefore be dropped and fire01.bmp looked for directly in sfx/.
    piece.context.index = archive({"sfx/fire01.bmp", "sfx/fire02.bmp"});
    EXPECT_NE(piece.frames_of(piece.make(named("ef/txa 2 100 fire01.bmp"))), nullptr);
    // Only the name as written is a file: the fallback finds it.
    Maker whole({"sfx/txa 2 100 fire01.bmp", "sfx/fire02.bmp"});
    // The fallback serves the first frame only; the second is still found under its plain name,
    // fire02.bmp.
    EXPECT_NE(whole.frames_of(whole.make(named("txa 2 100 fire01.bmp"))), nullptr);
}

TEST(TxaMaterial, AMissingOrEscapingFrameWarnsOnceAndRegistersNothing) {
    struct Case {
        std::vector<std::string> files;
        const char* texture;
        const char* warning;
    };
    // A gap is reported by the name of the lost frame, even though the one after it exists. When
    // the first frame cannot be found, the whole texture name is reported. In the last row files
    // wait at the top level, so following the climb instead of refusing it could find them.
    const Case cases[] = {
        {{"sfx/fire01.bmp", "sfx/fire02.bmp", "sfx/fire04.bmp"},
         "txa 4 100 fire01.bmp",
         "sfx/: txa frame fire03.bmp not found"},
        {{}, "txa 4 100 fire01.bmp", "sfx/: txa 4 100 fire01.bmp not found"},
        {{"txa 2 100 fire01.bmp", "fire02.bmp"},
         "../../txa 2 100 fire01.bmp",
         "sfx/: txa ../../txa 2 100 fire01.bmp leaves the game folder"},
    };
    for (const Case& c : cases) {
        Maker m(c.files);
        engine::LogCapture log;
        engine::capture_log_lines(&log);
        const auto h = m.make(named(c.texture));
        // The capture holds a pointer to the local log, so it has to be ended before that log goes
        // out of scope at the end of the round.
        engine::capture_log_lines(nullptr);
        EXPECT_EQ(m.frames_of(h), nullptr) << c.texture;
        EXPECT_NE(log.err.find(c.warning), std::string::npos) << log.err;
    }
}

TEST(TxaMaterial, ACountBeyondTheCapWarnsNamingTheModelAndShowsTheFirstFrame) {
    struct Case {
        const char* texture;
        const char* warning;
        bool past_cap;
    };
    // At the cap the frames are looked for (and the third is missing); past it, none is.
    const Case cases[] = {
        {"txa 1000 120 fire01.bmp", "effect: sfx/: txa frame fire03.bmp not found\n", false},
        {"txa 1001 120 fire01.bmp",
         "effect: sfx/: txa 1001 120 fire01.bmp in sfx/ef_fire.elu: 1001 frames, more than "
         "1000\n",
         true},
        {"txa 4294967295 120 fire01.bmp",
         "effect: sfx/: txa 4294967295 120 fire01.bmp in sfx/ef_fire.elu: 4294967295 frames, "
         "more than 1000\n",
         true},
    };
    for (const Case& c : cases) {
        Maker m({"sfx/fire01.bmp", "sfx/fire02.bmp"});
        engine::LogCapture log;
        engine::capture_log_lines(&log);
        const auto h = m.make(named(c.texture));
        engine::capture_log_lines(nullptr);
        // The whole log is compared, which also proves that there is a single warning.
        EXPECT_EQ(log.err, c.warning);
        EXPECT_EQ(m.frames_of(h), nullptr) << c.texture;
        // The material shows the first frame; past the cap no other frame was read.
        EXPECT_NE(m.images.get(m.materials.get(h)->base_color_texture), nullptr) << c.texture;
        // One stored image means that fire02.bmp, though present, was not loaded.
        if (c.past_cap) EXPECT_EQ(m.images.size(), 1u) << c.texture;
    }
}

TEST(TxaMaterial, OldBmpModelsAddAndAlphaTexturesBlend) {
    struct Case {
        std::uint32_t version;
        const char* texture;
        std::string alpha_texture;
        std::uint8_t alpha_ref;
        bool additive;
        AlphaMode mode;
        bool two_sided;
    };
    // The version decides for a plain .bmp name, whatever its case: version 0 adds and shows both
    // sides, version 1 is opaque. An alpha texture blends with a reference of 0 and masks with
    // 128, and the additive flag wins over blending.
    const Case cases[] = {
        {0, "Flare.BMP", "", 0, false, AlphaMode::Add, true},
        {1, "Flare.BMP", "", 0, false, AlphaMode::Opaque, false},
        {1, "leaf.tga", "leaf_a.tga", 0, false, AlphaMode::Blend, false},
        {1, "leaf.tga", "leaf_a.tga", 128, false, AlphaMode::Mask, false},
        {1, "leaf.tga", "leaf_a.tga", 0, true, AlphaMode::Add, false},
    };
    for (const Case& c : cases) {
        // No files at all: the maker must still return a material, and its mode follows from the
        // record and the model version alone.
        Maker m({});
        m.model.version = c.version;
        elu::Material r = named(c.texture);
        r.alpha_texture = c.alpha_texture;
        r.alpha_ref = c.alpha_ref;
        r.additive = c.additive;
        const StandardMaterial* made = m.materials.get(m.make(r));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->alpha_mode, c.mode) << c.texture << " v" << c.version;
        EXPECT_EQ(made->double_sided, c.two_sided) << c.texture << " v" << c.version;
    }
}

// ---- tagging and flipping ----

TEST(TxaFlip, EntitiesShowingTheMaterialFlipWithTheEffectClock) {
    engine::App app;
    app.add_plugins(FxPlugin{Clock{true, 0.0f}});
    engine::World& w = app.world();
    // Made by hand because FxPlugin is the only plugin added here.
    w.init_resource<engine::Time<>>();
    w.init_resource<engine::Assets<StandardMaterial>>();
    auto& images = w.init_resource<engine::Assets<Image>>();
    // 800 ms over 8 frames is 0.1 s for each. The name is known to parse, so the result is
    // dereferenced directly.
    TexFrames f = *parse_txa("txa 8 800 a01.bmp");
    // The images are empty; their distinct ids are what tells the frames apart.
    for (int i = 0; i < 8; ++i) f.frames.push_back(images.add(Image{}));
    const auto mat = w.resource_mut<engine::Assets<StandardMaterial>>()->add(StandardMaterial{});
    // Registered by hand in place of load_txa, before the first update, so that the entities can
    // be matched to their frames. The registry gets a copy, and f stays usable for the checks.
    w.resource_mut<TxaRegistry>()->by_material[mat.id().value] = f;
    const auto a = w.spawn(StandardMaterial3d{mat});
    const auto b = w.spawn(StandardMaterial3d{mat});
    // Has a material of its own that is not in the registry, and so must stay untagged.
    const auto plain =
        w.spawn(StandardMaterial3d{w.resource_mut<engine::Assets<StandardMaterial>>()->add({})});

    // Reads the texture from the shared material: flipping changes the material, and so both
    // entities at once.
    const auto shown = [&] {
        return w.resource<engine::Assets<StandardMaterial>>()->get(mat)->base_color_texture.id();
    };
    // The times jump back on purpose: the frame follows from the clock's value, not from steps
    // added up. The first row must already hold after a single update.
    const std::pair<float, int> times[] = {{1.05f, 2}, {-0.05f, 7}, {0.0f, 0}};
    for (const auto& [t, frame] : times) {
        w.resource_mut<Clock>()->seconds = t;
        app.update();
        EXPECT_EQ(shown(), f.frames[frame].id()) << t;
    }
    EXPECT_TRUE(w.has<TexFrames>(a));
    EXPECT_TRUE(w.has<TexFrames>(b));
    EXPECT_FALSE(w.has<TexFrames>(plain));
}

}  // namespace
}  // namespace vorl::effect
