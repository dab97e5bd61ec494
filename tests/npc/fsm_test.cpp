// The state-machine table (every bad word and name with its message) and the step over a table
// of conditions, dice shares and cool times.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "npc/fsm/fsm.hpp"

namespace vorl::npc {
namespace {

// Loads state machines from XML text and, separately, runs single steps over machines built by
// hand, so the step checks do not depend on the reader. In the table half, fsm_text puts a few
// states into one FSM named m, load_aifsm reads it, and the test inspects the records or lets
// outcome reduce the result to one string. In the step half, cond and machine fill the structures
// directly, and step runs fsm_step from state 0 and turns its answer into text. The Senses passed
// in carry what the conditions look at, and the CoolQuery supplies the time that is held against a
// target's cool time.
std::string fsm_text(const std::string& states, const std::string& entry = "a") {
    return "<XML><FSM name=\"m\" entrystate=\"" + entry + "\">" + states + "</FSM></XML>";
}

// Success and failure both become one string, so a row that loads by mistake shows up as "ok"
// against the message it should have given.
std::string outcome(std::string_view text) {
    auto r = load_aifsm(text);
    return r ? std::string("ok") : r.error().text;
}

TEST(StateMachineTable, ResolvesNamesWordsAndArguments) {
    auto r = load_aifsm(fsm_text(R"(
      <STATE name="a" cooltime=" 250 " action="" func=" , findTarget ,, " enterfunc="speedAccel:300" exitfunc="dice">
        <TRANS next="b" cond="lookAtTarget:30, distTarget:0;300 ,SummonLess:2.9,hasTarget:whatever"/>
        <TRANS next="__die"/>
        <TRANS next="dup" cond="SummonLess:-4"/>
      </STATE>
      <STATE name="b" cooltime="soon" func="findTargetInHeight:300,findTargetInDist:500,runAlongTargetOrbital:200"
             enterfunc="rotateToTarget,faceToTarget,faceToLastestAttacker,buildWaypointsToTarget,clearWaypoints"
             exitfunc="runWaypoints,runWaypointsAlongRoute,turnOrbitalDirection,dice:ignored,reduceGroggy:5">
        <TRANS next="a" cond="isEmptySpace:90;300"/>
      </STATE>
      <STATE name="dup"/><STATE name="dup" action="x"/>
      <STATE name="__die"/>)"));
    ASSERT_TRUE(r) << r.error().text;
    const Fsm& m = *r->at("m");
    // Five, because both states named dup and the one named __die keep their own place; dropping
    // one would shift the indices that transitions hold.
    ASSERT_EQ(m.states.size(), 5u);
    EXPECT_EQ(m.entry, 0u);
    const FsmState& a = m.states[0];
    EXPECT_EQ(a.cooltime, 250.0f);
    // An action that is present but empty is kept as an empty string, distinct from state b, which
    // has no action attribute and so holds no value.
    EXPECT_EQ(a.action, std::optional<std::string>(""));
    // Blank items in a function list are dropped: " , findTarget ,, " leaves one entry. Condition
    // lists are stricter, as the trailing comma in BadRows shows.
    ASSERT_EQ(a.func.size(), 1u);
    EXPECT_EQ(a.func[0].kind, Func::FindTarget);
    EXPECT_EQ(a.enterfunc[0].kind, Func::SpeedAccel);
    EXPECT_EQ(a.enterfunc[0].arg, 300.0f);
    ASSERT_EQ(a.transitions.size(), 3u);
    const std::vector<FsmCond>& c = a.transitions[0].conds;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].kind, Cond::LookAtTarget);
    EXPECT_EQ(c[0].a, 30.0f);
    EXPECT_EQ(c[1].kind, Cond::DistTarget);
    EXPECT_EQ(c[1].b, 300.0f);
    // SummonLess keeps its number as a whole count: 2.9 is cut to 2, and the -4 further down
    // becomes 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(c[2].count, 2u);
    // hasTarget takes no number, so the text after its colon is ignored and causes no error.
    EXPECT_EQ(c[3].kind, Cond::HasTarget);
    EXPECT_EQ(std::get<std::size_t>(a.transitions[0].next), 1u);
    // No cond: unconditional; "__die" is death even though a state carries the name.
    EXPECT_TRUE(std::holds_alternative<FsmDie>(a.transitions[1].next));
    // A missing cond attribute yields one Default condition, whereas cond="" is an error in
    // BadRows.
    EXPECT_EQ(a.transitions[1].conds[0].kind, Cond::Default);
    // A repeated name resolves to the later state; both stay.
    EXPECT_EQ(std::get<std::size_t>(a.transitions[2].next), 3u);
    EXPECT_EQ(a.transitions[2].conds[0].count, 0u);
    // A cool time that is no number ("soon") falls back to 0 and does not fail the load, unlike
    // the numbers of conditions and functions.
    EXPECT_EQ(m.states[1].cooltime, 0.0f);
    EXPECT_FALSE(m.states[1].action);
    // Every function word, with and without its number.
    const FsmState& b = m.states[1];
    // 3 in func, 5 in enterfunc and 5 in exitfunc; the sum catches a word that was dropped from
    // any of the three lists.
    ASSERT_EQ(b.func.size() + b.enterfunc.size() + b.exitfunc.size(), 13u);
    EXPECT_EQ(b.func[0].kind, Func::FindTargetInHeight);
    EXPECT_EQ(b.func[2].arg, 200.0f);
    EXPECT_EQ(b.enterfunc[4].kind, Func::ClearWaypoints);
    EXPECT_EQ(b.exitfunc[3].kind, Func::Dice);
    // dice as a function takes no number: "ignored" is not parsed and the argument stays 0.
    EXPECT_EQ(b.exitfunc[3].arg, 0.0f);
    EXPECT_EQ(b.exitfunc[4].arg, 5.0f);
}

// The last two rows fix the order of the checks. Both hold a second FSM m nested in another
// element; when its state points to a missing c, that error comes out first, and the duplicate
// name is reported only once the transitions resolve.
TEST(StateMachineTable, BadRows) {
    const struct {
        std::string text;
        const char* error;
    } rows[] = {
        {fsm_text(R"(<STATE name="a"/>)", "z"), "aifsm.xml: FSM m: bad entrystate"},
        {fsm_text(R"(<STATE/>)", ""), "aifsm.xml: FSM m: bad entrystate"},
        {fsm_text(R"(<STATE name="a"><TRANS next="b"/></STATE>)"), "aifsm.xml: m/a: no state b"},
        {fsm_text(R"(<STATE name="a"><TRANS/></STATE>)"), "aifsm.xml: m/a: no state "},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond=""/></STATE>)"),
         "aifsm.xml: unknown condition "},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="hasTarget,"/></STATE>)"),
         "aifsm.xml: unknown condition "},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="hasTarget ,dice :5"/></STATE>)"),
         "aifsm.xml: unknown condition dice :5"},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="lookAtTarget"/></STATE>)"),
         "aifsm.xml: lookAtTarget: want a number"},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="dice:lots"/></STATE>)"),
         "aifsm.xml: dice:lots: want a number"},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="distTarget:300"/></STATE>)"),
         "aifsm.xml: distTarget:300: want min;max"},
        {fsm_text(R"(<STATE name="a"><TRANS next="a" cond="distTarget:near;300"/></STATE>)"),
         "distTarget:near;300"},
        {fsm_text(R"(<STATE name="a" func="findTarget,jump"/>)"),
         "aifsm.xml: unknown function jump"},
        {fsm_text(R"(<STATE name="a" exitfunc="reduceGroggy"/>)"),
         "aifsm.xml: reduceGroggy: want a number"},
        {"<XML><FSM name=\"m\" entrystate=\"a\"><STATE name=\"a\"/></FSM>"
         "<G><FSM name=\"m\" entrystate=\"b\"><STATE name=\"b\"><TRANS "
         "next=\"c\"/></STATE></FSM></G></XML>",
         "aifsm.xml: m/b: no state c"},
        {"<XML><FSM name=\"m\" entrystate=\"a\"><STATE name=\"a\"/></FSM>"
         "<G><FSM name=\"m\" entrystate=\"b\"><STATE name=\"b\"/></FSM></G></XML>",
         "aifsm.xml: duplicate FSM m"},
    };
    // Whole messages are compared, so the prefix counts too: the distTarget:near;300 row expects
    // the bare argument without "aifsm.xml: ".
    for (const auto& row : rows) EXPECT_EQ(outcome(row.text), row.error) << row.text;
    // rfind with position 0 asks whether the text starts with the prefix; what follows for
    // malformed XML is left open.
    EXPECT_EQ(outcome("<XML>").rfind("aifsm.xml: ", 0), 0u);
}

