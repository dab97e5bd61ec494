#pragma once
// The UI toolkit on which every screen is built: fixed fonts, images and palette (assets.hpp),
// the builders (builders.hpp), metal buttons, segmented bars, hover feedback of flat buttons,
// interface sound cues, and the plugin that installs them.
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

namespace vorl::ui {

using engine::Children;
using engine::Commands;
using engine::Entity;
using engine::Query;
using engine::ui::Interaction;

// ---- metal buttons ----------------------------------------------------------------------------

// The shader of the metal plate, embedded in the program under this path.
inline constexpr std::string_view METAL_SHADER_PATH = "embedded://vorl/metal.glsl";

// Holds the button's own material; the engine draws the node with its MaterialNode, which
// metal_upload fills from the material every frame.
struct MetalNode {
    engine::Handle<MetalMaterial> material;
};

// The accent colour as the shader's linear tint.
glm::vec4 metal_tint();
MetalMaterial new_metal_material(const Metal& metal);
// The sweep of light across every plate: 0 to 1 in the first 0.9 s of each 3.5 s of real time,
// eased out; -1 for the rest of the period.
float sweep_position(float real_seconds);
float metal_brightness(Interaction interaction);
float press_scale(Interaction interaction);
// The program the engine's UI pass draws metal nodes with, shared by every metal node.
const std::shared_ptr<const engine::ui::MaterialSource>& metal_source();

// ---- segmented bars ---------------------------------------------------------------------------

Color seg_color(std::uint64_t index, std::uint64_t lit);

// The toolkit's painters in Update: the cells of bars, metal plates, the hover feedback of flat
// buttons and the loading screen. Each writes only nodes of its own kind, so a screen's own
// updates of the nodes it made may run in either order with them.
struct PaintSystems {};
// The interface sounds of presses, hovers and UiSound messages (Update).
struct CueSystems {};

// ---- hover feedback of flat buttons -------------------------------------------------------------

struct FlatLook {
    Color face;
    Color label;
    float scale = 1.0f;
};
FlatLook flat_look(Interaction interaction, bool filled);

// Not added by UiPlugin: each plugin that builds flat buttons adds it with its own systems.
void hover(Query<const Flat&, const Interaction&, engine::Has<Chosen>, engine::Has<Primary>,
                 BackgroundColor*, ImageNode*, UiTransform*, const Children*>
               buttons,
           Query<engine::ui::TextColor&, engine::With<OnFill>> labels);

// ---- interface sounds -------------------------------------------------------------------------

// Every cue the program knows; each is the data set's "sound/effect/<name>.wav".
inline constexpr std::array<std::string_view, 19> CUES = {
    "mouse_over",
    "mouse_click",
    "if_error",
    "pop_up",
    "mail",
    "mail_close",
    "item",
    "item_off",
    "item_buy",
    "trash",
    "match_enter",
    "match_countdown",
    "result_mark_win",
    "result_mark_lose",
    "result_mark_draw",
    "tier_up",
    "match_accept",
    "if_score_get",
    "result_bar",
};

// The last interaction seen per entity; emptied once it holds more than this many.
inline constexpr std::size_t MEMORY_LIMIT = 4096;
struct PointerMemory {
    std::unordered_map<Entity, Interaction, engine::EntityHash> last;
};
// The cues found and decoded at the first run with a mounted data set; built once.
struct CueCache {
    std::optional<std::unordered_map<std::string_view, engine::Handle<engine::audio::AudioClip>>>
        clips;
};

// "mouse_click" on a new press, "mouse_over" on hovering from rest or from an unknown state.
std::optional<std::string_view> pointer_cue(std::optional<Interaction> previous, Interaction now);
// Reads and checks each cue file of the data set; logs what it found.
std::unordered_map<std::string_view, engine::Handle<engine::audio::AudioClip>> load_cues(
    const pex::Index& data, engine::Assets<engine::audio::AudioClip>& clips);

// ---- the plugin -------------------------------------------------------------------------------

// Added after the engine's asset, text, rendering and UI plugins; adds the engine's UI plugin
// when it is not there yet.
struct UiPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::ui
