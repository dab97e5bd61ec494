// The readers of system/zskill.xml (lenient but for a repeated id and a missile that cannot
// fly) and of system/zactoraction.xml (an unknown event element, a repeated name or a shot that
// cannot fly is an error).
#include <algorithm>
#include <cmath>
#include <compare>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "npc/tables.hpp"

namespace vorl::npc {

namespace {

// Unlike number_attr, this does not strip blanks first: "50" reads as 50, but " 50" does not parse
// and gives the fallback, just as a missing attribute does.
float untrimmed_attr(const pugi::xml_node& e, const char* name, float fallback) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    return parse_untrimmed(a.value()).value_or(fallback);
}

// A speed or a radius from data a missile can fly with.
bool usable_size(float v) {
    // NaN fails the comparison, and isfinite turns away the infinity that parse_untrimmed returns
    // for text such as "1e999".
    return std::isfinite(v) && v > 0.0f;
}

// Nothing in here can fail: a missing or unreadable attribute takes the fallback of its reader.
// Rules that reject a skill belong in load_zskill, which sees the finished record.
SkillDef read_skill(const pugi::xml_node& e) {
    SkillDef s;
    s.id = unsigned_attr(e, "id");
    s.name = text_attr(e, "name");
    s.delay = number_attr(e, "delay");
    s.hitcheck = flag_attr(e, "hitcheck");
    s.guidable = flag_attr(e, "guidable");
    s.velocity = number_attr(e, "velocity");
    s.lifetime = number_attr(e, "lifetime");
    s.colradius = number_attr(e, "colradius");
    s.knockback = number_attr(e, "knockback");
    s.effecttype = unsigned_attr(e, "effecttype");
    s.effectstarttime = number_attr(e, "effectstarttime");
    s.effecttime = number_attr(e, "effecttime");
    s.effectarea = number_attr(e, "effectarea");
    s.effectareamin = number_attr(e, "effectareamin");
    s.effectangle = number_attr(e, "effectangle");
    s.mod.damage = number_attr(e, "mod.damage");
    s.mod.dot = number_attr(e, "mod.dot");
    // Speed is a percentage whose neutral value is 100, so an absent or unreadable attribute must
    // not end up as 0.
    s.mod.speed = untrimmed_attr(e, "mod.speed", 100.0f);
    s.mod.root = flag_attr(e, "mod.root");
    s.mod.heal = number_attr(e, "mod.heal");
    // The file holds a percentage and the field a fraction: "25" becomes 0.25.
    s.mod.criticalrate = number_attr(e, "mod.criticalrate") * 0.01f;
    s.camera.power = number_attr(e, "camera.power");
    s.camera.duration = number_attr(e, "camera.duration");
    s.camera.range = number_attr(e, "camera.range");
    s.castinganimation = unsigned_attr(e, "castinganimation");
    s.traileffect = text_attr(e, "traileffect");
    s.traileffectscale = untrimmed_attr(e, "traileffectscale", 1.0f);
    s.effect_startpos_type = unsigned_attr(e, "effect_startpos_type");
    s.castingeffect = text_attr(e, "castingeffect");
    s.castingpreeffect = text_attr(e, "castingpreeffect");
    s.castingeffectAddPos = vec3_attr(e, "castingeffectAddPos");
    s.sound_explosion = text_attr(e, "sound.explosion");
    s.effectsound = text_attr(e, "effectsound");
    s.resisttype = unsigned_attr(e, "resisttype");
    for (const pugi::xml_node& r : e.children("REPEAT")) {
        // Entries past kMaxRepeats are dropped without an error; the first ones in document order
        // are kept.
        if (s.repeats.size() == kMaxRepeats) break;
        // Just the third component of the angle is kept: "0 0 15" gives 15, while a lone "15"
        // fills x and leaves z at 0.
        s.repeats.push_back({number_attr(r, "delay"), vec3_attr(r, "angle").z});
    }
    return s;
}

// Keeps "not given" apart from a given 0: no attribute or unreadable text yields none, "0" yields
// 0.0 and "50" yields 0.5.
std::optional<float> pierce_attr(const pugi::xml_node& e) {
    const pugi::xml_attribute a = e.attribute("pierce");
    if (!a) return std::nullopt;
    const std::optional<float> v = parse_number(a.value());
    if (!v) return std::nullopt;
    return *v / 100.0f;
}

// The event of one child element, or none for an element name outside the six kinds.
std::optional<EventKind> read_event(const pugi::xml_node& c) {
    const std::string_view n = c.name();
    if (n == "EFFECT")
        return EffectEvent{text_attr(c, "mesh"), text_attr(c, "posparts"), vec3_attr(c, "posmod"),
                           untrimmed_attr(c, "scale", 1.0f)};
    if (n == "SOUND") return SoundEvent{text_attr(c, "sound")};
    // The shots are filled by position, so these values must stay in the field order of the
    // struct. Two neighbouring numbers that trade places would still compile.
    if (n == "MELEESHOT")
        return MeleeShot{number_attr(c, "damage"),
                         number_attr(c, "range"),
                         number_attr(c, "angle"),
                         flag_attr(c, "uppercut"),
                         flag_attr(c, "thrust"),
                         text_attr(c, "sound"),
                         pierce_attr(c)};
    if (n == "RANGESHOT")
        return RangeShot{
            number_attr(c, "damage"), text_attr(c, "sound"),        text_attr(c, "mesh"),
            number_attr(c, "speed"),  number_attr(c, "collradius"), vec3_attr(c, "dirmod"),
            text_attr(c, "posparts"), flag_attr(c, "thrust"),       pierce_attr(c)};
    if (n == "GRENADESHOT") {
        const pugi::xml_attribute type = c.attribute("grenadetype");
        // The type is compared as a number, so "3", "3.0" and " +3 " all set the flag, while a
        // missing or unreadable type leaves it false.
        const std::optional<float> t = type ? parse_number(type.value()) : std::nullopt;
        return GrenadeShot{number_attr(c, "damage"), number_attr(c, "force"),
                           number_attr(c, "yaxis"),  number_attr(c, "zaxis"),
                           vec3_attr(c, "posmod"),   text_attr(c, "sound"),
                           t && *t == 3.0f,          pierce_attr(c)};
    }
    if (n == "SUMMON")
        return SummonEvent{text_attr(c, "name"), number_attr(c, "range"), number_attr(c, "angle"),
                           unsigned_attr(c, "route"), text_attr(c, "drop")};
    // load_zactoraction turns this empty result into an error that names the element.
    return std::nullopt;
}

}  // namespace

