// What matches add to the profile: kills, rewards, quest loot and the result bonus; the rank
// table; the gear bonus on new player characters; and saving whenever the profile changed.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/exit.hpp"
#include "engine/number.hpp"
#include "game/order.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"
#include "profile/detail/systems.hpp"
#include "view/shot.hpp"

namespace vorl::profile {

using namespace engine;

namespace {

// Compares with the room left above a, so the test itself cannot overflow: with a = 4294967290 the
// room is 5, and adding 10 gives 4294967295. Both arguments must have the same width, as a mixed
// call is ambiguous between the two overloads; hence the casts at the callers.
std::uint32_t add_sat(std::uint32_t a, std::uint32_t b) {
    return b > std::numeric_limits<std::uint32_t>::max() - a
               ? std::numeric_limits<std::uint32_t>::max()
               : a + b;
}
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// "+"? digits, at most 4294967295; no blanks.
std::optional<std::uint32_t> attr_u32(const pugi::xml_node& n, const char* name) {
    // A missing attribute and one that is no valid number both give no value, so callers cannot
    // tell them apart.
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return std::nullopt;
    return engine::parse_u32(a.value());
}

}  // namespace

// The threshold grows with n, so the last n that fits is the largest. Level 2 needs 100 XP, level
// 3 needs 300 and level 99 needs 485100; 250 XP is level 2, and more than 485100 stays at 99.
std::uint32_t level_for_xp(std::uint64_t xp) {
    std::uint32_t level = 1;
    for (std::uint32_t n = 2; n <= 99; ++n)
        if (50ull * n * (n - 1) <= xp) level = n;
    return level;
}

Result<std::vector<std::string>> read_ranks(const pex::Index& data) {
    auto text = pex::read_to_string(data, "system/grank.xml");
    if (!text) return text.error();
    auto doc = pex::parse_xml(*text, "system/grank.xml");
    if (!doc) return doc.error();
    std::vector<std::pair<std::uint32_t, std::string>> ranks;
    for (pugi::xml_node n : doc->root().children("RANK")) {
        auto id = attr_u32(n, "ID");
        pugi::xml_attribute name = n.attribute("ADR_NAME");
        // One bad row fails the whole table, unlike in read_gear_table, which skips it. An empty
        // name passes, since only the attribute's presence is tested.
        if (!id || !name) return invalid_data("grank.xml: RANK without ID/ADR_NAME");
        ranks.emplace_back(*id, name.value());
    }
    // Pairs compare by id, then by name. The ids are dropped afterwards, so a name's position is
    // its rank in order and not its id: ids 5, 10 and 20 end up at 0, 1 and 2.
    std::stable_sort(ranks.begin(), ranks.end());
    std::vector<std::string> names;
    for (auto& [id, name] : ranks) names.push_back(std::move(name));
    return names;
}

Result<std::map<std::uint32_t, GearBonus>> read_gear_table(const pex::Index& data) {
    auto text = pex::read_to_string(data, "system/zitem.xml");
    if (!text) return text.error();
    auto doc = pex::parse_xml(*text, "system/zitem.xml");
    if (!doc) return doc.error();
    std::map<std::uint32_t, GearBonus> out;
    for (pugi::xml_node n : doc->root().children("ITEM")) {
        auto id = attr_u32(n, "id");
        if (!id) continue;  // an element without a valid id is skipped
        // A missing or malformed bonus counts as 0, and a repeated id keeps the values of its last
        // element.
        out[*id] = {attr_u32(n, "hp").value_or(0), attr_u32(n, "ap").value_or(0)};
    }
    return out;
}

// Sums the bonuses of the gear slots and adds them to each character's maximums. The table is read
// before any character is touched, so an error leaves them all as they were.
Result<> apply_gear_bonus(const std::array<std::uint32_t, 9>& equipped, const pex::Index* data,
                          bool start_vitals, std::vector<game::Vitals*> characters) {
    if (characters.empty()) return {};
    // Gear runs from Head (index 4) to the end of the array; weapons and the item slot give no
    // bonus here.
    const std::uint32_t* gear = equipped.data() + Slot::Head;
    const bool any = std::any_of(gear, equipped.data() + equipped.size(),
                                 [](std::uint32_t id) { return id != 0; });
    if (!any) return {};
    std::uint32_t hp = 0, ap = 0;
    if (data) {
        auto table = read_gear_table(*data);
        if (!table) return table.error();
        for (const std::uint32_t* id = gear; id != equipped.data() + equipped.size(); ++id) {
            auto it = table->find(*id);
            // An equipped id that the table does not know adds nothing and is no error.
            if (it == table->end()) continue;
            hp += it->second.hp;  // u32 sums, as the table gives them
            ap += it->second.ap;
        }
    }
    for (game::Vitals* v : characters) {
        v->max_hp += static_cast<float>(hp);
        v->max_ap += static_cast<float>(ap);
        // Without start_vitals, health and armour are filled to the raised maximums: a max_hp of
        // 100 with a bonus of 30 gives 130 of 130. With it, the current values stay as they are
        // and only the maximums grow. Characters are also filled when data is null, with a bonus
        // of 0.
        if (!start_vitals) {
            v->hp = v->max_hp;
            v->ap = v->max_ap;
        }
    }
    return {};
}

// Added limits this to characters that have just become players, so the bonus is not added again
// every frame. The collected pointers are used only within this call.
void gear_bonus(Query<game::Vitals&, Added<game::Player>> players, Res<Profile> profile,
                OptRes<level::Level> level, HasRes<session::StartVitals> start,
                MessageWriter<AppExit> exit) {
    std::vector<game::Vitals*> fresh;
    for (Mut<game::Vitals> v : players) fresh.push_back(&*v);
    auto r = apply_gear_bonus(profile->equipped, level ? &level->data : nullptr,
                              static_cast<bool>(start), std::move(fresh));
    if (!r) fatal(exit, 1, "profile", "shop data: ", r.error().text);
}

void load_ranks(Res<level::Level> level, Commands commands, MessageWriter<AppExit> exit) {
    auto names = read_ranks(level->data);
    if (!names) return fatal(exit, 1, "profile", names.error().text);
    commands.insert_resource(Ranks{std::move(*names)});
}

// Sums the frame's rewards and kills first and then books the totals once, in the profile and, if
// there is one, in the match's gain. A reward of 30 XP and 5 bounty with one counted kill books 40
// and 15.
void earn(MessageReader<game::Reward> rewards, MessageReader<game::Killed> kills,
          Query<Entity, With<game::Player>> players, OptRes<session::Rules> rules,
          OptRes<session::Clock> clock, ResMut<Profile> profile, OptResMut<MatchGain> gain) {
    std::uint32_t e = 0, b = 0, m = 0;
    for (const game::Reward& r : rewards.read()) {
        e = add_sat(e, r.xp);
        b = add_sat(b, r.bounty);
        m = add_sat(m, r.medals);
    }
    // Kills earn nothing in training or once the clock has a result. Rewards are not bound by this
    // and count either way.
    const bool match_running =
        !(rules && rules->mode == session::Training) && !(clock && clock->result);
    auto player = players.single();
    for (const game::Killed& k : kills.read()) {
        if (!match_running || !player) continue;
        // The player's own kills count, a suicide does not.
        if (k.attacker != k.victim && k.attacker == *player) {
            e = add_sat(e, 10u);
            b = add_sat(b, 10u);
        }
    }
    // Medals go to the profile alone, as MatchGain does not track them. They are booked before the
    // return below, which looks only at XP and bounty.
    if (m != 0) {
        profile->medals = add_sat(profile->medals, m);
        print("profile", "+", m, " medals -> ", profile.get().medals);
    }
    // Leaves the profile unmodified in a frame without gains, because save writes the file
    // whenever the profile counts as changed.
    if (e == 0 && b == 0) return;
    profile->xp = add_sat(profile->xp, static_cast<std::uint64_t>(e));
    profile->bounty = add_sat(profile->bounty, b);
    if (gain) {
        gain->xp = add_sat(gain->xp, e);
        gain->bounty = add_sat(gain->bounty, b);
    }
}

void keep_loot(MessageReader<game::QuestLoot> loot, ResMut<Profile> profile) {
    for (const game::QuestLoot& l : loot.read()) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> quest, ordinary;
        // Ids below 1000000 are quest items, which are counted; the others are ordinary items,
        // which are either owned or not, so their count is not used.
        for (const auto& pair : l.items) (pair.first < 1000000 ? quest : ordinary).push_back(pair);
        if (!quest.empty()) {
            std::ostringstream line;
            line << "kept quest items [";
            for (std::size_t i = 0; i < quest.size(); ++i) {
                auto& count = profile->quest_items[quest[i].first];
                count = add_sat(count, quest[i].second);
                line << (i ? ", " : "") << "(" << quest[i].first << ", " << quest[i].second << ")";
            }
            line << "]";
            print("profile", line.str());
        }
        for (const auto& [id, count] : ordinary) {
            // Without its rental entry, expire_rentals no longer finds the item, and ownership
            // becomes permanent. This runs before the rentals, so an item that one loot message
            // holds in both lists stays owned for good.
            profile->rented.erase(id);
            profile->owned.insert(id);
            print("profile", "item ", id, " owned for good");
        }
        for (const auto& [id, hours] : l.rentals) {
            // Owned without an expiry means owned for good, and a rental must not put an end date
            // on that. A rented item is in both owned and rented, and expire_rentals removes it
            // from both.
            const bool for_good = profile->owned.count(id) && !profile->rented.count(id);
            if (!for_good) {
                auto& expiry = profile->rented[id];
                // The later end wins and times are not added up: with 5 hours left, a rental of 2
                // hours changes nothing, while one of 8 hours ends 8 hours from now. A new entry
                // starts at 0, so any end replaces it.
                expiry =
                    std::max(expiry, add_sat(unix_now(), static_cast<std::uint64_t>(hours) * 3600));
                profile->owned.insert(id);
            }
            print("profile", "rented item ", id, " for ", hours,
                  " h (new: ", for_good ? "false" : "true", ", owned for good if not)");
        }
    }
}

