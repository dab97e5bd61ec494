// The profile's text file: key "=" value lines in a fixed order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/number.hpp"
#include "profile/profile.hpp"

namespace vorl::profile {

namespace {

using engine::Error;
using engine::ErrorKind;
using engine::Result;

// ---- text helpers ---------------------------------------------------------------------------

// Decodes one UTF-8 scalar at s[i]; returns its length (1 for a stray byte).
std::size_t utf8_at(std::string_view s, std::size_t i, char32_t& cp) {
    // Plain char may be signed, so without the cast a byte from 0x80 up could turn negative and
    // the shifts below would not match any lead pattern.
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 110 means 2 bytes, 1110 means 3 and 11110
    // means 4. A continuation byte or any other pattern falls through to 1.
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 1;
    // A sequence cut off by the end of the text is taken as a single byte, so the loop below does
    // not read past the view.
    if (i + n > s.size()) n = 1;
    if (n == 1) {
        cp = b;
        return 1;
    }
    // The mask drops the length bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    // For E2 80 A8 cp goes 0x2, 0x80, 0x2028, with six bits shifted in per continuation byte.
    cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}

// The Unicode White_Space set, which is wider than std::isspace. Zero-width characters such as
// U+200B are not in it, so trim keeps them.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Shortens the view from the front, then from the back, without copying: the result points into
// the caller's text and lives no longer than it does.
std::string_view trim(std::string_view s) {
    for (;;) {
        if (s.empty()) return s;
        char32_t c;
        std::size_t n = utf8_at(s, 0, c);
        if (!is_unicode_space(c)) break;
        s.remove_prefix(n);
    }
    for (;;) {
        if (s.empty()) return s;
        // Step back to the start of the last scalar.
        std::size_t i = s.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && s.size() - i < 4) --i;
        char32_t c;
        // The scalar found must reach exactly to the end of the view. For a tail of E3 80 80
        // (U+3000), i is 3 bytes from the end and the length is 3, so it is cut; trailing bytes
        // that don't decode as one scalar stop the trimming.
        if (utf8_at(s, i, c) != s.size() - i || !is_unicode_space(c)) break;
        s.remove_suffix(s.size() - i);
    }
    return s;
}

// Gives one piece more than there are separators, empty pieces included: "a,,b" yields three, and
// an empty text yields one empty piece. Callers decide whether an empty piece counts.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        auto at = s.find(sep);
        out.push_back(s.substr(0, at));
        // This must come before the prefix is removed: npos + 1 wraps to 0, which would remove
        // nothing and loop forever.
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + 1);
    }
}

// "+"? digits, within `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view s, std::uint64_t max) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Refuses both an empty text and a lone "+".
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests v * 10 + d > max without computing it, as it could overflow. With max 255 and v
        // 25, the digit 5 gives (255 - 5) / 10 = 25 and passes, while 6 gives 24 and is refused.
        // `max` must be at least 9, or max - d could wrap.
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

using engine::parse_u32;

