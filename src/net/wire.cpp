#include "net/wire.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "session/rules/rules.hpp"

namespace vorl::net {

namespace {

constexpr std::array<std::string_view, 7> kEmotes = {"",      "bow",   "wave", "cry",
                                                     "laugh", "dance", "taunt"};
constexpr std::uint16_t kNoPart = 0xFFFF;

template <class T>
std::optional<T> read_le(Cursor& c) {
    if (c.rest.size() < sizeof(T)) {
        return std::nullopt;
    }
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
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
        if (i + n >= s.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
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
    return Cursor{payload.subspan(1)};
}

std::size_t cut_at_boundary(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t n = limit;
    while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

void write_items(const std::vector<std::int32_t>& items, std::size_t limit, Bytes& out) {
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
    return v && std::isfinite(*v) ? v : std::nullopt;
}
std::optional<std::span<const std::uint8_t>> Cursor::take(std::size_t n) {
    if (rest.size() < n) {
        return std::nullopt;
    }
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
    for (const auto& part : look.parts) {
        write_u16(part.value_or(kNoPart), out);
    }
    for (const std::uint8_t tint : look.tints) {
        write_u8(tint, out);
    }
}

void write_record(const Record& r, Bytes& out) {
    write_u64(r.id, out);
    write_vec3(r.position, out);
    write_f32(r.intent.move.x, out);
    write_f32(r.intent.move.y, out);
    write_f32(r.intent.yaw, out);
    write_f32(r.intent.pitch, out);
    const game::Intent& in = r.intent;
    write_u8(static_cast<std::uint8_t>(in.jump | in.fire << 1 | in.reload << 2 | in.guard << 3 |
                                       in.taunt << 4 | r.dead << 5 | in.dash << 6),
             out);
    write_u8(emote_code(in.emote), out);
    write_u8(r.hand, out);
    write_f32(r.health, out);
    write_f32(r.armour, out);
    write_f32(r.max_health, out);
    write_f32(r.max_armour, out);
    write_u32(r.kills, out);
    write_u32(r.deaths, out);
    write_u8(team_code(r.team), out);
    const std::size_t m = std::min<std::size_t>(r.ammo.size(), 255);
    write_u8(static_cast<std::uint8_t>(m), out);
    for (std::size_t i = 0; i < m; ++i) {
        write_i32(r.ammo[i].first, out);
        write_i32(r.ammo[i].second, out);
    }
    write_text(r.name, out);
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

std::optional<Record> read_record(Cursor& c) {
    Record r;
    const auto id = c.u64();
    const auto pos = read_vec3(c);
    const auto mx = c.finite_f32();
    const auto my = c.finite_f32();
    const auto yaw = c.finite_f32();
    const auto pitch = c.finite_f32();
    const auto flags = c.u8();
    const auto emote = c.u8();
    const auto hand = c.u8();
    const auto health = c.finite_f32();
    const auto armour = c.finite_f32();
    const auto max_health = c.finite_f32();
    const auto max_armour = c.finite_f32();
    const auto kills = c.u32();
    const auto deaths = c.u32();
    const auto team = c.u8();
    const auto m = c.u8();
    if (!id || !pos || !mx || !my || !yaw || !pitch || !flags || !emote || !hand || !health ||
        !armour || !max_health || !max_armour || !kills || !deaths || !team || !m) {
        return std::nullopt;
    }
    auto ammo = read_pairs(c, *m);
    auto name = ammo ? read_text(c) : std::nullopt;
    if (!name) {
        return std::nullopt;
    }
    r.id = *id;
    r.position = *pos;
    r.intent.move = {std::clamp(*mx, -1.0f, 1.0f), std::clamp(*my, -1.0f, 1.0f)};
    r.intent.yaw = *yaw;
    r.intent.pitch = *pitch;
    r.intent.jump = (*flags & 1) != 0;
    r.intent.fire = (*flags & 2) != 0;
    r.intent.reload = (*flags & 4) != 0;
    r.intent.guard = (*flags & 8) != 0;
    r.intent.taunt = (*flags & 16) != 0;
    r.dead = (*flags & 32) != 0;
    r.intent.dash = (*flags & 64) != 0;
    r.intent.emote = emote_text(*emote);
    r.hand = *hand;
    r.health = *health;
    r.armour = *armour;
    r.max_health = *max_health;
    r.max_armour = *max_armour;
    r.kills = *kills;
    r.deaths = *deaths;
    r.team = team_from_code(*team);
    r.ammo = std::move(*ammo);
    r.name = sanitise_name(*name);
    return r;
}

std::optional<Welcome> read_welcome(Cursor& c) {
    Welcome w;
    const auto id = c.u64();
    auto map = id ? read_text(c) : std::nullopt;
    const auto mode = map ? read_text(c) : std::nullopt;
    if (!mode || !is_data_key(*map)) {
        return std::nullopt;
    }
    const auto it = std::find(session::kModeNames.begin(), session::kModeNames.end(), *mode);
    const auto time_limit = c.u32();
    const auto kill_limit = c.u32();
    const auto respawn = c.finite_f32();
    const auto protection = c.finite_f32();
    const auto spawn = read_vec3(c);
    const auto yaw = c.finite_f32();
    if (it == session::kModeNames.end() || !time_limit || !kill_limit || !respawn || !protection ||
        !spawn || !yaw) {
        return std::nullopt;
    }
    w.id = *id;
    w.map = std::move(*map);
    w.mode = static_cast<std::uint8_t>(it - session::kModeNames.begin());
    w.time_limit = *time_limit;
    w.kill_limit = *kill_limit;
    w.respawn_delay = *respawn;
    w.protection = *protection;
    w.spawn = *spawn;
    w.yaw = *yaw;
    return w;
}

Bytes encode_hello(const Hello& hello) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Hello), out);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    write_u16(kVersion, out);
    write_text(hello.name, out);
    write_u8(hello.woman ? 1 : 0, out);
    write_look(hello.look, out);
    write_items(hello.items, kMaxHelloItems, out);
    return out;
}

Bytes encode_record(const Record& record) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Record), out);
    write_record(record, out);
    return out;
}

