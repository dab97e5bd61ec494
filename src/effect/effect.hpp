#pragma once
// The effects' plugin and clock, the asset parameter every effect-spawning system takes, the
// animated textures and node fading of effect models, the effect list of the data set and the
// builder of effect models. The warm-up plugin lives in effect/prewarm (it writes combat's
// requests in the match phase, which both build on this module).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anim/anim.hpp"
#include "elu/elu.hpp"
#include "engine/app.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "model/model.hpp"
#include "pex/pex.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace vorl::effect {

// The effect time: `seconds` while `set`, else the engine's elapsed time. No system changes it.
struct Clock {
    bool set = false;
    float seconds = 0.0f;
};

// The effect time of this frame in seconds.
inline double effect_time(const Clock* clock, const engine::Time<>& time) {
    return clock && clock->set ? double(clock->seconds) : time.elapsed_secs_f64();
}

// The effect systems of Update (animated textures, node fading, the warm-up): the game plugin
// places them after the gameplay, whose frame they show.
struct FxSystems {};

// Inserts its clock (replacing one already present), an empty TxaRegistry, the model animation
// and, chained in every state, tag_txa, flip_txa and fade_nodes.
struct FxPlugin : engine::Plugin {
    Clock clock;
    FxPlugin() = default;
    explicit FxPlugin(Clock c) : clock(c) {}
    void build(engine::App& app) override;
};

// ---- animated textures ----

// The frames of an animated texture: frame i is `base`, `first` + i zero-padded to `digits`,
// "." and `ext`, in the folder of frame 0. `frames` holds `count` images, frame 0 first.
struct TexFrames {
    std::string base;
    std::string ext;
    unsigned digits = 0;
    std::uint32_t count = 1;
    float period = 1.0f;  // seconds of one cycle
    std::uint32_t first = 0;
    std::vector<engine::Handle<engine::render::Image>> frames;
};

// Material asset id -> its animated texture.
struct TxaRegistry {
    std::unordered_map<std::uint64_t, TexFrames> by_material;
};

// The description of an animated-texture name ("txa 8 100 fire01.bmp", only the last path
// segment counts), without frames; none when the name is not one.
std::optional<TexFrames> parse_txa(std::string_view texture_name);

// The name of frame `i` (0 based) of an animated texture. Frame numbers do not wrap at 32 bits.
std::string txa_frame_name(const TexFrames& frames, std::uint32_t i);

// Frame index at effect time `t`: floor(count * (t / period)) modulo count, never negative.
std::uint32_t txa_frame_at(const TexFrames& frames, float t);

// Whether a data-set name, taken relative to `folder`, stays in the game folder: not absolute
// (no leading "/" or "\", no drive) and no ".." above the top.
bool stays_inside(std::string_view folder, std::string_view name);

// A complete frame table from frame 0's resolved path, or the error text.
engine::Result<TexFrames> txa_frames(const pex::Index& index, const std::string& first_path,
                                     TexFrames description,
                                     engine::Assets<engine::render::Image>& images,
                                     const engine::image::Sampler& sampler);

// The most frames an animated texture may have; a name asking for more shows its first frame.
inline constexpr std::uint32_t kMaxTxaFrames = 1000;

// The material maker of effect models: the record's standard material with the blending rules of
// effect models (old BMP models additive and two-sided, an alpha texture without alpha test
// blended) and, for an animated-texture name, its frames registered under the material. `file`
// is the model's path, for the warnings.
engine::Handle<engine::render::StandardMaterial> load_txa(
    const elu::Model& model, std::string_view file, const elu::Material& record,
    std::string_view folder, model::BuildContext& context,
    engine::Assets<engine::render::Image>& images,
    engine::Assets<engine::render::StandardMaterial>& materials, TxaRegistry& txa);

using StandardMaterial3d = engine::render::MeshMaterial3d<engine::render::StandardMaterial>;

// Gives every entity whose material was just added the frames registered for it.
void tag_txa(
    engine::Commands commands,
    engine::Query<engine::Entity, const StandardMaterial3d&, engine::Added<StandardMaterial3d>>
        shown,
    engine::Res<TxaRegistry> registry);

// Puts the frame of the effect time into each animated material's base-colour texture.
void flip_txa(engine::Res<Clock> clock, engine::Res<engine::Time<>> time,
              engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
              engine::Query<const StandardMaterial3d&, const TexFrames&> animated);

// ---- node fading ----

