#pragma once
// The renderer's state: the resource storages, and the plan of the frame being drawn that the
// phases of a frame fill in turn (views, draws, light sets, uniform blocks).
#include <optional>
#include <string>
#include <vector>

#include "engine/render/detail/draw_state.hpp"
#include "engine/render/detail/gl.hpp"
#include "engine/render/detail/gpu_timer.hpp"
#include "engine/render/detail/uniforms.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/storage/capture_storage.hpp"
#include "engine/render/storage/mesh_storage.hpp"
#include "engine/render/storage/program_storage.hpp"
#include "engine/render/storage/program_warmer.hpp"
#include "engine/render/storage/target_storage.hpp"
#include "engine/render/storage/texture_storage.hpp"

namespace engine::render {

namespace detail {

// One item of the frame, as every camera draws it.
struct DrawPlan {
    const DrawItem* item = nullptr;
    const GpuMesh* mesh = nullptr;
    bool skinned = false;
    // Where the draw sorts: its world-space bounds, or a skinned one's first joint.
    Aabb world;
    // World-space bounds that hold every vertex, when known (not for a skin that does not
    // blend): only lights that reach them light the draw, and a camera that cannot see them
    // skips it.
    bool bounded = true;
    Aabb reach;
    AlphaMode alpha = AlphaMode::Opaque;
    uint32_t features = 0;  // of the program; kFog is added per camera
    size_t light_set = 0;   // index into FramePlan::light_sets
    size_t draw_offset = 0, material_offset = 0, material_size = 0, skin_offset = 0;
};

// How a camera reaches its target.
enum class ViewPath : uint8_t {
    Direct,   // the scene straight into the target (resolved into it when multisampled)
    Picture,  // the scene into a picture of its own, then the post passes into the target
};

struct ViewPlan {
    const CameraView* camera = nullptr;
    bool window = false;
    GLuint target_fbo = 0;
    bool target_srgb = false;
    glm::uvec2 target_size{0}, pos{0}, size{0};
    ViewPath path = ViewPath::Picture;
    bool flip = true;  // pictures and images store the top row first; the window does not
    bool hdr = false;
    GLenum format = GL_SRGB8_ALPHA8;
    uint32_t samples = 1;
    SceneTarget* scene = nullptr;  // none for a single-sampled direct draw
    GLuint scene_fbo = 0;          // what the scene is drawn into
    ViewBlock view{};
    size_t view_offset = 0;
    struct Queued {
        size_t draw = 0;  // index into FramePlan::draws
        Program* program = nullptr;
        float key = 0.0f;  // opaque near to far, transparent far to near
    };
    std::vector<Queued> opaque, transparent;
    // Whether a sky around the camera covers every sample of the view, so that its colour is not
    // cleared, and the sky's draw (in `opaque`) where it is drawn first, as the background.
    bool covered = false;
    const Queued* background = nullptr;
    struct Pass {
        ShaderId shader = ShaderId::None;
        size_t block = 0;                  // offset of its uniform block
        const Program* program = nullptr;  // the variant for its values and what it reads
    };
    std::vector<Pass> passes;  // the full-screen passes drawn on their own
    // The full-screen pass folded into the last pass: its block's offset and size and its
    // #defines (the program depends on the last pass's features too).
    struct Fold {
        ShaderId shader = ShaderId::None;
        size_t block = 0, size = 0;
        std::vector<std::string> defines;
    };
    std::optional<Fold> fold;
};

struct FramePlan {
    const Frame* frame = nullptr;
    std::vector<DrawPlan> draws;
    std::vector<ViewPlan> views;
    std::vector<std::vector<uint16_t>> light_sets;  // point-light indices; [0] is empty
    std::vector<size_t> light_offsets;
    // By index into the frame's items: whether a camera queued the item (on its layers and not
    // culled).
    std::vector<uint8_t> seen;
};

}  // namespace detail

struct Renderer::State {
    State()
        : programs([this](const std::string& label, const std::string& message) {
              report(label, message);
          }) {}

    ErrorHandler handler;
    std::optional<std::string> stopped;
    // Reports a render error to the handler; true when rendering goes on.
    bool report(const std::string& label, const std::string& message);

    detail::TextureStorage textures;
    detail::MeshStorage meshes;
    detail::ProgramStorage programs;
    detail::TargetStorage targets;
    detail::CaptureStorage captures;
    detail::UniformArena uniforms;
    detail::DrawState gl;
    detail::GpuTimers timers;
    detail::ProgramWarmer warmer;
    GLuint empty_vao = 0;
    GLint max_samples = 4;
    bool packed_float = false;    // GL_R11F_G11F_B10F can be drawn into
    bool can_invalidate = false;  // glInvalidateFramebuffer exists
    // The window's framebuffer: whether it encodes sRGB itself, and its colour format for
    // resolving a multisampled scene into it (0: not known yet).
    bool window_srgb = false;
    GLenum window_format = 0;

    uint64_t frame_number = 0;
    GLenum last_gl_error = GL_NO_ERROR;
    FrameStats stats;
    detail::FramePlan plan;

    Result<> check_stopped() const { return stopped ? Result<>(Error(*stopped)) : Result<>(); }
};

namespace detail {

// The phases of a frame, in order (passes/*.cpp).
void create_views(Renderer::State& s, const Frame& frame);
void specialize(Renderer::State& s);
void prepare_views(Renderer::State& s);
void queue_draws(Renderer::State& s);
void sort_draws(Renderer::State& s);
void prepare_blocks(Renderer::State& s);
Result<> render_views(Renderer::State& s);

// The view's sky, once its draws are in their order: `covered` and `background`.
void find_cover(Renderer::State& s, ViewPlan& v);

// The passes of one camera.
void draw_scene(Renderer::State& s, const ViewPlan& v);
// The state of each of the view's draws that the driver's code depends on, for the warmer.
void warm_draws_of(Renderer::State& s, const ViewPlan& v, std::vector<WarmDraw>& out);
void resolve_scene(Renderer::State& s, const ViewPlan& v);
// The camera's linear picture as the passes after the scene read it: a texture, or with more
// than one sample a multisampled one whose readers average the samples of each texel.
struct Source {
    GLuint texture = 0;
    uint32_t samples = 1;
    Source() = default;
    Source(GLuint t, uint32_t n = 1) : texture(t), samples(n) {}
};
struct BloomResult {
    GLuint texture = 0;
    float norm = 1.0f;
    glm::uvec2 size{0};  // of the texture
};
// The picture after the camera's custom passes: the last one's, or the source when none ran.
Source run_custom_passes(Renderer::State& s, const ViewPlan& v, Source source);
BloomResult run_bloom(Renderer::State& s, const ViewPlan& v, Source source);
void run_final(Renderer::State& s, const ViewPlan& v, Source source, BloomResult bloom);
void draw_fullscreen(Renderer::State& s, const Program& p, Source source, bool flip_y);
void bind_view_target(Renderer::State& s, const ViewPlan& v);

}  // namespace detail

}  // namespace engine::render