Bytes encode_welcome(const Welcome& w) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Welcome), out);
    write_u64(w.id, out);
    write_text(w.map, out);
    write_text(
        w.mode < session::kModeNames.size() ? session::kModeNames[w.mode] : std::string_view(),
        out);
    write_u32(w.time_limit, out);
    write_u32(w.kill_limit, out);
    write_f32(w.respawn_delay, out);
    write_f32(w.protection, out);
    write_vec3(w.spawn, out);
    write_f32(w.yaw, out);
    return out;
}

Bytes encode_refusal(std::string_view reason) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Refusal), out);
    write_text(reason, out);
    return out;
}

Bytes encode_introduction(const Introduction& in) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Introduction), out);
    write_u64(in.id, out);
    write_u8(in.person ? 1 : 0, out);
    write_text(in.name, out);
    write_u8(in.woman ? 1 : 0, out);
    write_look(in.look, out);
    write_items(in.items, 255, out);
    write_vec3(in.position, out);
    write_f32(in.yaw, out);
    write_u8(team_code(in.team), out);
    return out;
}

Bytes encode_removal(std::uint64_t id) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Removal), out);
    write_u64(id, out);
    return out;
}

Bytes encode_state(const State& state) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::State), out);
    write_f32(state.elapsed, out);
    const std::size_t count_at = out.size();
    write_u16(0, out);
    std::uint16_t count = 0;
    Bytes one;
    for (const Record& r : state.records) {
        if (count == 0xFFFF) {
            break;
        }
        one.clear();
        write_record(r, one);
        if (out.size() + one.size() > kMaxPayload) {
            break;
        }
        out.insert(out.end(), one.begin(), one.end());
        ++count;
    }
    out[count_at] = static_cast<std::uint8_t>(count);
    out[count_at + 1] = static_cast<std::uint8_t>(count >> 8);
    return out;
}

Bytes encode_kill(const Kill& kill) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Kill), out);
    write_u64(kill.victim, out);
    write_u64(kill.killer, out);
    write_u32(kill.item, out);
    write_u8(kill.headshot ? 1 : 0, out);
    return out;
}

Bytes encode_wound(const Wound& wound) {
    Bytes out;
    write_u8(static_cast<std::uint8_t>(Kind::Wound), out);
    write_u64(wound.victim, out);
    write_u64(wound.attacker, out);
    write_f32(wound.health, out);
    write_f32(wound.armour, out);
    return out;
}

bool hello_header_ok(std::span<const std::uint8_t> payload) {
    // Kind, four magic bytes and the two-byte version: 7 bytes before anything is compared.
    if (payload.size() < 7 || !has_kind(payload, Kind::Hello)) {
        return false;
    }
    if (std::memcmp(payload.data() + 1, kMagic.data(), kMagic.size()) != 0) {
        return false;
    }
    Cursor c{payload.subspan(5)};
    return c.u16() == kVersion;
}

