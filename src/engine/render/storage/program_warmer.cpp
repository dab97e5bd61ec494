/*
 * Makes each new draw state once ahead of the frame, on worker threads with GL contexts of their
 * own. warm() keeps the states it has not met, sorts them by program and posts them as a batch;
 * the workers in run() each take the draws of one program at a time and make them with the lock
 * released. The last worker to finish wakes warm(), which blocks until then. The batch, its cursor
 * and the counters change under mutex_, while seen_ and workers_ belong to the thread that calls
 * warm(). allow() has to come first, as without it no worker is started.
 */
#include "engine/render/storage/program_warmer.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/log.hpp"
#include "engine/render/storage/mesh_storage.hpp"

namespace engine::render::detail {

namespace {

// A worker's own GL objects: a small picture per format and sample count, a vertex array per set
// of inputs (one vertex, drawn as a triangle with no area), and one block of zeros for every
// uniform binding.
struct WorkerObjects {
    struct Picture {
        GLuint fbo = 0, color = 0, depth = 0;
    };
    // Framebuffers and vertex arrays are not shared between contexts, so each worker makes its own
    // at first need and keeps them until release().
    std::map<std::pair<GLenum, uint32_t>, Picture> pictures;
    std::map<uint32_t, GLuint> arrays;
    std::map<std::tuple<GLenum, uint32_t, uint32_t, uint32_t>, GLuint> textures;
    std::array<GLuint, kVertexInputs> buffers{};
    GLuint indices = 0, zeros = 0;

    void init() {
        glGenBuffers(GLsizei(buffers.size()), buffers.data());
        const std::array<float, 4> vertex{};  // every input's widest: four components
        for (GLuint b : buffers) {
            glBindBuffer(GL_ARRAY_BUFFER, b);
            glBufferData(GL_ARRAY_BUFFER, sizeof vertex, vertex.data(), GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &zeros);
        glBindBuffer(GL_UNIFORM_BUFFER, zeros);
        const std::vector<uint8_t> bytes(64 * 1024, 0);  // more than any block of the programs
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
        // Indexed bindings belong to the context, so each worker sets them itself, from 0 up to
        // and including kSkinBinding.
        for (GLuint binding = 0; binding <= kSkinBinding; ++binding)
            glBindBufferBase(GL_UNIFORM_BUFFER, binding, zeros);
    }

    void release() {
        for (auto& [key, p] : pictures) {
            glDeleteFramebuffers(1, &p.fbo);
            glDeleteRenderbuffers(1, &p.color);
            glDeleteRenderbuffers(1, &p.depth);
        }
        for (auto& [inputs, vao] : arrays) glDeleteVertexArrays(1, &vao);
        for (auto& [kind, texture] : textures) glDeleteTextures(1, &texture);
        glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
        glDeleteBuffers(1, &indices);
        glDeleteBuffers(1, &zeros);
    }

    void bind_picture(GLenum format, uint32_t samples) {
        Picture& p = pictures[{format, samples}];
        if (!p.fbo) {
            // A count of 1 is passed as 0, which GL defines as single-sampled; asking for 1 would
            // let the driver choose a multisampled store.
            const GLsizei n = samples > 1 ? GLsizei(samples) : 0;
            glGenRenderbuffers(1, &p.color);
            glBindRenderbuffer(GL_RENDERBUFFER, p.color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, 4, 4);
            glGenRenderbuffers(1, &p.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, p.depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, 4, 4);
            glGenFramebuffers(1, &p.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      p.color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      p.depth);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
        glViewport(0, 0, 4, 4);
    }

    void bind_inputs(uint32_t inputs) {
        GLuint& vao = arrays[inputs];
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            for (GLuint location = 0; location < kVertexInputs; ++location) {
                if (!(inputs & (1u << location))) continue;
                glBindBuffer(GL_ARRAY_BUFFER, buffers[location]);
                point_input(location);
            }
            if (!indices) {
                glGenBuffers(1, &indices);
                const uint32_t corners[3] = {0, 0, 0};
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
            }
            // The index buffer's binding is part of the vertex array's state, so the one buffer is
            // bound again for every new array, while that array is bound.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        }
        glBindVertexArray(vao);
    }

    GLuint texture_of(const WarmDraw::Unit& u) {
        GLuint& t = textures[{u.format, u.width, u.height, u.levels}];
        if (!t) {
            const bool wide = u.format == GL_RGBA16F || u.format == GL_RGBA32F;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            // Each level halves the size and stops at 1: 8x2 with three levels gives 8x2, 4x1 and
            // 2x1. No pixels are given, as a triangle without area reads none.
            for (uint32_t level = 0; level < u.levels; ++level)
                glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(u.format),
                             GLsizei(std::max(u.width >> level, 1u)),
                             GLsizei(std::max(u.height >> level, 1u)), 0, GL_RGBA,
                             wide ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
            // Without this limit GL expects the chain down to 1x1, and a texture with fewer levels
            // would count as incomplete under a mipmapped filter.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(u.levels) - 1);
        }
        return t;
    }

    // The draw in the draw's state, as the scene pass sets it.
    void draw(const WarmDraw& d) {
        bind_picture(d.format, d.samples);
        glEnable(GL_FRAMEBUFFER_SRGB);
        if (d.background) {
            // With the depth test off GL writes no depth either, whatever d.depth_write says.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_MULTISAMPLE);
        } else {
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_MULTISAMPLE);
        }
        glDepthFunc(GL_LESS);
        glDepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
        if (d.blend == 1) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        } else if (d.blend == 2) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        for (GLuint unit = 0; unit < d.units.size(); ++unit) {
            // The unit is selected first because texture_of() may bind a new texture while making
            // it, which then lands on this unit and not on one already set up.
            glActiveTexture(GL_TEXTURE0 + unit);
            const WarmDraw::Unit& u = d.units[unit];
            glBindTexture(GL_TEXTURE_2D, u.format ? texture_of(u) : 0);
            glBindSampler(unit, u.sampler);
        }
        glUseProgram(d.program);
        bind_inputs(d.inputs);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    }
};

}  // namespace

// stop_ is set under the lock so that a worker between its check and its sleep cannot miss it.
// Joining keeps the shared members alive until the last thread has left run().
ProgramWarmer::~ProgramWarmer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w->thread.join();
}

