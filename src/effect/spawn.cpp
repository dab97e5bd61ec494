// Effect models: the node tree of a data-set model with its materials, and its animation.
#include "effect/effect.hpp"
#include "view/file_name_index.hpp"

namespace vorl::effect {

model::BuildContext model_spawner(const pex::Index& index, std::string_view folder) {
    model::BuildContext ctx;
    ctx.index = index;
    ctx.names = view::file_name_index(index, folder);
    return ctx;
}

engine::Entity spawn_fx_model(model::BuildContext& context, FxAssets& assets,
                              engine::Commands& commands, std::string_view folder,
                              std::string_view file, std::shared_ptr<const elu::Model> model,
                              std::optional<Animation> animation,
                              const engine::Transform& transform) {
    context.folder = std::string(folder);
    // Every instance of a loaded model shares its materials (node fading copies its own).
    const model::MaterialMaker make_material = [&](const elu::Model& m,
                                                   const elu::Material& record) {
        const auto key = std::make_tuple(&record, 1.0f, 1.0f, 1.0f);
        if (auto it = context.materials.find(key); it != context.materials.end()) return it->second;
        auto made = load_txa(m, file, record, folder, context, *assets.images, *assets.materials,
                             *assets.txa);
        context.materials.emplace(key, made);
        return made;
    };
    const engine::Entity root = model::build_model(commands, *assets.meshes, *assets.bindposes,
                                                   *model, make_material, transform);
    if (animation && animation->clip) {
        const Clock& clock = *assets.clock;
        const std::uint8_t mode = animation->loop ? anim::kLoop : anim::kOnce;
        commands.entity(root).insert(
            clock.set
                ? anim::Animator::effect(animation->clip, std::move(model), clock.seconds, 0.0f,
                                         mode)
                : anim::Animator::effect(animation->clip, std::move(model), 0.0f, 1.0f, mode));
    }
    return root;
}

}  // namespace vorl::effect
