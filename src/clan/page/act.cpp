// The CLAN page's buttons: emblem and background choice, the name box, create, rename, the clan
// mates and leaving, with their refusals.
#include <algorithm>
#include <utility>

#include "clan/page/page.hpp"

namespace vorl::clan {

using namespace engine;

namespace {

constexpr const char* kNoClan = "You are not a member of any clan.";
constexpr const char* kBadName = "The clan name is incorrect.";
constexpr const char* kInUse = "The clan name is already in use.";

// Uses plain ASCII ranges instead of the C locale, so the result does not depend on the machine's
// settings; bytes above 127 pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII letters compared without regard to case, every other byte exactly.
bool same_name(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal reads as many bytes from `b` as `a` holds and
    // would run past the end of a shorter `b`. "Wolf" and "WOLF" match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The form is checked before the list, so a malformed name gets kBadName even if it is also taken.
// The list is searched linearly and the first match decides.
std::optional<std::string> name_refusal(std::string_view name,
                                        const std::vector<std::string>& in_use) {
    if (!name_is_valid(name)) return kBadName;
    for (const std::string& used : in_use)
        if (same_name(name, used)) return kInUse;
    return std::nullopt;
}

// (i + step) mod n, in 0..n-1 for negative sums too; n > 0.
std::size_t wrap(std::uint64_t i, std::int32_t step, std::size_t n) {
    const auto len = static_cast<std::int64_t>(n);
    // Reducing both terms first keeps the sum between -(n-1) and 2(n-1). A negative remainder is
    // then lifted by `len`: i = 0, step = -1, n = 5 gives -1, then -1 + 5 = 4, the last entry.
    const std::int64_t sum = static_cast<std::int64_t>(i % n) + step % len;
    return static_cast<std::size_t>(((sum % len) + len) % len);
}

struct Outcome {
    std::optional<std::string> refusal;
    std::optional<std::string> notice;
    // Tells act() whether to write its working copy back. A notice alone does not imply it: the
    // first LEAVE press has a notice but changes no profile.
    bool profile_changed = false;
};

// With a clan the buttons edit the record at once, without one they move the create form's choice.
// The record holds an entry's id and the form an index, so the first case must search the list.
Outcome choose_picture(const std::vector<IconInfo>& list, bool is_emblem, std::int32_t step, Ui& ui,
                       profile::Profile& p) {
    if (list.empty()) return {};
    if (p.clan) {
        std::uint32_t& id = is_emblem ? p.clan->emblem : p.clan->background;
        // An id that the list does not hold counts as position 0, so a step of 1 then leads to the
        // second entry, if there is one.
        std::size_t at = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id) {
                at = i;
                break;
            }
        const std::uint32_t next = list[wrap(at, step, list.size())].id;
        // In a list of one entry the step wraps back to the same id; reporting no change then
        // spares a needless profile write.
        const bool changed = next != id;
        id = next;
        return {std::nullopt, std::nullopt, changed};
    }
    std::uint64_t& index = is_emblem ? ui.emblem : ui.background;
    index = wrap(index, step, list.size());
    return {};
}

// Holds the rivals' names but not the player's own clan, so a rename that only alters capitals,
// such as "wolf" to "Wolf", is not refused as taken.
std::vector<std::string> names_in_use(const ClanArt& art) {
    std::vector<std::string> out;
    for (const Rival& r : art.rivals) out.push_back(r.name);
    return out;
}

// A rule that changes the profile only when it accepts.
template <class Rule>
Outcome record_rule(profile::Profile& p, const char* notice, Rule rule) {
    // The rule works directly on `p`, with no rollback here, so a rule must finish its checks
    // before its first write.
    if (auto refusal = rule(p)) return {std::move(refusal), std::nullopt, false};
    return {std::nullopt, notice, true};
}

Outcome perform(const Act& a, const ClanArt& art, Ui& ui, profile::Profile& p) {
    switch (a.kind) {
        case Act::Emblem:
            return choose_picture(art.emblems, true, a.step, ui, p);
        case Act::Background:
            return choose_picture(art.backgrounds, false, a.step, ui, p);
        case Act::NameBox:
            return {};
        case Act::Create:
            return record_rule(p, "CLAN CREATED", [&](profile::Profile& q) {
                // A data set without clan art has no picture to give the clan.
                if (!q.clan && (art.emblems.empty() || art.backgrounds.empty()))
                    return std::optional<std::string>("The data set has no clan emblems.");
                // The fallback 0 is reached only when the player already has a clan, and
                // create_clan refuses that case first, so it never ends up in a record.
                const std::uint32_t emblem =
                    art.emblems.empty() ? 0 : art.emblems[ui.emblem % art.emblems.size()].id;
                const std::uint32_t background =
                    art.backgrounds.empty()
                        ? 0
                        : art.backgrounds[ui.background % art.backgrounds.size()].id;
                return create_clan(q, ui.name, names_in_use(art), emblem, background);
            });
        case Act::Rename:
            return record_rule(p, "CLAN RENAMED", [&](profile::Profile& q) {
                return rename_clan(q, ui.name, names_in_use(art));
            });
        case Act::AddMember:
            return record_rule(p, "MEMBER JOINED",
                               [](profile::Profile& q) { return add_member(q); });
        case Act::RemoveMember:
            return record_rule(p, "MEMBER REMOVED",
                               [](profile::Profile& q) { return remove_member(q); });
        case Act::Leave:
            // Leaving takes two presses: the first arms and prompts, the second drops the record.
            // Without a clan the first press is refused before anything is armed.
            if (!ui.leave_armed) {
                if (!p.clan) return {kNoClan, std::nullopt, false};
                ui.leave_armed = true;
                return {std::nullopt, "PRESS LEAVE AGAIN TO CONFIRM", false};
            }
            ui.leave_armed = false;
            p.clan.reset();
            ui.name.clear();
            return {std::nullopt, "YOU LEFT THE CLAN", true};
    }
    return {};
}

}  // namespace

// At most one of the twelve handles equals the player's name, so four are found. A player called
// "Basalt" gets Aegis, Corvus, Dune and Flare.
std::vector<std::string> founding_members(std::string_view player) {
    std::vector<std::string> out;
    for (std::string_view h : HANDLES) {
        if (out.size() == kFoundingMembers) break;
        if (h != player) out.emplace_back(h);
    }
    return out;
}

std::optional<std::string> create_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use, std::uint32_t emblem,
                                       std::uint32_t background) {
    // The checks all come before the bounty is taken, so a refusal costs nothing. A bounty of
    // exactly 20,000 is enough and leaves 0.
    if (p.clan) return "You have already joined a clan.";
    if (auto refusal = name_refusal(name, in_use)) return refusal;
    if (profile::level_for_xp(p.xp) < kCreateLevel)
        return "Only level 10 or higher can create a clan.";
    if (p.bounty < kCreatePrice) return "Insufficient bounty (20,000 BT) for clan creation.";
    p.bounty -= kCreatePrice;
    p.clan = ClanRecord{
        std::string(name), founding_members(p.name), emblem, background, kStartPoints, 0, 0};
    return std::nullopt;
}

