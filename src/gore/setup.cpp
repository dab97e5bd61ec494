// The match's gore assets and resource, and the plugin that runs the gore chain.
#include <cmath>

#include "gore/gore.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::gore {

namespace {

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The wet, drying and dry tints (sRGB).
constexpr std::array<glm::vec4, 3> kTints = {
    {{1.0f, 0.6f, 0.6f, 1.0f}, {0.8f, 0.85f, 0.9f, 1.0f}, {0.58f, 1.0f, 1.0f, 1.0f}}};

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

StainLook make_look(Image image, float depth_bias, Images& images, Materials& materials) {
    const Handle<Image> texture = images.add(std::move(image));
    StainLook look;
    for (std::size_t i = 0; i < 3; ++i)
        look.materials[i] = materials.add(gore_material(texture, kTints[i], depth_bias));
    return look;
}

void setup(engine::Commands commands, engine::ResMut<Images> images, engine::ResMut<Meshes> meshes,
           engine::ResMut<Materials> materials) {
    Gore gore;
    gore.drip_look = make_look(drip_texture(), 2.0f, *images, *materials);
    for (std::uint32_t i = 1; i <= 4; ++i)
        gore.stain_looks.push_back(
            make_look(pool_texture(0x51ab0000u + i, false), 2.0f, *images, *materials));
    for (std::uint32_t i = 1; i <= 3; ++i)
        gore.smear_looks.push_back(
            make_look(pool_texture(0xf04d0000u + i, true), 2.0f, *images, *materials));
    for (std::uint32_t i = 1; i <= 2; ++i)
        gore.splat_looks.push_back(
            make_look(splat_texture(0x90010000u + i), 1.0f, *images, *materials));
    gore.droplet_material =
        materials->add(gore_material(images->add(droplet_texture()), kTints[0], 0.0f));
    gore.mist_material =
        materials->add(gore_material(images->add(mist_texture()), kTints[0], 0.0f));
    gore.quad = meshes->add(engine::render::quad({1.0f, 1.0f}));
    commands.insert_resource(std::move(gore));
}

void GorePlugin::build(engine::App& app) {
    app.add_message<combat::Vfx>();
    // Built anew at every match start; it goes when the match is left, with the decals.
    phase::MatchApp::match_resource<Gore>(app);
    app.add_systems(phase::MatchStart{},
                    engine::SystemConfigs(&setup).in_set(level::SceneSystems{}));
    app.add_systems(engine::Update,
                    engine::systems(&spray, &fly, &mist, &drips, &pools, &bleed, &age)
                        .chain()
                        .in_set(GoreSystems{})
                        .in_set(phase::MatchSystems{})
                        .run_if(engine::resource_exists<Gore>())
                        .run_if(engine::resource_exists<col::MapCollision>()));
}

}  // namespace vorl::gore