// A decimal float: sign, digits with an optional point (one side may be empty), exponent.
std::optional<float> parse_finite_f32(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The sign is kept out of the text handed to from_chars, which takes no leading "+", and is
    // applied to the result at the end.
    const std::size_t body = i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and an
    // empty text do not. This also ensures that `text` below is not empty when its front is read.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (exp == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    std::string text(s.substr(body));
    if (text.front() == '.') text.insert(text.begin(), '0');
    float v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Out of range is infinite, which is refused below; underflow reads as zero.
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code and leaves v alone, so the
        // wider double tells them apart: "1e50" is above 1 and refused, "1e-60" is below and
        // becomes 0.
        double d = std::strtod(text.c_str(), nullptr);
        if (std::abs(d) > 1.0) return std::nullopt;
        v = 0.0f;
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    if (negative) v = -v;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// "nan", "inf" or "infinity" in any case, with an optional sign: a number the settings refuse,
// keeping what they held, rather than a damaged line.
bool non_finite_word(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

// Writes the shortest fixed-point digits that read back as the same float, so loading and saving
// again does not make values drift.
std::string format_f32(float v) {
    if (!std::isfinite(v)) v = 0.0f;  // the reader refuses "nan" and "inf": the file would not load
    // Negative zero compares equal to 0.0f, so this assignment changes only its sign.
    if (v == 0.0f) v = 0.0f;          // no "-0"
    // The longest float in fixed form needs fewer than 50 characters, which is why r.ec is not
    // looked at.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Halves away from zero, as std::round does.
float snap_slider(float v, const gfx::SliderRow& row) {
    // Steps are counted from zero, not from row.min: with a step of 0.25, 0.6 is 2.4 steps, rounds
    // to 2 and gives 0.5.
    float snapped = std::round(v / row.step) * row.step;
    // Rounding to hundredths removes the float error left by the multiplication. A step finer than
    // 0.01 would be lost here.
    snapped = std::round(snapped * 100.0f) / 100.0f;
    // Clamping comes last because the nearest step may lie outside the row's range.
    return std::clamp(snapped, row.min, row.max);
}

// The comparison is exact, case included, and the first match wins. Trail styles and colors are
// stored as this position, while the file holds the word.
template <std::size_t N, class T>
std::optional<std::size_t> index_of(const std::array<T, N>& words, std::string_view w) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == w) return i;
    return std::nullopt;
}

// The row of a graphics choice table whose word is w.
template <std::size_t N>
const gfx::Choice* choice_of(const std::array<gfx::Choice, N>& table, std::string_view w) {
    // The result points into the table itself, so it stays valid as long as the table does; null
    // means no row has that word.
    for (const gfx::Choice& c : table)
        if (c.key == w) return &c;
    return nullptr;
}

Error bad(std::string text) {
    return Error(ErrorKind::InvalidData, std::move(text));
}
// The value is escaped by quoted, but the key goes in as it stands. Readers pass the value
// untrimmed, so that the message shows the blanks too.
Error bad_value(std::string_view key, std::string_view value) {
    return bad(std::string(key) + ": bad value " + quoted(value));
}

// ---- one line -------------------------------------------------------------------------------

struct Line {
    // Views into the text given to parse, with the blanks around them kept for error messages.
    // Whatever outlives the parse has to be copied out.
    std::string_view raw_key, raw_value;
    std::string_view key;  // trimmed
};

// Blank entries are skipped, so "1,,2," gives 1 and 2 and an empty value gives no ids. Ids are
// appended before a later entry may fail, so callers pass a scratch vector and store it only on
// success.
Result<> read_list_ids(const Line& l, std::vector<std::uint32_t>& out) {
    for (std::string_view entry : split(l.raw_value, ',')) {
        auto t = trim(entry);
        if (t.empty()) continue;
        auto v = parse_u32(t);
        if (!v) return bad_value(l.raw_key, entry);
        out.push_back(*v);
    }
    return {};
}

template <class Map>
Result<> read_pairs(const Line& l, Map& out, bool counts) {
    // Items have the form id:number, with blanks allowed around either part. As in read_list_ids,
    // `out` may be half filled on an error.
    for (std::string_view entry : split(l.raw_value, ',')) {
        if (trim(entry).empty()) continue;
        auto colon = entry.find(':');
        if (colon == std::string_view::npos)
            return bad(std::string(l.raw_key) + ": bad item " + quoted(entry));
        std::string_view id_text = entry.substr(0, colon), n_text = entry.substr(colon + 1);
        auto id = parse_u32(trim(id_text));
        if (!id) return bad_value(l.raw_key, id_text);
        auto n = parse_unsigned(trim(n_text), ~0ull);
        if (!n) return bad_value(l.raw_key, n_text);
        // Must precede the cast below: with `counts` the map holds 32-bit values, and 4294967296
        // would be stored as 0.
        if (counts && *n > 0xFFFFFFFFull)
            return bad(std::string(l.raw_key) + ": bad count " + std::to_string(*n));
        // An id that occurs twice keeps its last number.
        out[*id] = static_cast<typename Map::mapped_type>(*n);
    }
    return {};
}

// The fields are name|emblem|background|points|wins|losses|members. The last may be empty, but its
// "|" must be there: "A|1|2|3|4|5|" has seven fields, with no members.
Result<> read_clan(std::string_view value, Profile& p) {
    auto fields = split(value, '|');
    if (fields.size() != 7) return bad("clan: need 7 fields, got " + std::to_string(fields.size()));
    clan::ClanRecord c;
    if (!clan::name_is_valid(fields[0])) return bad("clan: bad name " + quoted(fields[0]));
    c.name = std::string(fields[0]);
    // The order here is the order in the file and must match the clan line in serialize. Field 0
    // is the name, hence the i + 1 below.
    std::uint32_t* numbers[5] = {&c.emblem, &c.background, &c.points, &c.wins, &c.losses};
    for (std::size_t i = 0; i < 5; ++i) {
        auto v = parse_u32(trim(fields[i + 1]));
        if (!v) return bad("clan: bad number " + quoted(fields[i + 1]));
        *numbers[i] = *v;
    }
    for (std::string_view m : split(fields[6], ',')) {
        auto t = trim(m);
        if (!t.empty()) c.members.emplace_back(t);
    }
    // Stored only once every field has passed, so a bad line does not leave a half-read clan in
    // the profile.
    p.clan = std::move(c);
    return {};
}

// Keys of the record itself; false when the key is not one of them.
Result<bool> read_field(const Line& l, Profile& p) {
    // Single values use the trimmed v, while the list readers take l.raw_value and trim each entry
    // themselves.
    const std::string_view k = l.key, v = trim(l.raw_value);
    if (k == "xp") {
        auto n = parse_unsigned(v, ~0ull);
        if (!n) return bad_value(l.raw_key, l.raw_value);
        p.xp = *n;
    } else if (k == "name") {
        p.name = std::string(v);
    } else if (k == "look") {
        auto look = character::parse_look(v);
        if (!look) return bad("bad look " + quoted(v) + " (six parts ; six tints)");
        p.look = *look;
    } else if (k == "clan") {
        if (auto r = read_clan(v, p); !r) return r.error();
    } else if (k == "woman") {
        // This flag takes the words "true" and "false", unlike the 0 and 1 of the mouse and vsync
        // flags.
        if (v != "true" && v != "false") return bad_value(l.raw_key, l.raw_value);
        p.woman = v == "true";
    } else if (k == "owned") {
        std::vector<std::uint32_t> ids;
        if (auto r = read_list_ids(l, ids); !r) return r.error();
        // The line replaces the whole set rather than adding to it; the set also merges repeated
        // ids and sorts them.
        p.owned = std::set<std::uint32_t>(ids.begin(), ids.end());
    } else if (k == "outfit") {
        // Puts one part number, or none for "none", into every slot of the look and resets the
        // tints. serialize writes no such line. "look" sets the same field, so whichever of the
        // two comes later in the file wins.
        std::optional<std::uint16_t> part;
        if (v != "none") {
            auto n = parse_unsigned(v, 0xFFFF);
            if (!n) return bad(std::string(l.raw_key) + ": bad value " + quoted(v));
            part = static_cast<std::uint16_t>(*n);
        }
        p.look.parts.fill(part);
        p.look.tints.fill(0);
    } else if (k == "bounty" || k == "medals") {
        auto n = parse_u32(v);
        if (!n) return bad_value(l.raw_key, l.raw_value);
        (k == "bounty" ? p.bounty : p.medals) = *n;
    } else if (k == "rented") {
        std::map<std::uint32_t, std::uint64_t> m;
        if (auto r = read_pairs(l, m, false); !r) return r.error();
        p.rented = std::move(m);
    } else if (k == "equipped") {
        std::vector<std::uint32_t> ids;
        if (auto r = read_list_ids(l, ids); !r) return r.error();
        // Checked before the copy, which writes as many ids as it is given. Blank entries were
        // already dropped and do not count towards the nine.
        if (ids.size() != 9) return bad("equipped: need 9 ids");
        std::copy(ids.begin(), ids.end(), p.equipped.begin());
    } else if (k == "quest_items") {
        std::map<std::uint32_t, std::uint32_t> m;
        if (auto r = read_pairs(l, m, true); !r) return r.error();
        p.quest_items = std::move(m);
    } else {
        // Not an error yet: read_line goes on to the next reader.
        return false;
    }
    return true;
}

Result<bool> read_option(const Line& l, Profile& p) {
    if (l.key.substr(0, 4) != "opt_") return false;
    // Any number from 0 to 255 is accepted and all but 0 mean on; serialize writes only 0 or 1.
    auto n = parse_unsigned(trim(l.raw_value), 255);
    if (!n) return bad_value(l.key, l.raw_value);
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (l.key.substr(4) == kOptions[i].key) {
            p.options[i] = *n != 0;
            return true;
        }
    }
    // The "opt_" prefix belongs to this reader alone, so an unknown name fails here instead of
    // being passed on.
    return bad("unknown key " + quoted(l.key));
}

