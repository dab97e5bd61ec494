/*
 * Turns game messages into bytes and back, with little-endian numbers and a kind byte at the front
 * of each payload. Most messages have one field list, a template run with Writer to encode and
 * with Reader to decode, so a change to a list changes both directions together. Reader keeps its
 * first failure and skips the fields after it; a decoder fills its message, cleans names and item
 * ids where it has them, and lets finish return either the message or the reason. split_frames and
 * queue_frame carry payloads over a byte stream behind a four-byte length, working on buffers the
 * caller owns.
 */
#include "net/wire.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "session/rules/rules.hpp"

namespace vorl::net {

namespace {

// The index is the code on the wire, so reordering the names changes what a peer sees. Index 0
// stands for no emote, which is why the search in emote_code starts at 1.
constexpr std::array<std::string_view, 7> kEmotes = {"",      "bow",   "wave", "cry",
                                                     "laugh", "dance", "taunt"};
// Stands for an empty slot in a look, so a part whose own value is 0xFFFF would be read back as no
// part.
constexpr std::uint16_t kNoPart = 0xFFFF;

template <class T>
std::optional<T> read_le(Cursor& c) {
    // A short read leaves the cursor where it was.
    if (c.rest.size() < sizeof(T)) {
        return std::nullopt;
    }
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The byte is widened to T before the shift; without that, a shift of 32 or more for a
        // 64-bit value would overrun int. Bytes 2C 01 read as a u16 give 0x2C | 0x01 << 8 = 300.
        v = static_cast<T>(v | static_cast<T>(static_cast<T>(c.rest[i]) << (8 * i)));
    }
    c.rest = c.rest.subspan(sizeof(T));
    return v;
}

template <class T>
void write_le(T v, Bytes& out) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::span<const std::uint8_t> s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        // n counts the continuation bytes that must follow the lead byte, and cp starts with the
        // lead byte's payload bits. For E2 82 AC, n is 2 and cp goes 0x2, 0x82, 0x20AC.
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, cp = b & 0x07u;
        } else {
            return false;
        }
        // The last continuation byte sits at i + n, so that index itself has to lie inside the
        // text.
        if (i + n >= s.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        // The smallest code point that needs n continuation bytes; anything lower is an overlong
        // form. C0 80 decodes to 0, which is below kMin[1] = 0x80, and is refused.
        constexpr std::array<std::uint32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

bool has_kind(std::span<const std::uint8_t> payload, Kind kind) {
    return !payload.empty() && payload[0] == static_cast<std::uint8_t>(kind);
}

Cursor after_kind(std::span<const std::uint8_t> payload) {
    // The payload must not be empty, since subspan(1) of an empty span is undefined; has_kind is
    // to be checked first.
    return Cursor{payload.subspan(1)};
}

std::size_t cut_at_boundary(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    // text[n] is the first byte left out. If it is a continuation byte, the cut would split a
    // character, so the cut moves back to that character's lead byte. With a limit of 255 and a
    // two-byte character at 254 and 255, n becomes 254.
    std::size_t n = limit;
    while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

void write_items(const std::vector<std::int32_t>& items, std::size_t limit, Bytes& out) {
    // The count travels in one byte, so a limit above 255 would write a count that disagrees with
    // the ids after it.
    const std::size_t n = std::min(items.size(), limit);
    write_u8(static_cast<std::uint8_t>(n), out);
    for (std::size_t i = 0; i < n; ++i) {
        write_i32(items[i], out);
    }
}

}  // namespace

std::optional<std::uint8_t> Cursor::u8() {
    return read_le<std::uint8_t>(*this);
}
std::optional<std::uint16_t> Cursor::u16() {
    return read_le<std::uint16_t>(*this);
}
std::optional<std::uint32_t> Cursor::u32() {
    return read_le<std::uint32_t>(*this);
}
std::optional<std::uint64_t> Cursor::u64() {
    return read_le<std::uint64_t>(*this);
}
std::optional<std::int32_t> Cursor::i32() {
    const auto v = u32();
    return v ? std::optional(static_cast<std::int32_t>(*v)) : std::nullopt;
}
std::optional<float> Cursor::f32() {
    const auto v = u32();
    return v ? std::optional(std::bit_cast<float>(*v)) : std::nullopt;
}
std::optional<float> Cursor::finite_f32() {
    const auto v = f32();
    // The four bytes are consumed even when the value is refused as infinite or NaN.
    return v && std::isfinite(*v) ? v : std::nullopt;
}
std::optional<std::span<const std::uint8_t>> Cursor::take(std::size_t n) {
    if (rest.size() < n) {
        return std::nullopt;
    }
    // The part is a view into the payload, not a copy, so it lasts no longer than the payload's
    // bytes.
    const auto part = rest.first(n);
    rest = rest.subspan(n);
    return part;
}

std::uint8_t emote_code(const std::optional<std::string>& emote) {
    if (!emote) {
        return 0;
    }
    for (std::size_t i = 1; i < kEmotes.size(); ++i) {
        if (*emote == kEmotes[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    // A text that is not in the table is sent as no emote.
    return 0;
}

std::optional<std::string> emote_text(std::uint8_t code) {
    if (code == 0 || code >= kEmotes.size()) {
        return std::nullopt;
    }
    return std::string(kEmotes[code]);
}

std::uint8_t team_code(const std::optional<game::Team>& team) {
    if (!team) {
        return 0;
    }
    switch (team->kind) {
        case game::Team::Kind::Red:
            return 1;
        case game::Team::Kind::Blue:
            return 2;
        case game::Team::Kind::Duel:
            // Duel numbers start at code 3, after none, red and blue, so duel 0 is 3 and duel 4 is
            // 7. The cap at 255 stops a high number from wrapping round into the codes for none,
            // red or blue.
            return static_cast<std::uint8_t>(std::min(team->number + 3, 255));
    }
    return 0;
}

std::optional<game::Team> team_from_code(std::uint8_t code) {
    switch (code) {
        case 0:
            return std::nullopt;
        case 1:
            return game::Team::red();
        case 2:
            return game::Team::blue();
        default:
            // Codes from 3 up are all duels, so no byte is refused here; 255 gives duel 252.
            return game::Team::duel(static_cast<std::uint8_t>(code - 3));
    }
}

void write_u8(std::uint8_t v, Bytes& out) {
    out.push_back(v);
}
void write_u16(std::uint16_t v, Bytes& out) {
    write_le(v, out);
}
void write_u32(std::uint32_t v, Bytes& out) {
    write_le(v, out);
}
void write_u64(std::uint64_t v, Bytes& out) {
    write_le(v, out);
}
void write_i32(std::int32_t v, Bytes& out) {
    write_le(static_cast<std::uint32_t>(v), out);
}
void write_f32(float v, Bytes& out) {
    write_le(std::bit_cast<std::uint32_t>(v), out);
}

void write_text(std::string_view text, Bytes& out) {
    // The length goes in one byte, so longer text is cut to at most 255 bytes, between characters,
    // and still passes the reader's UTF-8 check.
    const std::size_t n = cut_at_boundary(text, 255);
    write_u8(static_cast<std::uint8_t>(n), out);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void write_vec3(const glm::vec3& v, Bytes& out) {
    write_f32(v.x, out);
    write_f32(v.y, out);
    write_f32(v.z, out);
}

void write_look(const character::Look& look, Bytes& out) {
    // No counts are written: both ends rely on Look having the same number of parts and tints, so
    // resizing either array changes the format.
    for (const auto& part : look.parts) {
        write_u16(part.value_or(kNoPart), out);
    }
    for (const std::uint8_t tint : look.tints) {
        write_u8(tint, out);
    }
}

std::optional<std::string> read_text(Cursor& c) {
    const auto n = c.u8();
    if (!n) {
        return std::nullopt;
    }
    const auto bytes = c.take(*n);
    if (!bytes || !valid_utf8(*bytes)) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

std::optional<glm::vec3> read_vec3(Cursor& c) {
    // All three are read before any is checked, so with 12 bytes present the cursor moves past the
    // whole vector even if one number is not finite. Reader::vec3 relies on this function failing
    // for either cause and tells them apart itself.
    const auto x = c.finite_f32();
    const auto y = c.finite_f32();
    const auto z = c.finite_f32();
    if (!x || !y || !z) {
        return std::nullopt;
    }
    return glm::vec3(*x, *y, *z);
}

std::optional<character::Look> read_look(Cursor& c) {
    character::Look look;
    for (auto& part : look.parts) {
        const auto v = c.u16();
        if (!v) {
            return std::nullopt;
        }
        part = *v == kNoPart ? std::nullopt : std::optional<std::uint16_t>(*v);
    }
    for (auto& tint : look.tints) {
        const auto v = c.u8();
        if (!v) {
            return std::nullopt;
        }
        tint = *v;
    }
    return look;
}

std::optional<std::vector<std::int32_t>> read_item_ids(Cursor& c, std::size_t limit) {
    const auto count = c.u8();
    if (!count) {
        return std::nullopt;
    }
    std::vector<std::int32_t> ids;
    // Ids past the limit stay unread in the cursor, so a field after the list would start in the
    // wrong place. In a hello the list is the last field, and an introduction's limit of 255
    // cannot be exceeded by a one-byte count.
    const std::size_t n = std::min<std::size_t>(*count, limit);
    for (std::size_t i = 0; i < n; ++i) {
        const auto id = c.i32();
        if (!id) {
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
}

std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> read_pairs(Cursor& c,
                                                                             std::size_t count) {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = c.i32();
        const auto b = c.i32();
        if (!a || !b) {
            return std::nullopt;
        }
        pairs.emplace_back(*a, *b);
    }
    return pairs;
}

namespace {

// The encoders' side of the field lists below: writes each field in turn.
struct Writer {
    // Borrowed: the buffer must outlive the writer. encode_state uses this to refill one scratch
    // buffer through the same writer.
    Bytes& out;

    // The field names are ignored here; they are taken so that a field list can call Writer and
    // Reader in the same way.
    void u8(std::uint8_t v, const char*) { write_u8(v, out); }
    void u16(std::uint16_t v, const char*) { write_u16(v, out); }
    void u32(std::uint32_t v, const char*) { write_u32(v, out); }
    void u64(std::uint64_t v, const char*) { write_u64(v, out); }
    void real(float v, const char*) { write_f32(v, out); }
    void flag(bool v, const char*) { write_u8(v ? 1 : 0, out); }
    // Writes the same byte as flag; the two differ only in how Reader treats values other than 0
    // and 1.
    void one(bool v, const char*) { write_u8(v ? 1 : 0, out); }
    // Bools as the bits of one byte, the first the lowest.
    template <class... B>
    void bits(const char*, const B&... b) {
        // The fold runs left to right, one bit for each bool, so at most eight fit. With the first
        // and third set, v is 1 | 4 = 5.
        std::uint8_t v = 0;
        int bit = 0;
        ((v = static_cast<std::uint8_t>(v | (b ? 1 : 0) << bit++)), ...);
        write_u8(v, out);
    }
    void text(const std::string& v, const char*) { write_text(v, out); }
    void key(const std::string& v, const char*) { write_text(v, out); }
    void mode(std::uint8_t v, const char*) {
        // The mode travels as its name, not its index, so the two ends need to agree on names
        // only. An index outside the table is written as empty text.
        write_text(v < session::kModeNames.size() ? session::kModeNames[v] : std::string_view(),
                   out);
    }
    void vec3(const glm::vec3& v, const char*) { write_vec3(v, out); }
    void look(const character::Look& v, const char*) { write_look(v, out); }
    void items(const std::vector<std::int32_t>& v, std::size_t limit, const char*) {
        write_items(v, limit, out);
    }
    void pairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& v, const char*) {
        // Pairs past the 255th are dropped so that the count fits its byte.
        const std::size_t n = std::min<std::size_t>(v.size(), 255);
        write_u8(static_cast<std::uint8_t>(n), out);
        for (std::size_t i = 0; i < n; ++i) {
            write_i32(v[i].first, out);
            write_i32(v[i].second, out);
        }
    }
    void team(const std::optional<game::Team>& v, const char*) { write_u8(team_code(v), out); }
    void emote(const std::optional<std::string>& v, const char*) { write_u8(emote_code(v), out); }
};

// The decoders' side: reads each field in turn; the first that fails stops the rest and keeps
// why, naming the message and the field.
struct Reader {
    Cursor c;
    // Kept as a pointer, so it has to outlive the reader; the decoders pass string literals.
    const char* message;
    std::string why;  // empty while every field read

    bool ok() const { return why.empty(); }
    void fail(const char* field, std::string_view what) {
        // A later failure does not replace the first, which is the one that names the real cause.
        if (ok()) why = std::string(message) + ": " + field + " " + std::string(what);
    }
    template <class T, class V>
    void put(std::optional<V> got, T& to, const char* field, std::string_view what) {
        // After a failure the target keeps the value it had, so a half-read message holds defaults
        // in its remaining fields wherever they go through here.
        if (!ok()) return;
        if (got)
            to = static_cast<T>(*got);
        else
            fail(field, what);
    }

    // ok() is tested before the cursor is touched, so nothing more is consumed once a field has
    // failed.
    void u8(std::uint8_t& v, const char* f) { put(ok() ? c.u8() : std::nullopt, v, f, kShort); }
    void u16(std::uint16_t& v, const char* f) { put(ok() ? c.u16() : std::nullopt, v, f, kShort); }
    void u32(std::uint32_t& v, const char* f) { put(ok() ? c.u32() : std::nullopt, v, f, kShort); }
    void u64(std::uint64_t& v, const char* f) { put(ok() ? c.u64() : std::nullopt, v, f, kShort); }
    void real(float& v, const char* f) {
        if (!ok()) return;
        // Read raw rather than with finite_f32, so that missing bytes and a NaN or infinity get
        // different reasons.
        const auto raw = c.f32();
        if (!raw) return fail(f, kShort);
        put(std::isfinite(*raw) ? raw : std::nullopt, v, f, "is not a finite number");
    }
    void flag(bool& v, const char* f) {
        // Any byte but 0 counts as true, and a failed read leaves the flag false.
        std::uint8_t b = 0;
        u8(b, f);
        v = b != 0;
    }
    // True only for the byte 1.
    void one(bool& v, const char* f) {
        std::uint8_t b = 0;
        u8(b, f);
        v = b == 1;
    }
    template <class... B>
    void bits(const char* f, B&... b) {
        // A failed read leaves v at 0 and so clears all the bools. Bits beyond the last bool are
        // ignored.
        std::uint8_t v = 0;
        u8(v, f);
        int bit = 0;
        ((b = (v >> bit++ & 1) != 0), ...);
    }
    void text(std::string& v, const char* f) {
        if (!ok()) return;
        const auto n = c.u8();
        // A missing length byte and a length that runs past the payload both end as "cut short". A
        // length of 0 is valid and gives empty text.
        const auto bytes = n ? c.take(*n) : std::nullopt;
        if (!bytes) return fail(f, kShort);
        if (!valid_utf8(*bytes)) return fail(f, "is not UTF-8");
        v.assign(bytes->begin(), bytes->end());
    }
    void key(std::string& v, const char* f) {
        text(v, f);
        // text may have failed already, in which case v is not the received key and must not be
        // judged.
        if (ok() && !is_data_key(v)) fail(f, "\"" + v + "\" is not a data-set key");
    }
    void mode(std::uint8_t& v, const char* f) {
        std::string name;
        text(name, f);
        if (!ok()) return;
        // The name is turned back into this side's index into kModeNames; an unknown one fails the
        // message instead of falling back to a default mode.
        const auto it = std::find(session::kModeNames.begin(), session::kModeNames.end(), name);
        if (it == session::kModeNames.end()) return fail(f, "\"" + name + "\" is unknown");
        v = static_cast<std::uint8_t>(it - session::kModeNames.begin());
    }
    void vec3(glm::vec3& v, const char* f) {
        if (!ok()) return;
        // read_vec3 gives no cause, so the size beforehand decides: under 12 bytes, three floats
        // of 4, the payload was short; otherwise a number was not finite.
        const std::size_t before = c.rest.size();
        const auto got = read_vec3(c);
        if (!got && before < 12) return fail(f, kShort);
        put(got, v, f, "is not finite");
    }
    void look(character::Look& v, const char* f) {
        // read_look fails for lack of bytes alone, so kShort is the right reason for each failure.
        put(ok() ? read_look(c) : std::nullopt, v, f, kShort);
    }
    void items(std::vector<std::int32_t>& v, std::size_t limit, const char* f) {
        if (!ok()) return;
        auto got = read_item_ids(c, limit);
        if (!got) return fail(f, kShort);
        v = std::move(*got);
    }
    void pairs(std::vector<std::pair<std::int32_t, std::int32_t>>& v, const char* f) {
        std::uint8_t n = 0;
        u8(n, f);
        if (!ok()) return;
        auto got = read_pairs(c, n);
        if (!got) return fail(f, kShort);
        v = std::move(*got);
    }
    void team(std::optional<game::Team>& v, const char* f) {
        std::uint8_t code = 0;
        u8(code, f);
        if (ok()) v = team_from_code(code);
    }
    void emote(std::optional<std::string>& v, const char* f) {
        std::uint8_t code = 0;
        u8(code, f);
        // A code outside the table becomes no emote and does not fail the message.
        if (ok()) v = emote_text(code);
    }

    static constexpr std::string_view kShort = "is cut short";
};

// The field lists: one order for each message, its encoder's and its decoder's. `M` is the
// message, const for the encoder.

template <class Io, class M>
void hello_fields(Io& io, M& h) {
    io.text(h.name, "name");
    io.flag(h.woman, "sex");
    io.look(h.look, "look");
    // Has to stay the last field, because read_item_ids leaves ids past the limit unread.
    io.items(h.items, kMaxHelloItems, "items");
}

template <class Io, class M>
void record_fields(Io& io, M& r) {
    // A record takes 66 bytes plus 8 for each ammo pair plus the bytes of its name: with two pairs
    // and a five-byte name that is 66 + 16 + 5 = 87. encode_state measures records one by one
    // because of these variable parts.
    io.u64(r.id, "id");
    io.vec3(r.position, "position");
    io.real(r.intent.move.x, "move x");
    io.real(r.intent.move.y, "move y");
    io.real(r.intent.yaw, "yaw");
    io.real(r.intent.pitch, "pitch");
    // The order fixes the bits: jump 1, fire 2, reload 4, guard 8, taunt 16, dead 32, dash 64. One
    // bit is free, and a new flag belongs at the end so that the others keep their places.
    io.bits("flags", r.intent.jump, r.intent.fire, r.intent.reload, r.intent.guard, r.intent.taunt,
            r.dead, r.intent.dash);
    io.emote(r.intent.emote, "emote");
    io.u8(r.hand, "hand");
    io.real(r.health, "health");
    io.real(r.armour, "armour");
    io.real(r.max_health, "max health");
    io.real(r.max_armour, "max armour");
    io.u32(r.kills, "kills");
    io.u32(r.deaths, "deaths");
    io.team(r.team, "team");
    io.pairs(r.ammo, "ammo");
    io.text(r.name, "name");
}

template <class Io, class M>
void welcome_fields(Io& io, M& w) {
    io.u64(w.id, "id");
    io.key(w.map, "map");
    io.mode(w.mode, "mode");
    io.u32(w.time_limit, "time limit");
    io.u32(w.kill_limit, "kill limit");
    io.real(w.respawn_delay, "respawn delay");
    io.real(w.protection, "protection");
    io.vec3(w.spawn, "spawn");
    io.real(w.yaw, "yaw");
}

template <class Io, class M>
void introduction_fields(Io& io, M& in) {
    io.u64(in.id, "id");
    // Read strictly, so a byte such as 2 gives false here, while the same byte in the flag below
    // gives true.
    io.one(in.person, "person");
    io.text(in.name, "name");
    io.flag(in.woman, "sex");
    io.look(in.look, "look");
    io.items(in.items, 255, "items");
    io.vec3(in.position, "position");
    io.real(in.yaw, "yaw");
    io.team(in.team, "team");
}

// The state's head; its records follow, each in the record's order.
template <class Io, class F, class C>
void state_head(Io& io, F& elapsed, C& count) {
    // encode_state patches the count by its offset, so a field added before it, or a change of its
    // width, has to be matched there.
    io.real(elapsed, "elapsed");
    io.u16(count, "count");
}

template <class Io, class M>
void kill_fields(Io& io, M& k) {
    io.u64(k.victim, "victim");
    io.u64(k.killer, "killer");
    io.u32(k.item, "item");
    io.flag(k.headshot, "headshot");
}

template <class Io, class M>
void wound_fields(Io& io, M& w) {
    io.u64(w.victim, "victim");
    io.u64(w.attacker, "attacker");
    io.real(w.health, "health");
    io.real(w.armour, "armour");
}

Bytes begin(Kind kind) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(kind), out);
    return out;
}

template <class M, class Fields>
Bytes encode(Kind kind, const M& m, Fields fields) {
    Bytes out = begin(kind);
    Writer w{out};
    // The callers pass a lambda because a field list is a template and cannot be passed by name; m
    // is const here, so the list's M is deduced const.
    fields(w, m);
    return out;
}

// A reader after the kind byte, or the refusal of a payload of another kind.
engine::Result<Reader> open(std::span<const std::uint8_t> payload, Kind kind, const char* name) {
    if (payload.empty()) return engine::invalid_data(std::string(name) + ": empty payload");
    // The kind is checked before any field is read, so a payload routed to the wrong decoder is
    // refused with the kind it really has.
    if (payload[0] != static_cast<std::uint8_t>(kind))
        return engine::invalid_data(std::string(name) + ": the payload's kind is " +
                                    std::to_string(payload[0]));
    return Reader{Cursor{payload.subspan(1)}, name, {}};
}

template <class M>
engine::Result<M> finish(const Reader& r, M m) {
    // Decoders fill and clean the message even after a failed read; this check is what keeps a
    // partial one from being returned. Bytes left over after the last field are not an error.
    if (!r.ok()) return engine::invalid_data(r.why);
    return m;
}

void record_sanitised(Record& r) {
    // Each axis is limited by itself, not the vector's length: (3.5, -0.2) becomes (1, -0.2), and
    // (1, 1) stays as it is.
    r.intent.move = {std::clamp(r.intent.move.x, -1.0f, 1.0f),
                     std::clamp(r.intent.move.y, -1.0f, 1.0f)};
    r.name = sanitise_name(r.name);
}

}  // namespace

Bytes encode_hello(const Hello& hello) {
    Bytes out = begin(Kind::Hello);
    // The magic and version come before the field list, at bytes 1 to 4 and 5 to 6, so
    // hello_header_ok can judge them without decoding the rest.
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    write_u16(kVersion, out);
    Writer w{out};
    hello_fields(w, hello);
    return out;
}

Bytes encode_record(const Record& record) {
    return encode(Kind::Record, record, [](Writer& w, const Record& r) { record_fields(w, r); });
}

Bytes encode_welcome(const Welcome& welcome) {
    return encode(Kind::Welcome, welcome,
                  [](Writer& w, const Welcome& m) { welcome_fields(w, m); });
}

Bytes encode_refusal(std::string_view reason) {
    Bytes out = begin(Kind::Refusal);
    write_text(reason, out);
    return out;
}

Bytes encode_introduction(const Introduction& intro) {
    return encode(Kind::Introduction, intro,
                  [](Writer& w, const Introduction& m) { introduction_fields(w, m); });
}

Bytes encode_removal(std::uint64_t id) {
    Bytes out = begin(Kind::Removal);
    Writer w{out};
    w.u64(id, "id");
    return out;
}

Bytes encode_state(const State& state) {
    Bytes out = begin(Kind::State);
    Writer w{out};
    // The head carries the count of records so far, 0; it is set once the records are in.
    const std::size_t count_at = out.size() + 4;
    std::uint16_t count = 0;
    state_head(w, state.elapsed, count);
    // Each record is encoded here first, so its size is known before it touches the payload and no
    // half record has to be taken back out.
    Bytes one;
    Writer each{one};
    for (const Record& r : state.records) {
        // The count is a u16, and one more record would wrap it to 0.
        if (count == 0xFFFF) {
            break;
        }
        one.clear();
        record_fields(each, r);
        // The first record that does not fit ends the state, even if a smaller one follows, so the
        // records sent are an unbroken run from the front of the list.
        if (out.size() + one.size() > kMaxPayload) {
            break;
        }
        out.insert(out.end(), one.begin(), one.end());
        ++count;
    }
    // Low byte first, matching write_u16: a count of 300 is stored as 2C 01.
    out[count_at] = static_cast<std::uint8_t>(count);
    out[count_at + 1] = static_cast<std::uint8_t>(count >> 8);
    return out;
}

Bytes encode_kill(const Kill& kill) {
    return encode(Kind::Kill, kill, [](Writer& w, const Kill& m) { kill_fields(w, m); });
}

Bytes encode_wound(const Wound& wound) {
    return encode(Kind::Wound, wound, [](Writer& w, const Wound& m) { wound_fields(w, m); });
}

bool hello_header_ok(std::span<const std::uint8_t> payload) {
    // Kind, four magic bytes and the two-byte version: 7 bytes before anything is compared.
    if (payload.size() < 7 || !has_kind(payload, Kind::Hello)) {
        return false;
    }
    if (std::memcmp(payload.data() + 1, kMagic.data(), kMagic.size()) != 0) {
        return false;
    }
    // Skips the kind and the four magic bytes to reach the version.
    Cursor c{payload.subspan(5)};
    return c.u16() == kVersion;
}

engine::Result<Hello> decode_hello(std::span<const std::uint8_t> payload) {
    if (!hello_header_ok(payload)) {
        return engine::invalid_data("hello: not a VorlNet " + std::to_string(kVersion) + " hello");
    }
    // Built by hand instead of with open, because the fields start after the 7-byte header rather
    // than after the kind byte.
    Reader r{Cursor{payload.subspan(7)}, "hello", {}};
    Hello h;
    hello_fields(r, h);
    h.name = sanitise_name(h.name);
    h.items = sanitise_items(std::move(h.items));
    return finish(r, std::move(h));
}

engine::Result<Record> decode_record(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Record, "record");
    if (!r) return r.error();
    Record m;
    record_fields(*r, m);
    record_sanitised(m);
    return finish(*r, std::move(m));
}

engine::Result<Welcome> decode_welcome(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Welcome, "welcome");
    if (!r) return r.error();
    Welcome m;
    welcome_fields(*r, m);
    return finish(*r, std::move(m));
}

std::string decode_refusal(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Refusal)) {
        return {};
    }
    Cursor c = after_kind(payload);
    // Empty text comes back for another kind, for unreadable text and for an empty reason alike,
    // so the caller cannot tell these apart.
    return read_text(c).value_or(std::string());
}