void finish(OptRes<session::Clock> clock, ResMut<Profile> profile, OptResMut<MatchGain> gain) {
    // The booked flag lets the bonus through once per match, although the result stays on the
    // clock in later frames.
    if (!clock || !clock->result || !gain || gain.get().booked) return;
    const std::string& result = *clock->result;
    // Any result other than these two words earns the smallest bonus.
    const std::uint32_t bonus = result == "VICTORY" ? 50 : result == "DRAW" ? 25 : 10;
    profile->xp = add_sat(profile->xp, static_cast<std::uint64_t>(bonus));
    profile->bounty = add_sat(profile->bounty, bonus);
    gain->xp = add_sat(gain->xp, bonus);
    gain->bounty = add_sat(gain->bounty, bonus);
    gain->booked = true;
    // Runs after earn in the chain, so the totals logged include this frame's rewards. The level
    // is worked out from the XP with the bonus already in it.
    info("profile", "match ", result, ": +", gain->xp, " XP, +", gain->bounty, " bounty -> level ",
         level_for_xp(profile->xp), " (was ", gain->start_level, "), bounty ", profile->bounty);
}

// On the first run the profile inserted at build time counts as changed, so the file is written
// once right after start; a failed save is tried again only once the content changes again.
void save(Res<Profile> profile) {
    if (profile.is_changed()) save_profile(*profile);
}

