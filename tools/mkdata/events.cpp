// Content module: the NPC animation sound events, system/animationevent.xml
// (docs/formats/animationevent.md).
#include "mkdata.hpp"

namespace {

// Ids and names of the sample NPCs; begin frames at 4800 a second.
constexpr const char* kEvents = R"(<?xml version="1.0" encoding="UTF-8"?>
<AnimationEvents>
  <NPC id="21">
    <Animation name="melee_attack">
      <AddAnimEvent type="sound" filename="npc_lizard_swing" beginframe="1600"/>
      <AddAnimEvent type="sound" filename="npc_lizard_hit" beginframe="2400"/>
    </Animation>
    <Animation name="walk">
      <AddAnimEvent type="sound" filename="npc_step" beginframe="0"/>
      <AddAnimEvent type="sound" filename="npc_step" beginframe="2400"/>
    </Animation>
    <Animation name="die">
      <AddAnimEvent type="sound" filename="npc_lizard_die" beginframe="480"/>
    </Animation>
  </NPC>
  <NPC id="11">
    <Animation name="run">
      <AddAnimEvent type="sound" filename="npc_step" beginframe="0"/>
      <AddAnimEvent type="sound" filename="npc_step" beginframe="1600"/>
    </Animation>
    <Animation name="die">
      <AddAnimEvent type="sound" filename="npc_lizard_die" beginframe="480"/>
    </Animation>
  </NPC>
  <NPC id="13">
    <Animation name="run">
      <AddAnimEvent type="sound" filename="npc_golem_step" beginframe="0"/>
    </Animation>
  </NPC>
  <NPC id="31">
    <Animation name="die">
      <AddAnimEvent type="sound" filename="npc_skeleton_die" beginframe="0"/>
    </Animation>
  </NPC>
  <NPC id="32">
    <Animation name="idle"/>
  </NPC>
</AnimationEvents>
)";

// Adds the list as one fixed text. The literal opens directly with the XML declaration, which has
// to be the first thing in a document, so keep any line break out from before it. At 4800 frames a
// second the lizard's swing sounds at 1600 / 4800 = 0.33 s and its hit at 0.5 s.
void add_events(mkdata::Tree& tree) {
    tree.add_text("system/animationevent.xml", kEvents);
}

// Constructed during static initialisation, and the only place add_events is named. The order
// across source files is unspecified, so this module must not count on another having registered
// first.
static mkdata::Register r("events", add_events);

}  // namespace
