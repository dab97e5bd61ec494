// Running the sound server's tool: the one place that starts another program. The tool is
// started directly with an argument vector (no shell reads a command line), its standard output
// read through a pipe, on a worker thread, so that a tool that hangs never holds the game longer
// than the time-out; at the time-out the tool is killed.
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "output/output.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;
#endif

namespace vorl::output {

namespace {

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

#ifdef _WIN32
// Systems without POSIX process spawning have no such tool: no list, the system default alone.
std::optional<std::string> run_blocking(const std::vector<std::string>&,
                                        std::chrono::steady_clock::time_point) {
    return std::nullopt;
}
#else
// The environment of this process with LC_ALL set to "C" (any LC_ALL of its own replaced).
std::vector<std::string> tool_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    env.emplace_back("LC_ALL=C");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (auto& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

// Starts "pactl" with the arguments, reads its standard output until it closes or the deadline
// passes (then kills it), and waits for it to end. Nothing unless it ran and exited with 0.
std::optional<std::string> run_blocking(const std::vector<std::string>& args,
                                        std::chrono::steady_clock::time_point deadline) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> argv_words = {"pactl"};
    argv_words.insert(argv_words.end(), args.begin(), args.end());
    std::vector<std::string> env_words = tool_environment();
    std::vector<char*> argv = pointers(argv_words);
    std::vector<char*> envp = pointers(env_words);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "pactl", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    bool timed_out = false;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = true;  // the deadline passed, or the pipe cannot be waited on
            break;
        }
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return valid_utf8(out);
}
#endif

}  // namespace

std::optional<std::string> run_pactl(const std::vector<std::string>& args,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto result = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> done = result->get_future();
    // The worker kills the tool at the deadline itself, so it ends soon after it even when the
    // caller has stopped waiting.
    std::thread([args, deadline, result] {
        result->set_value(run_blocking(args, deadline));
    }).detach();
    if (done.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return done.get();
}

}  // namespace vorl::output
