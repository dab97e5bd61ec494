#pragma once
// The bytes of LAN play: discovery datagrams, length-prefixed frames, the nine message kinds and
// the player record. Little-endian throughout; readers return nothing for an invalid message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "character/look.hpp"
#include "engine/result.hpp"
#include "game/game.hpp"

namespace vorl::net {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kPort = 7790;
inline constexpr std::uint16_t kVersion = 3;
inline constexpr std::string_view kMagic = "VLNT";
inline constexpr std::string_view kQuery = "VLNT?";
inline constexpr std::string_view kAnswer = "VLNT!";

inline constexpr std::size_t kMaxPayload = 65'536;
inline constexpr std::size_t kMaxPending = 1'048'576;
inline constexpr std::size_t kMaxHelloItems = 8;

enum class Kind : std::uint8_t {
    Hello = 1,
    Record = 2,
    Welcome = 10,
    Refusal = 11,
    Introduction = 12,
    Removal = 13,
    State = 14,
    Kill = 15,
    Wound = 16,
};

// A read position over a payload: every read either consumes its bytes or fails.
struct Cursor {
    std::span<const std::uint8_t> rest;

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::optional<std::uint64_t> u64();
    std::optional<std::int32_t> i32();
    std::optional<float> f32();         // any bit pattern
    std::optional<float> finite_f32();  // NaN and infinities are invalid
    std::optional<std::span<const std::uint8_t>> take(std::size_t n);
};

// One character's state as the host and the client handle it.
struct Record {
    std::uint64_t id = 0;  // 0 in a client's own record
    glm::vec3 position{0.0f};
    game::Intent intent;  // switch_to always empty
    std::uint8_t hand = 0;
    bool dead = false;
    float health = 0.0f, armour = 0.0f, max_health = 0.0f, max_armour = 0.0f;
    std::uint32_t kills = 0, deaths = 0;
    std::optional<game::Team> team;
    std::vector<std::pair<std::int32_t, std::int32_t>> ammo;  // magazine, spare per slot
    std::string name;
};

struct Hello {
    std::string name;
    bool woman = false;
    character::Look look;
    std::vector<std::int32_t> items;  // at most 8
};

struct Welcome {
    std::uint64_t id = 0;
    std::string map;
    std::uint8_t mode = 0;
    std::uint32_t time_limit = 0;  // 0: none
    std::uint32_t kill_limit = 0;  // 0: none
    float respawn_delay = 0.0f;
    float protection = 0.0f;
    glm::vec3 spawn{0.0f};
    float yaw = 0.0f;
};

struct Introduction {
    std::uint64_t id = 0;
    bool person = false;  // false: a bot on the host
    std::string name;
    bool woman = false;
    character::Look look;
    std::vector<std::int32_t> items;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    std::optional<game::Team> team;
};

struct State {
    float elapsed = 0.0f;
    std::vector<Record> records;
};

struct Kill {
    std::uint64_t victim = 0, killer = 0;
    std::uint32_t item = 0;
    bool headshot = false;
};

struct Wound {
    std::uint64_t victim = 0, attacker = 0;
    float health = 0.0f, armour = 0.0f;
};

// Codes of the emote, the team and the flags byte.
std::uint8_t emote_code(const std::optional<std::string>& emote);
std::optional<std::string> emote_text(std::uint8_t code);
std::uint8_t team_code(const std::optional<game::Team>& team);
std::optional<game::Team> team_from_code(std::uint8_t code);

// Primitive writers.
void write_u8(std::uint8_t v, Bytes& out);
void write_u16(std::uint16_t v, Bytes& out);
void write_u32(std::uint32_t v, Bytes& out);
void write_u64(std::uint64_t v, Bytes& out);
void write_i32(std::int32_t v, Bytes& out);
void write_f32(float v, Bytes& out);
// At most 255 bytes, cut at a character boundary.
void write_text(std::string_view text, Bytes& out);
void write_vec3(const glm::vec3& v, Bytes& out);
void write_look(const character::Look& look, Bytes& out);

// Readers on a cursor; nothing means the message is invalid.
std::optional<std::string> read_text(Cursor& c);
std::optional<glm::vec3> read_vec3(Cursor& c);
std::optional<character::Look> read_look(Cursor& c);
std::optional<std::vector<std::int32_t>> read_item_ids(Cursor& c, std::size_t limit);
std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> read_pairs(Cursor& c,
                                                                             std::size_t count);

// Whole payloads, kind byte first.
Bytes encode_hello(const Hello& hello);
Bytes encode_record(const Record& record);
Bytes encode_welcome(const Welcome& welcome);
Bytes encode_refusal(std::string_view reason);
Bytes encode_introduction(const Introduction& intro);
Bytes encode_removal(std::uint64_t id);
// Writes as many records as fit in one frame; a longer list is cut at the last whole record.
Bytes encode_state(const State& state);
Bytes encode_kill(const Kill& kill);
Bytes encode_wound(const Wound& wound);

// Decoders of whole payloads; each requires its own kind byte. Names and item ids that come from
// a peer leave them sanitised (see below). A refused payload's error names the message and the
// field that failed and why ("welcome: mode \"x\" is unknown").
// The hello's first 7 bytes: kind, "VLNT" and version 3.
bool hello_header_ok(std::span<const std::uint8_t> payload);
engine::Result<Hello> decode_hello(std::span<const std::uint8_t> payload);
engine::Result<Record> decode_record(std::span<const std::uint8_t> payload);
engine::Result<Welcome> decode_welcome(std::span<const std::uint8_t> payload);
std::string decode_refusal(std::span<const std::uint8_t> payload);  // empty when invalid
engine::Result<Introduction> decode_introduction(std::span<const std::uint8_t> payload);
engine::Result<std::uint64_t> decode_removal(std::span<const std::uint8_t> payload);
engine::Result<State> decode_state(std::span<const std::uint8_t> payload);
engine::Result<Kill> decode_kill(std::span<const std::uint8_t> payload);
engine::Result<Wound> decode_wound(std::span<const std::uint8_t> payload);

// A peer's name as shown: control characters removed, outer white space trimmed.
std::string sanitise_name(std::string_view name);
// Item ids as a peer may give them: negative ids, which name no item, are dropped.
std::vector<std::int32_t> sanitise_items(std::vector<std::int32_t> items);
// A map name the client may load: a normalised data-set key (lower case, "/" separators, no
// empty, "." or ".." segment, no leading "/", no "\", no NUL or other control character).
bool is_data_key(std::string_view name);

// Frame layer over byte buffers. Splits every complete frame off the front of `received`,
// leaving a partial one; a length above 65,536 sets `closed` and stops.
std::vector<Bytes> split_frames(Bytes& received, bool& closed);
// Appends one frame to `pending`. A payload above 65,536 bytes is never written (false, the link
// stays open); with more than 1 MiB pending the frame is dropped and `closed` is set.
bool queue_frame(Bytes& pending, bool& closed, std::span<const std::uint8_t> payload);

// Discovery datagrams: exactly 5 bytes equal to the expected text.
bool is_datagram(std::span<const std::uint8_t> datagram, std::string_view expected);

}  // namespace vorl::net
