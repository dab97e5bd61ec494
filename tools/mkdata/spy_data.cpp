// Content module: the spy mode's tables. system/spymode.xml with the spy draw, a spy count and
// kit for every number of players from 2 to 16 and the trackers' kit; system/spymaplist.xml with
// the round and locate times of both sample maps (their ids in system/map.xml).
#include <string>

#include "mkdata.hpp"

namespace {

std::string spy_mode() {
    std::string rows;
    for (int players = 2; players <= 16; ++players) {
        const int spies = players < 6 ? 1 : players < 11 ? 2 : 3;
        rows += "    <SPY_TABLE TotalCount=\"" + std::to_string(players) + "\" SpyCount=\"" +
                std::to_string(spies) + "\" HPAP=\"" + std::to_string(100 + 10 * players) +
                "\" LIGHT=\"2\" ICE=\"" + std::to_string(spies + 1) + "\" SMOKE=\"1\"/>\n";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <BASE minPlayer="2"/>
  <SELECT_SPY DefaultRating="50" SelectedRating="0" MaximumRating="100" MinimumRating="10"
              selectSpyTime="2" RounFinishWaitTime="5"/>
  <SPY>
)" + rows + R"(  </SPY>
  <TRACER_TABLE STUN="2" MINE="2"/>
</XML>
)";
}

constexpr const char* kSpyMapList = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML>
  <SPY_MAP id="0" limitTime="300" spyOpenTime="120" minPlayers="2" maxPlayers="16"/>
  <SPY_MAP id="1" limitTime="240" spyOpenTime="60" minPlayers="2" maxPlayers="8"/>
</XML>
)";

void add_spy_data(mkdata::Tree& tree) {
    tree.add_text("system/spymode.xml", spy_mode());
    tree.add_text("system/spymaplist.xml", kSpyMapList);
}

const mkdata::Register registration("spy_data", add_spy_data);

}  // namespace
