#pragma once
// The driver's code of programs, built ahead of the draws that need it on worker threads, each
// with a context of its own that shares the renderer's objects. A software rasteriser builds a
// program's code for the state of each draw (the picture's format and samples, the blending, the
// depth writes, the textures and samplers, the vertex inputs) when the draw is made: a draw made
// on a worker with that state leaves the code in the driver's shader cache, where the renderer's
// own draw then finds it. The workers of a frame run at once, so a frame that meets many new
// states waits for the longest build, not for their sum.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/render/context.hpp"
#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

// A context without a window sharing the objects of the EGL context current on this thread (none
// with another platform's context), to be made current on another thread.
Result<std::unique_ptr<GlContext>> share_current_context();

// The state of one draw, as far as the driver's code depends on it.
struct WarmDraw {
    GLuint program = 0;
    uint32_t inputs = 0;  // the mesh's vertex inputs, a bit per location
    GLenum format = 0;    // of the picture drawn into
    uint32_t samples = 1;
    uint8_t blend = 0;  // 0 none, 1 straight alpha, 2 premultiplied (DrawState::blend)
    bool depth_write = true;
    // Drawn first over every sample of the picture: no depth test, one coverage for the pixel.
    bool background = false;
    // Per texture unit: what the driver's code depends on of the texture (its format and size,
    // which give its levels) and the sampler; two draws that differ only in the textures' pixels
    // share their code.
    // The workers draw with textures of their own of that kind: a driver may keep per-context
    // records of a texture that are not safe to make from two threads at once.
    struct Unit {
        GLenum format = 0;  // none: nothing bound
        uint32_t width = 0, height = 0, levels = 1;
        GLuint sampler = 0;
        auto operator<=>(const Unit&) const = default;
    };
    std::array<Unit, 4> units{};

    auto operator<=>(const WarmDraw&) const = default;
};

class ProgramWarmer {
public:
    ProgramWarmer() = default;
    ~ProgramWarmer();
    ProgramWarmer(const ProgramWarmer&) = delete;
    ProgramWarmer& operator=(const ProgramWarmer&) = delete;

    using MakeContext = std::function<Result<std::unique_ptr<GlContext>>()>;
    // Up to `count` workers, each with a context from `make` made current on its own thread;
    // they start when the first frame has draws for them.
    void allow(MakeContext make, size_t count);
    bool active() const { return count_ > 0; }

    // The draws of a frame: those of a state not seen before are made on the workers, when there
    // are at least two of them (one is as quick made by the frame itself), and this returns when
    // all are made. The draws of one program are made by one worker, one after another. Needs the
    // renderer's context current and its objects complete.
    void warm(const std::vector<WarmDraw>& draws);
    // How many draws the workers have made.
    uint64_t made() const { return made_; }

private:
    struct Worker {
        std::unique_ptr<GlContext> context;
        std::thread thread;
        uint64_t generation = 0;
    };
    void start();
    void run(Worker& worker);

    MakeContext make_;
    size_t count_ = 0;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::set<WarmDraw> seen_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<WarmDraw> batch_;
    size_t next_ = 0, busy_ = 0;
    uint64_t generation_ = 0, made_ = 0;
    bool stop_ = false;
};

}  // namespace engine::render::detail
