// The NPC roster: the tables read in their fixed order, the die-sound donors, the missiles'
// shared glow materials and sphere, built once at every match start.
#include <cmath>

#include "engine/exit.hpp"
#include "npc/detail/systems.hpp"

namespace vorl::npc {

namespace {

engine::Result<std::string> read_text(const pex::Index& index, std::string_view path) {
    return pex::read_to_string(index, path);
}

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

struct Glow {
    float r, g, b;
};
// Colours as sRGB values. init adds one material per entry in this order, so a row's position is
// its index in Roster::glows.
constexpr Glow kGlows[6] = {
    {0.9f, 0.9f, 1.0f},  {1.0f, 0.45f, 0.1f}, {0.4f, 0.8f, 1.0f},
    {1.0f, 0.95f, 0.3f}, {0.4f, 1.0f, 0.3f},  {1.0f, 0.85f, 0.5f},
};

}  // namespace

// Each file is required: the first that can't be read or parsed ends the load with its error, and
// the tables filled so far are dropped with t.
engine::Result<NpcTables> load_npc_xml(const pex::Index& index) {
    NpcTables t;

    auto npc_text = read_text(index, "system/npc.xml");
    if (!npc_text) return npc_text.error();
    auto npcs = read_npc_xml(*npc_text);
    if (!npcs) return npcs.error();
    for (NpcDef& d : npcs->npcs) {
        const std::uint32_t id = d.id;
        // A repeated id replaces the earlier record, so the last one in the file counts.
        t.monsters.insert_or_assign(id, std::move(d));
    }
    t.ai_intelligence = npcs->ai.intelligence;
    t.ai_agility = npcs->ai.agility;
    t.pathfinding_update = npcs->ai.pathfinding_update;
    t.attack_update = npcs->ai.attack_update;

    // Both files fill the one t.models map, which get_model later searches by mesh name.
    for (const char* path : {"model/npc.xml", "model/npc2.xml"}) {
        auto text = read_text(index, path);
        if (!text) return text.error();
        if (auto r = read_model_map(*text, path, t.models); !r) return r.error();
    }

    auto strings_text = read_text(index, "system/strings.xml");
    if (!strings_text) return strings_text.error();
    auto strings = read_strings(*strings_text);
    if (!strings) return strings.error();
    t.strings = std::move(*strings);

    auto actors_text = read_text(index, "system/npc2.xml");
    if (!actors_text) return actors_text.error();
    auto actors = read_npc2_xml(*actors_text);
    if (!actors) return actors.error();
    for (ActorDef& a : *actors) {
        // The key needs its own copy: the record's name is moved away together with the record.
        const std::string name = a.name;
        t.actors.insert_or_assign(name, std::move(a));
    }

    auto skills_text = read_text(index, "system/zskill.xml");
    if (!skills_text) return skills_text.error();
    auto skills = load_zskill(*skills_text);
    if (!skills) return skills.error();
    t.skills = std::move(*skills);

    auto actions_text = read_text(index, "system/zactoraction.xml");
    if (!actions_text) return actions_text.error();
    auto actions = load_zactoraction(*actions_text);
    if (!actions) return actions.error();
    t.actions = std::move(*actions);

    auto fsm_text = read_text(index, "system/aifsm.xml");
    if (!fsm_text) return fsm_text.error();
    auto fsms = load_aifsm(*fsm_text);
    if (!fsms) return fsms.error();
    t.fsms = std::move(*fsms);
    return t;
}

// An NPC with its own "die" events maps to itself. Otherwise it borrows from one with the same
// name and mesh, and without such a donor it gets no entry, so a lookup must allow for a missing
// id. If 12 and 15 have events and their twin 20 has none, 20 maps to 12. Each NPC without events
// scans the whole table, a cost paid once per match start.
std::unordered_map<std::uint32_t, std::uint32_t> die_sound_donors(
    const std::unordered_map<std::uint32_t, NpcDef>& monsters, const anim::NpcEvents& events) {
    std::unordered_map<std::uint32_t, std::uint32_t> out;
    const auto has_die = [&](std::uint32_t id) {
        return !anim::find_npc_events(events, id, "die").empty();
    };
    for (const auto& [id, def] : monsters) {
        if (has_die(id)) {
            out[id] = id;
            continue;
        }
        std::optional<std::uint32_t> donor;
        for (const auto& [other, o] : monsters) {
            if (o.name != def.name || o.meshname != def.meshname || !has_die(other)) continue;
            // The lowest id wins because the map's iteration order is unspecified; taking the
            // first match could give another donor on another run.
            if (!donor || other < *donor) donor = other;
        }
        if (donor) out[id] = *donor;
    }
    return out;
}

// Either fatal return leaves before the Roster is inserted. The NPC chain is gated on that
// resource, so it doesn't run on half-loaded data.
void init(Commands commands, Res<level::Level> level, ResMut<engine::Assets<Mesh>> meshes,
          ResMut<engine::Assets<StandardMaterial>> materials, MessageWriter<engine::AppExit> exit) {
    const pex::Index& index = level->data;
    auto tables = load_npc_xml(index);
    if (!tables) return engine::fatal(exit, 1, "quest monsters", tables.error().text);

    // A failed read is turned into a failed parse result, so one check below covers both cases.
    auto events_text = pex::read_to_string(index, "system/animationevent.xml");
    auto events = events_text ? anim::load_npc_events(*events_text)
                              : engine::Result<anim::NpcEvents>(events_text.error());
    if (!events) return engine::fatal(exit, 1, "animationevent.xml", events.error().text);

    engine::info("npc", tables->monsters.size(), " monsters, ", tables->actors.size(), " actors, ",
                 tables->skills.size(), " skills, ", tables->actions.size(), " actions, ",
                 tables->fsms.size(), " state machines");

    Roster roster;
    for (const Glow& g : kGlows) {
        StandardMaterial m;
        m.base_color = {srgb_to_linear(g.r), srgb_to_linear(g.g), srgb_to_linear(g.b), 1.0f};
        m.emissive = {4.0f * g.r, 4.0f * g.g, 4.0f * g.b, 1.0f};
        roster.glows.push_back(materials->add(std::move(m)));
    }
    // Must come before the two moves below, which hand the monsters and events it reads over to
    // the roster.
    roster.die_sounds = die_sound_donors(tables->monsters, *events);
    roster.orb = meshes->add(engine::render::ico_sphere(0.12f, 5));
    roster.tables = std::move(*tables);
    roster.sound_events = std::move(*events);
    // The insertion goes through commands, so the resource exists only once they are applied, not
    // while this system still runs.
    commands.insert_resource(std::move(roster));
}

}  // namespace vorl::npc