engine::Result<Introduction> decode_introduction(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Introduction, "introduction");
    if (!r) return r.error();
    Introduction m;
    introduction_fields(*r, m);
    m.name = sanitise_name(m.name);
    m.items = sanitise_items(std::move(m.items));
    return finish(*r, std::move(m));
}

engine::Result<std::uint64_t> decode_removal(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Removal, "removal");
    if (!r) return r.error();
    std::uint64_t id = 0;
    r->u64(id, "id");
    return finish(*r, id);
}

engine::Result<State> decode_state(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::State, "state");
    if (!r) return r.error();
    State s;
    std::uint16_t count = 0;
    state_head(*r, s.elapsed, count);
    // The count comes from the payload, so it only bounds the loop and reserves no memory; running
    // out of bytes stops it. One bad record refuses the whole state, those already read included.
    for (std::size_t i = 0; i < count && r->ok(); ++i) {
        Record one;
        record_fields(*r, one);
        record_sanitised(one);
        s.records.push_back(std::move(one));
    }
    return finish(*r, std::move(s));
}

engine::Result<Kill> decode_kill(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Kill, "kill");
    if (!r) return r.error();
    Kill m;
    kill_fields(*r, m);
    return finish(*r, m);
}

engine::Result<Wound> decode_wound(std::span<const std::uint8_t> payload) {
    auto r = open(payload, Kind::Wound, "wound");
    if (!r) return r.error();
    Wound m;
    wound_fields(*r, m);
    return finish(*r, m);
}

