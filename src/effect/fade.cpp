// Node fading: a model node's animated opacity carried into its meshes' materials.
#include "effect/effect.hpp"

namespace vorl::effect {

using engine::render::AlphaMode;
using engine::render::StandardMaterial;

void fade_nodes(
    engine::Commands commands,
    engine::Query<const anim::NodeAlpha&, const engine::Children&, engine::Changed<anim::NodeAlpha>>
        nodes,
    engine::Query<StandardMaterial3d&, engine::Has<OwnMaterial>> meshes,
    engine::Query<const engine::InheritedVisibility&, const engine::render::ViewVisibility&>
        visibility,
    engine::ResMut<engine::Assets<StandardMaterial>> materials) {
    for (auto [alpha, children] : nodes) {
        const float a = alpha.value;
        const glm::vec4 wanted(1.0f, 1.0f, 1.0f, a);
        for (const engine::Entity child : children.list) {
            auto mesh = meshes.get(child);
            if (!mesh) continue;
            auto& [material, own] = *mesh;
            // Shown but outside every camera: not faded in this frame.
            if (auto seen = visibility.get(child)) {
                auto [inherited, view] = *seen;
                if (inherited.visible && !view.visible) continue;
            }
            const StandardMaterial* now = materials.get().get(material.get().material);
            if (!now) continue;
            // NaN counts as opaque: it never asks for blending.
            const bool blending_in_order = !(a < 1.0f) || now->alpha_mode != AlphaMode::Opaque;
            if (now->base_color == wanted && blending_in_order) continue;
            if (!own) {
                // Instances of one model share its materials: fade a copy of this one's own.
                material->material = materials->add(*now);
                commands.entity(child).insert(OwnMaterial{});
            }
            StandardMaterial* edit = materials->get_mut(material.get().material);
            edit->base_color = wanted;
            if (!blending_in_order) edit->alpha_mode = AlphaMode::Blend;
        }
    }
}

}  // namespace vorl::effect
