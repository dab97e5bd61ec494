// The blitzkrieg set-up: the table, the routes, the fixed NPCs at the map's dummies, the rules,
// the automation variables, the class screen's pause, the minimap picture and the class items,
// all in one pass at match start; and the undoing of the mode's pause when the match is left.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blitz/detail/systems.hpp"
#include "blitz/minimap.hpp"
#include "engine/exit.hpp"
#include "engine/number.hpp"
#include "menu/catalog.hpp"
#include "pex/pex.hpp"
#include "shop/shop.hpp"

namespace vorl::blitz {

namespace {

// Map points are centimetres with z up, world points metres with y up: (100, 200, 300) becomes (1,
// 3, 2).
glm::vec3 world_of(glm::vec3 cm) {
    return glm::vec3(cm.x, cm.z, cm.y) * 0.01f;
}

// The point moved onto the ground below it (from 1 m above, at most 3 m down), or unchanged.
glm::vec3 on_ground(const col::MapCollision& collision, glm::vec3 p) {
    // Starting above the point finds ground that the point has sunk slightly below. For a height
    // of 5 the ray runs from 6 down to 3.
    const auto hit = col::raycast(collision, p + glm::vec3(0.0f, 1.0f, 0.0f),
                                  glm::vec3(0.0f, -1.0f, 0.0f), 3.0f);
    return hit ? hit->point : p;
}

// Accepts one leading plus and then digits only; an empty text, a lone plus, a minus or a space
// gives nothing.
std::optional<std::uint64_t> unsigned_text(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, since unsigned arithmetic would wrap silently and
        // return a wrong number.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Two names a and b become ["a", "b"]; an empty list becomes [].
std::string debug_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
    return out + "]";
}

// Weapon kinds per class: the melee one, then the firearm.
constexpr std::array<std::array<actor::WeaponKind, 2>, CLASS_COUNT> kClassKinds = {{
    {actor::WeaponKind::Katana, actor::WeaponKind::Revolver},
    {actor::WeaponKind::Dagger, actor::WeaponKind::Shotgun},
    {actor::WeaponKind::Katana, actor::WeaponKind::MachineGun},
    {actor::WeaponKind::Katana, actor::WeaponKind::Rifle},
    {actor::WeaponKind::Dagger, actor::WeaponKind::Smg},
    {actor::WeaponKind::Katana, actor::WeaponKind::Rocket},
    {actor::WeaponKind::Dagger, actor::WeaponKind::Rifle},
    {actor::WeaponKind::Katana, actor::WeaponKind::Smg},
    {actor::WeaponKind::Dagger, actor::WeaponKind::Pistol},
}};

// The mesh name is lowered before the lookup, ASCII letters only, so the result does not depend on
// the locale.
bool has_model(const actor::ItemCatalogue& items, const actor::ItemDef& item) {
    if (!item.mesh_name) return false;
    std::string lower = *item.mesh_name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return items.weapon_model(lower) != nullptr;
}

// Returns 0 when nothing fits, and class_rows then looks that id up like any other.
std::uint32_t class_item(const actor::ItemCatalogue& items, actor::WeaponKind kind) {
    const auto fits = [&](const actor::ItemDef& d) {
        return d.weapon && d.weapon->kind == kind && d.weapon->damage > 1;
    };
    // The three items that the class pass hands to a combatant without a class are preferred, and
    // taken without asking for a model.
    for (const std::uint32_t id : {2010000u, 2050000u, 2100001u})
        if (const actor::ItemDef* d = items.item(id); d && fits(*d)) return id;
    // Otherwise the first fitting item in the catalogue's own order wins, so that order decides
    // between equals; here a model is required.
    for (const auto& [id, d] : items.items)
        if (fits(d) && has_model(items, d)) return id;
    return 0;
}

// 2. The routes, on the ground without the lift.
void place_routes(game::Routes& routes, const Table& t, const std::vector<map::Dummy>& dummies,
                  const col::MapCollision& collision) {
    for (const Route& route : t.routes) {
        std::vector<glm::vec3> points;
        // A missing dummy is left out and the later points close up in order, so a route can end
        // up shorter, or even empty, and is still stored.
        for (const std::string& name : route.points) {
            const auto d = std::find_if(dummies.begin(), dummies.end(),
                                        [&](const map::Dummy& x) { return x.name == name; });
            if (d != dummies.end()) points.push_back(on_ground(collision, world_of(d->position)));
        }
        if (points.size() < route.points.size())
            engine::warn("blitz", "route ", route.id, " is missing a dummy of ",
                         debug_list(route.points));
        // A second route with the same id replaces the first.
        routes.routes[route.id] = std::move(points);
    }
}

// 3, 4. The spawn rows' NPCs.
void spawn_rows(MessageWriter<game::SpawnNpc>& spawns, const Table& t,
                const std::vector<map::Dummy>& dummies, const col::MapCollision& collision) {
    // The factor is read once and applies to every NPC of the rows; the crates set their own.
    const float hp = read_hp_factor(std::getenv("VORL_BLITZ_HP"));
    for (const SpawnRow& row : t.spawns) {
        const auto found = spawn_dummies(dummies, row);
        // A wrong count only warns. An NPC is placed at each dummy found: a row wanting 3 on a map
        // with 5 gets 5.
        if (found.size() != row.num)
            engine::warn("blitz", row.actor, " wants ", row.num, " spawn dummies, the map has ",
                         found.size());
        for (const map::Dummy* d : found) {
            game::SpawnNpc s;
            s.npc = row.actor;
            // The small lift keeps the spawn point just clear of the ground it was dropped on.
            s.pos = on_ground(collision, world_of(d->position)) + glm::vec3(0.0f, 0.05f, 0.0f);
            // The map's x and y are the world's x and z. A direction of (0, -1) gives a yaw of 0,
            // and (-1, 0) a quarter turn.
            s.yaw = std::atan2(-d->direction.x, -d->direction.y);
            s.hp_scale = hp;
            s.route = 0;
            // Row team 2, the one whose dummies are named red, becomes team 0; any other number
            // becomes 1.
            s.team = row.team == 2 ? 0 : 1;
            spawns.write(std::move(s));
        }
    }
}

// 5. Honour crates: spots in index order, names moving up over missing dummies.
void place_crates(Blitz& b, MessageWriter<game::SpawnNpc>& spawns,
                  const std::vector<map::Dummy>& dummies, const col::MapCollision& collision) {
    const Table& t = b.table;
    const std::size_t n = t.honor_item_actors.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = "spawn_blitz_honoritem_" + std::to_string(i);
        const auto d = std::find_if(dummies.begin(), dummies.end(),
                                    [&](const map::Dummy& x) { return x.name == name; });
        // With three actors and no dummy 1, the spots come from dummies 0 and 2, and actors 0 and
        // 1 fill them. The last actor is then not placed.
        if (d == dummies.end()) continue;
        const glm::vec3 p =
            on_ground(collision, world_of(d->position)) + glm::vec3(0.0f, 0.05f, 0.0f);
        // The lifted position is stored, so the spot and the crate spawned there agree exactly.
        b.crate_spots.push_back({p.x, p.y, p.z});
    }
    for (std::size_t k = 0; k < std::min(n, b.crate_spots.size()); ++k) {
        game::SpawnNpc s;
        s.npc = t.honor_item_actors[k];
        s.pos = {b.crate_spots[k][0], b.crate_spots[k][1], b.crate_spots[k][2]};
        s.hp_scale = 0.0f;
        s.team = 255;
        spawns.write(std::move(s));
    }
}

// 8. The class screen, or none.
void class_phase(Blitz& b, Commands& commands, bool shot,
                 engine::Time<engine::Virtual>& virtual_time) {
    // A valid preset comes first, even in a shot run. Phase 2 makes the class pass hand out
    // classes at once, with no countdown and no keys.
    if (const auto preset = read_preset_class(std::getenv("VORL_BLITZ_CLASS"))) {
        b.preset_class = preset;
        b.class_phase = 2;
    } else if (shot && !std::getenv("VORL_BLITZ_SELECT")) {
        // No preset is stored here; the class pass takes the field as it stands.
        b.class_phase = 2;
    } else {
        // These two resources and the pause belong together: the class pass lifts all three once a
        // class is chosen. Its countdown uses real time because virtual time stands still
        // meanwhile.
        commands.insert_resource(game::Hold{});
        commands.insert_resource(game::Frozen{});
        virtual_time.pause();
        b.class_phase = 0;
    }
}

// 10. The minimap picture.
void minimap(Blitz& b, const level::Level& level, engine::Assets<engine::image::Image>& images) {
    std::vector<std::array<float, 3>> vertices;
    vertices.reserve(level.map.vertices.size());
    for (const map::Vertex& v : level.map.vertices)
        vertices.push_back({v.position.x, v.position.y, v.position.z});
    std::vector<MapPolygon> polygons;
    polygons.reserve(level.map.polygons.size());
    for (const map::Polygon& p : level.map.polygons) {
        MapPolygon m;
        // A polygon's vertices lie in one run: first 40 and count 4 give 40 to 43. The run is not
        // checked here, as minimap_picture drops polygons that reach past the end.
        for (std::uint32_t j = 0; j < p.vertex_count; ++j) m.vertices.push_back(p.first_vertex + j);
        // A first vertex out of range gets 0, which the picture's test for upward floors rejects,
        // so no normal is read beyond the list.
        m.normal_up = p.first_vertex < level.map.vertices.size()
                          ? level.map.vertices[p.first_vertex].normal.z
                          : 0.0f;
        polygons.push_back(std::move(m));
    }
    // Without usable geometry this is still a picture of one pixel, so an image is added in either
    // case and only the flag tells them apart.
    MapPicture picture = minimap_picture(vertices, polygons);
    b.map_bounds = picture.bounds;
    b.minimap_usable = picture.usable;
    engine::image::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = std::move(picture.rgba);
    b.minimap_image = images.add(std::move(image));
}

// 12. The class screen's rows: names and icons from the item catalogue.
void class_rows(Blitz& b, const actor::ItemCatalogue& catalogue, const shop::ShopData& shop,
                const shop::Icons& icons) {
    // Needs class_items to be filled already, which is why setup calls this after step 11.
    b.classes.resize(CLASS_COUNT);
    for (std::size_t c = 0; c < CLASS_COUNT; ++c)
        for (std::size_t k = 0; k < 2; ++k) {
            ClassItem& item = b.classes[c].items[k];
            item.id = b.class_items[c][k];
            const actor::ItemDef* d = catalogue.item(item.id);
            // An unknown item, or one without a display name, shows a dash instead of leaving the
            // row blank.
            item.name = d && d->display_name ? *d->display_name : "-";
            const shop::IconPick pick = shop::icon_of(icons, shop, item.id);
            item.icon = pick.image;
            item.icon_rect = pick.rect;
        }
}

}  // namespace

