#pragma once
// Log lines go to standard error with a module prefix: "profile: saved".
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

void set_log_level(LogLevel level);
LogLevel log_level();
void log_line(LogLevel level, std::string_view module, std::string_view text);
// One whole line on standard error whatever the log level (the probes' reports).
void report_line(std::string_view text);

// While a buffer is set on a thread, that thread's log lines go into it instead: systems running
// side by side keep their lines, and the schedule writes them out in schedule order.
void capture_log_lines(std::string* buffer);
// Writes captured lines as they are.
void write_log_text(std::string_view text);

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
void debug(std::string_view module, const A&... a) {
    if (log_level() <= LogLevel::Debug) log_line(LogLevel::Debug, module, str(a...));
}

}  // namespace engine