// One rejected skill discards the whole table, so a caller gets either every skill in the file or
// an error. The nodes are handles into doc, which therefore has to outlive the loop.
engine::Result<std::unordered_map<std::uint32_t, SkillDef>> load_zskill(std::string_view text) {
    auto doc = pex::parse_xml(text, "zskill.xml");
    if (!doc) return doc.error();
    std::unordered_map<std::uint32_t, SkillDef> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "SKILL")) {
        SkillDef s = read_skill(e);
        // Copied because s is moved into the map below, while the duplicate message still needs
        // the id.
        const std::uint32_t id = s.id;
        // A missile skill that cannot move or cannot touch anything would hang in the air or
        // pass through every target.
        if (s.hitcheck && !(usable_size(s.velocity) && usable_size(s.colradius)))
            return engine::invalid_data(engine::str("zskill.xml: skill ", id,
                                                    ": missile velocity and colradius must be "
                                                    "finite and above 0"));
        // emplace leaves an existing entry alone and reports false, which is how a repeated id is
        // noticed.
        if (!out.emplace(id, std::move(s)).second)
            return engine::invalid_data(engine::str("zskill.xml: duplicate skill ", id));
    }
    return out;
}

engine::Result<std::unordered_map<std::string, ActionRef>> load_zactoraction(
    std::string_view text) {
    auto doc = pex::parse_xml(text, "zactoraction.xml");
    if (!doc) return doc.error();
    std::unordered_map<std::string, ActionRef> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "ACTION")) {
        auto a = std::make_shared<ActionDef>();
        a->name = text_attr(e, "name");
        // Counted afresh for each action, so the limit applies to one action and not to the file.
        std::size_t summons = 0;
        for (const pugi::xml_node& c : e.children()) {
            // Text and comment nodes have an empty name, which read_event does not know; without
            // this skip they would be reported as unknown elements.
            if (c.type() != pugi::node_element) continue;
            std::optional<EventKind> kind = read_event(c);
            if (!kind)
                return engine::invalid_data(
                    engine::str("zactoraction.xml: ", a->name, ": unknown <", c.name(), ">"));
            // shot points into kind, so this check has to run before kind is moved into the event
            // list.
            if (const auto* shot = std::get_if<RangeShot>(&*kind);
                shot && !(usable_size(shot->speed) && usable_size(shot->collradius)))
                return engine::invalid_data(
                    engine::str("zactoraction.xml: ", a->name,
                                ": <RANGESHOT> speed and collradius must be finite and above 0"));
            // The counter rises for summons alone, because the left side is tested first. Summons
            // beyond kMaxSummons are skipped, and the other events after them are still read.
            if (std::holds_alternative<SummonEvent>(*kind) && ++summons > kMaxSummons) continue;
            // Delays are written in milliseconds and kept in seconds: 1500 becomes 1.5.
            a->events.push_back({number_attr(c, "delay") / 1000.0f, std::move(*kind)});
        }
        // Events with equal times keep their document order, which a plain sort would not promise.
        std::stable_sort(a->events.begin(), a->events.end(),
                         [](const ActionEvent& x, const ActionEvent& y) {
                             // A delay can parse as NaN, and comparing with < would then break the
                             // ordering that the sort requires. strong_order gives NaN a fixed
                             // place too: a positive NaN comes after infinity.
                             return std::strong_order(x.time, y.time) < 0;
                         });
        a->animation = text_attr(e, "animation");
        a->movinganimation = flag_attr(e, "movinganimation");
        // The error message below needs the name after a has been handed to the map. An action
        // without a name is stored under "", so a second unnamed one counts as a duplicate.
        const std::string name = a->name;
        if (!out.emplace(name, std::move(a)).second)
            return engine::invalid_data(engine::str("zactoraction.xml: duplicate action ", name));
    }
    return out;
}

}  // namespace vorl::npc
