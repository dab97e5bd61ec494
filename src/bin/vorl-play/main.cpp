// vorl-play: the entry. Parses the command line, finds and opens the game folder, builds the
// application and runs it; the process exit code is the application's.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bin/vorl-play/program.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The character defaults and the eight toggles come from the profile; a screenshot run
    // reads no user file.
    std::vector<std::string> probe = args;
    bool screenshot = view::parse_shot(probe).kind != view::ShotArg::Kind::Absent;
    const auto loaded = profile::load(screenshot);
    if (!loaded) {
        std::cerr << loaded.error().text << "\n";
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

    auto folder = phase::find_game_folder(parsed->game_folder);
    if (!folder) {
        std::cerr
            << "vorl-play: no game folder found; name it on the command line or in VORL_GAME\n";
        return 1;
    }
    auto index = pex::open(*folder);
    if (!index) {
        std::cerr << "vorl-play: cannot open the data set in " << folder->string() << ": "
                  << index.error().text << "\n";
        return 1;
    }

    auto app = view::app_plain("vorl-play", launch.shot);
    app->insert_resource(phase::Mount{*index, *folder});
    app->insert_resource(launch);
    if (launch.shot) app->insert_resource(read_hooks());
    add_program_plugins(*app);

    int code = app->run();
    // A capture that could not be saved, or is still pending, fails the run.
    if (launch.shot && view::finish_saves(*app) && code == 0) code = 1;
    return code;
}
