// The reader of system/aifsm.xml: every word and state name is resolved here, so that a think
// never looks at text.
#include <pugixml.hpp>

#include "engine/log.hpp"
#include "npc/fsm/fsm.hpp"
#include "npc/tables.hpp"

namespace vorl::npc {

namespace {

// The shape of the text after a condition word's colon. None ignores such text, Pair wants two
// numbers split by a semicolon, and Count is read as a number and then made unsigned for
// FsmCond::count.
enum class Arg : std::uint8_t { None, Number, Pair, Count };

// One row of the condition table: the word as the data spells it, its kind, and how read_conds
// must read its argument.
struct CondWord {
    std::string_view word;
    Cond kind;
    Arg arg;
};
// Words are compared whole and with case, so the mixed capitals here must match the data exactly.
// A new condition needs a row here, a Cond value and a case in holds.
constexpr CondWord kCondWords[] = {
    {"groggyGreater", Cond::GroggyGreater, Arg::Number},
    {"hpEqual", Cond::HpEqual, Arg::Number},
    {"dice", Cond::Dice, Arg::Number},
    {"timeElapsedSinceEntered", Cond::TimeElapsedSinceEntered, Arg::Number},
    {"endAction", Cond::EndAction, Arg::None},
    {"distTarget", Cond::DistTarget, Arg::Pair},
    {"canSeeTarget", Cond::CanSeeTarget, Arg::None},
    {"cannotSeeTarget", Cond::CannotSeeTarget, Arg::None},
    {"hasTarget", Cond::HasTarget, Arg::None},
    {"hasNoTarget", Cond::HasNoTarget, Arg::None},
    {"default", Cond::Default, Arg::None},
    {"FailedBuildWayPoints", Cond::FailedBuildWayPoints, Arg::None},
    {"isEmptySpace", Cond::IsEmptySpace, Arg::Pair},
    {"angleTargetHeight", Cond::AngleTargetHeight, Arg::Pair},
    {"lookAtTarget", Cond::LookAtTarget, Arg::Number},
    {"SummonLess", Cond::SummonLess, Arg::Count},
    {"TargetHeightHigher", Cond::TargetHeightHigher, Arg::Number},
};

// One row of the function table. Where number is false, any argument in the data is ignored and
// FsmFunc::arg stays 0.
struct FuncWord {
    std::string_view word;
    Func kind;
    bool number;
};
// The whole key is compared, so findTarget does not also catch findTargetInHeight, and the order
// of the rows does not matter while the words are unique.
constexpr FuncWord kFuncWords[] = {
    {"findTarget", Func::FindTarget, false},
    {"findTargetInHeight", Func::FindTargetInHeight, true},
    {"findTargetInDist", Func::FindTargetInDist, true},
    {"dice", Func::Dice, false},
    {"rotateToTarget", Func::RotateToTarget, false},
    {"faceToTarget", Func::FaceToTarget, false},
    {"faceToLastestAttacker", Func::FaceToLastestAttacker, false},
    {"buildWaypointsToTarget", Func::BuildWaypointsToTarget, false},
    {"clearWaypoints", Func::ClearWaypoints, false},
    {"runWaypoints", Func::RunWaypoints, false},
    {"runWaypointsAlongRoute", Func::RunWaypointsAlongRoute, false},
    {"runAlongTargetOrbital", Func::RunAlongTargetOrbital, true},
    {"turnOrbitalDirection", Func::TurnOrbitalDirection, false},
    {"speedAccel", Func::SpeedAccel, true},
    {"reduceGroggy", Func::ReduceGroggy, true},
};

engine::Error bad(std::string text) {
    return engine::invalid_data(std::move(text));
}

// The pieces of a comma list, each trimmed.
std::vector<std::string_view> pieces(std::string_view text) {
    // The views point into the caller's text and last no longer than it. There is at least one
    // piece: empty text gives one empty piece, and so does the end of a list after a trailing
    // comma.
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t comma = text.find(',');
        out.push_back(trim_blanks(text.substr(0, comma)));
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

// Key and argument at the first ":"; without one the argument is empty.
std::pair<std::string_view, std::string_view> split_key(std::string_view piece) {
    // The key is not trimmed again, so a blank before the colon becomes part of it and the word is
    // not found.
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return {piece, {}};
    return {piece.substr(0, colon), piece.substr(colon + 1)};
}

engine::Result<float> want_number(std::string_view piece, std::string_view arg) {
    if (const std::optional<float> v = parse_number(arg)) return *v;
    return bad(engine::str("aifsm.xml: ", piece, ": want a number"));
}

// Reads a whole condition list or stops at its first error. Empty pieces match no word and are
// errors here, unlike in read_funcs, so an empty cond or a trailing comma is refused.
engine::Result<std::vector<FsmCond>> read_conds(std::string_view text) {
    std::vector<FsmCond> out;
    for (const std::string_view piece : pieces(text)) {
        const auto [key, arg] = split_key(piece);
        const CondWord* word = nullptr;
        for (const CondWord& w : kCondWords)
            if (w.word == key) word = &w;
        if (!word) return bad(engine::str("aifsm.xml: unknown condition ", piece));
        FsmCond c;
        c.kind = word->kind;
        if (word->arg == Arg::Number) {
            auto v = want_number(piece, arg);
            if (!v) return v.error();
            c.a = *v;
        } else if (word->arg == Arg::Count) {
            auto v = want_number(piece, arg);
            if (!v) return v.error();
            c.count = to_unsigned(*v);
        } else if (word->arg == Arg::Pair) {
            // The bounds are split by a semicolon because commas already separate the conditions:
            // distTarget:200;800 gives a = 200 and b = 800.
            const std::size_t semi = arg.find(';');
            if (semi == std::string_view::npos)
                return bad(engine::str("aifsm.xml: ", piece, ": want min;max"));
            const std::optional<float> lo = parse_number(arg.substr(0, semi));
            const std::optional<float> hi = parse_number(arg.substr(semi + 1));
            if (!lo || !hi) return bad(std::string(piece));
            c.a = *lo;
            c.b = *hi;
        }
        out.push_back(c);
    }
    return out;
}

engine::Result<std::vector<FsmFunc>> read_funcs(const pugi::xml_node& state, const char* name) {
    std::vector<FsmFunc> out;
    const pugi::xml_attribute attr = state.attribute(name);
    // A state without the attribute has no functions of that sort, which is no error.
    if (!attr) return out;
    for (const std::string_view piece : pieces(attr.value())) {
        // Empty text and stray commas are let through here.
        if (piece.empty()) continue;
        const auto [key, arg] = split_key(piece);
        const FuncWord* word = nullptr;
        for (const FuncWord& w : kFuncWords)
            if (w.word == key) word = &w;
        if (!word) return bad(engine::str("aifsm.xml: unknown function ", piece));
        FsmFunc f;
        f.kind = word->kind;
        if (word->number) {
            auto v = want_number(piece, arg);
            if (!v) return v.error();
            f.arg = *v;
        }
        out.push_back(f);
    }
    return out;
}

// Builds one machine in two passes: the names are indexed first, so that a transition may lead to
// a state further down the text.
engine::Result<FsmRef> read_fsm(const pugi::xml_node& e) {
    auto fsm = std::make_shared<Fsm>();
    fsm->name = text_attr(e, "name");
    // Positions in this list become the state indices. The loop below must therefore append
    // exactly one FsmState per element, in the same order.
    const std::vector<pugi::xml_node> states(e.children("STATE").begin(),
                                             e.children("STATE").end());
    std::unordered_map<std::string, std::size_t> index;
    // A nameless state keeps its position but cannot be named as a target; of two states with the
    // same name, the later one is found.
    for (std::size_t i = 0; i < states.size(); ++i)
        if (const pugi::xml_attribute n = states[i].attribute("name")) index[n.value()] = i;
    const auto entry = index.find(text_attr(e, "entrystate"));
    // A machine without states ends here too, since its index is empty, so a machine that loads
    // has a valid entry state.
    if (entry == index.end())
        return bad(engine::str("aifsm.xml: FSM ", fsm->name, ": bad entrystate"));
    fsm->entry = entry->second;

    for (const pugi::xml_node& s : states) {
        FsmState st;
        st.name = text_attr(s, "name");
        for (const pugi::xml_node& t : s.children("TRANS")) {
            FsmTrans tr;
            const std::string next = text_attr(t, "next");
            // Tested before the index, so this word means death even if a state bears the same
            // name.
            if (next == "__die") {
                tr.next = FsmDie{};
            } else {
                const auto target = index.find(next);
                if (target == index.end())
                    return bad(
                        engine::str("aifsm.xml: ", fsm->name, "/", st.name, ": no state ", next));
                tr.next = target->second;
            }
            // A transition without cond gets the default condition, which holds at any think; only
            // its target's cooltime can still stop it.
            const pugi::xml_attribute cond = t.attribute("cond");
            auto conds = read_conds(cond ? std::string_view(cond.value()) : "default");
            if (!conds) return conds.error();
            tr.conds = std::move(*conds);
            st.transitions.push_back(std::move(tr));
        }
        st.cooltime = number_attr(s, "cooltime");
        // Without the attribute the action stays unset, which differs from an empty action name.
        if (const pugi::xml_attribute a = s.attribute("action")) st.action = a.value();
        // The three function lists are read alike, each through a pointer to its member of st.
        for (auto [list, name] :
             {std::pair{&st.func, "func"}, std::pair{&st.enterfunc, "enterfunc"},
              std::pair{&st.exitfunc, "exitfunc"}}) {
            auto funcs = read_funcs(s, name);
            if (!funcs) return funcs.error();
            *list = std::move(*funcs);
        }
        fsm->states.push_back(std::move(st));
    }
    return FsmRef(std::move(fsm));
}

}  // namespace

// One bad machine fails the whole load; no partial map is returned. The machines copy their
// strings, so nothing in the result depends on the parsed document, which ends with this call.
engine::Result<std::unordered_map<std::string, FsmRef>> load_aifsm(std::string_view text) {
    auto doc = pex::parse_xml(text, "aifsm.xml");
    if (!doc) return doc.error();
    std::unordered_map<std::string, FsmRef> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "FSM")) {
        auto fsm = read_fsm(e);
        if (!fsm) return fsm.error();
        // Copied before the machine is moved into the map, because the duplicate message still
        // needs it.
        const std::string name = (*fsm)->name;
        if (!out.emplace(name, std::move(*fsm)).second)
            return bad(engine::str("aifsm.xml: duplicate FSM ", name));
    }
    return out;
}

}  // namespace vorl::npc
