// Anisotropic filtering of the textures of the map and standard materials: applied again
// whenever the level or the number of materials changes, so newly loaded textures get it.
#include <algorithm>
#include <vector>

#include "gfx/systems.hpp"

namespace vorl::gfx {

using engine::render::Image;

void filtering(engine::OptRes<profile::Profile> profile,
               engine::OptRes<engine::Assets<level::MapMaterial>> map_materials,
               engine::OptRes<engine::Assets<engine::render::StandardMaterial>> standard_materials,
               engine::Commands commands, engine::Local<Filtered> last) {
    const Filtered now{map_materials ? map_materials->size() : 0,
                       profile ? profile->graphics.aniso : std::uint16_t(8),
                       standard_materials ? standard_materials->size() : 0};
    // Level 1 on the first run: the samplers are already unfiltered.
    const bool first_and_off = last->level == 0 && now.level == 1;
    const bool same = *last == now;
    *last = now;
    if (same || first_and_off) return;
    const std::uint16_t level = now.level;
    commands.queue([level](engine::World& w) { set_anisotropy(w, level); });
}

void set_anisotropy(engine::World& world, std::uint16_t level) {
    const auto* maps = world.resource<engine::Assets<level::MapMaterial>>();
    const auto* std_materials = world.resource<engine::Assets<engine::render::StandardMaterial>>();
    std::vector<std::uint64_t> ids;
    ids.reserve((maps ? maps->size() : 0) + (std_materials ? std_materials->size() : 0));
    // Materials side by side often share an image: a repeat of the last id is left out here
    // (the list is made unique below in any case).
    auto note = [&](std::uint64_t id) {
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    };
    if (maps)
        maps->for_each([&](auto, const level::MapMaterial& m) {
            if (!m.diffuse_texture.id().is_default()) note(m.diffuse_texture.id().value);
        });
    if (std_materials)
        std_materials->for_each([&](auto, const engine::render::StandardMaterial& m) {
            if (!m.base_color_texture.id().is_default()) note(m.base_color_texture.id().value);
        });
    auto* images = world.resource_mut<engine::Assets<Image>>();
    if (!images) return;
    // Each image once, in the order of its id.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::uint64_t raw : ids) {
        const engine::AssetId<Image> id{raw};
        const Image* image = images->get(id);
        if (!image || !image->sampler) continue;  // the default sampler stays as it is
        const engine::image::Sampler& s = *image->sampler;
        using engine::image::Filter;
        if (s.anisotropy == level || s.mag != Filter::Linear || s.min != Filter::Linear ||
            s.mipmap != Filter::Linear)
            continue;
        images->get_mut(id)->sampler->anisotropy = level;  // reported modified
    }
}

}  // namespace vorl::gfx
