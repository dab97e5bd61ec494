/*
 * Builds GL programs from shader text on demand and keeps them by key. Each kind of pass turns its
 * feature bits into #defines and a key, and cached() either finds the program or has it compiled,
 * linked, bound to its uniform blocks and given its texture units. Failures are kept too, so a
 * broken shader is reported once and then yields null. Custom shaders are held as descriptions,
 * from which programs are built for each set of features, either as passes of their own or folded
 * into a built-in one.
 */
#include "engine/render/storage/program_storage.hpp"

#include <algorithm>

#include "engine/embedded.hpp"
#include "engine/log.hpp"

namespace engine::render::detail {

namespace {

std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length includes the closing zero and is 0 when there is no log; at least one byte is
    // kept so the call below has somewhere to write. The trailing zeros and newlines are then cut
    // off.
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

Result<GLuint> compile_stage(GLenum type, const std::string& source) {
    const GLuint sh = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok) return sh;
    // The log belongs to the shader object, so it has to be read before the deletion.
    const std::string log = info_log(sh, false);
    glDeleteShader(sh);
    return Error(ErrorKind::InvalidInput, str(type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                                              " shader does not compile: ", log));
}

// The sharpening passes take neighbours from the pixel's 2x2 quad where fine derivatives exist.
constexpr const char* kFineDerivatives = "#extension GL_ARB_derivative_control : enable\n";
// The built-in full-screen passes that draw into the window encode sRGB by one function.
constexpr const char* kSrgbHelper = "#define SRGB_HELPER\n";

// Puts a stage's text together in the order GLSL needs: the version first, then the defines, so
// that the shared files and the body can test them.
std::string source(bool vertex, const std::string& defines, std::string_view body, bool mesh) {
    std::string s = "#version 330 core\n";
    s += vertex ? "#define VERTEX\n" : "#define FRAGMENT\n";
    // These may hold an #extension line, which has to come before any real code and so before the
    // shared files.
    s += defines;
    if (mesh) s += shader_file("common.glsl");
    if (!vertex) s += shader_file(mesh ? "mesh_inputs.glsl" : "fullscreen_inputs.glsl");
    // Restarts the count, so that compile messages give lines of the body itself, as source string
    // 1, and not of the joined text.
    s += "#line 1 1\n";
    s += body;
    return s;
}

// Version 330 shaders cannot state a block's binding in their text, so it is set after linking.
// Material and Params share one binding point; whichever the program has gives
// material_block_size.
void bind_blocks(Program& p) {
    const std::pair<const char*, GLuint> blocks[] = {
        {"View", kViewBinding},         {"Lights", kLightsBinding},   {"Draw", kDrawBinding},
        {"Material", kMaterialBinding}, {"Params", kMaterialBinding}, {"Skin", kSkinBinding}};
    for (const auto& [name, binding] : blocks) {
        const GLuint index = glGetUniformBlockIndex(p.id, name);
        // The program does not use this block, which is normal: the list covers every kind of
        // program.
        if (index == GL_INVALID_INDEX) continue;
        glUniformBlockBinding(p.id, index, binding);
        if (binding == kMaterialBinding)
            glGetActiveUniformBlockiv(p.id, index, GL_UNIFORM_BLOCK_DATA_SIZE,
                                      &p.material_block_size);
    }
}

// Every plain uniform's location, once, so that no pass asks GL for one per frame.
void find_uniforms(Program& p) {
    GLint count = 0, longest = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string name(size_t(std::max(longest, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, GLuint(i), GLsizei(name.size()), &length, &size, &type,
                           name.data());
        std::string n(name.data(), size_t(length));
        // GL reports an array by its first element. Cut down, "offsets[0]" is stored as "offsets",
        // the name a caller would pass to uniform().
        if (n.ends_with("[0]")) n.resize(n.size() - 3);
        const GLint location = glGetUniformLocation(p.id, n.c_str());
        // Members of uniform blocks are listed as active too but have location -1; they are left
        // out.
        if (location >= 0) p.uniforms.emplace_back(std::move(n), location);
    }
}

// The lines follow the table's order, so equal features give equal text; custom() relies on that,
// as the text is part of its key.
std::string defines_of(uint32_t features,
                       std::initializer_list<std::pair<uint32_t, const char*>> t) {
    std::string out;
    for (const auto& [bit, name] : t)
        if (features & bit) out += str("#define ", name, "\n");
    return out;
}

}  // namespace

std::string_view shader_file(std::string_view name) {
    return embedded::find_text(str("embedded://vorl/render/", name));
}

GLint Program::uniform(std::string_view name) const {
    for (const auto& [n, location] : uniforms)
        if (n == name) return location;
    // The same answer GL gives for an unknown name; glUniform calls ignore this location.
    return -1;
}

// Programs go, failed entries among them, but customs_ stays: a custom program asked for
// afterwards is built anew from its description.
void ProgramStorage::release() {
    for (auto& [key, e] : programs_) glDeleteProgram(e.program.id);
    programs_.clear();
}

Result<GLuint> link_program(const std::string& vertex, const std::string& fragment) {
    auto vs = compile_stage(GL_VERTEX_SHADER, vertex);
    if (!vs) return vs.error();
    auto fs = compile_stage(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        // The vertex stage did compile and nothing else refers to it, so it is freed here.
        glDeleteShader(*vs);
        return fs.error();
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, *vs);
    glAttachShader(id, *fs);
    glLinkProgram(id);
    // Both are still attached, so GL only marks them and frees them along with the program. Doing
    // it before the status check covers success and failure alike.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string text = str("program does not link: ", info_log(id, true));
        glDeleteProgram(id);
        return Error(ErrorKind::InvalidInput, text);
    }
    return id;
}

