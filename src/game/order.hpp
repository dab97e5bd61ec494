#pragma once
// Where a frame's gameplay ends, and its stages.
//
// The sets that move the characters, resolve blows and shots, run the match and light and dress
// the scene are in `GameplaySystems`; the HUD and the effects show the frame after it, so they
// order themselves after this one set.
//
// Inside it the stages follow one another: blows, shots and world items act on the moves the
// characters' input asked for (`Act`); the match's rules decide on what they did (`Rules`); the
// character driver revives and moves the characters (`Move`); the cameras follow them while the
// session's clock and score and the profile's gains count the frame (`Show`); the NPCs act on
// the frame as all this left it (`React`); the quest and the blitzkrieg count what the NPCs and
// the characters did (`Tally`); the graphics settings and the lights dress the scene (`Dress`).
// A module puts its set into its stage instead of naming the sets before and after it; the orders
// inside a stage stay with the modules. The characters' input runs before `Move` (the actor's own
// chain) and before the sets that read this frame's intent, which say so.
//
// After it, the stages that show the frame follow one another too: the HUD (`Hud`), then the
// effects, the models' effects first (`Models`), then the dashes (`Dashes`), the blades' trails
// (`Blades`), the blood (`Blood`) and the explosions (`Explosions`).
//
// Before the frame, in PreUpdate, the sets that take keys from the frame's presses follow one
// another: the binding capture first (`Capture`), then the overlays that close on Escape
// (`Overlay`); only one of their overlays is ever open.
#include <cstdint>
#include <ostream>

#include "engine/app.hpp"

namespace vorl::game {

struct GameplaySystems {};

enum class Stage : std::uint8_t {
    Act = 0,
    Rules = 1,
    Move = 2,
    Show = 3,
    React = 4,
    Tally = 5,
    Dress = 6,
};

// "Act", "Rules", "Move", "Show", "React", "Tally", "Dress".
const char* name_of(Stage stage);
std::ostream& operator<<(std::ostream& s, Stage stage);

enum class Shown : std::uint8_t {
    Hud = 0,
    Models = 1,
    Dashes = 2,
    Blades = 3,
    Blood = 4,
    Explosions = 5,
};

// "Hud", "Models", "Dashes", "Blades", "Blood", "Explosions".
const char* name_of(Shown stage);
std::ostream& operator<<(std::ostream& s, Shown stage);

// Chains the stages that show the frame after `GameplaySystems` in Update; like `order_stages`,
// called by every plugin that puts a set into one of them.
void order_shown(engine::App& app);

enum class Keys : std::uint8_t {
    Capture = 0,
    Overlay = 1,
};

// "Capture", "Overlay".
const char* name_of(Keys stage);
std::ostream& operator<<(std::ostream& s, Keys stage);

// Chains the key stages in PreUpdate; called by every plugin that puts a set into one of them.
void order_keys(engine::App& app);

// Chains the stages inside `GameplaySystems` in Update. Every plugin that puts a set into a stage
// calls it, so an app of a few plugins orders its stages too; the chain given again adds nothing.
void order_stages(engine::App& app);

}  // namespace vorl::game
