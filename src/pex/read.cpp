/*
 * Turns a path into bytes by asking three places in a fixed order: the overlay, the loose files on
 * disk and the pack entries. The first place that knows the normalized key settles the answer,
 * even when that answer is an error. read_to_string goes through read, so text is traced and
 * looked up the same way, and then checks that it is UTF-8 and drops a byte order mark.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/file.hpp"
#include "engine/log.hpp"
#include "pex/index.hpp"
#include "pex/pex.hpp"

namespace vorl::pex {

namespace {

// Appends the path to the file named by VORL_TRACE, one line per read. The variable is read on
// every call; the lock keeps lines from several threads whole.
void trace(const std::string& path) {
    const char* file = std::getenv("VORL_TRACE");
    if (!file || !*file) return;
    static std::mutex lock;
    static bool warned = false;
    std::lock_guard<std::mutex> guard(lock);
    std::FILE* f = std::fopen(file, "ab");
    if (!f) {
        // Said once per process; opening is tried again on later calls, so tracing starts once the
        // file can be written.
        if (!warned) engine::warn("pex", "cannot write the trace file ", file);
        warned = true;
        return;
    }
    std::fwrite(path.data(), 1, path.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

engine::Result<Bytes> read_loose(const std::string& key, const std::filesystem::path& file) {
    auto bytes = engine::read_file(file, kMaxLooseBytes);
    if (!bytes) {
        // The error kind is passed on unchanged; only the text gains the key.
        return engine::Error(bytes.error().kind,
                             engine::str("pex: ", key, ": cannot read ", bytes.error().text));
    }
    return std::move(*bytes);
}

// Length of the UTF-8 sequence at s[i], or 0 when it is not a valid one (overlong forms,
// surrogates and code points above U+10FFFF are invalid).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        // ED A0 80 would decode to the surrogate U+D800; ending the range at 9F refuses it.
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // Must come before b(1), which does not check its index.
    if (s.size() - i < n) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (b(k) < 0x80 || b(k) > 0xbf) return 0;
    }
    return n;
}

}  // namespace

engine::Result<Bytes> read(const Index& index, std::string_view path) {
    const std::string key = normalize_path(path);
    trace(key);
    if (!index.data) return engine::not_found(key);
    const IndexData& d = *index.data;

    if (auto it = d.overlay.find(key); it != d.overlay.end()) {
        switch (it->second.kind) {
            case OverlayKind::NotInPacks:
                return engine::not_found(key + " is not in the downloaded packs");
            case OverlayKind::BrowserOnly:
                return engine::not_found(key + " is downloaded only by the browser build");
            case OverlayKind::Contents:
                // A null contents pointer reads as an empty file, not as an error.
                return it->second.contents ? *it->second.contents : Bytes{};
        }
    }
    // A loose file hides a pack entry of the same key; if reading it fails, the pack is not tried.
    if (auto it = d.loose.find(key); it != d.loose.end()) return read_loose(key, it->second);

    auto it = d.entries.find(key);
    if (it == d.entries.end()) return engine::not_found(key);
    const Entry& entry = it->second;
    // entry.archive indexes both sources and archives, so the two must stay in step.
    auto bytes = layout::read_entry(*d.sources[entry.archive], entry, key);
    if (!bytes) {
        bytes.error().text += " (in " + d.archives[entry.archive].file.string() + ")";
    }
    return bytes;
}

engine::Result<std::string> read_to_string(const Index& index, std::string_view path) {
    auto bytes = read(index, path);
    if (!bytes) return bytes.error();
    std::string text(bytes->begin(), bytes->end());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_sequence(text, i);
        if (n == 0) {
            return engine::invalid_data(engine::str(path, ": invalid UTF-8 at byte ", i));
        }
        i += n;
    }
    // Removed after the check, so a byte position in an error counts the mark too.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

}  // namespace vorl::pex