Result<bool> read_controls(const Line& l, Controls& c) {
    const std::string_view k = l.key, v = trim(l.raw_value);
    // Each row ties a key to its field in `c` and to its limits. A number outside them is pulled
    // in rather than refused: "mouse_sens=9" stores 5.
    struct Ranged {
        std::string_view key;
        float* field;
        float min, max;
    } ranged[] = {{"mouse_sens", &c.mouse_sens, 0.1f, 5.0f},
                  {"mouse_vertical", &c.mouse_vertical, 0.5f, 2.0f},
                  {"mouse_accel", &c.mouse_accel, 0.0f, 1.0f},
                  {"mouse_accel_cap", &c.mouse_accel_cap, 1.0f, 4.0f}};
    for (const Ranged& r : ranged) {
        if (k != r.key) continue;
        if (non_finite_word(v)) return true;  // the value held stays
        auto f = parse_finite_f32(v);
        if (!f) return bad_value(k, l.raw_value);
        *r.field = std::clamp(*f, r.min, r.max);
        return true;
    }
    if (k == "mouse_invert" || k == "mouse_raw") {
        if (v != "0" && v != "1") return bad_value(k, l.raw_value);
        (k == "mouse_invert" ? c.mouse_invert : c.mouse_raw) = v == "1";
        return true;
    }
    if (k.substr(0, 5) == "bind_") {
        for (std::size_t i = 0; i < kBindingRows.size(); ++i) {
            if (k.substr(5) != kBindingRows[i].key) continue;
            // The second binding is optional: without a comma it stays "-", which parse_binding
            // reads as none.
            std::string_view first = l.raw_value, second = "-";
            if (auto comma = first.find(','); comma != std::string_view::npos) {
                second = first.substr(comma + 1);
                first = first.substr(0, comma);
                // Anything after a second comma is dropped; with no further comma, find gives npos
                // and the whole rest is kept.
                second = second.substr(0, second.find(','));
            }
            auto a = parse_binding(trim(first));
            auto b = parse_binding(trim(second));
            // Both halves are parsed before either is stored, so a bad second one does not change
            // the first.
            if (!a || !b) return bad_value(k, l.raw_value);
            c.bindings[i] = {*a, *b};
            return true;
        }
    }
    return false;
}

