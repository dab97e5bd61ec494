/*
 * Opens one SDL window with an OpenGL context, runs the app's main loop around it and carries
 * input and window state between SDL and the world. Building the plugin opens the window, hands
 * the renderer a surface with a swap function and installs the loop as the app's runner. Each pass
 * drains SDL's events into resources and messages, pushes changed Window fields to SDL, updates
 * the app, and may then sleep until the next event. The native handles are shared through one
 * file-level pointer, which stays null when the window could not be opened. The handles are closed
 * when their owner in the world is destroyed.
 */
#include "engine/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/render/render.hpp"

namespace engine::window {

namespace {

// The SDL handles behind the window, plus the state needed to turn a changed Window resource into
// SDL calls. Both handles are null until open_window succeeds, and close_window sets them back to
// null.
struct Native {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    // Opened controllers by joystick instance id, the id that SDL's button, axis and removal
    // events carry. Each one is held open until its removal event or close_window.
    std::unordered_map<SDL_JoystickID, SDL_GameController*> pads;
    // What was last applied to the window, to notice changes of the resource.
    Window applied;
};
// Non-owning: the Native belongs to the NativeOwner put into the world. WindowPlugin::build sets
// it only after the window has opened, and the owner's destructor clears it, so null means there
// is no window to run or present.
Native* g_native = nullptr;

// Maps physical key positions, not the characters of the user's layout. Runs of keys are mapped by
// offset, so the matching KeyCode enumerators must stay consecutive and in SDL's order:
// SDL_SCANCODE_C is two past A and becomes KeyA + 2. Scancodes not listed give Unidentified.
KeyCode key_of(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (s - SDL_SCANCODE_1));
    // SDL places 0 after 9, in the number row and on the keypad alike, while the runs above start
    // from 1. Zero therefore needs its own case in both places.
    if (s == SDL_SCANCODE_0) return KeyCode::Digit0;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
        case SDL_SCANCODE_KP_0:
            return KeyCode::Numpad0;
        case SDL_SCANCODE_UP:
            return KeyCode::ArrowUp;
        case SDL_SCANCODE_DOWN:
            return KeyCode::ArrowDown;
        case SDL_SCANCODE_LEFT:
            return KeyCode::ArrowLeft;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::ArrowRight;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Enter;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::NumpadEnter;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::ShiftLeft;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::ShiftRight;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::ControlLeft;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::ControlRight;
        case SDL_SCANCODE_LALT:
            return KeyCode::AltLeft;
        case SDL_SCANCODE_RALT:
            return KeyCode::AltRight;
        case SDL_SCANCODE_LGUI:
            return KeyCode::SuperLeft;
        case SDL_SCANCODE_RGUI:
            return KeyCode::SuperRight;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::Backquote;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equal;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::BracketRight;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return KeyCode::IntlBackslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::NumpadAdd;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::NumpadSubtract;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::NumpadMultiply;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::NumpadDivide;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::NumpadDecimal;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::Pause;
        default:
            return KeyCode::Unidentified;
    }
}

// Buttons beyond the five listed give nullopt, and take then ignores the event.
std::optional<MouseButton> button_of(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::Back;
        case SDL_BUTTON_X2:
            return MouseButton::Forward;
        default:
            return std::nullopt;
    }
}

std::optional<GamepadButton> pad_button_of(Uint8 b) {
    // The cast below has no table behind it, so GamepadButton must keep SDL's numbering from zero.
    // Codes at or past Count have no enumerator and are dropped here.
    if (b >= static_cast<Uint8>(GamepadButton::Count)) return std::nullopt;
    // SDL's controller buttons A, B, X, Y, Back, Guide, Start, sticks, shoulders, d-pad map in
    // order.
    return static_cast<GamepadButton>(b);
}

