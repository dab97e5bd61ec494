/*
 * Turns the words of the command line into a CommandLine and holds the help text.
 * parse_command_line fills in the defaults, lets read_shot deal with --shot, then walks the words
 * with one Words cursor: toggles are tried first, then the three option readers until one claims
 * the word, while words without a leading -- are kept for place_positional. Readers move the
 * shared cursor onto the values they use. Checks that involve two options wait until the walk is
 * over, so the order of the words does not matter to them. The first wrong word ends parsing with
 * a usage error.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/file.hpp"
#include "engine/image/image.hpp"
#include "engine/log.hpp"
#include "engine/number.hpp"
#include "net/socket.hpp"
#include "net/wire.hpp"
#include "phase/launch.hpp"
#include "session/rules/rules.hpp"
#include "view/shot.hpp"

namespace vorl::phase {

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// option, mode, page and toggle names are typed out by hand; nothing ties them to the readers
// below, kModeNames or kToggleNames, so a new name has to be added in both places.
const std::string& usage_text() {
    static const std::string text =
        "usage: vorl-play [GAME_DIR] [MAP] [options]\n"
        "       vorl-play [GAME_DIR] [MAP] --shot OUT.png [options]\n"
        "\n"
        "GAME_DIR is the game folder (else VORL_GAME, else the Steam libraries); MAP starts a "
        "match at once.\n"
        "\n"
        "match:\n"
        "  --mode NAME           dm, tdm, gladiator, team-gladiator, elimination, assassinate, "
        "duel,\n"
        "                        training, quest, berserker, tournament, gunman, spy, blitzkrieg,\n"
        "                        clanwar, gungame, infected, dynduel\n"
        "  --time-limit N        time limit in seconds (0: none)\n"
        "  --kill-limit N        kill limit (0: none)\n"
        "  --round-time S        round time in seconds\n"
        "  --respawn S           respawn delay in seconds\n"
        "  --protect S           spawn protection in seconds\n"
        "  --bots N              number of bots (default 3; a LAN match has none)\n"
        "  --skill F             bot skill 0..1 (default 0.5)\n"
        "  --bots-ahead M        place the bots M metres ahead of the player\n"
        "  --scenario NAME       quest scenario\n"
        "  --sacrifice ID,ID     quest sacrifice items\n"
        "  --dice N              quest dice value\n"
        "  --npc NAME[,NAME..]   show NPCs in front of the player\n"
        "  --host                host a LAN match (dm, tdm, gladiator, team-gladiator) on TCP "
        "and UDP\n"
        "                        port 7790\n"
        "  --join ADDRESS|lan    join a LAN match at A.B.C.D or A.B.C.D:PORT, or find one on the\n"
        "                        local network with lan\n"
        "\n"
        "character:\n"
        "  --woman               play the woman character\n"
        "  --look TEXT           look: six parts ; six tints, e.g. 1,2,0,0,5,0;3,0,0,0,0,0\n"
        "  --loadout ID,ID..     item ids in slot order\n"
        "  --hp F  --ap F        start health and armour\n"
        "  --at X,Y,Z            start position in data-set units\n"
        "  --yaw DEGREES         start yaw\n"
        "  "
        "[--[no-]kill-sounds|combo|hit-sound|static-spread|team-bars|screen-blood|killcam|"
        "realistic-blood]\n"
        "\n"
        "screens and automation:\n"
        "  --menu-page NAME      match, player, shop, inventory, clan, controls or graphics\n"
        "  --pause-at S          pause the match after S seconds\n"
        "  --pause-page N        page shown with the pause (5 controls, 6 graphics)\n"
        "  --die-at S            the player dies after S seconds\n"
        "  --preset NAME         graphics preset: original, enhanced or ultra\n"
        "  --script SCRIPT       input script (\"w+attack:0.5;wait:1\"), or @FILE to read it from "
        "a file\n"
        "                        (see input scripts below)\n"
        "  --shot OUT.png        render without a window and save a screenshot (PNG or JPEG)\n"
        "  --time S              seconds of match before the shot\n"
        "  --help                show this text\n"
        "\n"
        "input scripts: steps KEYS:SECONDS separated by \";\", the keys of a step joined by \"+\" "
        "and held\n"
        "for its seconds; in screenshot runs the script starts 1.5 s into the match.\n"
        "  w s a d               forward, back, left, right (double-tap a direction to dash)\n"
        "  jump dash attack guard reload taunt\n"
        "                        the controls of those names (attack fires or strikes; guard "
        "on a\n"
        "                        wall in the air hangs on it)\n"
        "  tab                   the score board\n"
        "  1 to 9                switch to weapon slot 0 to 8\n"
        "  bow wave cry laugh dance\n"
        "                        an emote\n"
        "  wait                  nothing held\n"
        "  yaw=DEGREES pitch=DEGREES\n"
        "                        set the view as the step begins; a 0-second step only turns "
        "it\n"
        "  example: \"w:0.5;w+jump:0.1;w+dash:0.1;yaw=90:0;w:1\" runs, jumps, dashes, turns "
        "left\n"
        "  and runs on\n";
    return text;
}

// The moment of the shot in seconds: --time wins, then the script's length plus 0.3, then 0.5. A
// script of 2 s gives 2.3. One that does not parse would count as 0 s, but read_script has refused
// it before parse_command_line gets here.
float Launch::shot_time_of(std::optional<float> time, const std::optional<std::string>& script) {
    if (time) return *time;
    if (!script) return 0.5f;
    auto steps = actor::parse_script(*script);
    return (steps ? actor::script_seconds(*steps) : 0.0f) + 0.3f;
}

namespace {

// The largest input script read from a file.
constexpr std::uint64_t kMaxScriptBytes = engine::kMiB;
// The longest wait before a shot whose frame number still fits the shot counter (about 405
// days at 60 frames a second).
constexpr std::uint32_t kMaxShotSeconds = 35'000'000;

// Marks an error as a wrong command line by its InvalidInput kind.
engine::Error usage(std::string text) {
    return engine::Error(engine::ErrorKind::InvalidInput, std::move(text));
}

// Changes A to Z only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool has_separator(const std::string& s) {
    // Both slashes count on every platform.
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos;
}

// The options after the program name, read one word at a time.
class Words {
public:
    // Holds a reference: the vector must outlive this object and must not change while the words
    // are read.
    explicit Words(const std::vector<std::string>& args) : args_(args) {}
    bool done() const { return i_ >= args_.size(); }
    // Call only while done() is false. Once value() has moved on, this is the value and no longer
    // the option, which is how errors come to quote the bad value.
    const std::string& current() const { return args_[i_]; }
    void next() { ++i_; }

    // The value after the current option, or a usage error naming it. No value begins with
    // "--": such a word is the next option, and the value was left out.
    engine::Result<std::string> value(const std::string& opt) {
        // Only a leading -- is refused, so a negative number such as -90 is accepted as a value.
        // On this error the cursor stays on the option.
        if (i_ + 1 >= args_.size() || args_[i_ + 1].rfind("--", 0) == 0)
            return usage(opt + ": missing value");
        // Leaves the cursor on the value, and the caller's next() then steps past it. For "--bots
        // 4 --woman" it goes from word 0 to 1 here and to 2 in the loop.
        return args_[++i_];
    }
    engine::Result<float> number(const std::string& opt) {
        auto v = value(opt);
        if (!v) return v.error();
        auto f = engine::parse_f32(*v);
        if (!f) return usage(opt + ": bad number " + *v);
        return *f;
    }
    // Durations and vitals: a number of at least 0.
    engine::Result<float> amount(const std::string& opt) {
        auto f = number(opt);
        // A value of -5 passes number() and is stopped here, quoted through current().
        if (f && *f < 0.0f) return usage(opt + ": negative value " + current());
        return f;
    }
    engine::Result<std::uint32_t> count(const std::string& opt) {
        auto v = value(opt);
        if (!v) return v.error();
        auto n = engine::parse_u32(*v);
        if (!n) return usage(opt + ": bad number " + *v);
        return *n;
    }

private:
    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
};

std::optional<std::uint32_t> optional_limit(std::uint32_t n) {
    // 0 on the command line means no limit and becomes an empty optional; 300 stays 300.
    return n == 0 ? std::nullopt : std::optional<std::uint32_t>(n);
}

// What an option reader answers: the option was not its own, or it was read, or it was wrong.
enum class Read : std::uint8_t { NotMine, Done };
using ReadResult = engine::Result<Read>;

// Evaluates `expr`, a Result, once: an error returns from the enclosing function, a value is
// assigned to `into`. When `into` is an optional field, the assignment also marks the option as
// given. The braces keep r_ local, so one function can use this many times.
#define VORL_TAKE(expr, into)       \
    {                               \
        auto r_ = (expr);           \
        if (!r_) return r_.error(); \
        into = *r_;                 \
    }

// --shot: the picture's name must have a picture's extension and name a folder that exists;
// refused now rather than found out after the match has loaded and played.
engine::Result<> read_shot(std::vector<std::string>& args, Launch& l) {
    view::ShotArg shot = view::parse_shot(args);
    if (shot.kind == view::ShotArg::Kind::MissingValue) return usage("--shot: missing value");
    // Without --shot there is nothing to check, and l.shot is left as it was.
    if (shot.kind != view::ShotArg::Kind::Path) return {};
    // The extension and the folder are checked on the name that capture_name makes for number 0,
    // not on the text as typed.
    const std::filesystem::path first = view::capture_name(shot.path, 0);
    const auto kind = engine::image::kind_from_extension(first.string());
    if (kind != engine::image::FileKind::Png && kind != engine::image::FileKind::Jpeg)
        return usage("--shot: " + shot.path + ": the name must end in .png, .jpg or .jpeg");
    // A bare file name has an empty parent path, which is not a directory, so the current folder
    // is tested in its place.
    const std::filesystem::path folder =
        first.has_parent_path() ? first.parent_path() : std::filesystem::path(".");
    // With an error_code the test does not throw; a folder that cannot be examined is reported as
    // missing.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return usage("--shot: " + shot.path + ": no folder " + folder.string());
    l.shot = shot.path;
    return {};
}

// The eight toggles, --name and --no-name.
bool read_toggle(const std::string& a, Launch& l) {
    bool matched = false;
    // t is both the position in kToggleNames and the value of the Toggle, so the two must list the
    // toggles in the same order.
    for (std::uint8_t t = 0; t < 8; ++t) {
        const std::string name = kToggleNames[t];
        if (a == "--" + name || a == "--no-" + name) {
            // Appended, not replaced: when a toggle is given both ways, both records are kept in
            // the order typed.
            l.toggles.push_back({static_cast<Toggle>(t), a == "--" + name});
            matched = true;
        }
    }
    return matched;
}

// --join: "lan", or an IPv4 address with or without a port. A name is not looked up: that would
// ask a name server while the command line is read, and a port past 65535 must not wrap.
engine::Result<> check_join_address(const std::string& text) {
    if (text == "lan" || net::parse_address(text, net::kPort)) return {};
    // The whole text has already failed. If the part before the first colon is an address by
    // itself, the port must be at fault: A.B.C.D:70000 gets the port message, a host name the
    // general one.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && net::parse_address(text.substr(0, colon), net::kPort))
        return usage("--join: " + text + ": the port must be a number from 1 to 65535");
    return usage("--join: " + text + " is not lan or an address A.B.C.D or A.B.C.D:PORT");
}

// The match: mode, map set-up, bots, limits, LAN role, quest and blitzkrieg choices.
ReadResult read_match_option(const std::string& a, Words& w, CommandLine& out) {
    // Like the other two readers, this one matches the whole word and answers NotMine without
    // moving the cursor, so the next reader sees the same word. An option given twice overwrites
    // its earlier value.
    Launch& l = out.launch;
    if (a == "--mode") {
        std::string name;
        VORL_TAKE(w.value(a), name)
        bool found = false;
        // The position in kModeNames becomes setup.mode. The LAN check in parse_command_line
        // depends on that order, as it accepts positions 0 to 3.
        for (std::uint8_t m = 0; m < session::kModeNames.size(); ++m)
            if (name == session::kModeNames[m]) l.setup.mode = m, found = true;
        if (!found) return usage("--mode: unknown mode " + name);
    } else if (a == "--host") {
        // --host and --join write the same field, so the later of the two on the line decides the
        // role.
        l.setup.net = {menu::Net::Role::Host, {}};
    } else if (a == "--join") {
        std::string addr;
        VORL_TAKE(w.value(a), addr)
        if (auto r = check_join_address(addr); !r) return r.error();
        l.setup.net = {menu::Net::Role::Join, addr};
    } else if (a == "--bots") {
        std::uint32_t n = 0;
        VORL_TAKE(w.count(a), n)
        if (n > kMaxBots) return usage(engine::str(a, ": ", n, " is more than ", kMaxBots));
        l.setup.bots = n;
    } else if (a == "--skill") {
        float f = 0;
        // Uses number() and not amount(), because the range test that follows covers negative
        // values as well.
        VORL_TAKE(w.number(a), f)
        if (f < 0.0f || f > 1.0f) return usage(a + ": " + w.current() + " is not within 0..1");
        l.setup.bot_skill = f;
    } else if (a == "--bots-ahead") {
        VORL_TAKE(w.number(a), l.bots_ahead)
    } else if (a == "--npc") {
        std::string names;
        VORL_TAKE(w.value(a), names)
        l.npc = names;
    } else if (a == "--time-limit") {
        std::uint32_t n = 0;
        VORL_TAKE(w.count(a), n)
        l.setup.time_limit = optional_limit(n);
    } else if (a == "--kill-limit") {
        std::uint32_t n = 0;
        VORL_TAKE(w.count(a), n)
        l.setup.kill_limit = optional_limit(n);
    } else if (a == "--round-time") {
        VORL_TAKE(w.amount(a), l.round_time)
    } else if (a == "--respawn") {
        VORL_TAKE(w.amount(a), l.respawn)
    } else if (a == "--protect") {
        VORL_TAKE(w.amount(a), l.protect)
    } else if (a == "--scenario") {
        std::string s;
        VORL_TAKE(w.value(a), s)
        l.setup.scenario = s;
    } else if (a == "--sacrifice") {
        std::string text;
        VORL_TAKE(w.value(a), text)
        auto comma = text.find(',');
        // Without a comma, substr takes the whole text and the second id is 0: "12" gives 12 and
        // 0, "12,7" gives 12 and 7.
        auto first = engine::parse_u32(std::string_view(text).substr(0, comma));
        auto second = comma == std::string::npos
                          ? std::optional<std::uint32_t>(0)
                          : engine::parse_u32(std::string_view(text).substr(comma + 1));
        if (!first || !second) return usage("--sacrifice: bad id in " + text);
        l.setup.sacrifices = {*first, *second};
    } else if (a == "--dice") {
        std::uint32_t n = 0;
        VORL_TAKE(w.count(a), n)
        l.setup.dice = n;
    } else {
        return Read::NotMine;
    }
    return Read::Done;
}

// --at X,Y,Z: centimetres with Z up become metres with Y up.
engine::Result<glm::vec3> read_position(const std::string& text) {
    float xyz[3];
    std::string_view rest = text;
    // Each round reads up to the next comma. The first two numbers must have a comma after them
    // and the third must not, so both "1,2" and "1,2,3,4" are refused.
    for (std::size_t n = 0; n < 3; ++n) {
        auto comma = rest.find(',');
        auto f = engine::parse_f32(rest.substr(0, comma));
        if (!f || (n < 2 && comma == std::string_view::npos) ||
            (n == 2 && comma != std::string_view::npos))
            return usage("--at: bad position " + text);
        xyz[n] = *f;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    // The second and third numbers trade places along with the change of unit: 100,200,300 becomes
    // (1, 3, 2).
    return glm::vec3(xyz[0], xyz[2], xyz[1]) * 0.01f;
}

// --script TEXT or @FILE: it must parse, and its steps' length must fit the shot's cap.
engine::Result<std::string> read_script(const std::string& a, std::string text) {
    // Done once: text that came from a file is parsed as a script even if it begins with @ itself.
    if (!text.empty() && text.front() == '@') {
        auto read = engine::read_text_file(text.substr(1), kMaxScriptBytes);
        if (!read) return usage("--script: " + read.error().text);
        text = std::move(*read);
    }
    // Parsed only to check it. The text is what is returned and stored, and shot_time_of parses it
    // again.
    auto steps = actor::parse_script(text);
    if (!steps) return usage("--script: " + steps.error().text);
    // The script's length sets the shot time when --time does not, and the same cap holds for
    // both.
    if (!(actor::script_seconds(*steps) <= float(kMaxShotSeconds)))
        return usage(engine::str(a, ": the steps last more than ", kMaxShotSeconds, " seconds"));
    return text;
}

// The local player: look, sex, loadout, vitals, where it stands, its input script.
ReadResult read_player_option(const std::string& a, Words& w, CommandLine& out) {
    Launch& l = out.launch;
    if (a == "--woman") {
        l.setup.sex = 1;
    } else if (a == "--look") {
        std::string text;
        VORL_TAKE(w.value(a), text)
        auto look = character::parse_look(text);
        if (!look) return usage(look.error().text);
        l.setup.look = *look;
    } else if (a == "--loadout") {
        std::string text;
        VORL_TAKE(w.value(a), text)
        auto ids = menu::parse_loadout(text);
        if (!ids) return usage(ids.error().text);
        l.setup.loadout = *ids;
        // setup.loadout also holds the default, so this flag is what tells a loadout typed by the
        // user from that default.
        out.loadout_given = true;
    } else if (a == "--hp") {
        // amount() has refused negative values, which leaves exactly 0 to be refused here.
        VORL_TAKE(w.amount(a), l.hp)
        // A character at 0 health takes no damage and never dies.
        if (*l.hp == 0.0f) return usage(a + ": " + w.current() + " leaves no health");
    } else if (a == "--ap") {
        VORL_TAKE(w.amount(a), l.ap)
    } else if (a == "--at") {
        std::string text;
        VORL_TAKE(w.value(a), text)
        VORL_TAKE(read_position(text), l.at)
    } else if (a == "--yaw") {
        VORL_TAKE(w.number(a), l.yaw)
    } else if (a == "--script") {
        std::string text;
        VORL_TAKE(w.value(a), text)
        VORL_TAKE(read_script(a, std::move(text)), l.script)
    } else {
        return Read::NotMine;
    }
    return Read::Done;
}

// The run: the shot's time, the test hooks, the menu page, the graphics preset.
ReadResult read_run_option(const std::string& a, Words& w, CommandLine& out) {
    Launch& l = out.launch;
    if (a == "--time") {
        // The cap of 35,000,000 s is 2,100,000,000 frames at 60 a second, which is below 2^31. A
        // float holds the cap exactly, so a time equal to it is accepted.
        VORL_TAKE(w.amount(a), l.time)
        if (*l.time > float(kMaxShotSeconds))
            return usage(engine::str(a, ": at most ", kMaxShotSeconds, " seconds"));
    } else if (a == "--die-at") {
        VORL_TAKE(w.number(a), l.die_at)
    } else if (a == "--pause-at") {
        VORL_TAKE(w.number(a), l.pause_at)
    } else if (a == "--pause-page") {
        // Clamped before it is narrowed: 300 becomes 255, where a bare cast would give 44.
        std::uint32_t n = 0;
        VORL_TAKE(w.count(a), n)
        l.pause_page = static_cast<std::uint8_t>(std::min<std::uint32_t>(n, 255));
    } else if (a == "--menu-page") {
        std::string page;
        VORL_TAKE(w.value(a), page)
        static const char* kPages[7] = {"match", "player",   "shop",    "inventory",
                                        "clan",  "controls", "graphics"};
        // 255 marks a page not found, which works because the table has far fewer entries. The
        // position in kPages is the value stored, so "graphics" gives 6 and reordering the table
        // would change the meaning of the numbers.
        l.menu_page = 255;
        for (std::uint8_t p = 0; p < 7; ++p)
            if (page == kPages[p]) l.menu_page = p;
        if (l.menu_page == 255) return usage("--menu-page: unknown page " + page);
    } else if (a == "--preset") {
        std::string name;
        VORL_TAKE(w.value(a), name)
        if (name == "original")
            l.preset = Preset::Original;
        else if (name == "enhanced")
            l.preset = Preset::Enhanced;
        else if (name == "ultra")
            l.preset = Preset::Ultra;
        else
            return usage("--preset: unknown preset " + name);
    } else {
        return Read::NotMine;
    }
    return Read::Done;
}

#undef VORL_TAKE

// Up to two words that are no options: the game folder and the map, or one of them (a folder
// that exists or a word with a path separator is the folder).
engine::Result<> place_positional(const std::vector<std::string>& positional, CommandLine& out) {
    Launch& l = out.launch;
    if (positional.size() > 2) return usage("too many arguments: " + positional[2]);
    // Two words are taken by position alone, without a look at the disk. Only the map is put in
    // lower case; the folder stays as typed, since file systems may tell the cases apart.
    if (positional.size() == 2) {
        out.game_folder = positional[0];
        l.setup.map = lower(positional[1]);
    } else if (positional.size() == 1) {
        std::error_code ec;
        // A plain word such as "town" is the map, unless a folder of that name exists in the
        // current folder; "./town" is taken as the folder whether it exists or not.
        if (std::filesystem::is_directory(positional[0], ec) || has_separator(positional[0]))
            out.game_folder = positional[0];
        else
            l.setup.map = lower(positional[0]);
    }
    return {};
}

}  // namespace

engine::Result<CommandLine> parse_command_line(std::vector<std::string> args,
                                               const Defaults& defaults) {
    CommandLine out;
    Launch& l = out.launch;
    // Set before any option is read, so that options overwrite the defaults.
    l.setup.look = defaults.look;
    l.setup.sex = defaults.sex;
    l.setup.loadout = defaults.loadout;
    // Comes before the walk because none of the readers knows --shot; a --shot still among the
    // words there would be refused as unknown.
    if (auto r = read_shot(args, l); !r) return r.error();

    std::vector<std::string> positional;
    // next() also runs after `continue`, and it steps past the last word that a reader has used.
    for (Words w(args); !w.done(); w.next()) {
        // Refers to the word itself and not to the cursor, so it still names the option after a
        // reader has moved on to the value.
        const std::string& a = w.current();
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a wrong word after --help still gives an error instead of the
            // help.
            out.help = true;
            continue;
        }
        // Only a double dash makes an option. A word such as -x counts as positional, and -h has
        // been dealt with above.
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (read_toggle(a, l)) continue;
        bool read = false;
        // No option name appears in two readers, so their order does not change the result.
        for (auto* reader : {&read_match_option, &read_player_option, &read_run_option}) {
            auto r = reader(a, w, out);
            if (!r) return r.error();
            if (*r == Read::Done) {
                read = true;
                break;
            }
        }
        if (!read) return usage("unknown option " + a);
    }
    if (auto r = place_positional(positional, out); !r) return r.error();

    // Runs after the walk because --mode may come before or after --host.
    if (l.setup.net.role == menu::Net::Role::Host && l.setup.mode > 3)
        return usage("--host: LAN matches play dm, tdm, gladiator or team-gladiator");
    // Needs both --time and --script, so it has to wait until every word has been read.
    l.shot_time = Launch::shot_time_of(l.time, l.script);
    return out;
}

// Kept apart from parsing because it needs the item catalogue, which parse_command_line is not
// given. It stops at the first id that is unknown or is no weapon.
engine::Result<> check_loadout_option(const std::vector<std::uint32_t>& loadout,
                                      const actor::ItemCatalogue& catalogue) {
    for (std::uint32_t id : loadout) {
        // 0 is accepted without a look-up: ids are given in slot order, so it can hold the place
        // of a slot.
        if (id == 0) continue;
        const actor::ItemDef* item = catalogue.item(id);
        if (!item) return usage(engine::str("--loadout: no item ", id, " in the item catalogue"));
        if (!item->weapon) return usage(engine::str("--loadout: item ", id, " is not a weapon"));
    }
    return {};
}

}  // namespace vorl::phase