// ---- the step ----

FsmCond cond(Cond kind, float a = 0.0f, float b = 0.0f) {
    FsmCond c;
    c.kind = kind;
    c.a = a;
    c.b = b;
    c.count = static_cast<std::uint32_t>(a);
    return c;
}

// One state (index 0) whose transitions lead to states 1, 2, ... in order (or to death).
Fsm machine(std::vector<std::vector<FsmCond>> transitions, std::vector<bool> die = {}) {
    Fsm m;
    // One more state than transitions, since state 0 is the source and transition i leads to state
    // i + 1.
    m.states.resize(transitions.size() + 1);
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        FsmTrans t;
        t.conds = transitions[i];
        // The size test comes first, so die may be shorter than transitions or empty; transitions
        // beyond its end lead to a state.
        t.next = i < die.size() && die[i] ? FsmNext(FsmDie{}) : FsmNext(i + 1);
        m.states[0].transitions.push_back(t);
    }
    return m;
}

// An infinite time passes any finite cool time, so tests that use this default see the conditions
// alone.
const CoolQuery kNeverEntered = [](std::size_t) { return INFINITY; };

// "stay", "die" or the state index taken.
std::string step(const Fsm& m, const Senses& s, const CoolQuery& cool = kNeverEntered) {
    const FsmStep r = fsm_step(m, 0, s, cool);
    if (std::holds_alternative<FsmStay>(r)) return "stay";
    if (std::holds_alternative<FsmDieStep>(r)) return "die";
    return std::to_string(std::get<FsmGo>(r).state);
}

