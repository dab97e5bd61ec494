#pragma once
// The renderer in the ECS: components for meshes, materials, cameras and lights, the asset
// types, screenshot capture, and RenderPlugin, whose system draws the frame in Last from the
// entities' GlobalTransform and visibility.
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/app.hpp"
#include "engine/image/image.hpp"
#include "engine/render/context.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace engine::render {

using Mesh = MeshData;
using Image = image::Image;

// ---- assets ----

// The physically based (or unlit) material. A default image handle means "no texture".
struct StandardMaterial {
    glm::vec4 base_color{1.0f};  // linear RGBA
    Handle<Image> base_color_texture;
    glm::vec4 emissive{0.0f, 0.0f, 0.0f, 1.0f};
    Handle<Image> emissive_texture;
    float metallic = 0.0f;
    float perceptual_roughness = 0.5f;
    float reflectance = 0.5f;
    bool unlit = false;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
    CullMode cull_mode = CullMode::Back;
    bool fog_enabled = true;
    float depth_bias = 0.0f;
};

struct SkinnedMeshInverseBindposes {
    std::vector<glm::mat4> matrices;
};

// ---- components ----

struct Mesh3d {
    Handle<Mesh> mesh;
};

template <class M>
struct MeshMaterial3d {
    Handle<M> material;
};

// Joints are any entities; their GlobalTransform times the inverse bind pose skins the mesh.
struct SkinnedMesh {
    Handle<SkinnedMeshInverseBindposes> inverse_bindposes;
    std::vector<Entity> joints;
};

struct NoFrustumCulling {};

// Whether a camera drew the entity in the last frame drawn: it was on the camera's layers and
// not culled (a Batched copy: its batch was drawn). The renderer keeps it on every mesh entity
// from the entity's first frame on and writes it only when it changes; without a renderer no
// entity has one.
struct ViewVisibility {
    bool visible = false;
    friend bool operator==(ViewVisibility, ViewVisibility) = default;
};

struct RenderLayers {
    uint64_t mask = 1;  // layer 0
    static RenderLayers layer(unsigned n) { return {uint64_t(1) << (n & 63)}; }
    RenderLayers with(unsigned n) const { return {mask | (uint64_t(1) << (n & 63))}; }
};

// What the camera draws into: the window, or an image (8-bit RGBA, sRGB or not, or RGBA16F).
struct RenderTarget {
    std::optional<Handle<Image>> image;  // none: the window
    float scale_factor = 1.0f;
};

enum class ClearColorMode : uint8_t { Default, Custom, None };
struct ClearColorConfig {
    ClearColorMode mode = ClearColorMode::Default;
    glm::vec4 color{0.0f};  // for Custom, linear
};

struct Camera {
    bool is_active = true;
    int order = 0;
    std::optional<Viewport> viewport;
    ClearColorConfig clear_color;
    RenderTarget target;
    bool hdr = false;
};

// Marks a 3-D camera (Camera and Projection come with it in camera_3d()).
struct Camera3d {};

// The renderer does not use GPU-driven indirect drawing anyway; the marker is accepted.
struct NoIndirectDrawing {};

struct Msaa {
    uint32_t samples = 4;
};
struct Fxaa {};

struct Exposure {
    float ev100 = 9.7f;
};

// Point and directional lights take their position and direction from GlobalTransform
// (a directional light shines along its -Z).
struct PointLight {
    glm::vec3 color{1.0f};
    float intensity = 1000000.0f;  // lumens
    float range = 20.0f;
    float radius = 0.0f;
    bool shadows_enabled = false;
    bool affects_lightmapped_meshes = true;
};

struct DirectionalLight {
    glm::vec3 color{1.0f};
    float illuminance = 10000.0f;  // lux
    bool shadows_enabled = false;
};

// Also components on a camera: AmbientLight, Fog, Tonemapping, Bloom, ColorGrading, Projection,
// Smaa, ChromaticAberration, Vignette, ContrastAdaptiveSharpening (see frame.hpp). AmbientLight is
// also the resource used by cameras without their own.

// ---- resources ----

struct ClearColor {
    glm::vec4 color{0.169f, 0.169f, 0.169f, 1.0f};  // linear
};

// What the GPU takes, known once the renderer started: the render device's features.
struct RenderLimits {
    uint32_t max_texture_size = 4096;
    uint32_t max_samples = 4;
    bool packed_float_renderable = true;  // the 11/11/10-bit float colour format can be drawn into
};

// Set by the window layer while a window with a current GL context exists.
struct WindowSurface {
    uint32_t width = 0, height = 0;  // physical pixels
    std::function<void()> present;
    // Set by the window layer when what the window shows was lost (uncovered, resized): the
    // next frame is drawn whatever RedrawOnChange finds.
    bool damaged = false;
    // Set by the renderer each frame: the seconds the runner may wait for input before the
    // next frame, after a frame it left undrawn (0: go on at once).
    float wait = 0.0f;
};