std::optional<Hello> decode_hello(std::span<const std::uint8_t> payload) {
    if (!hello_header_ok(payload)) {
        return std::nullopt;
    }
    Cursor c{payload.subspan(7)};
    Hello h;
    auto name = read_text(c);
    const auto sex = name ? c.u8() : std::nullopt;
    const auto look = sex ? read_look(c) : std::nullopt;
    auto items = look ? read_item_ids(c, kMaxHelloItems) : std::nullopt;
    if (!items) {
        return std::nullopt;
    }
    h.name = sanitise_name(*name);
    h.woman = *sex != 0;
    h.look = *look;
    h.items = sanitise_items(std::move(*items));
    return h;
}

std::optional<Record> decode_record(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Record)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    return read_record(c);
}

std::optional<Welcome> decode_welcome(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Welcome)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    return read_welcome(c);
}

std::string decode_refusal(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Refusal)) {
        return {};
    }
    Cursor c = after_kind(payload);
    return read_text(c).value_or(std::string());
}

std::optional<Introduction> decode_introduction(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Introduction)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    Introduction in;
    const auto id = c.u64();
    const auto person = c.u8();
    auto name = person ? read_text(c) : std::nullopt;
    const auto sex = name ? c.u8() : std::nullopt;
    const auto look = sex ? read_look(c) : std::nullopt;
    auto items = look ? read_item_ids(c, 255) : std::nullopt;
    const auto pos = items ? read_vec3(c) : std::nullopt;
    const auto yaw = pos ? c.finite_f32() : std::nullopt;
    const auto team = yaw ? c.u8() : std::nullopt;
    if (!id || !team) {
        return std::nullopt;
    }
    in.id = *id;
    in.person = *person == 1;
    in.name = sanitise_name(*name);
    in.woman = *sex != 0;
    in.look = *look;
    in.items = sanitise_items(std::move(*items));
    in.position = *pos;
    in.yaw = *yaw;
    in.team = team_from_code(*team);
    return in;
}

std::optional<std::uint64_t> decode_removal(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Removal)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    return c.u64();
}

std::optional<State> decode_state(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::State)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    const auto elapsed = c.finite_f32();
    const auto count = elapsed ? c.u16() : std::nullopt;
    if (!count) {
        return std::nullopt;
    }
    State s;
    s.elapsed = *elapsed;
    for (std::size_t i = 0; i < *count; ++i) {
        auto r = read_record(c);
        if (!r) {
            return std::nullopt;
        }
        s.records.push_back(std::move(*r));
    }
    return s;
}

std::optional<Kill> decode_kill(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Kill)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    const auto victim = c.u64();
    const auto killer = c.u64();
    const auto item = c.u32();
    const auto headshot = c.u8();
    if (!victim || !killer || !item || !headshot) {
        return std::nullopt;
    }
    return Kill{*victim, *killer, *item, *headshot != 0};
}

std::optional<Wound> decode_wound(std::span<const std::uint8_t> payload) {
    if (!has_kind(payload, Kind::Wound)) {
        return std::nullopt;
    }
    Cursor c = after_kind(payload);
    const auto victim = c.u64();
    const auto attacker = c.u64();
    const auto health = c.finite_f32();
    const auto armour = c.finite_f32();
    if (!victim || !attacker || !health || !armour) {
        return std::nullopt;
    }
    return Wound{*victim, *attacker, *health, *armour};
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
        if (b == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<std::uint8_t>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<std::int32_t> sanitise_items(std::vector<std::int32_t> items) {
    std::erase_if(items, [](std::int32_t id) { return id < 0; });
    return items;
}

bool is_data_key(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    for (const char ch : name) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20 || b == 0x7F || ch == '\\' || (ch >= 'A' && ch <= 'Z')) {
            return false;
        }
    }
    std::size_t start = 0;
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
    while (received.size() - at >= 4) {
        const std::size_t len = static_cast<std::size_t>(received[at]) |
                                static_cast<std::size_t>(received[at + 1]) << 8 |
                                static_cast<std::size_t>(received[at + 2]) << 16 |
                                static_cast<std::size_t>(received[at + 3]) << 24;
        if (len > kMaxPayload) {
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
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

bool queue_frame(Bytes& pending, bool& closed, std::span<const std::uint8_t> payload) {
    if (closed || payload.size() > kMaxPayload) {
        return false;
    }
    if (pending.size() > kMaxPending) {
        closed = true;
        return false;
    }
    write_u32(static_cast<std::uint32_t>(payload.size()), pending);
    pending.insert(pending.end(), payload.begin(), payload.end());
    return true;
}

bool is_datagram(std::span<const std::uint8_t> datagram, std::string_view expected) {
    return datagram.size() == expected.size() &&
           std::memcmp(datagram.data(), expected.data(), expected.size()) == 0;
}

}  // namespace vorl::net
