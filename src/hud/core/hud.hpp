#pragma once
// The HUD's shared data: its notice message, the root marker, the match-scoped resources of the
// listener (notice line, recent attackers, camera shake) and the marker that the HUD's assets
// are built. Plain data, so that any module may write a notice without the HUD's systems.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/asset.hpp"
#include "engine/ecs.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/layout.hpp"
#include "game/game.hpp"
#include "game/random.hpp"

namespace vorl::hud {

// Message: one line of text for the HUD to show; it lives with the shared messages, so that any
// module may write one without including the HUD.
using Notice = game::Notice;

// Marks the one full-window node every HUD widget hangs from.
struct Root {};

// Keeps a procedural image alive for as long as the node that shows it.
struct HeldImage {
    engine::Handle<engine::image::Image> handle;
};

// Present once the HUD's assets are built; it stays for the rest of the run.
struct Hud {};
// Which of a character's two meters a bar shows.
enum class Meter : std::uint8_t { Health, Armour };

// The notice line and how long it still shows (seconds).
struct Marks {
    float time_left = 0.0f;
    std::string text;
};

// Recent attackers of the local player, oldest first, at most three, one per attacker.
struct Hurt {
    struct Record {
        engine::Entity attacker;
        float time_left = 0.0f;  // seconds
        glm::vec3 source{0.0f};  // where the hit came from, metres
    };
    std::vector<Record> records;
};

// How strongly the camera shakes, 0..1.
struct Shake {
    float amount = 0.0f;
};

// ---- schedule --------------------------------------------------------------------------------

// Every HUD system of Update, and its parts in the order they run: the asset load, the panel
// group, the decals, then each widget's systems.
struct HudSystems {};
struct LoadSystems {};
struct PanelSystems {};
struct DecalSystems {};
struct DeathSystems {};
struct FxSystems {};
struct VitalsSystems {};
// The widgets of the strip, the reticle, the weapon box, the kill feed and the combo meter.
struct TopSystems {};
struct ReticleSystems {};
struct WeaponSystems {};
struct FeedSystems {};
struct ComboSystems {};

// ---- widget gate ------------------------------------------------------------------------------

// A widget's spawn runs while a HUD root exists and nothing carries its marker.
template <class Marker>
engine::Condition widget_gate() {
    return engine::Condition([](engine::Query<engine::Entity, engine::With<Root>> roots,
                                engine::Query<engine::Entity, engine::With<Marker>> marks) {
        return !roots.empty() && marks.empty();
    });
}
// While at least one entity carries the component.
template <class Marker>
engine::Condition any_with() {
    return engine::Condition(
        [](engine::Query<engine::Entity, engine::With<Marker>> marks) { return !marks.empty(); });
}

// ---- small node helpers -----------------------------------------------------------------------

// Writes the visibility only when it differs, so an unchanged node is not marked.
inline void set_visibility(engine::Mut<engine::Visibility>& v, engine::Visibility want) {
    if (v.get() != want) *v = want;
}
// A node placed absolutely at (left, top) with the given size.
inline engine::ui::Node absolute_node(engine::ui::Val left, engine::ui::Val top, engine::ui::Val w,
                                      engine::ui::Val h) {
    engine::ui::Node n;
    n.position_type = engine::ui::PositionType::Absolute;
    n.left = left;
    n.top = top;
    n.width = w;
    n.height = h;
    return n;
}

// The HUD's random draws: advances the xorshift state once and returns the draw in [0, 1).
inline float draw(std::uint32_t& state) {
    state = game::xorshift(state);
    return game::unit_of(state);
}

}  // namespace vorl::hud