void ProfilePlugin::build(App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(SaveSystems{}).in_set(game::GameplaySystems{}));
    // The match's gains are counted with the session's score, before the NPCs act.
    game::order_stages(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(ProfileSystems{}).in_set(game::Stage::Show));
    // The entry loads the profile once and inserts it before the plugins; without it, it is
    // loaded here.
    if (!app.world().contains_resource<Profile>()) {
        // With a Shot resource the user folder is skipped, so a profile is read and saved only
        // where VORL_PROFILE names a file.
        auto loaded = load(app.world().contains_resource<view::Shot>());
        if (loaded) {
            app.insert_resource(std::move(*loaded));
        } else {
            // Nothing of the file is used and nothing is written back.
            fatal(app.world(), 1, "", loaded.error().text);
            // Systems that take the profile still need the resource to exist. These defaults have
            // no path, which is what keeps save from overwriting the file that failed to load.
            app.insert_resource(default_profile());
        }
    }
    app.add_systems(phase::MatchStart{},
                    SystemConfigs(&load_ranks).run_if(resource_absent<Ranks>()));
    app.add_systems(Update, systems(&gear_bonus, &earn, &keep_loot,
                                    SystemConfigs(&profile::finish).in_set(BonusSystems{}))
                                .chain()
                                .in_set(ProfileSystems{})
                                .in_set(phase::MatchSystems{})
                                .after(session::Verdict{}));
    // Every state; after whatever changes the profile in the frame.
    app.add_systems(Update, SystemConfigs(&save).in_set(SaveSystems{}));
    // Puts the save behind the bookings, so what a match earns in a frame is written in that same
    // frame.
    app.configure_sets(Update, SetConfigs(SaveSystems{}).after(ProfileSystems{}));
    // The rank table is read once for the run; the match's gain goes with the match.
    phase::MatchApp::match_resource<MatchGain>(app);
    // Each match starts with zero gains and booked unset, which is what lets finish pay again. The
    // level is taken before anything is earned, for the "was" in the result line.
    phase::on_enter_match(app, [](World& w, const phase::Launch&) {
        const Profile* p = w.resource<Profile>();
        w.insert_resource(MatchGain{0, 0, level_for_xp(p ? p->xp : 0), false});
    });
}

}  // namespace vorl::profile
