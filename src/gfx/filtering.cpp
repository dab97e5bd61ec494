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

namespace {

// Sorts ids that come mostly in ascending runs (materials made in the order of their images,
// a few moved by removals) by merging neighbouring runs, log2(runs) passes over the list.
void sort_runs(std::vector<std::uint64_t>& ids) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (i == 0 || ids[i] < ids[i - 1]) starts.push_back(i);
    starts.push_back(ids.size());
    while (starts.size() > 2) {
        std::vector<std::size_t> merged;
        for (std::size_t r = 0; r + 1 < starts.size(); r += 2) {
            merged.push_back(starts[r]);
            if (r + 2 < starts.size())
                std::inplace_merge(ids.begin() + std::ptrdiff_t(starts[r]),
                                   ids.begin() + std::ptrdiff_t(starts[r + 1]),
                                   ids.begin() + std::ptrdiff_t(starts[r + 2]));
        }
        merged.push_back(ids.size());
        starts = std::move(merged);
    }
}

// Whether the image has a fully linear sampler of its own not yet at the level.
bool wants_level(const Image* image, std::uint16_t level) {
    if (!image || !image->sampler) return false;  // the default sampler stays as it is
    const engine::image::Sampler& s = *image->sampler;
    using engine::image::Filter;
    return s.anisotropy != level && s.mag == Filter::Linear && s.min == Filter::Linear &&
           s.mipmap == Filter::Linear;
}

}  // namespace

void set_anisotropy(engine::World& world, std::uint16_t level) {
    const auto* maps = world.resource<engine::Assets<level::MapMaterial>>();
    const auto* std_materials = world.resource<engine::Assets<engine::render::StandardMaterial>>();
    auto* images = world.resource_mut<engine::Assets<Image>>();
    if (!images) return;
    // Most runs come from materials made and freed by effects and find every image at the level
    // already: that is found out without the list and its sort.
    bool any = false;
    std::uint64_t last = 0;  // materials side by side often share an image
    auto check = [&](const engine::Handle<Image>& texture) {
        const std::uint64_t id = texture.id().value;
        if (any || id == 0 || id == last) return;
        last = id;
        any = wants_level(images->get(texture.id()), level);
    };
    if (maps) maps->for_each([&](auto, const level::MapMaterial& m) { check(m.diffuse_texture); });
    if (std_materials)
        std_materials->for_each(
            [&](auto, const engine::render::StandardMaterial& m) { check(m.base_color_texture); });
    if (!any) return;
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
    // Each image once, in the order of its id.
    sort_runs(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::uint64_t raw : ids) {
        const engine::AssetId<Image> id{raw};
        if (wants_level(images->get(id), level))
            images->get_mut(id)->sampler->anisotropy = level;  // reported modified
    }
}

}  // namespace vorl::gfx
