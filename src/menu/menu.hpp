#pragma once
// The menu: its plugin, the menu state and the menu's data record, the button actions and the
// settings they move, the toast message, the preview's small resources, and the systems that
// prepare the menu, press its start button in screenshot runs and perform its actions.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "actor/actor.hpp"
#include "actor/catalogue/catalogue.hpp"
#include "anim/anim.hpp"
#include "clan/clan.hpp"
#include "controls/controls.hpp"
#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/exit.hpp"
#include "engine/input.hpp"
#include "engine/state.hpp"
#include "engine/time.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "menu/setup/setup.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

namespace vorl::menu {

// ---- the menu state and the menu's data --------------------------------------------------------

// Tabs: 0 MATCH, 1 PLAYER, 2 SHOP, 3 INVENTORY, 4 CLAN, 5 CONTROLS, 6 GRAPHICS & SOUND.
struct State {
    MatchSetup setup;
    std::uint8_t tab = 0;
};

// One quest item of system/zquestitem.xml.
struct QuestItem {
    std::string name;
    std::string desc;
    std::string type;
    std::uint32_t id = 0;
    std::uint32_t level = 0;
    std::uint32_t price = 0;
    bool sacrificable = false;
};
using QuestItems = std::map<std::uint32_t, QuestItem>;

// A sacrifice record of the quest tables: what the pair of items draws.
struct SacrificeRecord {
    std::string text;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// What the quest launch check gives: the scenario key and the items spent, or the reason.
struct QuestCheck {
    bool ok = false;
    std::string key;                    // on success
    std::vector<std::uint32_t> spends;  // on success
    std::string message;                // on failure
};

// The quest tables as the menu uses them. The quest module fills the checks; without them every
// launch check fails with "no quest data" and no sacrifice pair names a scenario.
struct QuestTables {
    QuestItems items;
    std::vector<SacrificeRecord> sacrifices;
    std::vector<std::string> labels;
    // (scenario name or none, the two sacrifice ids, the quest items held, the player level)
    std::function<QuestCheck(const std::optional<std::string>&, std::array<std::uint32_t, 2>,
                             const std::map<std::uint32_t, std::uint32_t>&, std::uint32_t)>
        check;
    // The sacrifice scenario whose sorted item pair equals the sorted non-empty slots.
    std::function<std::optional<std::string>(std::array<std::uint32_t, 2>)> scenario_of_items;
};

// Where the menu's preparation takes the quest tables from: the quest module sets `load`, which
// gives none when the data set's quest tables cannot be read. Without it the menu has no quest.
struct QuestSource {
    std::function<std::optional<QuestTables>(const pex::Index&)> load;
};

struct Catalog {
    pex::Index data;
    std::vector<std::string> maps;  // ascending, once each
    std::vector<std::string> scenarios;
    actor::CharacterDef man;
    actor::CharacterDef woman;
    std::array<actor::PartTable, 2> parts;  // man, then woman
    std::optional<QuestTables> quest;
    std::unordered_map<std::string, actor::WeaponModel> models;
    std::map<std::uint32_t, actor::ItemDef> arms;

    // The arms and weapon model tables as the item catalogue's reader returns them.
    actor::ItemCatalogue item_catalogue() const { return {models, arms}; }
};

// ---- actions ---------------------------------------------------------------------------------

// The setting that a step moves, that a value text shows and that a segmented bar shows.
struct Knob {
    enum Tag : std::uint8_t {
        MapName,
        TimeLimit,
        KillLimit,
        TimeLabel,
        KillLabel,
        ModeHelp,
        MapIndex,
        RulesSummary,
        Briefing,
        SkillName,
        Bots,
        BotSkill,
        Part,
        Dye,
        PartIndex,
        Scenario,
        Sacrifice0,
        Sacrifice1,
        QuestCheck,
        TrailAmount,
        TrailColour,
        TrailColourTitle,
        PresetNote,
    };
    Tag tag = MapName;
    std::uint8_t slash = 0;  // TrailAmount to TrailColourTitle: 0 dash, 1 slash
    std::size_t slot = 0;    // Part, Dye, PartIndex: look slot 0..5
    friend bool operator==(const Knob&, const Knob&) = default;
};

// A menu button's action; the variants in tag order.
struct Act {
    struct Tab {
        std::uint8_t tab = 0;
    };
    struct Map {
        std::size_t index = 0;
    };
    struct RandomMap {};
    struct Mode {
        std::uint8_t mode = 0;
    };
    struct Sex {
        std::uint8_t sex = 0;
    };
    struct Step {
        Knob knob;
        std::int32_t delta = 0;
    };
    struct Start {};
    struct Lan {
        std::uint8_t host = 0;  // 1 host, 0 join
    };
    struct Randomize {
        std::uint8_t dyes = 0;  // 0 look parts, 1 dyes
    };
    struct ResetLook {};
    struct SaveLook {};
    struct Frame {
        std::size_t framing = 0;  // FULL, HEAD, BODY, LEGS, FEET
    };
    struct DashStyle {
        std::uint8_t style = 0;
    };
    struct SlashStyle {
        std::uint8_t style = 0;
    };
    struct TrailColour {
        std::uint8_t colour = 0;
        std::uint8_t slash = 0;
    };
    struct TrailAmount {
        std::uint8_t slash = 0;
        std::int32_t delta = 0;
    };
    struct TrailTab {
        std::uint8_t slash = 0;
    };
    struct Replay {};
    struct Quit {};