std::string sanitise_name(std::string_view name) {
    // Drops C0 and C1 controls and DEL; the input is valid UTF-8, so C1 controls are the two-byte
    // sequences C2 80 to C2 9F.
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (b < 0x20 || b == 0x7F) {
            continue;
        }
        // The bytes 80 to 9F cannot be dropped on their own, as they also end ordinary characters:
        // É is C3 89. Only after C2 do they make a control, and then both bytes go.
        if (b == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<std::uint8_t>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    // Trimming comes after the controls are gone, so a space that stood behind a leading tab is
    // trimmed too. Spaces inside the name stay, and a name of nothing but spaces becomes empty.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<std::int32_t> sanitise_items(std::vector<std::int32_t> items) {
    // Order and duplicates are kept.
    std::erase_if(items, [](std::int32_t id) { return id < 0; });
    return items;
}

bool is_data_key(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    for (const char ch : name) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Bytes of 0x80 and up pass, so names outside ASCII are allowed; only the capitals A to Z
        // are refused.
        if (b < 0x20 || b == 0x7F || ch == '\\' || (ch >= 'A' && ch <= 'Z')) {
            return false;
        }
    }
    std::size_t start = 0;
    // For "a/b" the segments are [0, 1) and [2, 3), then start is 4 and the loop ends. An empty
    // segment, as in "a//b", or a dot segment, as in "../b", refuses the key, so it cannot step
    // out of its directory.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::vector<Bytes> split_frames(Bytes& received, bool& closed) {
    std::vector<Bytes> frames;
    std::size_t at = 0;
    // at stays within received.size(), so the subtraction cannot wrap. From 02 00 00 00 AA BB 05
    // 00 00 00 comes one frame, AA BB; at is then 6, and the last four bytes wait for their
    // payload.
    while (received.size() - at >= 4) {
        const std::size_t len = static_cast<std::size_t>(received[at]) |
                                static_cast<std::size_t>(received[at + 1]) << 8 |
                                static_cast<std::size_t>(received[at + 2]) << 16 |
                                static_cast<std::size_t>(received[at + 3]) << 24;
        if (len > kMaxPayload) {
            // Past a bad length there is no way to find the next frame, so the stream is given up.
            // Frames split off before it are still returned, and the caller has to look at closed
            // as well.
            closed = true;
            break;
        }
        if (received.size() - at - 4 < len) {
            break;
        }
        const auto begin = received.begin() + static_cast<std::ptrdiff_t>(at + 4);
        frames.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(len));
        at += 4 + len;
    }
    // Done once at the end rather than for each frame, so the remaining bytes are moved down a
    // single time.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

bool queue_frame(Bytes& pending, bool& closed, std::span<const std::uint8_t> payload) {
    // An oversized payload is refused without closing, since the stream itself is still in order.
    if (closed || payload.size() > kMaxPayload) {
        return false;
    }
    // Tested before the frame is added, so pending can pass kMaxPending by up to one frame, 4 +
    // kMaxPayload bytes; the next call then closes the connection.
    if (pending.size() > kMaxPending) {
        closed = true;
        return false;
    }
    write_u32(static_cast<std::uint32_t>(payload.size()), pending);
    pending.insert(pending.end(), payload.begin(), payload.end());
    return true;
}

bool is_datagram(std::span<const std::uint8_t> datagram, std::string_view expected) {
    // The sizes are compared first, which keeps memcmp inside both buffers and refuses a datagram
    // that merely starts with the expected text.
    return datagram.size() == expected.size() &&
           std::memcmp(datagram.data(), expected.data(), expected.size()) == 0;
}

}  // namespace vorl::net
