#include "effect/prewarm/prewarm.hpp"

#include "phase/phase.hpp"

namespace vorl::effect {

void warm(
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>> cameras,
    engine::MessageWriter<combat::Vfx> vfx, engine::ResMut<WarmFrames> frames) {
    auto camera = cameras.single();
    if (!camera) return;
    const std::uint8_t n = frames.get().frames;
    const std::uint8_t now = n == 255 ? 255 : std::uint8_t(n + 1);
    if (now != n) frames->frames = now;
    if (now != 2) return;
    const glm::mat4& m = camera->matrix;
    // The camera looks down its local -Z: 1 m along -Z, that is minus its +Z axis.
    const glm::vec3 back = glm::normalize(glm::vec3(m * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
    engine::Transform at;
    at.translation = glm::vec3(m[3]) - back;
    at.scale = glm::vec3(0.001f);
    for (const std::string_view name : kWarmList) vfx.write(combat::Model{at, std::string(name)});
}

void WarmFxPlugin::build(engine::App& app) {
    phase::MatchApp::init_match_resource<WarmFrames>(app);
    app.add_systems(engine::Update,
                    engine::SystemConfigs(&warm).in_set(phase::MatchSystems{}).in_set(FxSystems{}));
}

}  // namespace vorl::effect
