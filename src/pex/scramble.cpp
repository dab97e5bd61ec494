/*
 * Reads and writes the archive layout. Reading starts at the end record, a fixed distance from the
 * end of the source, which says where the central directory is; read_directory decodes that,
 * checks each entry against its local header and notes where its data starts, and read_entry uses
 * the note to fetch, inflate and verify one entry. build writes in file order: header, name and
 * data per entry, then the directory, then the end record. Scrambling depends on the final file
 * offset, so a block is scrambled in place once it has been appended; entry data and the end
 * record stay plain.
 */
#include "pex/scramble.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/log.hpp"

namespace vorl::pex::layout {

namespace {

// Deflate cannot shrink data by more than about 1032 to 1; a recorded size beyond this bound
// is a lie, and must not size an allocation.
constexpr std::uint64_t kMaxRatio = 1032;
// A fixed allowance on top of the ratio: 5 packed bytes may claim up to 5 * 1032 + 1024 = 6184
// bytes.
constexpr std::uint64_t kRatioSlack = 1024;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kMadeBy = 20;
constexpr std::uint16_t kNeeded = 20;
constexpr std::uint16_t kDate = 0x0021;  // 1980-01-01: fixed, so the bytes stay the same

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Little-endian whatever the host's byte order. The casts keep p[3] << 24 out of signed int, where
// it could reach the sign bit.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Keeps only the low 16 bits of v, so callers must pass a value that fits.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

engine::Error bad(std::string_view label, std::string_view what) {
    return engine::invalid_data(engine::str("pex: ", label, ": ", what));
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
    // zlib takes a 32-bit length; feed big buffers in chunks.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // At most 1 GiB per call, which fits uInt; 2.5 GiB takes three calls.
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, bytes.data() + at, n);
        at += n;
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads and unscrambles `size` bytes at `offset`.
engine::Result<Bytes> read_scrambled(const Source& source, std::uint64_t offset, std::size_t size) {
    // Allocates before anything is read, so the caller has to bound `size` first: the callers here
    // pass a header size, a name length or a directory size already held against the file size.
    Bytes bytes(size);
    if (auto r = source.read_at(offset, bytes); !r) return r.error();
    scramble(bytes, offset);
    return bytes;
}

// Checks an entry's local header against its central record and finds where its data starts.
// Returns the reason the entry is unusable, or nullptr.
const char* check_local(const Source& source, const std::string& name, std::uint64_t header,
                        std::uint64_t data_end, Entry& entry) {
    // data_end is where the central directory starts; headers and data must lie before it.
    if (header + kLocalSize > data_end) return "local header outside the archive";
    auto fixed = read_scrambled(source, header, kLocalSize);
    if (!fixed) return "cannot read the local header";
    const std::uint8_t* p = fixed->data();
    if (u32(p) != kLocalSignature) return "bad local header signature";
    // The data start can only come from the local header, because its extra field may differ in
    // length from the one in the directory.
    const std::uint64_t name_size = u16(p + 26);
    const std::uint64_t extra_size = u16(p + 28);
    const std::uint64_t start = header + kLocalSize + name_size + extra_size;
    // The first test keeps the subtraction in the second from wrapping.
    if (start > data_end || entry.packed_size > data_end - start) {
        return "entry data outside the archive";
    }
    // Lengths are compared first, so std::equal below never runs past the end of `name`.
    if (name_size != name.size()) return "local header name differs from the directory";
    auto local_name = read_scrambled(source, header + kLocalSize, name.size());
    if (!local_name || !std::equal(local_name->begin(), local_name->end(), name.begin())) {
        return "local header name differs from the directory";
    }
    // Set only on success. An entry that failed has `damage` instead, and read_entry stops at that
    // before it uses the offset.
    entry.data_offset = start;
    return nullptr;
}

}  // namespace

void scramble(std::span<std::uint8_t> bytes, std::uint64_t offset) {
    // Uses the absolute offset, so any slice can be handled alone and gives the same bytes as the
    // whole. Offset 0 has key A5, offset 1 has C2 and offset 256 has A6.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key_at(offset + i);
}

engine::Result<> MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // Written as a subtraction so that a huge offset plus a length cannot wrap round and pass.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
        return engine::invalid_data("read past the end");
    }
    // An empty span may have a null data pointer, which memcpy must not be given.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return {};
}

