// The CLAN page follows the profile's clan record and the page state: texts, blocks, the name
// box, the picker bars, the preview, the member rows and the ranking, redrawn only when what the
// page shows changed.
#include "clan/page/page.hpp"

namespace vorl::clan {

using namespace engine;
using engine::ui::Color;
using engine::ui::Display;

namespace {

constexpr glm::vec4 kInk{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kMuted{0.545f, 0.561f, 0.592f, 1.0f};
constexpr Color kCard = Color::srgb(0.114f, 0.125f, 0.145f);
constexpr Color kCardFocused = Color::srgb(0.165f, 0.176f, 0.2f);

// The pointer refers into the list itself, so it holds only while the list stays unchanged. Null
// means that no entry has the id.
const IconInfo* entry_with_id(const std::vector<IconInfo>& list, std::uint32_t id) {
    for (const IconInfo& e : list)
        if (e.id == id) return &e;
    return nullptr;
}

// Counted from 1; 0 when no entry has the id.
std::uint64_t position_of(const std::vector<IconInfo>& list, std::uint32_t id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i + 1;
    return 0;
}

// An index past the end, or any index into an empty list, gives id 0 instead of reading out of
// bounds.
std::uint32_t id_at(const std::vector<IconInfo>& list, std::uint64_t index) {
    return index < list.size() ? list[index].id : 0;
}

// Worked out once per redraw and shared by the texts, the bars and the preview. Without a clan the
// rank and the count stay 0, so the ranking text reads "0 / 0".
struct View {
    std::uint32_t emblem = 0;
    std::uint32_t background = 0;
    std::uint64_t rank = 0;
    std::uint64_t clans = 0;
};

std::string text_of(Txt::Kind kind, const Ui& ui, const ClanArt& art,
                    const std::optional<ClanRecord>& clan, const View& v) {
    // There are three outcomes: an empty list gives the fallback text, an id that the list does
    // not hold gives an empty string, and a known id gives its name.
    const auto picture_name = [&](const std::vector<IconInfo>& list, std::uint32_t id,
                                  const char* none) -> std::string {
        // A data set without clan art has nothing to choose from: the page says so.
        if (list.empty()) return none;
        const IconInfo* e = entry_with_id(list, id);
        return e ? e->name : std::string();
    };
    switch (kind) {
        case Txt::Name:
            // The underscore is a cursor for display only and never enters the stored name. An
            // empty name with the focus shows just "_", not the hint.
            if (ui.typing) return ui.name + "_";
            return ui.name.empty() ? "(type a name)" : ui.name;
        case Txt::Status:
            return ui.status;
        case Txt::EmblemName:
            return picture_name(art.emblems, v.emblem, "No emblems in the data set");
        case Txt::BackgroundName:
            return picture_name(art.backgrounds, v.background, "No backgrounds in the data set");
        case Txt::Wins:
            return std::to_string(clan ? clan->wins : 0);
        case Txt::Losses:
            return std::to_string(clan ? clan->losses : 0);
        case Txt::Points:
            return std::to_string(clan ? clan->points : 0);
        case Txt::Ranking:
            return std::to_string(v.rank) + " / " + std::to_string(v.clans);
    }
    return {};
}

}  // namespace

// The With and Without filters split the three writable ImageNode queries so that no entity falls
// into two of them. Keep them disjoint when adding another.
void refresh(
    Commands commands, Res<ClanArt> art, Res<Ui> ui, Res<profile::Profile> profile,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    Query<const Show&, engine::ui::Node&> blocks,
    Query<engine::ui::ImageNode&, With<NameBox>> boxes, Query<const Pos&, ui::Segs&> bars,
    Query<engine::ui::ImageNode&, const Children*, With<Preview>, Without<NameBox>> previews,
    Query<engine::ui::ImageNode&, Without<Preview>, Without<NameBox>> pictures,
    Query<Entity, With<Table>> tables, Query<Entity, With<Members>> grids,
    Query<Entity, Added<Table>> new_tables, Local<std::optional<PageKey>> stored) {
    // A page just built is neutral: it is filled whatever the stored state says.
    if (!new_tables.empty()) stored->reset();
    const Ui& page = ui.get();
    const std::optional<ClanRecord>& clan = profile.get().clan;
    // The key decides whether anything is redrawn. A new input that the page shows has to join it,
    // or its change stays unseen until another part of the key changes.
    PageKey key{clan,        page.name,       page.typing, page.leave_armed,
                page.emblem, page.background, page.status};
    if (*stored && **stored == key) return;
    *stored = key;

    View v;
    // The record stores ids, while the page state stores positions in the lists. Both end up as
    // ids here, so the code below needs no second case.
    if (clan) {
        v.emblem = clan->emblem;
        v.background = clan->background;
        v.rank = 1;
        // Only rivals with strictly more points push the clan down, so a tie shares the better
        // place. With 1000 points against rivals at 1200, 1000 and 900, the rank is 2 of 4.
        for (const Rival& r : art->rivals)
            if (r.points > clan->points) ++v.rank;
        v.clans = art->rivals.size() + 1;
    } else {
        v.emblem = id_at(art->emblems, page.emblem);
        v.background = id_at(art->backgrounds, page.background);
    }

    for (auto [txt, text, colour] : texts) {
        std::string want = text_of(txt.kind, page, *art, clan, v);
        // The old value is read through get() and written only when it differs, so components that
        // already show the right thing are left untouched. The loops below do the same.
        if (text.get().text != want) text->text = std::move(want);
        if (txt.kind == Txt::Name) {
            const glm::vec4 tint = page.name.empty() && !page.typing ? kMuted : kInk;
            if (colour.get().color != tint) colour->color = tint;
        }
    }
    for (auto [show, node] : blocks) {
        // A block is hidden when its kind and the clan's presence disagree: a WithClan block
        // without a clan, or a block of another kind with one.
        const bool hidden = (show.kind == Show::WithClan) != clan.has_value();
        const Display want = hidden ? Display::None : Display::Flex;
        if (node.get().display != want) node->display = want;
    }
    for (auto image : boxes) {
        const Color want = page.typing ? kCardFocused : kCard;
        if (image.get().color != want) image->color = want;
    }
    for (auto [pos, segs] : bars) {
        // The position counts from 1, so the entry at index 2 gives 3, and an id that is not in
        // the list gives 0.
        const std::uint64_t want = pos.kind == Pos::Emblem
                                       ? position_of(art->emblems, v.emblem)
                                       : position_of(art->backgrounds, v.background);
        if (segs.get().lit != want) segs->lit = want;
    }
    for (auto [image, children] : previews) {
        // Only the sheet images and the cell rectangles of this bundle are used. The nodes that
        // exist already keep their layout.
        const EmblemBundle want = emblem_bundle(*art, v.emblem, v.background, 216);
        if (image.get().image != want.background.image || image.get().rect != want.background.rect)
            image->rect = want.background.rect, image->image = want.background.image;
        // The emblem is expected to be the preview's first child. A preview without children still
        // gets its background.
        if (!children || children->list.empty()) continue;
        if (auto emblem = pictures.get(children->list.front())) {
            if (emblem.get().image != want.emblem.image || emblem.get().rect != want.emblem.rect)
                emblem->rect = want.emblem.rect, emblem->image = want.emblem.image;
        }
    }

    // The old rows go before the new ones are added, or each redraw would append another set. The
    // clan goes in as an optional, so the call is made without one too.
    if (auto grid = grids.single()) {
        const profile::Profile player = profile.get();
        commands.entity(*grid).despawn_descendants().with_children(
            [&](ChildBuilder& g) { member_rows(g, player, player.clan); });
    }
    // The ranking is rebuilt in the same way, from the rivals and the player's clan together, so a
    // change in the clan's points can move its row.
    if (auto table = tables.single()) {
        const std::vector<RankRow> rows = ranking(*art, clan);
        const ClanArt& pictures_of = *art;
        commands.entity(*table).despawn_descendants().with_children(
            [&](ChildBuilder& t) { ranking_rows(t, rows, pictures_of); });
    }
}

}  // namespace vorl::clan
