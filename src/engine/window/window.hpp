#pragma once
// One window with an OpenGL 3.3 core context (SDL2), its input, and the runner that drives the
// app from the window's event loop. Headless runs do not add this plugin.
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/app.hpp"
#include "engine/input.hpp"

namespace engine::window {

enum class PresentMode : std::uint8_t { Fifo, Immediate };  // with or without vertical sync
enum class WindowMode : std::uint8_t { Windowed, Borderless, Fullscreen };
enum class CursorGrab : std::uint8_t { None, Confined, Locked };

// The window as a resource: change a field and the window follows at the next frame.
struct Window {
    std::string title = "vorl-play";
    int width = 1280;  // logical pixels
    int height = 720;
    PresentMode present_mode = PresentMode::Fifo;
    WindowMode mode = WindowMode::Windowed;
    bool resizable = true;
    bool cursor_visible = true;
    CursorGrab cursor_grab = CursorGrab::None;

    // Kept up to date by the window layer.
    bool focused = true;
    float scale_factor = 1.0f;
    int physical_width = 1280;
    int physical_height = 720;
    std::optional<glm::vec2> cursor_position;  // logical pixels from the top left
};

struct WindowResized {
    int width = 0;
    int height = 0;
};
struct WindowCloseRequested {};
struct WindowFocused {
    bool focused = false;
};

struct WindowPlugin : Plugin {
    Window window;
    bool exit_on_close = true;
    explicit WindowPlugin(Window w = {}) : window(std::move(w)) {}
    void build(App& app) override;
};

// Whether a window with a current GL context exists (the renderer then draws to it).
bool has_gl_window();
// Shows what was drawn this frame.
void present();
// The names of the connected displays' video driver, for diagnostics.
std::string video_driver();

}  // namespace engine::window