// Calls SDL only for fields that differ from what was last applied, so running it every frame
// costs a few comparisons while nothing changes.
void apply_window(SDL_Window* w, const Window& want, Window& applied) {
    if (want.title != applied.title) SDL_SetWindowTitle(w, want.title.c_str());
    if (want.width != applied.width || want.height != applied.height)
        SDL_SetWindowSize(w, want.width, want.height);
    if (want.mode != applied.mode) {
        // Zero is SDL's flag for leaving fullscreen, so any mode other than the two named returns
        // to a normal window.
        Uint32 flag = want.mode == WindowMode::Fullscreen   ? SDL_WINDOW_FULLSCREEN
                      : want.mode == WindowMode::Borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                            : 0;
        SDL_SetWindowFullscreen(w, flag);
    }
    // The swap interval belongs to the current GL context, so this has to run on the thread where
    // open_window made the context current. Only Fifo waits for the display's refresh.
    if (want.present_mode != applied.present_mode)
        SDL_GL_SetSwapInterval(want.present_mode == PresentMode::Fifo ? 1 : 0);
    if (want.cursor_visible != applied.cursor_visible)
        SDL_ShowCursor(want.cursor_visible ? SDL_ENABLE : SDL_DISABLE);
    if (want.cursor_grab != applied.cursor_grab) {
        // Locked turns on both relative motion and the grab, None turns both off, and any other
        // value only keeps the cursor inside the window.
        SDL_SetRelativeMouseMode(want.cursor_grab == CursorGrab::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(w, want.cursor_grab == CursorGrab::None ? SDL_FALSE : SDL_TRUE);
    }
    // Recorded without looking at SDL's results, so a request SDL refused is not repeated every
    // frame but only once the field changes again.
    applied = want;
}

// Reads both sizes back from SDL, since the window system may grant a different size than was
// asked for. The window size is in logical units and the drawable size in pixels: 1280 wide with a
// 2560 pixel drawable gives a scale factor of 2.
void refresh_size(SDL_Window* w, Window& win) {
    int lw = 0, lh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(w, &lw, &lh);
    SDL_GL_GetDrawableSize(w, &pw, &ph);
    win.width = lw;
    win.height = lh;
    win.physical_width = pw;
    win.physical_height = ph;
    // A zero width would divide by zero, so the factor falls back to 1.
    win.scale_factor = lw > 0 ? static_cast<float>(pw) / static_cast<float>(lw) : 1.0f;
}

// Takes one of the window's events into the world.
void take(World& world, Native& n, bool exit_on_close, const SDL_Event& ev) {
    // Except for the render surface, which is checked for null, the resources used here must be in
    // the world before the first event that needs them.
    auto* keys = world.resource_mut<ButtonInput<KeyCode>>();
    auto* mouse = world.resource_mut<ButtonInput<MouseButton>>();
    auto* motion = world.resource_mut<AccumulatedMouseMotion>();
    auto* scroll = world.resource_mut<AccumulatedMouseScroll>();
    auto* pads = world.resource_mut<Gamepads>();
    auto* win = world.resource_mut<Window>();
    auto* key_msgs = world.resource_mut<Messages<KeyboardInput>>();
    auto* text_msgs = world.resource_mut<Messages<TextInput>>();
    auto* wheel_msgs = world.resource_mut<Messages<MouseWheel>>();
    auto* pad_msgs = world.resource_mut<Messages<GamepadConnection>>();
    switch (ev.type) {
        case SDL_QUIT:
            world.resource_mut<Messages<WindowCloseRequested>>()->write({});
            // The close request is written in either case, so with exit_on_close off the app's own
            // systems can decide what closing means.
            if (exit_on_close) world.resource_mut<Messages<AppExit>>()->write(AppExit::success());
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode k = key_of(ev.key.keysym.scancode);
            bool down = ev.type == SDL_KEYDOWN;
            // Keys without a mapping leave the held-key state alone, because they would all share
            // the one Unidentified entry. Their message is still written below.
            if (k != KeyCode::Unidentified) {
                if (down)
                    keys->press(k);
                else
                    keys->release(k);
            }
            // Auto-repeated presses are written too, with the last field set so that readers can
            // tell them from the first press.
            key_msgs->write({k, down, ev.key.repeat != 0});
            break;
        }
        case SDL_TEXTINPUT:
            text_msgs->write({ev.text.text});
            break;
        case SDL_MOUSEMOTION:
            // Summed, because several motion events can arrive within one frame; the cursor
            // position just keeps the latest value.
            motion->delta += glm::vec2(ev.motion.xrel, ev.motion.yrel);
            win->cursor_position = glm::vec2(ev.motion.x, ev.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (auto b = button_of(ev.button.button)) {
                if (ev.type == SDL_MOUSEBUTTONDOWN)
                    mouse->press(*b);
                else
                    mouse->release(*b);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // A wheel with notches reports the same whole number in both forms, such as 1.0 and 1,
            // and counts as lines. A smooth device may report 0.25 while the integer is still 0,
            // and counts as pixels.
            glm::vec2 d(ev.wheel.preciseX, ev.wheel.preciseY);
            bool whole =
                d.x == static_cast<float>(ev.wheel.x) && d.y == static_cast<float>(ev.wheel.y);
            if (whole)
                scroll->lines += d;
            else
                scroll->pixels += d;
            wheel_msgs->write({d, !whole});
            break;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // What the window showed may be lost: the next frame is drawn.
                if (auto* surface = world.resource_mut<render::WindowSurface>())
                    surface->damaged = true;
            }
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                refresh_size(n.window, *win);
                // Marks the new size as already applied. Otherwise apply_window would see a
                // difference after the user drags the border and ask SDL for a resize of its own.
                n.applied.width = win->width;
                n.applied.height = win->height;
                world.resource_mut<Messages<WindowResized>>()->write({win->width, win->height});
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                win->focused = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                if (!win->focused) keys->release_all();  // no key stays stuck while away
                world.resource_mut<Messages<WindowFocused>>()->write({win->focused});
            } else if (ev.window.event == SDL_WINDOWEVENT_LEAVE) {
                // With no position set, readers can tell that the pointer is outside rather than
                // resting at its last place.
                win->cursor_position.reset();
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device, which is a device index; for a removed one it is the instance
            // id. The id is therefore taken from the opened controller, so that later events find
            // the same entry.
            SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
            if (!c) break;
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            n.pads[id] = c;
            Gamepad g;
            g.id = id;
            // SDL may know no name and return null, which must not reach a string.
            g.name = SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "gamepad";
            pad_msgs->write({id, true, g.name});
            pads->list.push_back(std::move(g));
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_JoystickID id = ev.cdevice.which;
            // A controller that never opened has no entry here, yet the disconnect message below
            // is written for it all the same.
            if (auto it = n.pads.find(id); it != n.pads.end()) {
                SDL_GameControllerClose(it->second);
                n.pads.erase(it);
            }
            auto& l = pads->list;
            l.erase(
                std::remove_if(l.begin(), l.end(), [&](const Gamepad& g) { return g.id == id; }),
                l.end());
            pad_msgs->write({id, false, {}});
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Events from a controller that is not in the list are ignored.
            if (Gamepad* g = pads->find(ev.cbutton.which))
                if (auto b = pad_button_of(ev.cbutton.button)) {
                    if (ev.type == SDL_CONTROLLERBUTTONDOWN)
                        g->buttons.press(*b);
                    else
                        g->buttons.release(*b);
                }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Gamepad* g = pads->find(ev.caxis.which))
                if (ev.caxis.axis < static_cast<Uint8>(GamepadAxis::Count)) {
                    // The two triggers are SDL's last axes, so one comparison covers both. They
                    // run from 0 to 1, the stick axes from -1 to 1.
                    bool trigger = ev.caxis.axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                    // The lowest raw value, -32768, comes out slightly below -1, which the clamp
                    // corrects.
                    float v = static_cast<float>(ev.caxis.value) / 32767.0f;
                    g->axes[ev.caxis.axis] =
                        trigger ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, -1.0f, 1.0f);
                }
            break;
        default:
            break;
    }
}