TEST(StateMachineStep, DiceSharesChooseAtMostOneTransition) {
    // The shares 50, 30 and 20 cut the roll into 0 to 0.5, 0.5 to 0.8 and 0.8 to 1. A boundary
    // belongs to the upper part: 0.5 takes state 2 while 0.49 still takes state 1.
    Fsm three = machine({{cond(Cond::Dice, 50)}, {cond(Cond::Dice, 30)}, {cond(Cond::Dice, 20)}});
    three.states[2].cooltime = 500;
    Senses s;
    const struct {
        float roll;
        const char* taken;
    } rolls[] = {{0.6f, "2"}, {0.0f, "1"}, {0.99f, "3"}, {0.49f, "1"}, {0.5f, "2"}};
    for (const auto& r : rolls) {
        s.roll = r.roll;
        EXPECT_EQ(step(three, s), r.taken) << r.roll;
    }
    // The second target cooling down: the roll's share is lost, no other dice transition steps in.
    s.roll = 0.6f;
    EXPECT_EQ(step(three, s, [](std::size_t i) { return i == 2 ? 0.0f : INFINITY; }), "stay");

    // Shares are relative to their sum, so a lone dice of 50 covers the whole range and even 0.99
    // takes it. When its target is still cooling (10 of 1000), the Default transition behind it is
    // taken, as it does not depend on the roll.
    Fsm dice_then_default = machine({{cond(Cond::Dice, 50)}, {cond(Cond::Default)}});
    dice_then_default.states[1].cooltime = 1000;
    s.roll = 0.99f;
    EXPECT_EQ(step(dice_then_default, s), "1");
    EXPECT_EQ(step(dice_then_default, s, [](std::size_t i) { return i == 1 ? 10.0f : INFINITY; }),
              "2");

    // The first transition's share counts although its HasTarget fails: 0.25 lands in that share
    // and nothing happens. Were it left out of the sum, the second would cover the full range.
    const Fsm gated =
        machine({{cond(Cond::HasTarget), cond(Cond::Dice, 50)}, {cond(Cond::Dice, 50)}});
    s.roll = 0.25f;
    EXPECT_EQ(step(gated, s), "stay");
    s.roll = 0.75f;
    EXPECT_EQ(step(gated, s), "2");

    // Both dice in one transition add to the sum, 60, and both must hold. A roll of 9/60 gives 9,
    // below 50 and below 10; 11/60 gives 11, which fails the second.
    const Fsm doubled = machine({{cond(Cond::Dice, 50), cond(Cond::Dice, 10)}});
    s.roll = 9.0f / 60.0f;
    EXPECT_EQ(step(doubled, s), "1");
    s.roll = 11.0f / 60.0f;
    EXPECT_EQ(step(doubled, s), "stay");
}