    std::variant<Tab, Map, RandomMap, Mode, Sex, Step, Start, Lan, Randomize, ResetLook, SaveLook,
                 Frame, DashStyle, SlashStyle, TrailColour, TrailAmount, TrailTab, Replay, Quit>
        what;
};

// The PLAYER page's effect panel shows the sword trail (true) or the dash trail.
struct Fx {
    bool slash = false;
};

// The preview camera's framing (0 FULL .. 4 FEET) and zoom.
struct Orbit {
    std::size_t framing = 0;
    float zoom = 1.0f;
};

// The preview's dash and slash demonstration.
struct Demo {
    bool running = false;
    float time = 0.0f;
    std::uint32_t step = 0;
    float wait = 1.0f;
    float shift = 0.0f;
    float blend = 0.0f;
    float length = 2.7f;
    bool replay = false;
};

// What the preview's model was built from; empty: nothing yet, so the preview builds again.
struct Shown {
    struct Built {
        character::Look look;
        std::uint8_t sex = 0;
        std::uint32_t weapon = 0;  // the sword's item id
        friend bool operator==(const Built&, const Built&) = default;
    };
    std::optional<Built> built;
};

// The menu's animation clip cache for the whole run, by (motion type, sex, clip name): the clip
// and its loop mode; a clip that could not be had stays with loop mode 255 and no clip.
struct CachedClip {
    anim::ClipRef clip;
    std::uint8_t looping = 255;
};
struct Clips {
    std::map<std::tuple<std::uint32_t, std::uint8_t, std::string>, CachedClip> cache;
};

// How long a notice stays: most of them, and a reason the player has to read (why a match
// could not be loaded).
inline constexpr float kToastLife = 2.2f;
inline constexpr float kLongToast = 6.0f;
// A one-line notice of the menu, shown for `seconds`.
struct Toast {
    std::string text;
    float seconds = kToastLife;
};

// ---- the screen's components ----------------------------------------------------------------

// The root node of a page, by tab.
struct PageRoot {
    std::uint8_t tab = 0;
};
// A node of two variants: shown only in the quest mode (true) or only in the others.
struct ModeShow {
    bool quest = false;
};
// A text showing the current value of a knob.
struct Value {
    Knob knob;
};

// The anchor the preview's character model hangs under.
struct Preview {};
// The root of the preview's sword model.
struct Sword {};

// Pictures the screen holds while it lasts: the logo.
struct ScreenArt {
    engine::Handle<engine::image::Image> logo;
};

namespace matchpage {
// One optional preview picture per map of the catalogue, in its order; built once per run.
struct Previews {
    std::vector<std::optional<engine::Handle<engine::image::Image>>> images;
};
}  // namespace matchpage

// ---- tables
// --------------------------------------------------------------------------------------

// Mode names by mode number, and the limits the Mode action gives each mode (0: none).
inline constexpr std::array<const char*, 18> kModeTitles = {
    "Deathmatch", "Team DM",    "Gladiator", "Team Gladiator", "Elimination", "Assassinate",
    "Duel",       "Training",   "Quest",     "Berserker",      "Tournament",  "Gunman",
    "Spy",        "Blitzkrieg", "Clan War",  "Gun Game",       "Infected",    "Dynamic Duels"};
struct Limits {
    std::uint32_t time = 0;  // seconds
    std::uint32_t kills = 0;
};
inline constexpr std::array<Limits, 18> kModeLimits = {{{1800, 50},
                                                        {2400, 70},
                                                        {1800, 50},
                                                        {600, 30},
                                                        {600, 30},
                                                        {600, 30},
                                                        {180, 20},
                                                        {0, 0},
                                                        {0, 0},
                                                        {1800, 50},
                                                        {180, 0},
                                                        {1200, 50},
                                                        {0, 3},
                                                        {0, 0},
                                                        {0, 3},
                                                        {0, 0},
                                                        {1200, 5},
                                                        {600, 10}}};
// The steps of the limit knobs: time limits in minutes, kill limits as counts.
const std::vector<std::uint32_t>& time_steps(std::uint8_t mode);
const std::vector<std::uint32_t>& kill_steps(std::uint8_t mode);

// ---- systems ---------------------------------------------------------------------------------

// Builds the menu's data on the first entry and the menu state on every entry (exclusive).
void prepare(engine::World& world);

// The menu screen: camera, preview anchor and the root with the frame and the pages (exclusive).
void build(engine::World& world);

// A picture of the data set's folder interface/default/, decoded as sRGB; none when the file
// cannot be read or decoded (the latter logs a warning).
std::optional<engine::Handle<engine::image::Image>> load_interface_image(
    const pex::Index& data, engine::Assets<engine::image::Image>& images, std::string_view file);

struct PageContext;
// The seven page roots under the menu root, in the order 0, 1, 4, 5, 6, 2, 3, each filled by
// fill_page.
void page_roots(engine::ChildBuilder& root, const PageContext& context);
// The content of the page root of a tab.
void fill_page(engine::ChildBuilder& page, std::uint8_t tab, const PageContext& context);

// Keeps the built screen in step with the menu state: value texts, chosen markers, the page of
// the tab and the quest-only or non-quest variants.
void refresh(engine::Res<State> state, engine::Res<profile::Profile> profile,
             engine::Res<Catalog> catalog, engine::Res<Orbit> orbit, engine::Res<Fx> fx,
             engine::Commands commands, engine::Query<const Value&, engine::ui::Text&> values,
             engine::Query<engine::Entity, const Act&, engine::Has<ui::Chosen>> buttons,
             engine::Query<const PageRoot&, engine::ui::Node&, engine::Without<ModeShow>> pages,
             engine::Query<const ModeShow&, engine::ui::Node&> variants);

// Whether a button's choice is the current one.
bool is_chosen(const Act& action, const State& state, const profile::Profile& profile,
               const Catalog& catalog, const Orbit& orbit, const Fx& fx);

// The map names of the data set, ascending, once each; names that would lead a read out of the
// maps folder are left out.
std::vector<std::string> menu_maps(const pex::Index& data);

// The screenshot frame of a menu entry: VORL_MENU_AT seconds (default 2) as frames.
std::uint32_t menu_shot_delay(std::optional<std::string_view> value);

// Screenshot runs: presses the start buttons at the times queued from VORL_MENU_START.
void auto_start(engine::OptResMut<phase::Hooks> hooks, engine::OptRes<view::Shot> shot,
                engine::Query<const Act&, engine::ui::Interaction&> buttons);

// What act reads and writes besides the buttons and the keys.
struct ActContext {
    const Catalog& catalog;
    engine::Mut<State> state;
    engine::Mut<profile::Profile> profile;
    engine::Mut<clan::Ui> clan;
    engine::Mut<Orbit> orbit;
    engine::Mut<Demo> demo;
    engine::Mut<Fx> fx;
    engine::Mut<phase::Launch> launch;
    engine::NextState<phase::Screen>& next;
    engine::MessageWriter<engine::AppExit>& exit;
    engine::MessageWriter<Toast>& toasts;
    engine::MessageWriter<ui::UiSound>& sounds;
    std::uint64_t wall_ns = 0;  // wall-clock nanoseconds since 1970, for the random choices
};
// Performs one action.
void perform(const Act& action, ActContext& context);

// The buttons pressed this frame, Enter, F1 to F7 and a double Esc.
void act(engine::Query<const engine::ui::Interaction&, const Act&,
                       engine::Changed<engine::ui::Interaction>>
             buttons,
         engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Catalog> catalog,
         engine::ResMut<State> state, engine::ResMut<profile::Profile> profile,
         engine::ResMut<clan::Ui> clan, engine::OptRes<controls::Capture> capture,
         engine::ResMut<Orbit> orbit, engine::ResMut<Demo> demo, engine::ResMut<Fx> fx,
         engine::ResMut<phase::Launch> launch,
         engine::ResMut<engine::NextState<phase::Screen>> next,
         engine::MessageWriter<engine::AppExit> exit, engine::MessageWriter<Toast> toasts,
         engine::MessageWriter<ui::UiSound> sounds, engine::Res<engine::Time<engine::Real>> real,
         engine::Local<std::optional<float>> last_esc);

// The menu's UI scale: min(W / 1920, H / 1080) of the window (or the screenshot size).
void fit(engine::ResMut<engine::ui::UiScale> scale, engine::OptRes<engine::window::Window> window);

// A system of the menu's frame (the menu's own, the shop's, the clan page's): in the menu's
// set, after what the phases decided, before whatever paints, plays, saves or photographs it.
engine::SystemConfigs menu_frame(engine::SystemConfigs&& systems);

struct MenuPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::menu