// Takes the window's events into the world.
void pump(World& world, Native& n, bool exit_on_close) {
    // Empties the whole queue, so everything that arrived since the last pass is in the world
    // before the app updates.
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) take(world, n, exit_on_close, ev);
}

// After a frame the renderer left undrawn, waits for the next event up to the renderer's
// wait, so that an unchanged window costs no processor time and input is still taken at once.
void rest(World& world, Native& n, bool exit_on_close) {
    auto* surface = world.resource_mut<render::WindowSurface>();
    // Written as a negated comparison so that a NaN wait also returns at once.
    if (!surface || !(surface->wait > 0.0f)) return;
    // Rounded up so that a short wait does not become zero: 0.0005 s is 0.5 ms and waits 1 ms. The
    // cap keeps the loop turning at least about once a second.
    const int ms = static_cast<int>(std::ceil(std::min(surface->wait, 1.0f) * 1000.0f));
    // Cleared so that each wait is used once; the renderer has to ask again after another undrawn
    // frame.
    surface->wait = 0.0f;
    SDL_Event ev;
    // A return of 1 means SDL has removed the event from its queue, so it must be taken here or it
    // would be lost. Any others stay queued for the next pump.
    if (SDL_WaitEventTimeout(&ev, ms) == 1) take(world, n, exit_on_close, ev);
}