Result<bool> read_graphics(const Line& l, gfx::Settings& g) {
    const std::string_view k = l.key, v = trim(l.raw_value);
    // From here on the key is claimed: every path below returns true or an error, never false.
    if (k.substr(0, 4) != "gfx_") return false;
    const std::string_view name = k.substr(4);
    auto fail = [&] { return bad_value(k, l.raw_value); };
    if (name == "tonemap" || name == "aa") {
        // The file holds the table's word and the settings hold its value, so reordering a table
        // does not change what a saved file means.
        const gfx::Choice* c =
            name == "tonemap" ? choice_of(gfx::TONEMAPS, v) : choice_of(gfx::AA_MODES, v);
        if (!c) return fail();
        (name == "tonemap" ? g.tonemap : g.aa) = static_cast<std::uint8_t>(c->value);
    } else if (name == "aniso" || name == "fps") {
        const gfx::Choice* c =
            name == "aniso" ? choice_of(gfx::ANISO_LEVELS, v) : choice_of(gfx::FRAME_LIMITS, v);
        if (!c) return fail();
        (name == "aniso" ? g.aniso : g.fps) = c->value;
    } else if (name == "vsync") {
        if (v != "0" && v != "1") return fail();
        g.vsync = v == "1" ? 1 : 0;
    } else if (name == "audio_out") {
        // Any text is accepted here, an empty one included.
        g.audio_out = std::string(v);
    } else {
        for (std::size_t i = 0; i < gfx::SLIDERS.size(); ++i) {
            if (name != gfx::SLIDERS[i].key) continue;
            if (non_finite_word(v)) return true;  // the value held stays
            auto f = parse_finite_f32(v);
            if (!f) return fail();
            // Snapping on load means that a value edited by hand, such as one between two steps,
            // lands on a step the slider can show.
            g.sliders[i] = snap_slider(*f, gfx::SLIDERS[i]);
            return true;
        }
        return fail();  // an unknown gfx_ key is a bad value, not an unknown key
    }
    return true;
}