// While present, the window is drawn only when its picture changes: a frame whose cameras,
// draws, lights, overlays (the UI) and GPU assets are those of the frame last drawn is neither
// drawn nor shown, and the runner waits for input until the next frame (one refresh, or
// 1 / max_rate). With `max_rate` above 0 a changed frame is drawn at most that many times a
// second. Screenshots and a damaged window are drawn at once. Off-screen runs ignore it.
struct RedrawOnChange {
    float max_rate = 0.0f;  // drawn frames a second at most; 0: every changed frame
};

// Called with the world when the renderer reports an error; returns what the renderer does.
using RenderErrorHook = std::function<ErrorPolicy(World&, const RenderError&)>;

// A custom material type M (an asset) tells the renderer, through these members:
//   static ShaderDesc shader();                     the fragment program, once per type
//   std::vector<uint8_t> uniforms() const;          its std140 block "Material"
//   std::vector<MaterialTexture> textures() const;  in the order of shader().textures
//   AlphaMode alpha_mode() const;                   optional, default Opaque
//   CullMode cull() const;                          optional, default Back
//   std::vector<std::string> shader_defs() const;   optional: #defines of its program variant
//   bool lightmapped() const;                       optional: only lights that may light
//                                                   lightmapped surfaces reach it
struct MaterialTexture {
    Handle<Image> image;
    std::optional<image::Sampler> sampler;  // none: the image's own
};

// The renderer's frame is a schedule of its own, run from Last by render_frame, in these ordered
// sets (probes put their own systems between them).
struct RenderSchedule {};
enum class RenderSet : uint8_t {
    ExtractCommands,  // the context made current, finished captures handed out
    PrepareAssets,    // changed meshes and images updated on the GPU
    PrepareMeshes,    // cameras, draw items and lights taken from the world (new assets uploaded)
    CreateViews,      // each camera's way to its target
    Specialize,       // the program and lights of every draw
    PrepareViews,     // view and light blocks
    Queue,            // what each camera sees
    PhaseSort,
    Prepare,      // uniform blocks
    Render,       // the cameras' passes, then the overlays (the UI)
    Cleanup,      // the frame ended: captures copied, GL errors reported
    PostCleanup,  // stats and pass timings kept, the window shown
};
inline constexpr size_t kRenderSetCount = 12;

// What the phases of one frame hand each other.
struct RenderWork {
    bool ready = false;  // the renderer's context is current
    Frame frame;
    std::vector<Entity> cameras;  // the entity of each of frame.cameras
    // Each entity extracted into frame.items with its item's index (a batch's copies share one).
    std::vector<std::pair<Entity, uint32_t>> item_of;
    Result<> drawn;
};

// The renderer and what it keeps of the assets it has uploaded.
struct RenderState {
    RenderState() = default;
    RenderState(RenderState&&) = default;
    RenderState& operator=(RenderState&&) = default;
    // Makes the context current so the renderer's GL objects go with the right context.
    ~RenderState();

    std::unique_ptr<GlContext> context;  // the headless one; none when drawing to a window
    std::unique_ptr<Renderer> renderer;
    RenderErrorHook on_error;
    std::unordered_map<uint64_t, MeshId> meshes;
    std::unordered_map<uint64_t, TextureId> textures;
    uint64_t mesh_events = 0, image_events = 0;
    uint64_t assets_changed = 0;  // meshes and images changed on the GPU so far
    // Extra steps of the frame: custom materials and full-screen passes.
    using SurfaceFn = std::function<bool(World&, Entity, RenderState&, Surface&)>;
    using PassFn = std::function<void(World&, Entity, RenderState&, CameraView&,
                                      std::vector<FullscreenPass>&)>;
    std::vector<SurfaceFn> surfaces;
    std::vector<PassFn> passes;
    // Drawn after the cameras and before the frame ends (captures include them): the UI pass.
    // `cameras` names the entity of each of frame.cameras.
    using OverlayFn = std::function<void(World&, RenderState&, const Frame& frame,
                                         const std::vector<Entity>& cameras)>;
    std::vector<OverlayFn> overlays;
    // Whether an overlay would draw what it drew in the last frame drawn (for RedrawOnChange).
    using OverlaySameFn = std::function<bool(World&)>;
    std::vector<OverlaySameFn> overlays_same;
    std::unordered_map<uint64_t, Entity> captures;  // capture id -> request entity
    FrameStats last_stats;
    // By entity index, while ViewVisibility is written: whether a camera draws the entity.
    std::vector<uint8_t> seen_entities;
    std::string last_error;  // of render(), logged once while it repeats
    // GPU pass timings go into the DiagnosticsStore as "render/<pass>/elapsed_gpu".
    bool gpu_timing = false;