engine::Result<std::vector<DirEntry>> read_directory(const Source& source, std::string_view label) {
    const std::uint64_t size = source.size();
    // Keeps the subtraction for end_at from wrapping.
    if (size < kEndSize) return bad(label, "too short to be an archive");
    if (size > 0xffffffffu) return bad(label, "larger than 4 GiB");

    const std::uint64_t end_at = size - kEndSize;
    Bytes end(kEndSize);
    if (auto r = source.read_at(end_at, end); !r) return bad(label, r.error().text);
    const std::uint8_t* e = end.data();
    // The comment has a fixed length of 4, so the record is looked for in one place only, with no
    // search backwards. The comment is "pex" and then the version byte.
    if (u32(e) != kEndSignature || u16(e + 20) != 4 || std::memcmp(e + 22, "pex", 3) != 0) {
        return bad(label, "no end record (not an archive)");
    }
    if (e[25] != kVersion) {
        return bad(label, engine::str("unsupported format version ", int{e[25]}));
    }
    const std::uint32_t count = u16(e + 10);
    const std::uint64_t dir_size = u32(e + 12);
    const std::uint64_t dir_at = u32(e + 16);
    if (u16(e + 4) != 0 || u16(e + 6) != 0 || u16(e + 8) != count) {
        return bad(label, "split archives are not supported");
    }
    // The directory sits right before the end record, so its bounds are fully checked here.
    if (dir_at > end_at || dir_size != end_at - dir_at) {
        return bad(label, "central directory outside the archive");
    }
    if (dir_size < std::uint64_t{count} * kCentralSize) {
        return bad(label, "central directory shorter than its entry count");
    }

    auto dir = read_scrambled(source, dir_at, dir_size);
    if (!dir) return bad(label, dir.error().text);

    std::vector<DirEntry> out;
    out.reserve(count);  // bounded: count * 46 <= dir_size <= file size
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // `at` never exceeds the directory's size, since it moves only past records whose full
        // length has been checked; the subtraction therefore cannot wrap.
        if (dir->size() - at < kCentralSize) return bad(label, "truncated central directory");
        const std::uint8_t* p = dir->data() + at;
        if (u32(p) != kCentralSignature) return bad(label, "bad central directory record");
        const std::size_t name_size = u16(p + 28);
        // Name, extra field and comment follow the fixed part. Only the name is kept, but all
        // three lengths are needed to find the next record.
        const std::size_t tail = name_size + u16(p + 30) + u16(p + 32);
        if (dir->size() - at - kCentralSize < tail) {
            return bad(label, "truncated central directory");
        }
        DirEntry d;
        d.name.assign(reinterpret_cast<const char*>(p + kCentralSize), name_size);
        const std::uint16_t flags = u16(p + 8);
        d.entry.method = u16(p + 10);
        d.entry.crc32 = u32(p + 16);
        d.entry.packed_size = u32(p + 20);
        d.entry.size = u32(p + 24);
        const std::uint64_t header = u32(p + 42);
        at += kCentralSize + tail;

        Entry& en = d.entry;
        // The first problem found becomes the entry's damage and the loop goes on, so one bad
        // entry does not hide the others. The sizes are judged before check_local reads anything
        // from the source.
        if (flags & kFlagEncrypted) {
            en.damage = "encrypted entries are not supported";
        } else if (en.method != 0 && en.method != 8) {
            en.damage = "unsupported compression method";
        } else if (en.method == 0 && en.size != en.packed_size) {
            // read_entry hands out stored data as it is, so the two sizes have to agree here.
            en.damage = "stored entry with differing sizes";
        } else if (en.method == 8 && en.size > en.packed_size * kMaxRatio + kRatioSlack) {
            // kMaxRatio has 64 bits, so the product does not wrap. read_entry later allocates by
            // this size.
            en.damage = "recorded size does not fit the packed data";
        } else {
            en.damage = check_local(source, d.name, header, dir_at, en);
        }
        out.push_back(std::move(d));
    }
    // Bytes left over after the last counted record mean that the count and the directory
    // disagree.
    if (at != dir->size()) return bad(label, "central directory size does not match its entries");
    return out;
}

engine::Result<Bytes> read_entry(const Source& source, const Entry& entry, std::string_view label) {
    if (entry.damage) return bad(label, entry.damage);
    Bytes packed(entry.packed_size);
    if (auto r = source.read_at(entry.data_offset, packed); !r) return bad(label, r.error().text);

    Bytes out;
    if (entry.method == 0) {
        out = std::move(packed);
    } else {
        // One spare byte tells data that inflates longer than recorded from data that fits.
        out.resize(std::size_t{entry.size} + 1);
        z_stream z{};
        // Negative window bits select raw deflate, which has no zlib header or checksum; the
        // CRC-32 below is what vouches for the content.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return bad(label, "cannot start inflating");
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // All input and output space is there, so one call must finish. With a recorded size of
        // 100 the buffer holds 101: a stream of 101 bytes ends with the wrong count, and a longer
        // one does not reach Z_STREAM_END.
        const int rc = inflate(&z, Z_FINISH);
        const std::uint64_t produced = z.total_out;
        // Called before the returns below, so that no error path leaves zlib's state allocated.
        inflateEnd(&z);
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) return bad(label, "bad deflate data");
        if (rc != Z_STREAM_END || produced != entry.size) {
            return bad(label, "inflated size does not match the recorded size");
        }
        // Drops the spare byte, which must not enter the CRC.
        out.resize(entry.size);
    }
    if (crc_of(out) != entry.crc32) return bad(label, "CRC-32 mismatch");
    return out;
}

