// vorl-play: the entry. Parses the command line, finds and opens the game folder, builds the
// application and runs it; the process exit code is the application's.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "actor/catalogue/catalogue.hpp"
#include "bin/vorl-play/program.hpp"
#include "engine/log.hpp"
#include "phase/discover.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "view/view.hpp"

namespace {

using namespace vorl;

int usage_error(const std::string& message) {
    std::cerr << "vorl-play: " << message << "\n\n" << phase::usage_text();
    return 2;
}

// The automation hooks of screenshot mode: VORL_MENU_START (comma-separated seconds; a piece that
// is not a number triggers at once) and VORL_LEAVE.
phase::Hooks read_hooks() {
    phase::Hooks h;
    if (auto v = view::env("VORL_MENU_START")) {
        std::string_view s = *v;
        while (true) {
            auto comma = s.find(',');
            std::string piece(s.substr(0, comma));
            char* end = nullptr;
            float f = std::strtof(piece.c_str(), &end);
            h.menu_start.push_back(end && *end == '\0' && !piece.empty() ? f : 0.0f);
            if (comma == std::string_view::npos) break;
            s.remove_prefix(comma + 1);
        }
    }
    if (auto v = view::env("VORL_LEAVE")) {
        char* end = nullptr;
        float f = std::strtof(v->c_str(), &end);
        if (end && *end == '\0' && !v->empty()) h.leave = f;
    }
    return h;
}

// A window needs a display server; without one a window-less video driver would run the game
// where nobody sees it.
bool display_available() {
#if defined(__unix__) && !defined(__APPLE__)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (auto level = view::env("VORL_LOG")) {
        auto parsed_level = engine::parse_log_level(*level);
        if (parsed_level)
            engine::set_log_level(*parsed_level);
        else
            engine::warn("vorl-play", "VORL_LOG: unknown level \"", *level,
                         "\"; use debug, info, warn or error");
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // The character defaults and the eight toggles come from the profile, loaded once for the
    // whole run; a screenshot run reads no user file.
    std::vector<std::string> probe = args;
    bool screenshot = view::parse_shot(probe).kind != view::ShotArg::Kind::Absent;
    auto loaded = profile::load(screenshot);
    if (!loaded) {
        engine::error("", loaded.error().text);
        return 1;
    }
    const profile::Profile& player = *loaded;
    phase::Defaults defaults;
    defaults.look = player.look;
    defaults.sex = player.woman ? 1 : 0;
    defaults.loadout.assign(player.equipped.begin(), player.equipped.begin() + 4);
    for (std::size_t i = 0; i < 8; ++i) defaults.toggles[i] = player.options[i];
    auto parsed = phase::parse_command_line(args, defaults);
    if (!parsed) return usage_error(parsed.error().text);
    if (parsed->help) {
        std::cout << phase::usage_text();
        return 0;
    }
    phase::Launch launch = parsed->launch;
    // A sequence interval that a 32-bit float holds only as zero would silently be no sequence.
    if (auto seq = view::env("VORL_SEQ"); launch.shot && seq && view::sequence_underflows(*seq))
        return usage_error("VORL_SEQ " + std::string(*seq) +
                           " is too small for a 32-bit float; give 0 for no sequence");

    auto folder = phase::find_game_folder(parsed->game_folder);
    if (!folder) {
        engine::error("vorl-play",
                      "no game folder found; name it on the command line or in VORL_GAME");
        return 1;
    }
    auto index = pex::open(*folder);
    if (!index) {
        engine::error("vorl-play", "cannot open the data set in ", folder->string(), ": ",
                      index.error().text);
        return 1;
    }

    // An item the catalogue lacks is the option's fault, found before anything is built; a
    // catalogue that cannot be read is the loading's own error.
    if (parsed->loadout_given)
        if (auto catalogue = actor::load_item_catalogue(*index))
            if (auto checked = phase::check_loadout_option(launch.setup.loadout, *catalogue);
                !checked)
                return usage_error(checked.error().text);

    if (!launch.shot && !display_available()) {
        engine::error("vorl-play",
                      "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                      "run it in a desktop session, or use --shot OUT.png");
        return 1;
    }

    auto app = view::app_plain("vorl-play", launch.shot);
    app->insert_resource(phase::Mount{*index, *folder});
    app->insert_resource(launch);
    app->insert_resource(std::move(*loaded));
    if (launch.shot) app->insert_resource(read_hooks());
    add_program_plugins(*app);

    int code = app->run();
    // A capture that could not be saved, or is still pending, fails the run.
    if (launch.shot && view::finish_saves(*app) && code == 0) code = 1;
    return code;
}
