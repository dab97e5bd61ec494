// The match's effect table and list, the sprite textures and quad, and effect models by name or
// by file.
#include <pugixml.hpp>

#include "combat/detail/fx_systems.hpp"
#include "engine/log.hpp"
#include "engine/number.hpp"
#include "glue/image.hpp"

namespace vorl::combat {

namespace {

using engine::str;

// Effect models play their animation at this many frames a second; a copy lives for the
// animation and a little longer.
constexpr float kEffectFrameRate = 160.0f;
// Seconds a model without an animation stays, as it has no frame count to work a life out from.
constexpr float kStillLife = 0.5f;

// init_fx appends this to the list read from the data set, so build_record can look the name up
// like any other effect.
const effect::EffectEntry kRocketSmoke{"rocket_smoke", "sfx/ef_rocket_smoke.elu",
                                       "sfx/ef_rocket_smoke.elu.ani", false, std::nullopt};

// A reading error names the file already; a parse error is given its name.
engine::Result<std::shared_ptr<const elu::Model>> read_model(const pex::Index& archives,
                                                             const std::string& path) {
    auto bytes = pex::read(archives, path);
    if (!bytes) return bytes.error();
    auto model = elu::parse(*bytes);
    if (!model) return engine::Error(model.error().kind, str(path, ": ", model.error().text));
    return model;
}

// Any failure returns the untouched record, whose default mode is Failed. load_effect_model stores
// that too, so a bad name is warned about and read once per match. Nothing half-loaded comes back:
// a model whose animation cannot be read or parsed is dropped with it.
LoadedEffect build_record(const Fx& fx, std::string_view name) {
    LoadedEffect failed;
    const effect::EffectEntry* entry = effect::find_effect(fx.effect_list, name);
    if (!entry) {
        engine::warn("combat", "effect ", name, " not in effect_list.xml");
        return failed;
    }
    auto model = read_model(fx.archives, entry->model);
    if (!model) {
        engine::warn("combat", "effect ", name, ": ", model.error().text);
        return failed;
    }
    // A missing animation path is a valid case, not a failure: the copy stands still for
    // kStillLife seconds.
    if (!entry->anim) return {*model, nullptr, AnimMode::Still, kStillLife, entry->model};
    auto bytes = pex::read(fx.archives, *entry->anim);
    if (!bytes) {
        engine::warn("combat", "effect ", name, ": ", bytes.error().text);
        return failed;
    }
    auto clip = elu::parse_ani(*bytes);
    if (!clip) {
        engine::warn("combat", "effect ", name, ": ", *entry->anim, ": ", clip.error().text);
        return failed;
    }
    // Clip length in seconds plus a tenth, so the copy is not removed before its last frame has
    // shown: 80 frames give 80 / 160 + 0.1 = 0.6 s. A looped effect gets the same life, so it ends
    // shortly after its first pass.
    const float life = static_cast<float>((*clip)->frames) / kEffectFrameRate + 0.1f;
    return {*model, *clip, entry->looped ? AnimMode::Loop : AnimMode::Once, life, entry->model};
}

}  // namespace

void read_effect_element(const pugi::xml_node& document,
                         std::unordered_map<std::uint32_t, float>& knockback) {
    for (const pugi::xml_node& e : pex::elements_named(document, "EFFECT")) {
        const auto id = engine::parse_u32(e.attribute("id").value());
        const pugi::xml_attribute push = e.attribute("knockback");
        // An element without the attribute yields no value and is skipped below, so it leaves a
        // value stored earlier for the same id as it was.
        const auto value = push ? engine::parse_f32(push.value()) : std::nullopt;
        if (id && value) knockback[*id] = *value;
    }
}

engine::Result<Handle<Image>> load_sfx_texture(const pex::Index& archives,
                                               engine::Assets<Image>& images,
                                               std::string_view file) {
    auto bytes = pex::read(archives, str("sfx/", file));
    if (!bytes) return engine::Error(bytes.error().kind, str(file, ": ", bytes.error().text));
    // The decoder is told the format by the text after the last dot: "smoke01.tga" gives "tga",
    // and a name without a dot gives an empty format.
    const std::size_t dot = file.rfind('.');
    const std::string_view format =
        dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
    engine::image::Sampler sampler;
    // The sprite quad's texture coordinates run right up to 0 and 1. With a repeating sampler,
    // filtering there would mix in the opposite edge and draw a faint line around the sprite.
    sampler.address_u = sampler.address_v = engine::image::AddressMode::ClampToEdge;
    const std::string path = str("sfx/", file);
    auto image = glue::decode_image_bytes(*bytes, format, true, sampler, path);
    if (!image) return engine::invalid_data(str(file, ": undecodable"));
    return images.add(std::move(*image));
}

// The edge length is exactly 1, so a sprite's transform scale is its size in metres. Corners go
// top right, top left, bottom left, bottom right as seen from +Z, and v grows downward, so v = 0
// lies along the top edge.
Mesh sprite_quad() {
    Mesh m;
    m.positions = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    m.uv0 = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// Fills a local Fx and hands it over as the last step. If the effect table or the effect list
// cannot be had, the function reports a fatal error and returns before the resource is inserted; a
// missing texture only costs a warning. Starting from a new Fx also empties both model caches, so
// names that failed in one match are tried again in the next.
void init_fx(engine::Res<level::Level> level,
             engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
             engine::ResMut<engine::Assets<engine::render::Image>> images,
             engine::Commands commands, engine::MessageWriter<engine::AppExit> exit) {
    const pex::Index& archives = level->data;
    Fx fx;
    fx.archives = archives;

    const std::string table = "system/zeffect.xml";
    auto text = pex::read_to_string(archives, table);
    // A read error is carried into the document result, so the one check below reports both a
    // missing and a malformed table.
    auto doc = text ? pex::parse_xml(*text, table) : engine::Result<pex::XmlDoc>(text.error());
    if (!doc) return engine::fatal(exit, 1, "combat", doc.error().text);
    read_effect_element(*doc->doc, fx.knockback);

    fx.spawner = effect::model_spawner(archives, "sfx/");
    auto list = effect::read_effect_list(archives);
    if (!list) return engine::fatal(exit, 1, "combat", list.error().text);
    fx.effect_list = std::move(*list);
    fx.effect_list.push_back(kRocketSmoke);

    fx.quad = meshes->add(sprite_quad());
    // A sprite texture that cannot be had draws plain white: the match goes on without it.
    const auto texture = [&](const std::string& file) {
        auto handle = load_sfx_texture(archives, *images, file);
        if (handle) return *handle;
        engine::warn("combat", handle.error().text);
        return images->add(engine::image::white());
    };
    // Files count from 1 while the array counts from 0: i = 0 loads blood01.tga and i = 4 loads
    // blood05.tga. The "0" is part of the fixed prefix, so this naming holds for up to nine files.
    for (std::size_t i = 0; i < fx.blood.size(); ++i)
        fx.blood[i] = texture(str("blood0", i + 1, ".tga"));
    fx.spark = texture("ef_vl_spark.bmp");
    fx.smoke = texture("smoke01.tga");
    commands.insert_resource(std::move(fx));
}

std::optional<Entity> load_effect_model(Fx& fx, std::string_view name,
                                        const engine::Transform& transform,
                                        effect::FxAssets& assets, engine::Commands& commands) {
    auto it = fx.loaded.find(std::string(name));
    // The first request for a name builds its record and later ones reuse it, failures included.
    if (it == fx.loaded.end())
        it = fx.loaded.emplace(std::string(name), build_record(fx, name)).first;
    const LoadedEffect& record = it->second;
    if (record.mode == AnimMode::Failed) return std::nullopt;
    std::optional<effect::Animation> animation;
    // Still records hold no clip, so they are spawned with an empty animation.
    if (record.animation)
        animation = effect::Animation{record.animation, record.mode == AnimMode::Loop};
    const Entity root = effect::spawn_fx_model(fx.spawner, assets, commands, "sfx/", record.file,
                                               record.model, animation, transform);
    // The countdown sits on the root; expire removes the root and its children together.
    commands.entity(root).insert(Lifetime{record.lifetime});
    return root;
}

std::optional<Entity> spawn_model_file(Fx& fx, std::string_view path,
                                       const engine::Transform& transform, effect::FxAssets& assets,
                                       engine::Commands& commands) {
    auto it = fx.models_by_path.find(std::string(path));
    // The cache key is the path exactly as given, so two spellings of one file are read and kept
    // separately. A null entry marks a failed load and stops further attempts.
    if (it == fx.models_by_path.end()) {
        auto model = read_model(fx.archives, std::string(path));
        // A model that cannot be had is warned about once; what it belongs to goes on without it.
        if (!model) engine::warn("combat", model.error().text);
        it = fx.models_by_path.emplace(std::string(path), model ? *model : nullptr).first;
    }
    if (!it->second) return std::nullopt;
    // The folder keeps its closing slash: "a/b/c.elu" gives "a/b/". A path without a slash gives
    // an empty folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    return effect::spawn_fx_model(fx.spawner, assets, commands, folder, path, it->second,
                                  std::nullopt, transform);
}

}  // namespace vorl::combat