engine::Result<Bytes> build(std::span<const PackEntry> entries) {
    if (entries.size() > kMaxEntries) return engine::Error("pex: more than 65535 entries");

    struct Record {
        std::uint32_t crc, packed, size, header;
        std::uint16_t method;
    };
    // Record i belongs to entries[i]; the directory pass below depends on the two running in step.
    std::vector<Record> records;
    records.reserve(entries.size());
    Bytes out;

    for (const PackEntry& pe : entries) {
        if (pe.name.empty() || pe.name.size() > 0xffff) {
            return engine::Error("pex: entry name empty or longer than 65535 bytes");
        }
        if (pe.data.size() > 0xffffffffu) {
            return engine::Error(engine::str("pex: ", pe.name, ": larger than 4 GiB"));
        }
        Bytes deflated(compressBound(static_cast<uLong>(pe.data.size())) + 16);
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        // zlib declares next_in without const by default, but deflate does not write through it.
        z.next_in = const_cast<std::uint8_t*>(pe.data.data());
        z.avail_in = static_cast<uInt>(pe.data.size());
        z.next_out = deflated.data();
        z.avail_out = static_cast<uInt>(deflated.size());
        const int rc = deflate(&z, Z_FINISH);
        deflated.resize(z.total_out);
        deflateEnd(&z);
        if (rc != Z_STREAM_END)
            return engine::Error(engine::str("pex: ", pe.name, ": deflate failed"));

        // Equal sizes are stored too. An empty file deflates to 2 bytes, so it is stored with 0.
        const bool store = deflated.size() >= pe.data.size();
        const Bytes& data = store ? pe.data : deflated;
        // Must be built before the header is appended: out.size() is at this point the offset of
        // the local header.
        const Record rec{crc_of(pe.data), static_cast<std::uint32_t>(data.size()),
                         static_cast<std::uint32_t>(pe.data.size()),
                         static_cast<std::uint32_t>(out.size()),
                         static_cast<std::uint16_t>(store ? 0 : 8)};

        const std::size_t header_at = out.size();
        put32(out, kLocalSignature);
        put16(out, kNeeded);
        put16(out, 0);
        put16(out, rec.method);
        put16(out, 0);
        put16(out, kDate);
        put32(out, rec.crc);
        put32(out, rec.packed);
        put32(out, rec.size);
        put16(out, static_cast<std::uint32_t>(pe.name.size()));
        put16(out, 0);
        out.insert(out.end(), pe.name.begin(), pe.name.end());
        // The span runs to the end of `out`, so this has to come after the name and before the
        // data, which read_entry expects plain.
        scramble(std::span(out).subspan(header_at), header_at);
        out.insert(out.end(), data.begin(), data.end());
        // Checked after each entry, so the next header offset still fits its 32-bit field.
        if (out.size() > 0xffffffffu - kEndSize)
            return engine::Error("pex: archive larger than 4 GiB");
        records.push_back(rec);
    }

    const std::size_t dir_at = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Record& rec = records[i];
        const std::string& name = entries[i].name;
        put32(out, kCentralSignature);
        put16(out, kMadeBy);
        put16(out, kNeeded);
        put16(out, 0);
        put16(out, rec.method);
        put16(out, 0);
        put16(out, kDate);
        put32(out, rec.crc);
        put32(out, rec.packed);
        put32(out, rec.size);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);  // extra
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, rec.header);
        out.insert(out.end(), name.begin(), name.end());
    }
    const std::size_t dir_size = out.size() - dir_at;
    // Done before the end record is appended, because the reader needs that record in plain form
    // to find the directory.
    scramble(std::span(out).subspan(dir_at), dir_at);
    if (out.size() > 0xffffffffu - kEndSize) return engine::Error("pex: archive larger than 4 GiB");

    const auto count = static_cast<std::uint32_t>(entries.size());
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    // Size and offset add up to the position of this end record, as read_directory demands.
    put32(out, static_cast<std::uint32_t>(dir_size));
    put32(out, static_cast<std::uint32_t>(dir_at));
    put16(out, 4);
    out.insert(out.end(), {'p', 'e', 'x', kVersion});
    return out;
}

}  // namespace vorl::pex::layout