// Links the two stages and prepares the program for drawing: blocks bound, uniforms found, and
// each texture name tied to the unit of its place in `textures`. The program is left in use.
Result<Program> ProgramStorage::link(const std::string& vertex, const std::string& fragment,
                                     const std::vector<std::string>& textures) {
    auto id = link_program(vertex, fragment);
    if (!id) return id.error();
    Program p;
    p.id = *id;
    bind_blocks(p);
    find_uniforms(p);
    // glUniform1i writes to the program in use, so this has to come before the loop. For the last
    // pass, "screen" reads unit 0, "bloom_texture" 1 and "overlay_texture" 2.
    glUseProgram(p.id);
    for (size_t i = 0; i < textures.size(); ++i)
        if (const GLint loc = p.uniform(textures[i]); loc >= 0) glUniform1i(loc, GLint(i));
    return p;
}

Result<Program> ProgramStorage::build(const std::string& label, const std::string& defines,
                                      std::string_view vertex, std::string_view fragment, bool mesh,
                                      const std::vector<std::string>& textures) {
    auto p =
        link(source(true, defines, vertex, mesh), source(false, defines, fragment, mesh), textures);
    if (!p) {
        // Kept because cached() passes on only a null pointer; create_custom() takes the text from
        // here for its own error.
        last_error_ = p.error().text;
        report_(label, last_error_);
    }
    return p;
}

// Finds a program by key or makes it. The key has to cover everything that changes the program's
// text, since `make` is not run again for a key already stored.
Program* ProgramStorage::cached(const std::string& key,
                                const std::function<Result<Program>()>& make) {
    if (auto it = programs_.find(key); it != programs_.end())
        return it->second.failed ? nullptr : &it->second.program;
    Entry e;
    auto made = make();
    if (made)
        e.program = *made;
    else
        e.failed = true;
    // Stored even when it failed: otherwise a broken shader would be compiled and reported again
    // on each request.
    Entry& stored = programs_[key] = e;
    return stored.failed ? nullptr : &stored.program;
}

// The feature bits alone are the key, so every define below must follow from `f`.
Program* ProgramStorage::standard(uint32_t f) {
    return cached(str("standard/", f), [&] {
        std::string defines = defines_of(f, {{kSkinned, "SKINNED"},
                                             {kUnlit, "UNLIT"},
                                             {kAlphaMask, "ALPHA_MASK"},
                                             {kDoubleSided, "DOUBLE_SIDED"},
                                             {kFog, "FOG"},
                                             {kPointLights, "POINT_LIGHTS"},
                                             {kOnePointLight, "ONE_POINT_LIGHT"},
                                             {kSuns, "DIRECTIONAL_LIGHTS"},
                                             {kBaseTexture, "BASE_TEXTURE"},
                                             {kEmissive, "EMISSIVE"},
                                             {kEmissiveTexture, "EMISSIVE_TEXTURE"},
                                             {kVertexColors, "VERTEX_COLORS"}});
        // The alpha mode is a number in three bits, not a flag: bits 010 at the shift give
        // "#define ALPHA_MODE 2".
        defines += str("#define ALPHA_MODE ", (f >> kAlphaModeShift) & 7u, "\n");
        return build((f & kSkinned) ? "pbr_standard_skinned" : "pbr_standard", defines,
                     shader_file("mesh.vert"), shader_file("standard.frag"), true,
                     {"base_color_texture", "emissive_texture"});
    });
}

