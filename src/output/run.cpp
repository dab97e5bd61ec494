// Running the sound server's tool: the one place that starts another program. It reads on a
// worker thread so that a tool that hangs never holds the game longer than the time-out.
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "output/output.hpp"

#ifdef _WIN32
#define VORL_POPEN _popen
#define VORL_PCLOSE _pclose
#else
#include <sys/wait.h>
#define VORL_POPEN popen
#define VORL_PCLOSE pclose
#endif

namespace vorl::output {

namespace {

// Single-quoted for the shell; the arguments are the program's own words.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Invalid UTF-8 sequences become U+FFFD.
std::string valid_utf8(const std::string& in) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
            const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= min[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::optional<std::string> run_blocking(const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string command = "set LC_ALL=C&& pactl";
    for (const auto& a : args) command += " \"" + a + "\"";
    command += " 2>NUL";
#else
    std::string command = "LC_ALL=C exec pactl";
    for (const auto& a : args) command += " " + quoted(a);
    command += " 2>/dev/null";
#endif
    std::FILE* pipe = VORL_POPEN(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    const int status = VORL_PCLOSE(pipe);
#ifdef _WIN32
    if (status != 0) return std::nullopt;
#else
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
#endif
    return valid_utf8(out);
}

}  // namespace

std::optional<std::string> run_pactl(const std::vector<std::string>& args,
                                     std::chrono::milliseconds timeout) {
    auto result = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> done = result->get_future();
    std::thread([args, result] { result->set_value(run_blocking(args)); }).detach();
    if (done.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return done.get();
}

}  // namespace vorl::output