    MeshId mesh(World& world, AssetId<Mesh> id);
    TextureId texture(World& world, AssetId<Image> id);
    TextureBinding binding(World& world, const Handle<Image>& h,
                           std::optional<image::Sampler> sampler = {});
};

// ---- screenshots ----

// A capture request: spawn an entity with it; after the frame is drawn its image's pixels are
// read back, `on_captured` gets them in a later frame (and ScreenshotCaptured is triggered on
// the entity), then the entity is despawned.
struct Screenshot {
    Handle<Image> image;
    std::function<void(const Image&)> on_captured;
};
struct ScreenshotCaptured {
    Image image;
};
// Marks a request whose copy is under way.
struct ScreenshotPending {
    uint64_t capture = 0;
};

// Saves as 8-bit RGB, PNG or JPEG by the extension; logs "Screenshot saved to <path>" or why not.
Result<> save_screenshot(const Image& image, const std::string& path);
std::function<void(const Image&)> save_to_disk(std::string path);

// ---- the plugin ----

struct RenderPlugin : Plugin {
    void build(App& app) override;
};

// The frame: runs RenderSchedule (asset uploads, the draw of every camera, captures). Last.
void render_frame(World& world);
// The set of render_frame in Last, after AssetSystems: what else runs in Last and touches the
// world orders itself against it.
struct RenderSystems {};

// Installs the hook that hears render errors (shader and framebuffer failures).
void set_render_error_hook(World& world, RenderErrorHook hook);

// A 3-D camera's components: Camera3d, Camera, Projection (perspective), Tonemapping none.
struct Camera3dBundle {
    Camera3d marker;
    Camera camera;
    Projection projection = Perspective{};
    Tonemapping tonemapping = Tonemapping::None;
};

template <class M>
struct MaterialPlugin : Plugin {
    void build(App& app) override {
        app.init_asset<M>();
        RenderState* state = app.world().resource_mut<RenderState>();
        if (!state || !state->renderer) {
            warn("render", "MaterialPlugin without a renderer: add RenderPlugin first");
            return;
        }
        auto shader = std::make_shared<std::optional<ShaderId>>();
        state->surfaces.push_back([shader](World& w, Entity e, RenderState& rs, Surface& out) {
            const auto* link = w.get<MeshMaterial3d<M>>(e);
            if (!link) return false;
            const Assets<M>* assets = w.resource<Assets<M>>();
            const M* material = assets ? assets->get(link->material) : nullptr;
            if (!material) return false;
            if (!*shader) {
                auto made = rs.renderer->create_shader(M::shader());
                *shader = made ? *made : ShaderId::None;
            }
            if (**shader == ShaderId::None) return false;
            CustomSurface s;
            s.shader = **shader;
            s.uniforms = material->uniforms();
            for (const MaterialTexture& t : material->textures())
                s.textures.push_back(rs.binding(w, t.image, t.sampler));
            if constexpr (requires { material->alpha_mode(); })
                s.alpha_mode = material->alpha_mode();
            if constexpr (requires { material->cull(); }) s.cull = material->cull();
            if constexpr (requires { material->shader_defs(); })
                s.defines = material->shader_defs();
            if constexpr (requires { material->lightmapped(); })
                s.lightmapped = material->lightmapped();
            out = std::move(s);
            return true;
        });
    }
};

// Draws a full-screen pass with `desc` (desc.fullscreen is set) for every camera that carries
// a C; the bytes of C are the pass's std140 block "Params". Shader errors name `desc.label`.
// A C with `std::vector<std::string> shader_defs() const` picks its program variant each frame.
template <class C>
void add_fullscreen_pass(App& app, ShaderDesc desc) {
    static_assert(std::is_trivially_copyable_v<C>, "the pass's block is the component's bytes");
    RenderState* state = app.world().resource_mut<RenderState>();
    if (!state || !state->renderer) {
        warn("render", "full-screen pass without a renderer: add RenderPlugin first");
        return;
    }
    desc.fullscreen = true;
    auto shader = std::make_shared<std::optional<ShaderId>>();
    state->passes.push_back([shader, desc](World& w, Entity e, RenderState& rs, CameraView&,
                                           std::vector<FullscreenPass>& out) {
        const C* values = w.get<C>(e);
        if (!values) return;
        if (!*shader) {
            auto made = rs.renderer->create_shader(desc);
            *shader = made ? *made : ShaderId::None;
        }
        if (**shader == ShaderId::None) return;
        FullscreenPass pass;
        pass.shader = **shader;
        pass.uniforms.resize(sizeof(C));
        std::memcpy(pass.uniforms.data(), values, sizeof(C));
        if constexpr (requires { values->shader_defs(); }) pass.defines = values->shader_defs();
        out.push_back(std::move(pass));
    });
}

}  // namespace engine::render