std::optional<std::string> rename_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use) {
    if (!p.clan) return kNoClan;
    if (auto refusal = name_refusal(name, in_use)) return refusal;
    p.clan->name = std::string(name);
    return std::nullopt;
}

std::optional<std::string> add_member(profile::Profile& p) {
    if (!p.clan) return kNoClan;
    std::vector<std::string>& members = p.clan->members;
    if (members.size() >= kMaxMembers) return "Cannot add an additional clan member.";
    // At most ten mates get this far, so with the player at most eleven of the twelve handles are
    // taken and one is free. The search starts at the front, so a removed mate's handle can be
    // handed out again.
    for (std::string_view h : HANDLES)
        if (h != p.name && std::find(members.begin(), members.end(), h) == members.end()) {
            members.emplace_back(h);
            return std::nullopt;
        }
    return "No handle left.";
}

std::optional<std::string> remove_member(profile::Profile& p) {
    if (!p.clan) return kNoClan;
    // kWarTeam counts the player but `members` does not. With four mates one may go, leaving three
    // and the player; with three the removal is refused. The last in the list goes, so the first
    // keeps the officer's place.
    if (p.clan->members.size() < kWarTeam)
        return "A clan war needs " + std::to_string(kWarTeam) + " members.";
    p.clan->members.pop_back();
    return std::nullopt;
}

void act(
    Query<const engine::ui::Interaction&, const Act&, Changed<engine::ui::Interaction>> buttons,
    Res<ClanArt> art, ResMut<Ui> ui, ResMut<profile::Profile> profile,
    MessageWriter<menu::Toast> toasts) {
    for (auto [interaction, a] : buttons) {
        if (interaction != engine::ui::Interaction::Pressed) continue;
        Ui& page = ui.get_mut();
        // Pressing the name box gives it the keyboard, and pressing another page button takes it
        // away, even if that press is then refused.
        page.typing = a.kind == Act::NameBox;
        if (a.kind != Act::Leave) page.leave_armed = false;
        // Worked on a copy, so that a press that leaves the record and the bounty alone does not
        // mark the profile changed (and save it).
        profile::Profile p = profile.get();
        Outcome out = perform(a, *art, page, p);
        if (out.profile_changed) profile.get_mut() = std::move(p);
        if (out.refusal) {
            page.status = std::move(*out.refusal);
        } else {
            page.status.clear();
            if (out.notice) toasts.write(menu::Toast{std::move(*out.notice)});
        }
    }
}

}  // namespace vorl::clan
