#pragma once
// Time-elapsed queries around the passes of a frame, read back without waiting a few frames
// later: one figure per pass name and frame, in milliseconds (summed over the cameras).
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

class GpuTimers {
public:
    bool enabled = false;

    void release() {
        for (auto& f : pending_)
            for (auto& [name, q] : f) glDeleteQueries(1, &q);
        for (auto& [name, q] : current_) glDeleteQueries(1, &q);
        for (GLuint q : free_) glDeleteQueries(1, &q);
        pending_.clear();
        current_.clear();
        free_.clear();
    }
    // Starts timing `pass` (ending the pass timed before it).
    void begin(const char* pass) {
        if (!enabled) return;
        end();
        GLuint q = 0;
        if (free_.empty()) {
            glGenQueries(1, &q);
        } else {
            q = free_.back();
            free_.pop_back();
        }
        glBeginQuery(GL_TIME_ELAPSED, q);
        current_.emplace_back(pass, q);
        open_ = true;
    }
    void end() {
        if (!open_) return;
        glEndQuery(GL_TIME_ELAPSED);
        open_ = false;
    }
    void end_frame() {
        if (!enabled) return;
        end();
        if (!current_.empty()) pending_.push_back(std::move(current_));
        current_.clear();
    }
    // The frames whose queries have all finished, oldest first.
    std::vector<std::map<std::string, double>> collect() {
        std::vector<std::map<std::string, double>> out;
        while (!pending_.empty()) {
            auto& frame = pending_.front();
            GLint ready = 0;
            glGetQueryObjectiv(frame.back().second, GL_QUERY_RESULT_AVAILABLE, &ready);
            if (!ready) break;
            std::map<std::string, double> ms;
            for (auto& [name, q] : frame) {
                GLuint64 ns = 0;
                glGetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
                ms[name] += double(ns) / 1e6;
                free_.push_back(q);
            }
            out.push_back(std::move(ms));
            pending_.pop_front();
        }
        return out;
    }

private:
    using Frame = std::vector<std::pair<std::string, GLuint>>;
    Frame current_;
    std::deque<Frame> pending_;
    std::vector<GLuint> free_;
    bool open_ = false;
};

}  // namespace engine::render::detail