// On a mesh whose standard material is its own copy, edited in place by fade_nodes.
struct OwnMaterial {};

// Carries each changed node opacity into the materials of the node's direct mesh children:
// white with that alpha, blended below 1, on a private copy of the material. A child that is
// shown but that no camera drew in the last frame is left as it is.
void fade_nodes(
    engine::Commands commands,
    engine::Query<const anim::NodeAlpha&, const engine::Children&, engine::Changed<anim::NodeAlpha>>
        nodes,
    engine::Query<StandardMaterial3d&, engine::Has<OwnMaterial>> meshes,
    engine::Query<const engine::InheritedVisibility&, const engine::render::ViewVisibility&>
        visibility,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials);

// What building an effect model needs: the mesh, bind-pose, image and material stores and the
// animated-texture registry (written) and the effect clock (read). A system that takes it does
// not run while one is missing.
struct FxAssets {
    using Mesh = engine::render::Mesh;
    using Bindposes = engine::render::SkinnedMeshInverseBindposes;
    using Image = engine::render::Image;
    using StandardMaterial = engine::render::StandardMaterial;
    using Params = engine::ParamList<
        engine::ResMut<engine::Assets<Mesh>>, engine::ResMut<engine::Assets<Bindposes>>,
        engine::ResMut<engine::Assets<Image>>, engine::ResMut<engine::Assets<StandardMaterial>>,
        engine::ResMut<TxaRegistry>, engine::Res<Clock>>;
    FxAssets(engine::ResMut<engine::Assets<Mesh>> meshes,
             engine::ResMut<engine::Assets<Bindposes>> bindposes,
             engine::ResMut<engine::Assets<Image>> images,
             engine::ResMut<engine::Assets<StandardMaterial>> materials,
             engine::ResMut<TxaRegistry> txa, engine::Res<Clock> clock)
        : meshes(meshes),
          bindposes(bindposes),
          images(images),
          materials(materials),
          txa(txa),
          clock(clock) {}

    engine::ResMut<engine::Assets<Mesh>> meshes;
    engine::ResMut<engine::Assets<Bindposes>> bindposes;
    engine::ResMut<engine::Assets<Image>> images;
    engine::ResMut<engine::Assets<StandardMaterial>> materials;
    engine::ResMut<TxaRegistry> txa;
    engine::Res<Clock> clock;

    model::Stores stores() { return {&*meshes, &*bindposes, &*images, &*materials}; }
};

// ---- the effect list ----

// One effect of sfx/effect_list.xml. Paths are archive paths under "sfx/".
struct EffectEntry {
    std::string name;  // as written
    std::string model;
    std::optional<std::string> anim;
    bool looped = false;  // motion_loop_type is exactly "loop"
    std::optional<std::pair<std::string, std::string>> particle;  // name, dummy_name
};

// The AddEffectElu elements of sfx/effect_list.xml (at any depth) in document order. The first
// bad element fails the whole list with an invalid-data error naming it; a file missing from
// the archives fails it too.
engine::Result<std::vector<EffectEntry>> read_effect_list(const pex::Index& index);
// The same over a document already parsed.
engine::Result<std::vector<EffectEntry>> read_effect_list(const pex::Index& index,
                                                          const pugi::xml_node& document);

// The first entry of that name, ASCII case ignored; none when there is none.
const EffectEntry* find_effect(const std::vector<EffectEntry>& entries, std::string_view name);

// ---- effect models ----

// The context that spawn_fx_model builds through: the mount and a look-up from every file's base
// name to its path, a file under `folder` winning over a same-named one elsewhere, and the
// texture and material caches of its builds.
model::BuildContext model_spawner(const pex::Index& index, std::string_view folder);

// An animation to play on a spawned model, repeating or once.
struct Animation {
    anim::ClipRef clip;
    bool loop = false;
};

// Builds the model's node tree under a new root placed by `transform` (the caller's scale, no
// unit scale), textures resolved against `folder`. With an animation the root plays it: from the
// effect clock's time at speed 0 while the clock is set (a still frame), else from 0 at speed 1.
// `file` is the model's path, which warnings about its materials name. Returns the root.
engine::Entity spawn_fx_model(model::BuildContext& context, FxAssets& assets,
                              engine::Commands& commands, std::string_view folder,
                              std::string_view file, std::shared_ptr<const elu::Model> model,
                              std::optional<Animation> animation,
                              const engine::Transform& transform);

}  // namespace vorl::effect