// Makes the text that goes ahead of a pass's own fragment code when a custom shader is folded into
// it. The #line marks number the folded text as source string 2 and return to 1 for the pass, so
// messages tell the two apart. `desc` is null both when no fold is asked for and when the shader
// is gone; callers tell these apart by `folded`.
ProgramStorage::Fold ProgramStorage::fold(ShaderId folded,
                                          const std::vector<std::string>& defs) const {
    Fold out;
    if (folded == ShaderId::None) return out;
    out.desc = custom_desc(folded);
    if (!out.desc) return out;
    out.defines = "#define FOLDED\n";
    for (const std::string& d : defs) out.defines += str("#define ", d, "\n");
    // The folded pass's text comes first, calling the program's scene(), declared for it.
    out.text = str("vec3 scene(vec2 at);\n#line 1 2\n", out.desc->fragment, "\n#line 1 1\n");
    return out;
}

Program* ProgramStorage::final_pass(uint32_t f, ShaderId folded,
                                    const std::vector<std::string>& defs) {
    const Fold fold = this->fold(folded, defs);
    // A fold was asked for but its shader no longer exists. Going on would build the plain pass in
    // its place.
    if (folded != ShaderId::None && !fold.desc) return nullptr;
    // A fold's key starts with its shader's id, so that destroy_custom() finds it. Shader 3 with
    // no features and no defs gives "custom/3/final/0/" followed by the FOLDED define.
    const std::string key = fold.desc
                                ? str("custom/", uint32_t(folded), "/final/", f, "/", fold.defines)
                                : str("final/", f);
    return cached(key, [&] {
        // The label names each feature by the word the renderer's error hook looks for; a fold
        // that does not build is the folded pass's fault, named by its own label.
        std::string label = "tonemapping";
        if (f & kOverlayPass) label += "+overlay";
        if (f & (kBloom | kOverlay)) label += "+bloom";
        if (f & kSharpen) label += "+contrast_adaptive_sharpening";
        if (f & (kAberration | kVignette | kOverlay)) label += "+postprocessing";
        // The sample count itself sits in three bits, so it goes up to 7. Both 0 and 1 mean a
        // single sample and give no SAMPLES define.
        const uint32_t samples = (f >> kSamplesShift) & 7u;
        if (samples > 1) label += "+msaa";
        if (fold.desc) label = fold.desc->label;
        std::string defines = defines_of(f, {{kBloom, "BLOOM"},
                                             {kAberration, "ABERRATION"},
                                             {kVignette, "VIGNETTE"},
                                             {kSharpen, "SHARPEN"},
                                             {kEncodeSrgb, "ENCODE_SRGB"},
                                             {kOverlay, "OVERLAY"},
                                             {kOverlayPass, "OVERLAY_PASS"}});
        defines += str("#define TONEMAP ", (f >> kCurveShift) & 7u, "\n");
        if (samples > 1) defines += str("#define SAMPLES ", samples, "\n");
        // Put after plain defines only: being a directive, it may still stand here, ahead of the
        // first real code.
        if (f & kSharpen) defines += kFineDerivatives;
        defines += kSrgbHelper;
        defines += fold.defines;
        return build(label, defines, shader_file("fullscreen.vert"),
                     fold.text + std::string(shader_file("final.frag")), false,
                     {"screen", "bloom_texture", "overlay_texture"});
    });
}