// Opens the window and its GL context while the app is built, so the renderer, built next,
// finds a current context.
bool open_window(Native& n, const Window& want) {
    // Interrupts are the app's to handle (App::run), the same with and without a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error("window", "cannot start the video system: ", SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);  // the UI blends in linear light
    // High-DPI windows may have more pixels than logical units, which is why refresh_size asks for
    // the two sizes separately.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (want.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (want.mode == WindowMode::Fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (want.mode == WindowMode::Borderless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    n.window = SDL_CreateWindow(want.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                want.width, want.height, flags);
    if (!n.window) {
        error("window", "cannot open a window: ", SDL_GetError());
        // Each failure path undoes what was started before it, so a false return leaves no window
        // and SDL shut down.
        SDL_Quit();
        return false;
    }
    n.gl = SDL_GL_CreateContext(n.window);
    if (!n.gl) {
        error("window", "cannot create an OpenGL 3.3 context: ", SDL_GetError());
        SDL_DestroyWindow(n.window);
        n.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(n.window, n.gl);
    SDL_GL_SetSwapInterval(want.present_mode == PresentMode::Fifo ? 1 : 0);
    return true;
}

// Releases in reverse order of dependence: controllers and context first, then the window, and SDL
// itself last, since the handles are not valid after SDL_Quit.
void close_window(Native& n) {
    for (auto& [id, c] : n.pads) SDL_GameControllerClose(c);
    n.pads.clear();
    if (n.gl) SDL_GL_DeleteContext(n.gl);
    if (n.window) SDL_DestroyWindow(n.window);
    n.gl = nullptr;
    n.window = nullptr;
    SDL_Quit();
}

// Gives the renderer the drawable size in pixels and present as its way to swap buffers, so it
// needs no SDL calls for either.
void publish_surface(World& world, const Window& w) {
    world.insert_resource(render::WindowSurface{static_cast<std::uint32_t>(w.physical_width),
                                                static_cast<std::uint32_t>(w.physical_height),
                                                &present});
}

// The app's runner: loops until the app asks to exit and returns its exit code, or returns 1 at
// once when there is no window.
int run_window(App& app, bool exit_on_close) {
    World& world = app.world();
    if (!g_native) return 1;  // the window did not open; the error is logged
    Native& n = *g_native;
    int code = 0;
    for (;;) {
        // Events come first so that this update sees the newest input, and so that a user's resize
        // is in the Window resource before apply_window compares it.
        pump(world, n, exit_on_close);
        if (auto* w = world.resource<Window>()) {
            Window copy = *w;
            apply_window(n.window, copy, n.applied);
            if (auto* surface = world.resource_mut<render::WindowSurface>()) {
                // These are the pixel sizes refresh_size last stored. When the app itself changes
                // width or height, they follow only once SDL's size event has been taken.
                surface->width = static_cast<std::uint32_t>(copy.physical_width);
                surface->height = static_cast<std::uint32_t>(copy.physical_height);
            }
        }
        app.update();
        // Checked before resting, so that quitting does not sit through the renderer's wait.
        if (auto c = app.should_exit()) {
            code = *c;
            break;
        }
        rest(world, n, exit_on_close);
    }
    return code;
}

}  // namespace

bool has_gl_window() {
    return g_native != nullptr;
}

// Shows the finished back buffer; does nothing without a window. With a swap interval of 1 the
// swap may block until the display refreshes.
void present() {
    if (g_native && g_native->window) SDL_GL_SwapWindow(g_native->window);
}

std::string video_driver() {
    // Null while no video driver is running, which becomes an empty string.
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

namespace {
// Owns the native window for the app's lifetime.
struct NativeOwner {
    std::shared_ptr<Native> native;
    NativeOwner() = default;
    explicit NativeOwner(std::shared_ptr<Native> n) : native(std::move(n)) {}
    NativeOwner(NativeOwner&&) = default;
    NativeOwner& operator=(NativeOwner&&) = default;
    ~NativeOwner() {
        // Moving leaves the source's pointer null, so temporaries destroyed on the way into the
        // world close nothing. The count of 1 leaves the closing to the last holder.
        if (native && native.use_count() == 1) {
            // Cleared before the handles go, so has_gl_window and present no longer see a window
            // that is being closed.
            if (g_native == native.get()) g_native = nullptr;
            close_window(*native);
        }
    }
};
}  // namespace

void WindowPlugin::build(App& app) {
    app.add_plugins(InputPlugin{});
    // Inserted before opening, because refresh_size then writes the real sizes and scale factor
    // into the world's copy, not into the plugin's.
    app.insert_resource(window);
    auto native = std::make_shared<Native>();
    Window& w = *app.world().resource_mut<Window>();
    if (open_window(*native, w)) {
        refresh_size(native->window, w);
        // The starting point for apply_window. Taken after refresh_size, so a size the system
        // changed on opening is not requested again in the first pass.
        native->applied = w;
        g_native = native.get();
        app.insert_resource(NativeOwner(native));
        // Needs the pixel size that refresh_size has just read. Without a window no surface is
        // published here, and rest and take allow for its absence.
        publish_surface(app.world(), w);
    }
    app.add_message<WindowResized>();
    app.add_message<WindowCloseRequested>();
    app.add_message<WindowFocused>();
    bool close = exit_on_close;
    // Installed even when opening failed, in which case run_window returns 1. The flag is captured
    // by value so that the runner does not depend on the plugin object still existing.
    app.set_runner([close](App& a) { return run_window(a, close); });
}

}  // namespace engine::window
