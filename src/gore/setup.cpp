// The match's gore assets and resource, and the plugin that runs the gore chain.
#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/task.hpp"
#include "game/order.hpp"
#include "gore/gore.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::gore {

namespace {

// Undoes the sRGB curve: linear near black, a power curve above. A tint channel of 0.6 becomes
// about 0.319, while 1.0 stays 1.0.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The wet, drying and dry tints (sRGB).
constexpr std::array<glm::vec4, 3> kTints = {
    {{1.0f, 0.6f, 0.6f, 1.0f}, {0.8f, 0.85f, 0.9f, 1.0f}, {0.58f, 1.0f, 1.0f, 1.0f}}};

// Blood surfaces share these settings and differ in texture, tint and depth bias. The colour
// channels are made linear; alpha is coverage rather than colour, so it passes through as it is.
StandardMaterial gore_material(const Handle<Image>& image, glm::vec4 tint, float depth_bias) {
    StandardMaterial m;
    m.base_color = {srgb_to_linear(tint.r), srgb_to_linear(tint.g), srgb_to_linear(tint.b), tint.a};
    m.base_color_texture = image;
    m.unlit = true;
    m.alpha_mode = engine::render::AlphaMode::Blend;
    m.cull_mode = engine::render::CullMode::None;
    m.double_sided = true;
    m.depth_bias = depth_bias;
    return m;
}

}  // namespace

// Takes the image by value so that it can be moved into the assets. The three materials share that
// one texture and follow the order of kTints, so index 0 is the wet look that place_stain starts
// from.
StainLook make_look(Image image, float depth_bias, Images& images, Materials& materials) {
    const Handle<Image> texture = images.add(std::move(image));
    StainLook look;
    for (std::size_t i = 0; i < 3; ++i)
        look.materials[i] = materials.add(gore_material(texture, kTints[i], depth_bias));
    return look;
}

void setup(engine::Commands commands, engine::ResMut<Images> images, engine::ResMut<Meshes> meshes,
           engine::ResMut<Materials> materials) {
    // The pool, smear and splat images are made on every core at the match's start (each from
    // its own seed) and join the assets in this order all the same: stains, smears, splats.
    constexpr std::size_t kStains = 4, kSmears = 3, kSplats = 2;
    // Each task writes its own slot and touches no asset store, so the workers need no lock. The
    // asset stores are filled afterwards, in the plain loop below.
    std::array<Image, kStains + kSmears + kSplats> made;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
    engine::parallel_for(std::max(1u, std::thread::hardware_concurrency()), made.size(),
                         [&](std::size_t k) {
                             const auto n = std::uint32_t(k);
                             if (k < kStains)
                                 made[k] = pool_texture(0x51ab0001u + n, false);
                             else if (k < kStains + kSmears)
                                 made[k] = pool_texture(0xf04d0001u + n - kStains, true);
                             else
                                 made[k] = splat_texture(0x90010001u + n - kStains - kSmears);
                         });
    Gore gore;
    gore.drip_look = make_look(drip_texture(), 2.0f, *images, *materials);
    // The index ranges must match those in the parallel loop: 0 to 3 are stains, 4 to 6 smears, 7
    // and 8 splats. Splats take a bias of 1 and the others 2. Each image is moved out here, so
    // made holds nothing useful afterwards.
    for (std::size_t k = 0; k < made.size(); ++k) {
        const StainLook look =
            make_look(std::move(made[k]), k < kStains + kSmears ? 2.0f : 1.0f, *images, *materials);
        if (k < kStains)
            gore.stain_looks.push_back(look);
        else if (k < kStains + kSmears)
            gore.smear_looks.push_back(look);
        else
            gore.splat_looks.push_back(look);
    }
    // Droplets and mist get one material each, with the wet tint and no depth bias, as they have
    // no drying stages.
    gore.droplet_material =
        materials->add(gore_material(images->add(droplet_texture()), kTints[0], 0.0f));
    gore.mist_material =
        materials->add(gore_material(images->add(mist_texture()), kTints[0], 0.0f));
    // One unit quad serves as the shared mesh, so a transform's scale is directly the size in
    // world units.
    gore.quad = meshes->add(engine::render::quad({1.0f, 1.0f}));
    commands.insert_resource(std::move(gore));
}

void GorePlugin::build(engine::App& app) {
    app.add_message<combat::Vfx>();
    // Built anew at every match start; it goes when the match is left, with the decals.
    phase::MatchApp::match_resource<Gore>(app);
    app.add_systems(phase::MatchStart{},
                    engine::SystemConfigs(&setup).in_set(level::SceneSystems{}));
    // The order matters: spray sets the clock and refills the stain budget, which fly then spends
    // through place_stain. Both resource checks are needed because spray and fly take Gore and
    // MapCollision as required parameters.
    app.add_systems(engine::Update,
                    engine::systems(&spray, &fly, &mist, &drips, &pools, &bleed, &age)
                        .chain()
                        .in_set(GoreSystems{})
                        .in_set(phase::MatchSystems{})
                        .run_if(engine::resource_exists<Gore>())
                        .run_if(engine::resource_exists<col::MapCollision>()));
    game::order_shown(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(GoreSystems{}).in_set(game::Shown::Blood));
}

}  // namespace vorl::gore