// Builds a built-in full-screen pass from `file`. The label serves reports alone and is not in the
// key, so calls that differ only in label share the program built first.
Program* ProgramStorage::fullscreen(const char* label, const char* file, uint32_t samples,
                                    ShaderId folded, const std::vector<std::string>& defs) {
    const Fold fold = this->fold(folded, defs);
    if (folded != ShaderId::None && !fold.desc) return nullptr;
    std::string own;  // the #defines of a program without a fold
    if (!fold.desc)
        for (const std::string& d : defs) own += str("#define ", d, "\n");
    // The defines are part of the key in both forms, since the same file with other defines is
    // another program.
    const std::string key = fold.desc ? str("custom/", uint32_t(folded), "/fullscreen/", file, "/",
                                            samples, "/", fold.defines)
                                      : str("fullscreen/", file, "/", samples, "/", own);
    return cached(key, [&] {
        std::string defines = samples > 1 ? str("#define SAMPLES ", samples, "\n") : "";
        defines += kFineDerivatives;
        defines += kSrgbHelper;
        defines += fold.desc ? fold.defines : own;
        return build(fold.desc ? fold.desc->label : std::string(label), defines,
                     shader_file("fullscreen.vert"), fold.text + std::string(shader_file(file)),
                     false, {"screen"});
    });
}

Result<ShaderId> ProgramStorage::create_custom(const ShaderDesc& given) {
    ShaderDesc desc = given;
    // The fragment is either the shader's text or the name of an embedded one, which is replaced
    // by its text here, so the later builds need no lookup.
    if (desc.fragment.starts_with("embedded://")) {
        const std::string_view text = embedded::find_text(desc.fragment);
        if (text.empty()) {
            const std::string message = str("no embedded shader ", desc.fragment);
            report_(desc.label, message);
            return not_found(message);
        }
        desc.fragment = std::string(text);
    }
    const uint32_t id = next_custom_++;
    // Has to be stored before the trial build: final_pass() and custom() look the description up
    // by id.
    customs_[id] = std::move(desc);
    // The plain program is built at once, so that a broken shader is refused here; a folded one
    // in the plainest last pass.
    const bool folded = customs_[id].folded;
    if (folded ? !final_pass(0, ShaderId(id)) : !custom(ShaderId(id), 0)) {
        // Takes back the description and the failed entry the trial left in the cache. The id is
        // used up all the same.
        destroy_custom(ShaderId(id));
        return Error(ErrorKind::InvalidInput, last_error_);
    }
    return ShaderId(id);
}

void ProgramStorage::destroy_custom(ShaderId id) {
    customs_.erase(uint32_t(id));
    // The closing slash matters: "custom/1/" does not match the keys of shader 12. Plain, folded
    // and full-screen uses all share this prefix, so all of them go, and pointers handed out for
    // them must no longer be used.
    const std::string prefix = str("custom/", uint32_t(id), "/");
    std::erase_if(programs_, [&](auto& kv) {
        if (!kv.first.starts_with(prefix)) return false;
        glDeleteProgram(kv.second.program.id);
        return true;
    });
}

const ShaderDesc* ProgramStorage::custom_desc(ShaderId id) const {
    auto it = customs_.find(uint32_t(id));
    return it == customs_.end() ? nullptr : &it->second;
}

// The program of a custom shader for the given features, or null when the shader is unknown or
// does not build. Only the four features listed reach the text, but all of `f` is in the key.
Program* ProgramStorage::custom(ShaderId id, uint32_t f, const std::vector<std::string>& defs) {
    const ShaderDesc* desc = custom_desc(id);
    if (!desc) return nullptr;
    std::string defines = defines_of(f, {{kSkinned, "SKINNED"},
                                         {kPointLights, "POINT_LIGHTS"},
                                         {kOnePointLight, "ONE_POINT_LIGHT"},
                                         {kFog, "FOG"}});
    for (const std::string& d : defs) defines += str("#define ", d, "\n");
    return cached(str("custom/", uint32_t(id), "/", f, "/", defines), [&] {
        if (desc->fullscreen) {
            // The pass's input takes unit 0, so a full-screen shader's own textures start at unit
            // 1; those of a mesh shader start at 0.
            std::vector<std::string> textures{"screen"};
            textures.insert(textures.end(), desc->textures.begin(), desc->textures.end());
            return build(desc->label, defines, shader_file("fullscreen.vert"), desc->fragment,
                         false, textures);
        }
        return build(desc->label, defines, shader_file("mesh.vert"), desc->fragment, true,
                     desc->textures);
    });
}

}  // namespace engine::render::detail