Result<bool> read_trail(const Line& l, std::string_view prefix, TrailStyle& t,
                        const std::array<std::string_view, 4>& styles) {
    const std::string_view k = l.key, v = trim(l.raw_value);
    // One reader serves both trails: the prefix picks the keys, and `styles` gives the words that
    // trail allows.
    if (k.substr(0, prefix.size()) != prefix) return false;
    const std::string_view name = k.substr(prefix.size());
    if (name == "style") {
        auto i = index_of(styles, v);
        if (!i) return bad_value(k, l.raw_value);
        t.style = static_cast<std::uint8_t>(*i);
    } else if (name == "color") {
        auto i = index_of(kTrailColors, v);
        if (!i) return bad_value(k, l.raw_value);
        t.color = static_cast<std::uint8_t>(*i);
    } else if (name == "amount") {
        // "nan" and "inf" are an error here, since the parser needs digits and non_finite_word is
        // not asked first.
        auto f = parse_finite_f32(v);
        if (!f) return bad_value(k, l.raw_value);
        t.amount = std::clamp(*f, 0.0f, 1.0f);
    } else {
        return false;
    }
    return true;
}

Result<> read_line(const Line& l, Profile& p) {
    // The readers are tried in this order until one claims the key or fails. The unary plus turns
    // each lambda into a plain function pointer, as the braced list needs a single type.
    for (auto step :
         {+[](const Line&l, Profile&p) { return read_field(l, p); },
          +[](const Line&l, Profile&p) { return read_option(l, p); },
          +[](const Line&l, Profile&p) { return read_controls(l, p.controls); },
          +[](const Line&l, Profile&p) { return read_graphics(l, p.graphics); },
          +[](const Line&l, Profile&p) { return read_trail(l, "dash_", p.dash, kDashStyles); },
          +[](const Line&l, Profile&p) {
              return read_trail(l, "slash_", p.slash, kSlashStyles);
          }}) {
        Result<bool> r = step(l, p);
        if (!r) return r.error();
        if (*r) return {};
    }
    return bad("unknown key " + quoted(l.raw_key));
}

// Control characters become blanks, so that no value can start a line of its own.
std::string one_line(std::string_view s) {
    std::string out(s);
    // Works byte by byte, which leaves UTF-8 text whole: all bytes of a longer sequence are 0x80
    // or above and pass unchanged.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// A clan value must also keep its separators: "|" between fields, "," between members.
std::string clan_field(std::string_view s, bool member) {
    // A comma in the clan's name may stay, because read_clan splits only the last field on commas:
    // "A,B|C" becomes "A,B C" as a name and "A B C" as a member.
    std::string out = one_line(s);
    for (char& c : out)
        if (c == '|' || (member && c == ',')) c = ' ';
    return out;
}

}  // namespace

// Escapes a text for error messages, so that quotes, line breaks and invisible characters can be
// seen.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        std::size_t n = utf8_at(s, i, c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case 0:
                out += "\\0";
                break;
            default: {
                const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD ||
                                     (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
                                     (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
                if (control) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    // Copies the original bytes instead of encoding the scalar again.
                    out.append(s.substr(i, n));
                }
            }
        }
        i += n;
    }
    return out + "\"";
}

