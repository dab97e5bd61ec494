/*
 * Drives metal buttons through a material asset per button. metal_make creates the asset and
 * attaches the handle and the first uniform bytes, metal_look then writes sweep and brightness
 * into the asset, and metal_upload copies changed values to the node that is drawn. A change made
 * in metal_look therefore reaches the screen only through a later metal_upload.
 */
#include <cmath>
#include <cstring>

#include "engine/embedded.hpp"
#include "ui/ui.hpp"

namespace vorl::ui {

namespace {

// Seconds: a 0.9 s sweep, then a 2.6 s pause.
constexpr float SWEEP_PERIOD = 3.5f;
constexpr float SWEEP_DURATION = 0.9f;

// The struct is copied byte for byte, so its field order is the uniform block's layout. Three vec4
// of 16 bytes fill the 48 without padding.
std::vector<std::uint8_t> uniform_bytes(const MetalMaterial& m) {
    static_assert(sizeof(MetalMaterial) == 48, "three std140 vec4");
    std::vector<std::uint8_t> bytes(sizeof m);
    std::memcpy(bytes.data(), &m, sizeof m);
    return bytes;
}

}  // namespace

glm::vec4 metal_tint() {
    return ACCENT.to_linear();
}

MetalMaterial new_metal_material(const Metal& metal) {
    MetalMaterial m;
    m.color = metal_tint();
    m.shape = {metal.width, metal.height, metal.notch, 1.0f};
    m.anim = glm::vec4(-1.0f);
    return m;
}

// At 3.95 s the remainder is 0.45, u is 0.5 and the result 1 - 0.5^3 = 0.875. Negative time is
// clamped to position 0.
float sweep_position(float real_seconds) {
    const float u = std::fmod(real_seconds, SWEEP_PERIOD) / SWEEP_DURATION;
    if (u < 1.0f) {  // false for NaN too: no strip
        const float rest = 1.0f - std::max(u, 0.0f);
        return 1.0f - rest * rest * rest;
    }
    return -1.0f;
}

float metal_brightness(Interaction interaction) {
    switch (interaction) {
        case Interaction::Pressed:
            return 0.8f;
        case Interaction::Hovered:
            return 1.15f;
        case Interaction::None:
            break;
    }
    return 1.0f;
}

float press_scale(Interaction interaction) {
    return interaction == Interaction::Pressed ? 0.97f : 1.0f;
}

// Built once on first use; every caller gets the same pointer, which lets metal_upload compare
// sources cheaply.
const std::shared_ptr<const engine::ui::MaterialSource>& metal_source() {
    static const auto source = [] {
        engine::ui::MaterialSource s;
        s.label = "MetalMaterial";
        s.fragment = std::string(engine::embedded::find_text(METAL_SHADER_PATH));
        return std::make_shared<const engine::ui::MaterialSource>(std::move(s));
    }();
    return source;
}

void metal_make(Commands commands, engine::ResMut<engine::Assets<MetalMaterial>> materials,
                Query<Entity, const Metal&, engine::Added<Metal>> added) {
    for (auto [entity, metal] : added) {
        const MetalMaterial value = new_metal_material(metal);
        engine::Handle<MetalMaterial> handle = materials->add(value);
        // The node starts with complete uniforms, so it does not depend on a first metal_upload.
        commands.entity(entity).insert(MetalNode{std::move(handle)},
                                       engine::ui::MaterialNode{metal_source(), uniform_bytes(value)});
    }
}

void metal_look(engine::Res<engine::Time<engine::Real>> time,
                engine::ResMut<engine::Assets<MetalMaterial>> materials,
                Query<Entity, const MetalNode&, const Interaction&, const UiTransform&,
                      engine::With<Metal>>
                    buttons,
                Query<UiTransform&> transforms) {
    // One position for every plate, so their strips move in step.
    const float position = sweep_position(time->elapsed_secs());
    for (auto [entity, node, interaction, transform] : buttons) {
        // A missing asset skips only the material values; the press scale below still applies.
        if (MetalMaterial* m = materials->get_mut(node.material)) {
            m->anim.x = position;
            m->shape.w = metal_brightness(interaction);
        }
        // Compared first, so a button held in one state does not count as changed every frame.
        const float s = press_scale(interaction);
        if (transform.scale.x != s || transform.scale.y != s)
            if (auto t = transforms.get(entity)) t->scale = {s, s};
    }
}

void metal_upload(engine::Res<engine::Assets<MetalMaterial>> materials,
                  Query<Entity, const MetalNode&, const engine::ui::MaterialNode&> nodes,
                  Query<engine::ui::MaterialNode&> write) {
    for (auto [entity, node, drawn] : nodes) {
        const MetalMaterial* m = materials->get(node.material);
        // Without its asset the node keeps the bytes it last had.
        if (!m) continue;
        std::vector<std::uint8_t> bytes = uniform_bytes(*m);
        // Between sweeps the position stays at -1, so an untouched button is not rewritten; during
        // a sweep the bytes differ from frame to frame.
        if (drawn.uniforms == bytes && drawn.source == metal_source()) continue;
        if (auto w = write.get(entity)) {
            w->uniforms = std::move(bytes);
            w->source = metal_source();
        }
    }
}

}  // namespace vorl::ui
