/*
 * Reads and writes whole files, with one implementation for Windows and one for other systems
 * behind the same functions. A read opens the file first and checks the open handle, so the type
 * and size tests concern the very file whose bytes are then copied in chunks. A write goes through
 * a fixed order: create the temporary file, fill it, flush, close, rename. Failures come back as
 * an Error naming the path, and small owner structs close the handle on every early return.
 */
#include "engine/file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace fs = std::filesystem;

// Picks the largest unit that divides the size exactly, so nothing is rounded: 1048576 gives "1
// MiB", 1572864 gives "1536 kiB" and 1536 stays "1536 bytes".
std::string size_text(std::uint64_t bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) return str(bytes / kMiB, " MiB");
    if (bytes >= 1024 && bytes % 1024 == 0) return str(bytes / 1024, " kiB");
    return str(bytes, bytes == 1 ? " byte" : " bytes");
}

namespace {

Error file_error(ErrorKind kind, const fs::path& path, std::string_view why) {
    return Error(kind, str(path.string(), ": ", why));
}

Error too_large(const fs::path& path, std::uint64_t cap) {
    return file_error(ErrorKind::InvalidInput, path, str("larger than ", size_text(cap)));
}

Error not_regular(const fs::path& path) {
    return file_error(ErrorKind::InvalidInput, path, "not a regular file");
}

}  // namespace

#ifdef _WIN32

namespace {

// FormatMessageA returns 0 when it has no text for the code, which leaves the string empty and
// selects the numeric fallback. The trailing full stop and line break are trimmed so that the text
// fits inside a longer message.
std::string system_text(DWORD code) {
    char buffer[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? str("system error ", code) : text;
}

// Owns one handle, with INVALID_HANDLE_VALUE meaning none. A copy would close the same handle
// twice, so it is used only as a local.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t cap) {
    Handle file;
    // Full sharing lets other processes write, rename or delete the file meanwhile, so the size
    // found below may be out of date by the time the bytes are read.
    file.h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return file_error(ErrorKind::NotFound, path, "no such file");
        // CreateFileW answers access denied for a folder opened this way; the extra test tells
        // that from a real permission failure.
        if (code == ERROR_ACCESS_DENIED && fs::is_directory(path)) return not_regular(path);
        return file_error(ErrorKind::Io, path, system_text(code));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return not_regular(path);
    // The size arrives in two 32-bit halves: high 1 and low 0 make 4 GiB.
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > cap) return too_large(path, cap);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_t(size));
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.h, chunk, sizeof chunk, &n, nullptr))
            return file_error(ErrorKind::Io, path, system_text(GetLastError()));
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) break;
        // Checked again before each append, because the file may have grown past the size measured
        // above.
        if (bytes.size() + n > cap) return too_large(path, cap);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

Result<> write_file_atomic(const fs::path& path, const fs::path& temp, std::string_view bytes) {
    // A target that does not exist yields INVALID_FILE_ATTRIBUTES and is accepted, since the
    // rename will create the name.
    const DWORD target = GetFileAttributesW(path.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY))
        return not_regular(path);

    Handle file;
    // The second attempt exists only for the case where the first one deleted a leftover; every
    // other failure returns at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // CREATE_NEW fails on anything at the name, a link included, and never follows it.
        file.h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file.h != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        const DWORD there = GetFileAttributesW(temp.c_str());
        const bool leftover = (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) &&
                              there != INVALID_FILE_ATTRIBUTES &&
                              !(there & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        if (attempt == 0 && leftover && DeleteFileW(temp.c_str())) continue;
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return file_error(ErrorKind::InvalidInput, temp,
                              "exists and is not a regular file; left alone");
        return file_error(ErrorKind::Io, temp, system_text(code));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so large content goes out in pieces of at most 1 GiB.
        const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(file.h, bytes.data() + done, want, &n, nullptr))
            return file_error(ErrorKind::Io, temp, system_text(GetLastError()));
        done += n;
    }
    // Flushed before the rename; otherwise a power loss could leave the final name on content that
    // never reached the disk.
    if (!FlushFileBuffers(file.h))
        return file_error(ErrorKind::Io, temp, system_text(GetLastError()));
    // The handle was opened without sharing, so the move would fail while it is open. Resetting
    // the field keeps the destructor from closing it a second time.
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return file_error(ErrorKind::Io, path, system_text(GetLastError()));
    return {};
}

#else

namespace {

// Owns one descriptor. Empty is -1 because 0 is a valid descriptor.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A single write may accept only part of the bytes, so the loop goes on from `done`. An
// interrupted call has written nothing and is repeated.
Result<> write_all(int fd, const fs::path& path, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file_error(ErrorKind::Io, path, std::strerror(errno));
        done += std::size_t(n);
    }
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t cap) {
    // Non-blocking, so that opening a pipe with no writer returns at once and is then refused.
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        // Saved at once, since later library calls may overwrite errno.
        const int err = errno;
        if (err == ENOENT) return file_error(ErrorKind::NotFound, path, std::strerror(err));
        return file_error(ErrorKind::Io, path, std::strerror(err));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return file_error(ErrorKind::Io, path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return not_regular(path);
    if (std::uint64_t(st.st_size) > cap) return too_large(path, cap);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file_error(ErrorKind::Io, path, std::strerror(errno));
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + std::size_t(n) > cap) return too_large(path, cap);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

Result<> write_file_atomic(const fs::path& path, const fs::path& temp, std::string_view bytes) {
    // stat follows links, so a link to a regular file passes; the rename later replaces the link
    // itself. A missing target makes stat fail and is accepted.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return not_regular(path);

    Fd file;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes creation fail on any existing name, even a dangling link. The mode is
        // narrowed by the process's umask.
        file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file.fd >= 0) break;
        const int err = errno;
        struct stat there {};
        // lstat looks at the name itself, so a link is never taken for a leftover and removed.
        const bool leftover =
            err == EEXIST && ::lstat(temp.c_str(), &there) == 0 && S_ISREG(there.st_mode);
        if (attempt == 0 && leftover && ::unlink(temp.c_str()) == 0) continue;
        if (err == EEXIST)
            return file_error(ErrorKind::InvalidInput, temp,
                              "exists and is not a regular file; left alone");
        return file_error(ErrorKind::Io, temp, std::strerror(err));
    }
    if (auto written = write_all(file.fd, temp, bytes); !written) return written;
    if (::fsync(file.fd) != 0) return file_error(ErrorKind::Io, temp, std::strerror(errno));
    // Ownership is given up before closing: even after a failed close the number may already
    // belong to another file, and the destructor must not close it again.
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return file_error(ErrorKind::Io, temp, std::strerror(errno));
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return file_error(ErrorKind::Io, path, std::strerror(errno));

    // The new name itself reaches the disk with its folder.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Fd folder;
    folder.fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a failure here is not reported.
    if (folder.fd >= 0) (void)::fsync(folder.fd);
    return {};
}

#endif

// No encoding check or line-ending conversion takes place, and zero bytes are kept.
Result<std::string> read_text_file(const fs::path& path, std::uint64_t cap) {
    auto bytes = read_file(path, cap);
    if (!bytes) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace engine
