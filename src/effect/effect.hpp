#pragma once
// The effects' plugins and clock, the asset parameter every effect-spawning system takes, the
// effect list of the data set and the builder of effect models. The animated textures, node
// fading and the warm-up of the effect subsystem join these when that subsystem is built; until
// then `FxPlugin` carries the clock and the model animation, `WarmFxPlugin` holds its place in
// the program's plugin order, and effect materials are the models' plain standard materials.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Inserts its clock (replacing one already present) and adds the model animation.
struct FxPlugin : engine::Plugin {
    Clock clock;
    FxPlugin() = default;
    explicit FxPlugin(Clock c) : clock(c) {}
    void build(engine::App& app) override;
};

struct WarmFxPlugin : engine::Plugin {
    void build(engine::App&) override {}
};

// What building an effect model needs: the mesh, bind-pose, image and material stores (written)
// and the effect clock (read). A system that takes it does not run while one is missing.
struct FxAssets {
    using Mesh = engine::render::Mesh;
    using Bindposes = engine::render::SkinnedMeshInverseBindposes;
    using Image = engine::render::Image;
    using StandardMaterial = engine::render::StandardMaterial;
    using Params =
        engine::ParamList<engine::ResMut<engine::Assets<Mesh>>,
                          engine::ResMut<engine::Assets<Bindposes>>,
                          engine::ResMut<engine::Assets<Image>>,
                          engine::ResMut<engine::Assets<StandardMaterial>>, engine::Res<Clock>>;
    FxAssets(engine::ResMut<engine::Assets<Mesh>> meshes,
             engine::ResMut<engine::Assets<Bindposes>> bindposes,
             engine::ResMut<engine::Assets<Image>> images,
             engine::ResMut<engine::Assets<StandardMaterial>> materials, engine::Res<Clock> clock)
        : meshes(meshes),
          bindposes(bindposes),
          images(images),
          materials(materials),
          clock(clock) {}

    engine::ResMut<engine::Assets<Mesh>> meshes;
    engine::ResMut<engine::Assets<Bindposes>> bindposes;
    engine::ResMut<engine::Assets<Image>> images;
    engine::ResMut<engine::Assets<StandardMaterial>> materials;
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
// Returns the root.
engine::Entity spawn_fx_model(model::BuildContext& context, FxAssets& assets,
                              engine::Commands& commands, std::string_view folder,
                              std::shared_ptr<const elu::Model> model,
                              std::optional<Animation> animation,
                              const engine::Transform& transform);

}  // namespace vorl::effect