TEST(StateMachineStep, Conditions) {
    Senses with_target;
    with_target.has_target = true;
    with_target.sees_target = true;
    with_target.target_dist = 250;
    with_target.target_angle = 20;
    with_target.target_pitch = 10;
    with_target.target_height = 50;
    // Apart from the missing target, these values would satisfy the dist, pitch, look and higher
    // rows below, so those rows can only fail because has_target is false.
    Senses none;  // no target
    none.target_dist = 250;
    none.target_angle = 0;
    none.target_pitch = 10;
    none.target_height = 500;
    const auto at = [](auto edit) {
        Senses s;
        edit(s);
        return s;
    };
    // Edge values settle each comparison. hpEqual accepts 99.6 for 100 but not 100.5; groggy must
    // be strictly greater; elapsed time holds from exactly 1000. Distance and pitch include their
    // upper ends, and distance its lower end too. Without a target, both CanSeeTarget and
    // CannotSeeTarget fail, so they are not opposites.
    const struct {
        const char* name;
        FsmCond c;
        Senses s;
        bool holds;
    } rows[] = {
        {"hpEqual inside", cond(Cond::HpEqual, 100), at([](Senses& s) { s.hp = 99.6f; }), true},
        {"hpEqual edge", cond(Cond::HpEqual, 100), at([](Senses& s) { s.hp = 100.5f; }), false},
        {"hpEqual 0 at 0.4", cond(Cond::HpEqual, 0), at([](Senses& s) { s.hp = 0.4f; }), true},
        {"hpEqual NaN", cond(Cond::HpEqual, 0), at([](Senses& s) { s.hp = NAN; }), false},
        {"groggy", cond(Cond::GroggyGreater, 5), at([](Senses& s) { s.groggy = 5.0f; }), false},
        {"elapsed at", cond(Cond::TimeElapsedSinceEntered, 1000),
         at([](Senses& s) { s.elapsed_ms = 1000; }), true},
        {"elapsed before", cond(Cond::TimeElapsedSinceEntered, 1000),
         at([](Senses& s) { s.elapsed_ms = 999.9f; }), false},
        {"endAction", cond(Cond::EndAction), at([](Senses& s) { s.action_done = true; }), true},
        {"dist inside", cond(Cond::DistTarget, 0, 250), with_target, true},
        {"dist at its low end", cond(Cond::DistTarget, 250, 300), with_target, true},
        {"dist below its low end", cond(Cond::DistTarget, 251, 300), with_target, false},
        {"dist no target", cond(Cond::DistTarget, 0, 300), none, false},
        {"see", cond(Cond::CanSeeTarget), with_target, true},
        {"see no target", cond(Cond::CanSeeTarget), at([](Senses& s) { s.sees_target = true; }),
         false},
        {"cannot see no target", cond(Cond::CannotSeeTarget), none, false},
        {"hasNoTarget", cond(Cond::HasNoTarget), none, true},
        {"failed path", cond(Cond::FailedBuildWayPoints),
         at([](Senses& s) { s.path_failed = true; }), true},
        {"pitch", cond(Cond::AngleTargetHeight, -5, 10), with_target, true},
        {"pitch no target", cond(Cond::AngleTargetHeight, -5, 10), none, false},
        {"look", cond(Cond::LookAtTarget, 20), with_target, true},
        {"look no target", cond(Cond::LookAtTarget, 30), none, false},
        {"higher", cond(Cond::TargetHeightHigher, 40), with_target, true},
        {"higher no target", cond(Cond::TargetHeightHigher, 40), none, false},
        {"summon 0", cond(Cond::SummonLess, 0), Senses{}, false},
        {"summon 1 of 2", cond(Cond::SummonLess, 2), at([](Senses& s) { s.summons = 1; }), true},
        {"summon 2 of 2", cond(Cond::SummonLess, 2), at([](Senses& s) { s.summons = 2; }), false},
        {"space", cond(Cond::IsEmptySpace, 90, 300),
         at([](Senses& s) { s.probe = [](float a, float d) { return a == 90 && d == 300; }; }),
         true},
    };
    for (const auto& row : rows) {
        // The only transition has the row's condition alone, so "1" means it held and "stay" means
        // it did not.
        const Fsm m = machine({{row.c}});
        EXPECT_EQ(step(m, row.s), row.holds ? "1" : "stay") << row.name;
    }
}

TEST(StateMachineStep, DeathAndCoolTimes) {
    // A machine without transitions still has state 0, and the step must cope with its empty list.
    EXPECT_EQ(step(machine({}), Senses{}), "stay");
    // Death skips the cool-time test, even after a transition was refused only by it.
    Fsm m = machine({{cond(Cond::Default)}, {cond(Cond::Default)}}, {false, true});
    m.states[1].cooltime = 3000;
    // 2999 is short of 3000, so the first transition is refused and the search goes on to the
    // second, which is death. At exactly 3000 the first is taken.
    EXPECT_EQ(step(m, Senses{}, [](std::size_t) { return 2999.0f; }), "die");
    EXPECT_EQ(step(m, Senses{}, [](std::size_t) { return 3000.0f; }), "1");
    // NaN satisfies no comparison, so an unusable time counts as still cooling down.
    EXPECT_EQ(step(m, Senses{}, [](std::size_t) { return NAN; }), "die");
}

}  // namespace
}  // namespace vorl::npc