// The text is what parse_binding reads back. A code beyond its table gives "-", so a damaged
// binding is saved as none rather than read out of bounds.
std::string_view binding_text(const Binding& b) {
    switch (b.kind) {
        case Binding::Kind::None:
            return "-";
        case Binding::Kind::Key:
            // The code is an index into kBindableKeys, not the key's own value.
            return b.code < kBindableKeys.size() ? engine::key_name(kBindableKeys[b.code]) : "-";
        case Binding::Kind::Mouse:
            return b.code < kMouseNames.size() ? kMouseNames[b.code] : "-";
        case Binding::Kind::WheelUp:
            return "WheelUp";
        case Binding::Kind::WheelDown:
            return "WheelDown";
    }
    return "-";
}

std::optional<Binding> parse_binding(std::string_view t) {
    if (t == "-") return Binding::none();
    if (t == "WheelUp") return Binding{Binding::Kind::WheelUp, 0};
    if (t == "WheelDown") return Binding{Binding::Kind::WheelDown, 0};
    // Mouse names are tried before keys, so a word present in both would mean the mouse button.
    if (auto m = index_of(kMouseNames, t)) return Binding::mouse(static_cast<std::uint16_t>(*m));
    if (auto k = key_index(t)) return Binding::key(*k);
    return std::nullopt;
}

Result<Profile> parse(std::string_view text, std::vector<RepeatedKey>* repeated) {
    // Starting from the defaults means that a key absent from the file keeps its default value.
    Profile p = default_profile();
    // A byte-order mark written by an editor is no part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::map<std::string, RepeatedKey, std::less<>> keys;  // every key read, by its text
    std::size_t number = 0;
    for (std::string_view raw : split(text, '\n')) {
        // Counted before blank and comment lines are skipped, so the numbers in RepeatedKey match
        // those an editor shows, starting at 1.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = trim(raw);
        // "#" starts a comment only at the front of a line; later in a line it belongs to the
        // value.
        if (line.empty() || line.front() == '#') continue;
        // Only the first "=" separates, so a value may contain more of them.
        auto eq = line.find('=');
        if (eq == std::string_view::npos) return bad("bad line " + quoted(line));
        Line l{line.substr(0, eq), line.substr(eq + 1), trim(line.substr(0, eq))};
        // The first bad line ends the parse with its error and no profile is returned. Lines apply
        // in file order, so a later line for the same key normally overrides an earlier one.
        if (auto r = read_line(l, p); !r) return r.error();
        RepeatedKey& k = keys[std::string(l.key)];
        // The first line for a key sets `first`; the two assignments below run for every line, so
        // they end up describing the last one.
        if (k.lines++ == 0) {
            k.key = l.key;
            k.first = number;
        }
        k.kept = number;
        k.kept_line = line;
    }
    // The caller may pass null. The list is touched only on success, so after an error it still
    // holds what it held before.
    if (repeated) {
        repeated->clear();
        for (auto& [key, k] : keys)
            if (k.lines > 1) repeated->push_back(std::move(k));
        // The map yields keys in alphabetical order; this puts them in file order. A line holds
        // one key, so no two entries share the same `first`.
        std::sort(repeated->begin(), repeated->end(),
                  [](const RepeatedKey& a, const RepeatedKey& b) { return a.first < b.first; });
    }
    return p;
}

// The lines have the form parse reads, so this text can be loaded on its own as well as inside a
// whole profile.
std::string serialize_bindings(const Controls& c) {
    std::string out;
    out += "mouse_sens=" + format_f32(c.mouse_sens) + "\n";
    out += "mouse_vertical=" + format_f32(c.mouse_vertical) + "\n";
    out += std::string("mouse_invert=") + (c.mouse_invert ? "1" : "0") + "\n";
    out += "mouse_accel=" + format_f32(c.mouse_accel) + "\n";
    out += "mouse_accel_cap=" + format_f32(c.mouse_accel_cap) + "\n";
    out += std::string("mouse_raw=") + (c.mouse_raw ? "1" : "0") + "\n";
    // c.bindings runs parallel to kBindingRows: the same index names the row and holds its pair,
    // here and in read_controls.
    for (std::size_t i = 0; i < kBindingRows.size(); ++i) {
        out += "bind_" + std::string(kBindingRows[i].key) + "=";
        out += std::string(binding_text(c.bindings[i].primary)) + "," +
               std::string(binding_text(c.bindings[i].secondary)) + "\n";
    }
    return out;
}