std::array<std::array<std::uint32_t, 2>, CLASS_COUNT> class_items(
    const actor::ItemCatalogue& items) {
    std::array<std::array<std::uint32_t, 2>, CLASS_COUNT> out{};
    for (std::size_t c = 0; c < CLASS_COUNT; ++c)
        for (std::size_t k = 0; k < 2; ++k) out[c][k] = class_item(items, kClassKinds[c][k]);
    // The third class gets this item as its firearm whenever the catalogue has it with a model,
    // whatever kind_was found for it above. Neither kind nor damage is checked.
    if (const actor::ItemDef* d = items.item(2110008); d && has_model(items, *d))
        out[2][1] = 2110008;
    return out;
}

// A missing or unreadable text means 1, which changes nothing. A number that parses is returned as
// it is, with no range imposed.
float read_hp_factor(const char* text) {
    if (!text) return 1.0f;
    const std::optional<float> v = engine::parse_f32(text);
    return v ? *v : 1.0f;
}

// The text 10:2,30:4 gives the pairs (10, 2) and (30, 4). Pairs keep the order written and are not
// sorted by time.
std::vector<std::pair<float, std::uint64_t>> read_scripted_buys(const char* text) {
    std::vector<std::pair<float, std::uint64_t>> out;
    if (!text) return out;
    std::string_view rest(text);
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        // A piece without a colon or with an unreadable half is dropped and the rest still count.
        // In 5:1:2 the slot text is 1:2, which is no number, so it goes too.
        if (const std::size_t colon = piece.find(':'); colon != std::string_view::npos) {
            const auto at = engine::parse_f32(piece.substr(0, colon));
            const auto slot = unsigned_text(piece.substr(colon + 1));
            if (at && slot) out.emplace_back(*at, *slot);
        }
        // The last piece has no comma after it; leaving here also handles an empty text, which
        // yields one empty piece.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

std::optional<std::size_t> read_preset_class(const char* text) {
    if (!text) return std::nullopt;
    const std::optional<float> v = engine::parse_f32(text);
    // The range is tested before the cast, and the negated half also refuses NaN. The text counts
    // from 1 and the result from 0, with fractions cut: 3.7 gives 2.
    if (!v || !(*v >= 1.0f) || *v >= 10.0f) return std::nullopt;
    return static_cast<std::size_t>(*v) - 1;
}

// The pointers lead into the caller's list, so they hold only while that list lives and is not
// resized.
std::vector<const map::Dummy*> spawn_dummies(const std::vector<map::Dummy>& dummies,
                                             const SpawnRow& row) {
    // The part before the first underscore, or the whole name if there is none: guard_01 of team 2
    // looks for names starting with spawn_blitz_guard_red.
    const std::string prefix = row.actor.substr(0, row.actor.find('_'));
    const std::string stem =
        "spawn_blitz_" + prefix + "_" + (row.team == 2 ? std::string("red") : "blue");
    std::vector<const map::Dummy*> out;
    for (const map::Dummy& d : dummies)
        if (d.name.starts_with(stem)) out.push_back(&d);
    // Names compare character by character, so an ending of 10 comes before 2.
    std::stable_sort(out.begin(), out.end(),
                     [](const map::Dummy* a, const map::Dummy* b) { return a->name < b->name; });
    return out;
}

// The state is built in a local and becomes a resource only at the very end, so a failure on the
// way leaves no Blitz behind.
void setup(Commands commands, Res<level::Level> level, Res<col::MapCollision> collision,
           Res<actor::ActorData> actors, OptRes<view::Shot> shot, ResMut<session::Rules> rules,
           ResMut<game::Routes> routes, ResMut<session::Clock> clock,
           ResMut<engine::Assets<engine::image::Image>> images,
           ResMut<engine::Time<engine::Virtual>> virtual_time, MessageWriter<game::SpawnNpc> spawns,
           MessageWriter<engine::AppExit> exit) {
    // 1. The table; either failure ends the program.
    auto text = pex::read_to_string(level->data, "system/blitzkrieg.xml");
    if (!text) {
        engine::fatal(exit, 1, "", "system/blitzkrieg.xml: ", text.error().text);
        return;
    }
    auto table = read_blitz_xml(*text);
    if (!table) {
        engine::fatal(exit, 1, "", table.error().text);
        return;
    }
    Blitz b;
    b.table = std::move(*table);
    // This refers into b, so it must not be used once b is moved into the resource at the end.
    const Table& t = b.table;
    const std::vector<map::Dummy>& dummies = level->map.dummies;

    place_routes(*routes, t, dummies, *collision);
    spawn_rows(spawns, t, dummies, *collision);
    place_crates(b, spawns, dummies, *collision);

    // 6. Rules: the mode's own times, and no end by the general clock.
    session::Rules& r = rules.get_mut();
    // Only a time of exactly 5 s, or 3 s for the protection, gives way to the table's; any other
    // value is kept.
    if (r.respawn_time == 5.0f) r.respawn_time = t.respawn_base_time;
    if (r.protect_time == 3.0f) r.protect_time = t.invincible_time;
    // The limit is copied before the reset below clears it, so the mode can apply it itself.
    if (r.time_limit) b.time_limit = static_cast<float>(*r.time_limit);
    r.time_limit.reset();
    r.score_limit.reset();

    // 7. Scripted buys.
    b.scripted_buys = read_scripted_buys(std::getenv("VORL_BLITZ_BUY"));
    b.shop_open = !b.scripted_buys.empty();

    class_phase(b, commands, bool(shot), *virtual_time);

    // 9. Start time.
    const char* skip_text = std::getenv("VORL_BLITZ_SKIP");
    const std::optional<float> skip = skip_text ? engine::parse_f32(skip_text) : std::nullopt;
    // A missing or unreadable text starts at 0. The clock takes the same value, and tag derives
    // the starting honour from it, so the two must agree.
    b.start_time = skip ? *skip : 0.0f;
    clock->elapsed = b.start_time;

    minimap(b, *level, *images);

    // 11. Class items.
    b.class_items = class_items(actors->catalogue);

    // 12. The class screen's rows; no shop data ends the program.
    auto shop = menu::load_catalog(level->data, actors->catalogue);
    if (!shop) {
        engine::fatal(exit, 1, "blitz", "shop data: ", shop.error().text);
        return;
    }
    const shop::Icons icons = shop::load_icons(level->data, *shop, images.get_mut());
    class_rows(b, actors->catalogue, *shop, icons);

    // 13, 14.
    engine::info("blitz", routes->routes.size(), " routes, ", b.crate_spots.size(),
                 " crates, respawn ", shortest(r.respawn_time), " s, protection ",
                 shortest(r.protect_time), " s, honor ", shortest(t.start_honor), " +",
                 shortest(t.auto_inc_honor), "/", shortest(t.auto_inc_honor_sec),
                 " s, class screen ", shortest(t.class_select_time), " s");
    // One list for each of the two sides, with a flag per reinforcement in the table's order, all
    // unused at first.
    b.reinforce_used = {std::vector<std::uint8_t>(t.reinforcements.size(), 0),
                        std::vector<std::uint8_t>(t.reinforcements.size(), 0)};
    // One state per spot, index for index, so this has to follow the placing of the crates.
    b.crate_states.assign(b.crate_spots.size(), CrateState{});
    b.class_timer = t.class_select_time;
    commands.insert_resource(std::move(b));
}

// Covers a match left while the class screen is still up, when the class pass has not yet removed
// these two.
void leave(Commands commands) {
    commands.remove_resource<game::Frozen>();
    commands.remove_resource<game::Hold>();
}

}  // namespace vorl::blitz
