#pragma once
// GL programs: built once per variant (the #defines of the features a draw or pass uses) and
// kept with their uniform locations, looked up once at link time. A build failure is reported
// once with the program's label and the variant is not tried again.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/detail/gl.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/renderer.hpp"

namespace engine::render::detail {

struct Program {
    GLuint id = 0;
    GLint material_block_size = 0;
    std::vector<std::pair<std::string, GLint>> uniforms;  // the plain uniforms

    GLint uniform(std::string_view name) const;
};

// Features of the standard material's program, each a #define of standard.frag.
enum StandardFeature : uint32_t {
    kSkinned = 1u << 0,
    kUnlit = 1u << 1,
    kAlphaMask = 1u << 2,
    kDoubleSided = 1u << 3,
    kFog = 1u << 4,
    kPointLights = 1u << 5,
    kSuns = 1u << 6,
    kBaseTexture = 1u << 7,
    kEmissive = 1u << 8,
    kEmissiveTexture = 1u << 9,
    kVertexColors = 1u << 10,
    kAlphaModeShift = 11,  // three bits: the AlphaMode
    // With kPointLights: exactly one reaches the draw, so its loop has a known count (on a
    // software rasteriser a loop over the lights costs about as much as the light's maths).
    kOnePointLight = 1u << 14,
};

// Features of the camera's last HDR pass (final.frag); the tonemapping curve rides along.
enum FinalFeature : uint32_t {
    kBloom = 1u << 0,
    kAberration = 1u << 1,
    kVignette = 1u << 2,
    kSharpen = 1u << 3,
    kEncodeSrgb = 1u << 4,
    kCurveShift = 5,    // three bits: the Tonemapping
    kSamplesShift = 8,  // three bits: the sample count of a picture read in place (0: none)
    // The bloom added and the vignette's darkening read from a small picture of them (kOverlay),
    // which kOverlayPass draws (with kBloom and kVignette) from the bloom's first level.
    kOverlay = 1u << 12,
    kOverlayPass = 1u << 13,
};

// Compiles and links a vertex and a fragment source; the error names the failing stage.
Result<GLuint> link_program(const std::string& vertex, const std::string& fragment);

class ProgramStorage {
public:
    using Report = std::function<void(const std::string& label, const std::string& message)>;
    explicit ProgramStorage(Report report) : report_(std::move(report)) {}
    void release();

    // Programs of this folder's own shaders. The last pass and bloom's first step may fold in a
    // custom full-screen pass (ShaderDesc::folded) with its #defines; none where the fold does not
    // build.
    Program* standard(uint32_t features);
    Program* final_pass(uint32_t features, ShaderId folded = ShaderId::None,
                        const std::vector<std::string>& defines = {});
    // With more than one sample, the variant that reads a multisampled picture in place; the
    // #defines are the folded pass's, or without one the program's own.
    Program* fullscreen(const char* label, const char* file, uint32_t samples = 1,
                        ShaderId folded = ShaderId::None,
                        const std::vector<std::string>& defines = {});

    // Custom shaders: the desc's program with the features of a draw (kSkinned, kPointLights,
    // kOnePointLight, kFog: the camera has fog) and the material's own #defines.
    Result<ShaderId> create_custom(const ShaderDesc& desc);
    void destroy_custom(ShaderId id);
    const ShaderDesc* custom_desc(ShaderId id) const;
    Program* custom(ShaderId id, uint32_t features, const std::vector<std::string>& defines = {});

private:
    struct Entry {
        Program program;
        bool failed = false;
    };
    Program* cached(const std::string& key, const std::function<Result<Program>()>& build);
    // A folded pass's part of a program: its #defines and its text before the program's own.
    struct Fold {
        const ShaderDesc* desc = nullptr;
        std::string defines, text;
    };
    Fold fold(ShaderId folded, const std::vector<std::string>& defines) const;
    Result<Program> build(const std::string& label, const std::string& defines,
                          std::string_view vertex, std::string_view fragment, bool mesh,
                          const std::vector<std::string>& textures);
    Result<Program> link(const std::string& vertex, const std::string& fragment,
                         const std::vector<std::string>& textures);

    Report report_;
    std::string last_error_;
    std::unordered_map<std::string, Entry> programs_;
    std::unordered_map<uint32_t, ShaderDesc> customs_;
    uint32_t next_custom_ = 1;
};

}  // namespace engine::render::detail
