/*
 * Builds each line whole, then either appends it to the calling thread's capture or writes it to
 * its stream under one shared mutex. The level filter applies to log_line alone; print_line and
 * report_line pass at any level. Captured text stays in memory until the capture is handed to
 * write_captured.
 */
#include "engine/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::atomic<LogLevel> g_level{LogLevel::Info};
std::mutex g_mutex;
// Not owned: the capture must outlive its use on this thread. Null sends the thread's lines
// straight to the streams again.
thread_local LogCapture* g_capture = nullptr;

void append_line(std::string& to, std::string_view module, std::string_view text) {
    if (!module.empty()) to.append(module).append(": ");
    to.append(text).push_back('\n');
}

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}
}  // namespace

void capture_log_lines(LogCapture* capture) {
    g_capture = capture;
}

void write_captured(const LogCapture& capture) {
    if (capture.err.empty() && capture.out.empty()) return;
    // One lock spans both blocks, so no other line lands between them; the order of err lines
    // relative to out lines is not kept.
    std::lock_guard lock(g_mutex);
    write(stderr, capture.err);
    write(stdout, capture.out);
    if (!capture.out.empty()) std::fflush(stdout);
}

void set_log_level(LogLevel level) {
    g_level = level;
}
std::optional<LogLevel> parse_log_level(std::string_view text) {
    if (text == "debug") return LogLevel::Debug;
    if (text == "info") return LogLevel::Info;
    if (text == "warn") return LogLevel::Warn;
    if (text == "error") return LogLevel::Error;
    return std::nullopt;
}

LogLevel log_level() {
    return g_level;
}

void log_line(LogLevel level, std::string_view module, std::string_view text) {
    // Tested before the capture, so with Warn set an Info line is not captured either.
    if (level < g_level.load()) return;
    if (g_capture) return append_line(g_capture->err, module, text);
    std::string line;
    append_line(line, module, text);
    std::lock_guard lock(g_mutex);
    write(stderr, line);
}

void print_line(std::string_view module, std::string_view text) {
    if (g_capture) return append_line(g_capture->out, module, text);
    std::string line;
    append_line(line, module, text);
    std::lock_guard lock(g_mutex);
    write(stdout, line);
    std::fflush(stdout);
}

void report_line(std::string_view text) {
    if (g_capture) return append_line(g_capture->err, {}, text);
    std::string line;
    append_line(line, {}, text);
    std::lock_guard lock(g_mutex);
    write(stderr, line);
}

}  // namespace engine