std::string serialize(const Profile& p) {
    std::string out;
    // Adds no escaping: free text must go through one_line or clan_field first, or a line break in
    // it would start another key.
    auto line = [&](std::string_view key, const std::string& value) {
        out.append(key).append("=").append(value).append("\n");
    };
    auto join = [](const auto& range, auto each) {
        std::string s;
        for (const auto& x : range) {
            if (!s.empty()) s += ',';
            s += each(x);
        }
        return s;
    };
    line("name", one_line(p.name));
    line("woman", p.woman ? "true" : "false");
    line("look", character::format_look(p.look));
    line("xp", std::to_string(p.xp));
    line("bounty", std::to_string(p.bounty));
    line("medals", std::to_string(p.medals));
    // An empty set gives "owned=", which reads back as an empty set, whereas leaving the line out
    // would bring back the default.
    line("owned", join(p.owned, [](std::uint32_t id) { return std::to_string(id); }));
    line("equipped", join(p.equipped, [](std::uint32_t id) { return std::to_string(id); }));
    auto pair_text = [](const auto& kv) {
        return std::to_string(kv.first) + ":" + std::to_string(kv.second);
    };
    line("quest_items", join(p.quest_items, pair_text));
    line("rented", join(p.rented, pair_text));
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        line("opt_" + std::string(kOptions[i].key), p.options[i] ? "1" : "0");
    // Without a clan no line is written, and the reader then leaves the default profile's clan as
    // it is.
    if (p.clan) {
        const clan::ClanRecord& c = *p.clan;
        line("clan", clan_field(c.name, false) + "|" + std::to_string(c.emblem) + "|" +
                         std::to_string(c.background) + "|" + std::to_string(c.points) + "|" +
                         std::to_string(c.wins) + "|" + std::to_string(c.losses) + "|" +
                         join(c.members, [](const std::string& m) { return clan_field(m, true); }));
    }
    out += serialize_bindings(p.controls);
    const gfx::Settings& g = p.graphics;
    // A value the reader would refuse is written as its default, so the file always loads.
    auto listed = [](const auto& table, std::uint16_t v, std::string_view fallback) {
        // The reverse of choice_of: looks up the word by its value. The fallback must itself be a
        // word of that table, or the reader would refuse it.
        for (const gfx::Choice& c : table)
            if (c.value == v) return std::string(c.key);
        return std::string(fallback);
    };
    line("gfx_tonemap", listed(gfx::TONEMAPS, g.tonemap, "tony"));
    line("gfx_aa", listed(gfx::AA_MODES, g.aa, "msaa4"));
    line("gfx_aniso", listed(gfx::ANISO_LEVELS, g.aniso, "8"));
    line("gfx_vsync", g.vsync ? "1" : "0");
    line("gfx_fps", listed(gfx::FRAME_LIMITS, g.fps, "0"));
    for (std::size_t i = 0; i < gfx::SLIDERS.size(); ++i)
        line("gfx_" + std::string(gfx::SLIDERS[i].key), format_f32(g.sliders[i]));
    line("gfx_audio_out", one_line(g.audio_out));
    auto word = [](const auto& words, std::uint8_t i) {
        // A style or color beyond its table is written as the first word, so it reads back as 0.
        return std::string(i < words.size() ? words[i] : words[0]);
    };
    line("dash_style", word(kDashStyles, p.dash.style));
    line("dash_color", word(kTrailColors, p.dash.color));
    line("dash_amount", format_f32(p.dash.amount));
    line("slash_style", word(kSlashStyles, p.slash.style));
    line("slash_color", word(kTrailColors, p.slash.color));
    line("slash_amount", format_f32(p.slash.amount));
    return out;
}

}  // namespace vorl::profile