void ProgramWarmer::allow(MakeContext make, size_t count) {
    make_ = std::move(make);
    count_ = count;
}

// Runs on the thread that calls warm(), where the renderer's context is current for make_ to
// share. The first failure ends the loop, and the workers already started are kept.
void ProgramWarmer::start() {
    for (size_t i = 0; i < count_; ++i) {
        auto context = make_();
        if (!context) {
            if (workers_.empty())
                debug("render", "no workers to build programs: ", context.error().text);
            break;
        }
        auto w = std::make_unique<Worker>();
        w->context = std::move(*context);
        Worker* worker = w.get();
        workers_.push_back(std::move(w));
        worker->thread = std::thread([this, worker] { run(*worker); });
    }
    // From here count_ is what was really started. With 0, active() turns false and warm() returns
    // early, so a failed start is not repeated each frame.
    count_ = workers_.size();
}

void ProgramWarmer::run(Worker& worker) {
    const bool current = bool(worker.context->make_current());
    if (!current) warn("render", "a worker's shared context cannot be made current");
    WorkerObjects objects;
    if (current) objects.init();
    std::unique_lock lock(mutex_);
    for (;;) {
        // Comparing generations lets a worker join a batch once: one that starts late still sees
        // the new number, and one that finishes early does not enter the same batch again.
        wake_.wait(lock, [&] { return stop_ || worker.generation != generation_; });
        if (stop_) break;
        worker.generation = generation_;
        // The batch is sorted by program: each worker takes all the draws of one.
        while (next_ < batch_.size()) {
            // For programs 3, 3, 5, 5, 5 the first worker takes indices 0 and 1 and moves next_ to
            // 2; the next takes 2 to 4.
            const size_t first = next_;
            while (next_ < batch_.size() && batch_[next_].program == batch_[first].program) ++next_;
            const std::vector<WarmDraw> mine(batch_.begin() + std::ptrdiff_t(first),
                                             batch_.begin() + std::ptrdiff_t(next_));
            lock.unlock();
            if (current)
                for (const WarmDraw& d : mine) objects.draw(d);
            lock.lock();
            made_ += mine.size();
        }
        if (current) {
            lock.unlock();
            // busy_ is lowered only after the driver has finished, so warm() cannot return with
            // draws still under way. The lock is free meanwhile for the other workers.
            glFinish();
            lock.lock();
        }
        if (--busy_ == 0) done_.notify_all();
    }
    lock.unlock();
    if (current) objects.release();
    worker.context.reset();  // released on this thread, where it is current
}

void ProgramWarmer::warm(const std::vector<WarmDraw>& draws) {
    std::vector<WarmDraw> fresh;
    // A state is marked as seen even when it is not sent to the workers, because the frame's own
    // draw then builds its code. insert() also drops duplicates within one call.
    for (const WarmDraw& d : draws)
        if (seen_.insert(d).second) fresh.push_back(d);
    if (count_ == 0 || fresh.size() < 2) return;
    if (workers_.empty()) start();
    if (workers_.empty()) return;
    // What this context made (programs, texture pixels) is complete before the workers use it.
    glFinish();
    std::unique_lock lock(mutex_);
    std::sort(fresh.begin(), fresh.end());  // by program first
    // Batch, cursor, busy count and generation change under one lock, so a woken worker finds all
    // four in step.
    batch_ = std::move(fresh);
    next_ = 0;
    busy_ = workers_.size();
    ++generation_;
    wake_.notify_all();
    done_.wait(lock, [&] { return busy_ == 0; });
    batch_.clear();
}

}  // namespace engine::render::detail
