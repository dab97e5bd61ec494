#include "engine/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::atomic<LogLevel> g_level{LogLevel::Info};
std::mutex g_mutex;
thread_local std::string* g_capture = nullptr;
}  // namespace

void capture_log_lines(std::string* buffer) {
    g_capture = buffer;
}

void write_log_text(std::string_view text) {
    if (text.empty()) return;
    std::lock_guard lock(g_mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void set_log_level(LogLevel level) {
    g_level = level;
}
LogLevel log_level() {
    return g_level;
}

void log_line(LogLevel level, std::string_view module, std::string_view text) {
    if (level < g_level.load()) return;
    if (g_capture) {
        if (!module.empty()) g_capture->append(module).append(": ");
        g_capture->append(text).push_back('\n');
        return;
    }
    std::lock_guard lock(g_mutex);
    if (!module.empty())
        std::fwrite(module.data(), 1, module.size(), stderr), std::fputs(": ", stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void report_line(std::string_view text) {
    std::lock_guard lock(g_mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace engine
