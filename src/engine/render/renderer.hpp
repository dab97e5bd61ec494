#pragma once
// The OpenGL 3.3 renderer. It owns the GPU copies of meshes, textures and programs and draws
// a Frame with the context current on the calling thread. Every GL call of the program lives
// behind this class.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/image.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/mesh.hpp"
#include "engine/result.hpp"

namespace engine::render {

// A shader compile or link failure, or an incomplete framebuffer. `label` names the program
// or pass ("pbr_standard", "bloom_downsample", "fxaa", "msaa", or a custom shader's own label);
// the camera's last pass names the features it was built with ("tonemapping+bloom+...").
struct RenderError {
    std::string label;
    std::string message;
    std::string text() const { return label + ": " + message; }
};

enum class ErrorPolicy : uint8_t {
    Ignore,         // skip what failed and go on
    StopRendering,  // render nothing more; every later frame fails with the same error
};
using ErrorHandler = std::function<ErrorPolicy(const RenderError&)>;

// A program of a custom material or a full-screen pass. The renderer puts before `fragment`
// the version line, the view, light and draw blocks of shaders/common.glsl and either the mesh
// inputs (v_world_position, v_world_normal, v_uv0, v_uv1, v_color) or, for a full-screen pass,
// `uv` and `screen`; the program writes `out_color`. Its std140 block is "Material" (mesh) or
// "Params" (full-screen); its samplers are named in `textures`, in binding order. A fragment
// text starting with "embedded://" names an embedded file holding it.
struct ShaderDesc {
    std::string label;
    std::string fragment;
    std::vector<std::string> textures;
    bool fullscreen = false;
    // A full-screen pass that reads a multisampled picture itself: built with SAMPLES defined,
    // `screen` is then a sampler2DMS. As the first pass of a camera, it spares the scene its
    // resolve.
    bool reads_samples = false;
    // A full-screen pass folded into the camera's last pass instead of drawn on its own, after the
    // camera's other passes: its text defines `vec3 fragment(vec2 at, vec3 colour)`, the picture's
    // linear colour at `at` ((0, 0) top-left) with the pass's effect, before the bloom composite,
    // grading and tonemapping; it may read the picture elsewhere by `vec3 scene(vec2 at)`
    // (aberrated where the camera has aberration) and `screen` (with SAMPLES a sampler2DMS). The
    // result is opaque. A camera folds in its first such pass only.
    bool folded = false;
};

// Counts of the last frame, for probes and tests.
struct FrameStats {
    uint32_t cameras = 0;
    uint32_t draws = 0;
    uint32_t culled = 0;
    uint32_t backgrounds = 0;  // skies drawn first, before the rest of their view
    uint64_t triangles = 0;
};

// A framebuffer to draw into. Off-screen ones store the top row first; the window's the bottom
// row first and takes sRGB-encoded values (the renderer encodes in its shaders there).
struct GlTarget {
    uint32_t framebuffer = 0;
    glm::uvec2 size{0};
    bool window = false;
    bool srgb = false;  // an sRGB texture: enable GL_FRAMEBUFFER_SRGB and write linear values
};

struct Capture {
    uint64_t id = 0;
    TextureId texture = TextureId::None;
    Result<image::Image> pixels = Error("not read");
};

class Renderer {
public:
    // Needs a current OpenGL 3.3 core context; compiles the built-in programs.
    static Result<std::unique_ptr<Renderer>> create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void set_error_handler(ErrorHandler handler);

    Result<MeshId> create_mesh(const MeshData& mesh);
    // Rewrites a mesh in place (every frame for cloth and ribbons).
    Result<> update_mesh(MeshId id, const MeshData& mesh);
    void destroy_mesh(MeshId id);

    // From an image: 8-bit RGBA (sRGB or linear) or RGBA16F; render targets need no pixels.
    Result<TextureId> create_texture(const image::Image& image);
    Result<> update_texture(TextureId id, const image::Image& image);
    void set_sampler(TextureId id, const image::Sampler& sampler);
    void destroy_texture(TextureId id);
    glm::uvec2 texture_size(TextureId id) const;
    // The largest width or height of a texture or render target this GPU takes.
    uint32_t max_texture_size() const;

    Result<ShaderId> create_shader(const ShaderDesc& desc);
    void destroy_shader(ShaderId id);

    // Draws every active camera of the frame in order, then ends the frame.
    Result<> render(const Frame& frame);
    // The same in two steps, for passes drawn over the cameras' pictures before the frame
    // ends (the UI): draw() the cameras, draw the passes, end_frame(). Captures copy the
    // pictures at end_frame().
    Result<> draw(const Frame& frame);
    void end_frame();
    // draw() in its phases, for callers that time them; `frame` must outlive render_views().
    void create_views(const Frame& frame);  // each camera's way to its target
    void specialize();                      // the program and the lights of every draw
    void prepare_views();                   // view and light blocks
    void queue();                           // what each camera sees
    void sort();
    void prepare();  // the uniform blocks, uploaded
    Result<> render_views();

    // GPU time of every pass, read back a few frames later: one map of pass name to
    // milliseconds per finished frame.
    void set_gpu_timing(bool on);
    std::vector<std::map<std::string, double>> gpu_timings();
    // With GPU timing on, what is drawn from here to the next pass or the frame's end is timed
    // under `pass` (a literal: draws the renderer's passes do not make, e.g. the UI).
    void time_from_here(const char* pass);
    // Whether the packed 11/11/10-bit float format can be drawn into, and the most samples a
    // multisampled picture may have.
    bool packed_float_renderable() const;
    uint32_t max_samples() const;
    const FrameStats& stats() const;
    // By index into the frame's items, from queue() to end_frame(): whether a camera of the
    // frame draws the item (it is on the camera's layers and not culled).
    const std::vector<uint8_t>& seen_items() const;
    // Waits until the GPU has finished everything issued (for timing).
    void finish();

    // The texture's pixels now, top row first (8-bit RGBA).
    Result<image::Image> read_texture(TextureId id);
    // Asks for a copy of the texture as it is after the next render(); the copy is made
    // there and handed out by a later poll_captures(). Returns the capture's id.
    uint64_t request_capture(TextureId id);
    // Captures whose pixels have arrived; `wait` blocks until all issued ones have.
    std::vector<Capture> poll_captures(bool wait = false);
    size_t pending_captures() const;

    // For passes of this module that issue GL calls of their own (the UI pass): the framebuffer
    // of a target (TextureId::None: the window's, of `window_size`), GL names of textures
    // (white for an unknown id) and samplers, and the renderer's error report (false: stop).
    std::optional<GlTarget> gl_target(TextureId target, glm::uvec2 window_size);
    uint32_t gl_texture(TextureId id) const;
    uint32_t gl_sampler(const image::Sampler& sampler);
    const image::Sampler* texture_sampler(TextureId id) const;
    bool report_error(const RenderError& error);

    struct State;

private:
    Renderer();
    std::unique_ptr<State> s_;
};

// Registers the built-in GLSL files under "embedded://vorl/render/".
void register_render_shaders();

}  // namespace engine::render
