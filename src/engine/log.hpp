#pragma once
// Log lines go to standard error with a module prefix: "profile: saved". The lines a module is
// asked to print for the user or a calling script (progress, summaries) go to standard output
// through print(), with the same prefix when a module is named.
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

void set_log_level(LogLevel level);
// "debug", "info", "warn" or "error" (as VORL_LOG writes them), or nothing.
std::optional<LogLevel> parse_log_level(std::string_view text);
LogLevel log_level();
void log_line(LogLevel level, std::string_view module, std::string_view text);
void print_line(std::string_view module, std::string_view text);
// One whole line on standard error whatever the log level (the probes' reports).
void report_line(std::string_view text);

// While a capture is set on a thread, that thread's lines go into it instead: systems running
// side by side keep their lines, and the schedule writes them out in schedule order.
struct LogCapture {
    std::string err;  // for standard error
    std::string out;  // for standard output
};
void capture_log_lines(LogCapture* capture);
void write_captured(const LogCapture& capture);

// str(a, b, c): concatenates anything that streams.
template <class... A>
std::string str(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
}

template <class... A>
void info(std::string_view module, const A&... a) {
    if (log_level() <= LogLevel::Info) log_line(LogLevel::Info, module, str(a...));
}
template <class... A>
void warn(std::string_view module, const A&... a) {
    if (log_level() <= LogLevel::Warn) log_line(LogLevel::Warn, module, str(a...));
}
template <class... A>
void error(std::string_view module, const A&... a) {
    log_line(LogLevel::Error, module, str(a...));
}
template <class... A>
void print(std::string_view module, const A&... a) {
    print_line(module, str(a...));
}
template <class... A>
void debug(std::string_view module, const A&... a) {
    if (log_level() <= LogLevel::Debug) log_line(LogLevel::Debug, module, str(a...));
}

}  // namespace engine
