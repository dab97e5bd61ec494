/*
 * Computes flexbox and grid layout for a tree of UI nodes and keeps the results, so that later
 * calls redo only what changed. Edits mark a node and its ancestors dirty; compute() then works
 * down from a root through compute_node, which answers from kept results or runs LayoutAlgo on the
 * node. A container first asks its children for sizes, which leaves their Layout untouched, then
 * lays them out at their final size and writes their position after they wrote their own box.
 * Absolutely placed nodes sit outside this flow and are queued, so that a change inside one is
 * placed again without its parent.
 */
#include "engine/ui/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::ui {

// Appends the whole pattern count times in order, so two tracks repeated three times give six. A
// count of zero or less gives an empty list.
std::vector<GridTrack> repeat(int count, std::span<const GridTrack> tracks) {
    std::vector<GridTrack> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), tracks.begin(), tracks.end());
    return out;
}

std::vector<GridTrack> repeat(int count, GridTrack track) {
    // The span points at the by-value parameter, which outlives the call because the other
    // overload copies the track into its result.
    return repeat(count, std::span<const GridTrack>(&track, 1));
}

// ---------------------------------------------------------------------------------------------
// Tree bookkeeping

NodeId LayoutTree::add(Node style) {
    // Ids are indices into nodes_, and freed ones are handed out again, last freed first. An id
    // kept after remove() can therefore name a different node later.
    NodeId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
        // The slot starts from a blank entry, so no child list, kept size or queue flag of its
        // former node carries over.
        nodes_[id] = Entry{};
    } else {
        id = static_cast<NodeId>(nodes_.size());
        nodes_.emplace_back();
    }
    nodes_[id].style = std::move(style);
    nodes_[id].alive = true;
    ++live_;
    return id;
}

bool LayoutTree::contains(NodeId id) const {
    return id < nodes_.size() && nodes_[id].alive;
}

void LayoutTree::detach(NodeId child) {
    // The child must be a valid id. It becomes a root of its own and keeps its subtree; only the
    // former parent is marked dirty, since the child's own content did not change.
    const NodeId p = nodes_[child].parent;
    if (p == kNoNode) return;
    auto& siblings = nodes_[p].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    nodes_[child].parent = kNoNode;
    mark_dirty(p);
}

void LayoutTree::remove(NodeId id) {
    if (!contains(id)) return;
    detach(id);
    // Children outlive their parent: they become roots with their subtrees intact, and the caller
    // must remove them separately if they are to go too.
    for (NodeId c : nodes_[id].children) nodes_[c].parent = kNoNode;
    // Blanking the entry also clears its replace flag. The id may still stand in replace_, and
    // replace_alone drops it there because the entry is no longer alive or no longer flagged.
    nodes_[id] = Entry{};
    free_.push_back(id);
    --live_;
}

void LayoutTree::set_style(NodeId id, const Node& style) {
    if (nodes_[id].style == style) return;
    // Whether the node was outside the flow has to be read before the style is overwritten,
    // because both the old and the new state decide if the parent is affected.
    const bool alone = placed_alone(id);
    nodes_[id].style = style;
    mark_dirty(id);
    // Taken into or out of the flow, or out of the layout: its parent lays out anew.
    if (!alone || !placed_alone(id)) mark_dirty(nodes_[id].parent);
}

void LayoutTree::set_children(NodeId parent, std::span<const NodeId> children) {
    auto& current = nodes_[parent].children;
    // An identical list in the same order leaves every kept result valid, so setting the children
    // again without a change costs no layout.
    if (std::equal(current.begin(), current.end(), children.begin(), children.end())) return;
    // All current children are released first, so those missing from the new list end up as roots.
    // Those that stay get their parent back in the next loop.
    for (NodeId c : current) nodes_[c].parent = kNoNode;
    for (NodeId c : children) {
        // A child taken from another parent must leave that parent's list, or two containers would
        // lay out the same node. Detaching also marks the old parent dirty.
        if (nodes_[c].parent != kNoNode && nodes_[c].parent != parent) detach(c);
        nodes_[c].parent = parent;
    }
    nodes_[parent].children.assign(children.begin(), children.end());
    mark_dirty(parent);
}

void LayoutTree::add_child(NodeId parent, NodeId child) {
    // Adding a child that already sits under this parent moves it to the end of the list, because
    // it is detached before it is appended.
    if (nodes_[child].parent != kNoNode) detach(child);
    nodes_[child].parent = parent;
    nodes_[parent].children.push_back(child);
    mark_dirty(parent);
}

void LayoutTree::set_measure(NodeId id, MeasureFn measure) {
    nodes_[id].measure = std::move(measure);
    // Marked dirty even if the same function is set again, as there is no comparison here like the
    // one set_style makes.
    mark_dirty(id);
}

// An absolutely placed child is out of its parent's flow: its size and place change nothing else
// in the parent's layout.
bool LayoutTree::placed_alone(NodeId id) const {
    const Node& s = nodes_[id].style;
    return nodes_[id].parent != kNoNode && s.position_type == PositionType::Absolute &&
           s.display != Display::None;
}

// Trees are shallow, so walking up every time is cheap and keeps no invariant to break. The walk
// stops at an absolutely placed node, which is placed again from its parent's kept box.
void LayoutTree::mark_dirty(NodeId id) {
    for (NodeId n = id; n != kNoNode; n = nodes_[n].parent) {
        Entry& e = nodes_[n];
        // The kept results must go on the whole chain, not just on the changed node: compute_node
        // returns a kept layout without visiting the children, so one ancestor left intact would
        // hide the change below it.
        e.dirty = true;
        e.sizes.clear();
        e.laid_out.reset();
        if (!placed_alone(n)) continue;
        // The flag says the id is already queued, so repeated edits before the next compute() do
        // not queue it again.
        if (!e.replace) replace_.push_back(n);
        e.replace = true;
        // The ancestors keep their results here. Their layout does not depend on this node, and
        // replace_alone places it from the parent's stored box.
        return;
    }
}

// Drops kept results downwards, where mark_dirty drops them upwards. Needed when scale or viewport
// change: results are looked up by their input constraints alone, while those values reach the
// algorithm through the tree's members. It does not stop at absolutely placed nodes, whose sizes
// depend on the same values.
void LayoutTree::clear_subtree(NodeId id) {
    Entry& e = nodes_[id];
    e.dirty = true;
    e.sizes.clear();
    e.laid_out.reset();
    for (NodeId c : e.children) clear_subtree(c);
}

// Resets the results of a node that is not shown and of everything below it. The kept layout is
// dropped as well, so that a node shown again is really laid out instead of being answered from
// before it was hidden.
void LayoutTree::hide_subtree(NodeId id) {
    Entry& e = nodes_[id];
    laid_out_.push_back(id);
    e.layout = Layout{};
    e.layout.displayed = false;
    e.laid_out.reset();
    e.dirty = false;
    for (NodeId c : e.children) hide_subtree(c);
}

// ---------------------------------------------------------------------------------------------
// The algorithm

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Resolved edges by axis: s[0] left, e[0] right, s[1] top, e[1] bottom.
struct Box {
    float s[2] = {0, 0};
    float e[2] = {0, 0};
    float sum(int a) const { return s[a] + e[a]; }
};

Edges to_edges(const Box& b) {
    return {b.s[0], b.e[0], b.s[1], b.e[1]};
}

// The lower bound wins when the bounds cross: clamping 50 to 80..60 gives 80. Size limits rely on
// this, since a minimum beats a smaller maximum.
float clampf(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

const Val& size_of(const Node& s, int a) {
    return a == 0 ? s.width : s.height;
}
const Val& min_of(const Node& s, int a) {
    return a == 0 ? s.min_width : s.min_height;
}
const Val& max_of(const Node& s, int a) {
    return a == 0 ? s.max_width : s.max_height;
}
const Val& inset_start(const Node& s, int a) {
    return a == 0 ? s.left : s.top;
}
const Val& inset_end(const Node& s, int a) {
    return a == 0 ? s.right : s.bottom;
}
const Val& rect_start(const UiRect& r, int a) {
    return a == 0 ? r.left : r.top;
}
const Val& rect_end(const UiRect& r, int a) {
    return a == 0 ? r.right : r.bottom;
}
OverflowAxis overflow_of(const Node& s, int a) {
    return a == 0 ? s.overflow.x : s.overflow.y;
}

// Takes padding, border or margins off a definite space, stopping at 0. Min-content and
// max-content requests carry no length to reduce and pass through unchanged.
Available shrink(Available a, float by) {
    if (a.is_definite()) a.value = std::max(0.0f, a.value - by);
    return a;
}

// Free space distribution of justify-content / align-content: the offset before the first
// element and the extra space between elements. Space-* with negative free space falls back
// to start (between) or centre (around, evenly), as CSS does.
enum class Distribute : uint8_t { Start, End, Center, Between, Around, Evenly };

// Callers add the ordinary gap themselves; `between` comes on top of it. With 90 free and three
// elements, Around gives 30 between and 15 in front, while with two elements Evenly gives 30 in
// all three places.
void distribute(Distribute d, float free, size_t n, float& lead, float& between) {
    lead = 0;
    between = 0;
    if (n == 0) return;
    switch (d) {
        case Distribute::Start:
            break;
        case Distribute::End:
            lead = free;
            break;
        case Distribute::Center:
            // Negative free space stays negative here, so content that is too large overflows
            // equally on both sides: -40 starts it at -20.
            lead = free / 2;
            break;
        case Distribute::Between:
            // A single element has no space between elements, so it stays at the start; the test
            // on n also avoids a division by zero.
            if (free > 0 && n > 1) between = free / float(n - 1);
            break;
        case Distribute::Around:
            if (free > 0) {
                between = free / float(n);
                lead = between / 2;
            } else {
                lead = free / 2;
            }
            break;
        case Distribute::Evenly:
            if (free > 0) {
                between = free / float(n + 1);
                lead = between;
            } else {
                lead = free / 2;
            }
            break;
    }
}

Distribute from_justify(JustifyContent j, bool reverse) {
    // Start / End are physical; FlexStart / FlexEnd follow the main axis direction, and in a
    // reversed container the positions are mirrored afterwards, so Start maps to the far end.
    switch (j) {
        case JustifyContent::Start:
            return reverse ? Distribute::End : Distribute::Start;
        case JustifyContent::End:
            return reverse ? Distribute::Start : Distribute::End;
        case JustifyContent::FlexEnd:
            return Distribute::End;
        case JustifyContent::Center:
            return Distribute::Center;
        case JustifyContent::SpaceBetween:
            return Distribute::Between;
        case JustifyContent::SpaceAround:
            return Distribute::Around;
        case JustifyContent::SpaceEvenly:
            return Distribute::Evenly;
        // FlexStart, Stretch and the default all pack towards the start of the flow. In a reversed
        // row that is the right edge once flex_main_place has mirrored the positions.
        default:
            return Distribute::Start;
    }
}

Distribute from_align_content(AlignContent j) {
    switch (j) {
        case AlignContent::End:
        case AlignContent::FlexEnd:
            return Distribute::End;
        case AlignContent::Center:
            return Distribute::Center;
        case AlignContent::SpaceBetween:
            return Distribute::Between;
        case AlignContent::SpaceAround:
            return Distribute::Around;
        case AlignContent::SpaceEvenly:
            return Distribute::Evenly;
        default:
            // Stretch and the default end up here because the tracks or lines have already been
            // enlarged by their own code; what is left is packed at the start.
            return Distribute::Start;
    }
}

AlignSelf effective_align(const Node& parent, const Node& child) {
    // The child's own setting wins, and the parent's align_items is used only when the child
    // leaves it at Auto. The result is never Auto, so callers need no case for it.
    if (child.align_self != AlignSelf::Auto) return child.align_self;
    switch (parent.align_items) {
        case AlignItems::Start:
            return AlignSelf::Start;
        case AlignItems::End:
            return AlignSelf::End;
        case AlignItems::FlexStart:
            return AlignSelf::FlexStart;
        case AlignItems::FlexEnd:
            return AlignSelf::FlexEnd;
        case AlignItems::Center:
            return AlignSelf::Center;
        case AlignItems::Baseline:
            return AlignSelf::Baseline;
        default:
            return AlignSelf::Stretch;
    }
}

JustifySelf effective_justify(const Node& parent, const Node& child) {
    if (child.justify_self != JustifySelf::Auto) return child.justify_self;
    switch (parent.justify_items) {
        case JustifyItems::Start:
            return JustifySelf::Start;
        case JustifyItems::End:
            return JustifySelf::End;
        case JustifyItems::Center:
            return JustifySelf::Center;
        case JustifyItems::Baseline:
            return JustifySelf::Baseline;
        default:
            return JustifySelf::Stretch;
    }
}

}  // namespace

// The layout algorithm for one node at a time. It holds nothing but a reference to the tree:
// children are reached through child(), which goes back to compute_node, and results land in the
// tree's entries. The member functions use references into nodes_, so nodes must not be added
// while it runs, for instance from a measure function.
struct LayoutAlgo {
    LayoutTree& t;
    using In = LayoutTree::In;
    using Out = LayoutTree::Out;
    using Mode = LayoutTree::Mode;

    // Turns a style value into target pixels, or nothing for auto and for a percentage whose base
    // is unknown, so callers treat these two alike. Px is multiplied by the UI scale (10 at scale
    // 1.5 gives 15), while viewport units use the viewport as passed to compute(): 50 vw of 800
    // gives 400.
    std::optional<float> resolve(Val v, std::optional<float> parent) const {
        switch (v.unit) {
            case Val::Unit::Auto:
                return std::nullopt;
            case Val::Unit::Px:
                return v.value * t.scale_;
            case Val::Unit::Percent:
                if (!parent) return std::nullopt;
                return *parent * v.value / 100.0f;
            case Val::Unit::Vw:
                return t.vw_ * v.value / 100.0f;
            case Val::Unit::Vh:
                return t.vh_ * v.value / 100.0f;
            case Val::Unit::VMin:
                return std::min(t.vw_, t.vh_) * v.value / 100.0f;
            case Val::Unit::VMax:
                return std::max(t.vw_, t.vh_) * v.value / 100.0f;
        }
        return std::nullopt;
    }

    // Padding, border and margin percentages resolve against the containing block's width.
    Box resolve_box(const UiRect& r, std::optional<float> width) const {
        Box b;
        for (int a = 0; a < 2; ++a) {
            // Auto edges and percentages of an unknown width count as 0 here. Callers that give
            // auto margins a share of the free space look at the unit separately.
            b.s[a] = resolve(rect_start(r, a), width).value_or(0.0f);
            b.e[a] = resolve(rect_end(r, a), width).value_or(0.0f);
        }
        return b;
    }

    // The style size of a node in both axes, with min/max and the aspect ratio applied.
    struct Sizes {
        std::optional<float> size[2];
        float min[2] = {0, 0};
        float max[2] = {kInf, kInf};
        // True while the style gives no minimum that can be resolved. ensure_min then derives a
        // flex item's minimum from its content.
        bool min_auto[2] = {true, true};
    };
    // All sizes here are border-box sizes, with padding and border included; pb is their sum per
    // axis. An axis without a size stays empty, and the caller decides whether to stretch or
    // measure it.
    Sizes resolve_sizes(const Node& s, const std::optional<float> parent[2],
                        const float pb[2]) const {
        Sizes z;
        for (int a = 0; a < 2; ++a) {
            z.size[a] = resolve(size_of(s, a), parent[a]);
            if (auto m = resolve(min_of(s, a), parent[a])) {
                z.min[a] = *m;
                z.min_auto[a] = false;
            }
            z.max[a] = resolve(max_of(s, a), parent[a]).value_or(kInf);
            // A box cannot be smaller than its own padding and border, so they raise the minimum:
            // a minimum of 10 with 24 of padding and border becomes 24.
            z.min[a] = std::max(z.min[a], pb[a]);
        }
        if (s.aspect_ratio && *s.aspect_ratio > 0) {
            // The ratio is width over height and fills in only a missing axis: width 200 with
            // ratio 2 gives height 100. With both sizes set, or with neither, it has no effect
            // here.
            if (z.size[0] && !z.size[1]) z.size[1] = *z.size[0] / *s.aspect_ratio;
            if (z.size[1] && !z.size[0]) z.size[0] = *z.size[1] * *s.aspect_ratio;
        }
        for (int a = 0; a < 2; ++a) {
            if (z.size[a]) z.size[a] = std::max(clampf(*z.size[a], z.min[a], z.max[a]), pb[a]);
        }
        return z;
    }

    // Works out one node for the given constraints. Sizes in `known` are final decisions of the
    // parent, such as a flexed or stretched length, and override the style. An axis with neither
    // is settled by the content.
    Out run(NodeId id, const In& in) {
        const Node& s = t.nodes_[id].style;
        const Box pad = resolve_box(s.padding, in.parent[0]);
        const Box bor = resolve_box(s.border, in.parent[0]);
        const float pb[2] = {pad.sum(0) + bor.sum(0), pad.sum(1) + bor.sum(1)};
        Sizes z = resolve_sizes(s, in.parent, pb);
        std::optional<float> size[2];
        for (int a = 0; a < 2; ++a) size[a] = in.known[a] ? in.known[a] : z.size[a];

        Out out;
        // With both sizes fixed, the content cannot change the answer, so a size query ends here
        // without visiting the subtree. A baseline query must go on, because the baseline lies
        // inside the content.
        if (in.mode == Mode::Size && !in.baseline && size[0] && size[1]) {
            out.w = *size[0];
            out.h = *size[1];
            return out;
        }

        bool has_children = false;
        for (NodeId c : t.nodes_[id].children) has_children |= t.nodes_[c].alive;

        // A node with live children is laid out as a container and its measure function is not
        // called; that function serves leaves such as text. Children that are all hidden still
        // count, and the container then has no items.
        if (has_children) {
            out = s.display == Display::Grid ? grid(id, in, size, z, pad, bor)
                                             : flex(id, in, size, z, pad, bor);
        } else {
            float content[2] = {0, 0};
            std::optional<float> content_baseline;
            if (t.nodes_[id].measure) {
                MeasureInput mi;
                Available avail[2];
                for (int a = 0; a < 2; ++a) {
                    if (size[a]) {
                        // The measure function works in content-box pixels, so padding and border
                        // are taken off before the call and added again to its result below.
                        const float inner = std::max(0.0f, *size[a] - pb[a]);
                        avail[a] = Available::definite(inner);
                    } else {
                        avail[a] = shrink(in.avail[a], pb[a]);
                    }
                }
                if (size[0]) mi.known_width = avail[0].value;
                if (size[1]) mi.known_height = avail[1].value;
                mi.width = avail[0];
                mi.height = avail[1];
                mi.scale = t.scale_;
                const Measured m = t.nodes_[id].measure(mi);
                content[0] = m.width;
                content[1] = m.height;
                content_baseline = m.baseline;
            }
            float box[2];
            for (int a = 0; a < 2; ++a) {
                // A size that is already fixed ignores what was measured. Otherwise the content
                // plus padding and border is clamped: content 80 with 20 of padding and border and
                // a maximum of 90 gives 90.
                box[a] = size[a] ? *size[a]
                                 : std::max(clampf(content[a] + pb[a], z.min[a], z.max[a]), pb[a]);
            }
            out.w = box[0];
            out.h = box[1];
            // The measured baseline counts from the top of the content, while parents expect it
            // from the top of the border box: 12 with 5 of padding and 1 of border becomes 18.
            if (content_baseline) out.baseline = *content_baseline + pad.s[1] + bor.s[1];
        }

        // Only a Layout pass may write results, because a node can be measured several times under
        // trial constraints. Position and margin are not set here: whoever called for the layout
        // writes them after this returns.
        if (in.mode == Mode::Layout) {
            Layout& l = t.nodes_[id].layout;
            l.width = out.w;
            l.height = out.h;
            l.padding = to_edges(pad);
            l.border = to_edges(bor);
            l.baseline = out.baseline;
            l.displayed = true;
        }
        return out;
    }

    // Goes through compute_node rather than run(), so that repeated questions with the same
    // constraints are answered from the child's kept results.
    Out child(NodeId id, const In& in) { return t.compute_node(id, in); }

    // Places an absolutely positioned child against the padding box of its parent.
    void place_absolute(NodeId id, float parent_w, float parent_h, const Box& bor, const Box& pad) {
        // Cleared on both ways in, from the parent's layout and from replace_alone, so that a
        // queued entry for this node is skipped once it has been placed.
        t.nodes_[id].replace = false;
        const Node& s = t.nodes_[id].style;
        // Insets and percentages refer to the parent's padding box, which is the border box less
        // the border: a parent 200 wide with borders of 2 gives 196.
        const std::optional<float> cb[2] = {std::max(0.0f, parent_w - bor.sum(0)),
                                            std::max(0.0f, parent_h - bor.sum(1))};
        const Box margin = resolve_box(s.margin, cb[0]);
        const Box cpad = resolve_box(s.padding, cb[0]);
        const Box cbor = resolve_box(s.border, cb[0]);
        const float cpb[2] = {cpad.sum(0) + cbor.sum(0), cpad.sum(1) + cbor.sum(1)};
        Sizes z = resolve_sizes(s, cb, cpb);
        std::optional<float> start[2], end[2];
        In in;
        for (int a = 0; a < 2; ++a) {
            start[a] = resolve(inset_start(s, a), cb[a]);
            end[a] = resolve(inset_end(s, a), cb[a]);
            // Two opposite insets without a size stretch the child between them. With a base of
            // 196, left 10, right 20 and no margin, the width is 166. A size from the style takes
            // precedence over stretching.
            if (!z.size[a] && start[a] && end[a]) {
                const float stretched = *cb[a] - *start[a] - *end[a] - margin.sum(a);
                z.size[a] = std::max(clampf(stretched, z.min[a], z.max[a]), cpb[a]);
            }
            in.known[a] = z.size[a];
            in.parent[a] = cb[a];
            in.avail[a] = Available::definite(
                std::max(0.0f, *cb[a] - start[a].value_or(0) - end[a].value_or(0) - margin.sum(a)));
        }
        // An axis still open is measured first, so that the layout call below has both sizes fixed
        // and the position can be computed from them.
        if (!in.known[0] || !in.known[1]) {
            in.mode = Mode::Size;
            const Out o = child(id, in);
            if (!in.known[0]) in.known[0] = o.w;
            if (!in.known[1]) in.known[1] = o.h;
        }
        const float size[2] = {*in.known[0], *in.known[1]};
        const float parent_size[2] = {parent_w, parent_h};
        float pos[2];
        for (int a = 0; a < 2; ++a) {
            // The start inset wins if both are given. Positions count from the parent's border
            // box, hence the border is added: left 10 inside a border of 2 gives x = 12. Without
            // insets on an axis, the child sits at the start of the content area on that axis.
            if (start[a]) {
                pos[a] = bor.s[a] + *start[a] + margin.s[a];
            } else if (end[a]) {
                pos[a] = parent_size[a] - bor.e[a] - *end[a] - size[a] - margin.e[a];
            } else {
                pos[a] = bor.s[a] + pad.s[a] + margin.s[a];
            }
        }
        in.mode = Mode::Layout;
        child(id, in);
        // Written after the child's layout call, which fills in the size but not the position.
        // This also covers a layout answered from the kept result.
        Layout& l = t.nodes_[id].layout;
        l.x = pos[0];
        l.y = pos[1];
        l.margin = to_edges(margin);
    }

    // Relative offset of an in-flow child: left/top win over right/bottom.
    float relative_offset(const Node& s, int a, std::optional<float> parent) const {
        // The offset is added to the stored position only, after the flow is settled, so siblings
        // keep their places and the container its size.
        if (s.position_type != PositionType::Relative) return 0;
        if (auto v = resolve(inset_start(s, a), parent)) return *v;
        if (auto v = resolve(inset_end(s, a), parent)) return -*v;
        return 0;
    }

    // ---- flexbox --------------------------------------------------------------------------

    struct Item {
        // State of one in-flow child, filled in step by step by the flex functions. Indices [0]
        // and [1] are x and y, whatever the flex direction; which of them is the main axis is told
        // by m.
        NodeId id;
        Box margin;
        bool margin_auto_s[2] = {false, false};
        bool margin_auto_e[2] = {false, false};
        Sizes z;
        float pb[2] = {0, 0};
        AlignSelf align = AlignSelf::Stretch;
        std::optional<float> stretch_cross;  // cross size given while measuring the basis
        // Starting length before growing or shrinking. The style's minimum and maximum are applied
        // in hyp_main and not here, because free space is shared out from this value.
        float basis = 0;
        float min_main = 0;
        // min_main is measured on demand because it can take another pass over the subtree; this
        // flag keeps ensure_min from doing it twice.
        bool min_known = false;
        // The basis held within its limits. Line breaking and the choice between growing and
        // shrinking use this length, before the final target_main is known.
        float hyp_main = 0;
        float target_main = 0;
        bool frozen = false;
        // How far the limits moved the length in the current round: positive when a minimum raised
        // it, negative when a maximum cut it.
        float violation = 0;
        float hyp_cross = 0;
        float target_cross = 0;
        std::optional<float> baseline;
        // Border-box corner relative to the container's content box. Padding, border and the
        // relative offset are added when the child's Layout is written.
        float pos[2] = {0, 0};
        float outer_main(int m) const { return target_main + margin.sum(m); }
    };

    struct Line {
        // Half-open range into Flex::items, so the items must keep their order once the lines are
        // made.
        size_t begin = 0, end = 0;
        float cross = 0;
        float max_ascent = 0;
        float pos = 0;
    };

    // One flex container's layout while it is worked out: its axes and inner sizes, and what
    // each step hands the next.
    struct Flex {
        explicit Flex(const Node& style) : s(style) {}
        // Refers into the tree's node storage and stays valid because no node is added during
        // layout.
        const Node& s;
        bool row = true, reverse = false, wrap = false;
        int m = 0, c = 1;  // the main and the cross axis
        float pb[2] = {0, 0};
        std::optional<float> inner[2];
        Available avail[2];
        float gap[2] = {0, 0};
        std::vector<Item> items;
        std::vector<NodeId> absolutes;
        std::vector<Line> lines;
        float main = 0, cross_inner = 0;
    };

    Out flex(NodeId id, const In& in, std::optional<float> size[2], const Sizes& z, const Box& pad,
             const Box& bor) {
        // The steps must run in this order, as each reads what earlier ones left in `f`:
        // hypothetical lengths decide the lines, the lines decide the main size, the flexed
        // lengths decide the cross sizes (text wraps to its final width), and only then can
        // anything be placed.
        Flex f(t.nodes_[id].style);
        const Node& s = f.s;
        f.row =
            s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
        f.reverse = s.flex_direction == FlexDirection::RowReverse ||
                    s.flex_direction == FlexDirection::ColumnReverse;
        f.m = f.row ? 0 : 1;
        f.c = 1 - f.m;
        f.pb[0] = pad.sum(0) + bor.sum(0);
        f.pb[1] = pad.sum(1) + bor.sum(1);
        f.wrap = s.flex_wrap != FlexWrap::NoWrap;

        for (int a = 0; a < 2; ++a) {
            if (size[a]) {
                f.inner[a] = std::max(0.0f, *size[a] - f.pb[a]);
                f.avail[a] = Available::definite(*f.inner[a]);
            } else {
                // An unknown inner size stays unknown, so percentages of children do not resolve
                // against a guess; the offered space is passed on separately, as a limit only.
                f.avail[a] = shrink(in.avail[a], f.pb[a]);
            }
        }
        // Gaps are stored per axis, not by role: a row uses the column gap between its items and
        // the row gap between its lines, a column the other way round. A percentage gap of an
        // unknown size counts as 0.
        f.gap[0] = resolve(s.column_gap, f.inner[0]).value_or(0.0f);
        f.gap[1] = resolve(s.row_gap, f.inner[1]).value_or(0.0f);

        flex_items(f, id, in);
        flex_lines(f);
        flex_main_size(f, z);
        // Flexible lengths, line by line.
        for (const Line& l : f.lines)
            resolve_flexible(f.items, l, f.m, f.c, f.main, f.gap[f.m], f.inner, f.avail);
        flex_cross_sizes(f, z);
        flex_cross_place(f, z);
        flex_main_place(f);
        return flex_children(f, in, size, pad, bor);
    }

    // 1. Items and their flex base sizes.
    void flex_items(Flex& f, NodeId id, const In& in) {
        const Node& s = f.s;
        const bool row = f.row;
        const bool wrap = f.wrap;
        const int m = f.m, c = f.c;
        const std::optional<float>(&inner)[2] = f.inner;
        const Available(&avail)[2] = f.avail;
        std::vector<Item>& items = f.items;
        std::vector<NodeId>& absolutes = f.absolutes;
        for (NodeId cid : t.nodes_[id].children) {
            if (!t.nodes_[cid].alive) continue;
            const Node& cs = t.nodes_[cid].style;
            if (cs.display == Display::None) {
                // Hidden children have their results reset only in a Layout pass. A size query
                // must leave the stored layouts untouched.
                if (in.mode == Mode::Layout) t.hide_subtree(cid);
                continue;
            }
            if (cs.position_type == PositionType::Absolute) {
                // Set aside until the container's box is final, since they take no part in its
                // size and are placed against it at the end.
                absolutes.push_back(cid);
                continue;
            }
            Item it;
            it.id = cid;
            it.margin = resolve_box(cs.margin, inner[0]);
            for (int a = 0; a < 2; ++a) {
                it.margin_auto_s[a] = rect_start(cs.margin, a).unit == Val::Unit::Auto;
                it.margin_auto_e[a] = rect_end(cs.margin, a).unit == Val::Unit::Auto;
            }
            const Box cpad = resolve_box(cs.padding, inner[0]);
            const Box cbor = resolve_box(cs.border, inner[0]);
            for (int a = 0; a < 2; ++a) it.pb[a] = cpad.sum(a) + cbor.sum(a);
            it.z = resolve_sizes(cs, inner, it.pb);
            it.align = effective_align(s, cs);
            // Baselines are aligned in rows only; in a column the cross axis is horizontal, where
            // a baseline has no meaning.
            if (it.align == AlignSelf::Baseline && !row) it.align = AlignSelf::Start;

            // In a container without wrapping and with a known cross size, the stretched cross
            // size is already certain. Using it now measures text at the width it will get: a
            // column 300 wide and margins of 10 on both sides give 280. With wrapping, the line's
            // cross size is not known yet.
            if (!it.z.size[c] && it.align == AlignSelf::Stretch && !wrap && inner[c] &&
                !it.margin_auto_s[c] && !it.margin_auto_e[c]) {
                it.stretch_cross = std::max(
                    clampf(*inner[c] - it.margin.sum(c), it.z.min[c], it.z.max[c]), it.pb[c]);
            }
            const std::optional<float> cross_known = it.z.size[c] ? it.z.size[c] : it.stretch_cross;

            bool content_basis = false;
            // The flex basis comes first, then the size along the main axis, and only then the
            // content. A percentage basis of an unknown container size does not resolve and falls
            // through like auto.
            if (auto fb = resolve(cs.flex_basis, inner[m])) {
                it.basis = *fb;
            } else if (it.z.size[m]) {
                it.basis = *it.z.size[m];
            } else {
                content_basis = true;
                In ci;
                ci.known[c] = cross_known;
                ci.parent[0] = inner[0];
                ci.parent[1] = inner[1];
                ci.avail[m] = shrink(avail[m], it.margin.sum(m));
                ci.avail[c] = shrink(avail[c], it.margin.sum(c));
                const Out o = child(cid, ci);
                it.basis = m == 0 ? o.w : o.h;
            }
            it.basis = std::max(it.basis, it.pb[m]);
            // A basis taken from the style may be less than the content needs, so the automatic
            // minimum is needed right away: basis 50 with a min-content length of 80 gives a
            // hypothetical length of 80. For a basis measured from content, it is looked up only
            // if the item has to shrink.
            if (!content_basis) ensure_min(it, m, c, inner, avail, cs);
            it.hyp_main = it.basis;
            if (it.min_known) it.hyp_main = std::max(it.hyp_main, it.min_main);
            it.hyp_main = std::max(std::min(it.hyp_main, it.z.max[m]), it.z.min[m]);
            items.push_back(std::move(it));
        }
    }

    // 2. Lines.
    void flex_lines(Flex& f) {
        const bool wrap = f.wrap;
        const int m = f.m;
        const std::optional<float>(&inner)[2] = f.inner;
        const Available(&avail)[2] = f.avail;
        const float(&gap)[2] = f.gap;
        std::vector<Item>& items = f.items;
        std::vector<Line>& lines = f.lines;
        {
            // The length a line may fill. A known inner size counts first, then the offered space;
            // under a min-content request the limit is 0, so with wrapping on, items that take up
            // room go on separate lines. Without any of these, nothing breaks.
            float limit = kInf;
            if (inner[m]) {
                limit = *inner[m];
            } else if (avail[m].is_definite()) {
                limit = avail[m].value;
            } else if (avail[m].kind == Available::Kind::MinContent) {
                limit = 0;
            }
            Line line;
            float used = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const float outer = items[i].hyp_main + items[i].margin.sum(m);
                // The first item of a line is accepted even if it is too long, so a line is never
                // closed empty. With limit 100, gap 10 and items of 40, two fit (90) and the third
                // would need 140, so it starts a new line. The small tolerance keeps rounding from
                // breaking a line that fits exactly.
                if (wrap && i > line.begin && used + gap[m] + outer > limit + 0.001f) {
                    line.end = i;
                    lines.push_back(line);
                    line = Line{};
                    line.begin = i;
                    used = 0;
                }
                used += (i > line.begin ? gap[m] : 0) + outer;
            }
            // The last line is added even without items. Later steps rely on at least one line,
            // through lines[0] and lines.size() - 1.
            line.end = items.size();
            lines.push_back(line);
        }
    }

    // 3. The container's main size.
    void flex_main_size(Flex& f, const Sizes& z) {
        const int m = f.m;
        const float(&pb)[2] = f.pb;
        const std::optional<float>(&inner)[2] = f.inner;
        const Available(&avail)[2] = f.avail;
        const float(&gap)[2] = f.gap;
        std::vector<Item>& items = f.items;
        std::vector<Line>& lines = f.lines;
        float& main = f.main;
        if (inner[m]) {
            main = *inner[m];
        } else {
            float longest = 0;
            // An open main size becomes that of the longest line, gaps and margins included, and
            // is then cut to the offered space.
            for (const Line& l : lines) {
                float used = 0;
                for (size_t i = l.begin; i < l.end; ++i)
                    used += items[i].hyp_main + items[i].margin.sum(m);
                if (l.end > l.begin) used += gap[m] * float(l.end - l.begin - 1);
                longest = std::max(longest, used);
            }
            if (avail[m].is_definite()) longest = std::min(longest, avail[m].value);
            // Limits apply to the border box while `main` is the content length, so padding and
            // border are added for the clamp and taken off again: content 100 with 20 of them and
            // a minimum of 150 gives 130.
            main = std::max(clampf(longest + pb[m], z.min[m], z.max[m]), pb[m]) - pb[m];
        }
    }

    // Hypothetical cross sizes and baselines, then the lines' cross sizes.
    void flex_cross_sizes(Flex& f, const Sizes& z) {
        const bool wrap = f.wrap;
        const int m = f.m, c = f.c;
        const float(&pb)[2] = f.pb;
        const std::optional<float>(&inner)[2] = f.inner;
        const Available(&avail)[2] = f.avail;
        std::vector<Item>& items = f.items;
        std::vector<Line>& lines = f.lines;
        for (Item& it : items) {
            const bool want_baseline = it.align == AlignSelf::Baseline;
            // A cross size from the style needs no measuring. Baseline items are still asked,
            // because their baseline depends on their content.
            if (it.z.size[c] && !want_baseline) {
                it.hyp_cross = *it.z.size[c];
                continue;
            }
            In ci;
            // The cross size is asked for at the final main length. The flexible lengths must be
            // resolved before this, or wrapped text would report the height of another width.
            ci.known[m] = it.target_main;
            ci.known[c] = it.z.size[c] ? it.z.size[c] : it.stretch_cross;
            ci.parent[0] = inner[0];
            ci.parent[1] = inner[1];
            ci.avail[m] = Available::definite(it.target_main);
            ci.avail[c] = shrink(avail[c], it.margin.sum(c));
            ci.baseline = want_baseline;
            const Out o = child(it.id, ci);
            const float cross = c == 0 ? o.w : o.h;
            it.hyp_cross = std::max(clampf(cross, it.z.min[c], it.z.max[c]), it.pb[c]);
            it.baseline = o.baseline;
        }

        for (Line& l : lines) {
            float max_outer = 0, max_ascent = 0, max_descent = 0;
            for (size_t i = l.begin; i < l.end; ++i) {
                const Item& it = items[i];
                const float outer = it.hyp_cross + it.margin.sum(c);
                if (it.align == AlignSelf::Baseline) {
                    // An item without a baseline is aligned by its bottom edge. Ascent is the
                    // distance from the top of the margin box to the baseline, descent the rest.
                    const float ascent = it.margin.s[c] + it.baseline.value_or(it.hyp_cross);
                    max_ascent = std::max(max_ascent, ascent);
                    max_descent = std::max(max_descent, outer - ascent);
                } else {
                    max_outer = std::max(max_outer, outer);
                }
            }
            // Aligned baselines can need more room than the tallest item. An item 30 high with its
            // baseline at 10 next to one 24 high with its baseline at 20 needs 20 above and 20
            // below, so 40.
            l.cross = std::max(max_outer, max_ascent + max_descent);
            l.max_ascent = max_ascent;
        }
        // Without wrapping, the single line is as high as the container itself, so stretching and
        // centring refer to the whole container and not to its largest item.
        if (lines.size() == 1 && !wrap) {
            if (inner[c]) {
                lines[0].cross = *inner[c];
            } else {
                lines[0].cross =
                    std::max(clampf(lines[0].cross + pb[c], z.min[c], z.max[c]), pb[c]) - pb[c];
            }
        }
    }

    // The container's cross size and the lines' positions.
    void flex_cross_place(Flex& f, const Sizes& z) {
        const Node& s = f.s;
        const bool wrap = f.wrap;
        const int c = f.c;
        const float(&pb)[2] = f.pb;
        const std::optional<float>(&inner)[2] = f.inner;
        const float(&gap)[2] = f.gap;
        std::vector<Line>& lines = f.lines;
        float lines_total = 0;
        for (const Line& l : lines) lines_total += l.cross;
        lines_total += gap[c] * float(lines.size() - 1);
        float& cross_inner = f.cross_inner;
        if (inner[c]) {
            cross_inner = *inner[c];
        } else {
            cross_inner = std::max(clampf(lines_total + pb[c], z.min[c], z.max[c]), pb[c]) - pb[c];
        }
        {
            float free = cross_inner - lines_total;
            float lead = 0, between = 0;
            const bool stretch_lines = s.align_content == AlignContent::Default ||
                                       s.align_content == AlignContent::Stretch;
            // Lines share the spare cross space equally: 300 with two lines of 100 and no gap
            // makes each 150. Nothing is left to distribute then, so lead and between stay 0.
            // Lines that are too large are not shrunk and go through distribute() instead.
            if (wrap && stretch_lines && free > 0) {
                for (Line& l : lines) l.cross += free / float(lines.size());
            } else if (wrap) {
                distribute(from_align_content(s.align_content), free, lines.size(), lead, between);
            }
            float pos = lead;
            for (Line& l : lines) {
                l.pos = pos;
                pos += l.cross + gap[c] + between;
            }
            if (s.flex_wrap == FlexWrap::WrapReverse) {
                // Lines were stacked from the start and are mirrored inside the container: in 200,
                // a line of 60 at 0 moves to 140. The items within a line are not mirrored here;
                // flex_main_place swaps FlexStart and FlexEnd instead.
                for (Line& l : lines) l.pos = cross_inner - l.pos - l.cross;
            }
        }
    }

    // Stretched cross sizes, main and cross positions.
    void flex_main_place(Flex& f) {
        const Node& s = f.s;
        const bool reverse = f.reverse;
        const int m = f.m, c = f.c;
        const float(&gap)[2] = f.gap;
        std::vector<Item>& items = f.items;
        std::vector<Line>& lines = f.lines;
        const float main = f.main;
        const bool wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;
        for (const Line& l : lines) {
            float used = 0;
            int auto_margins = 0;
            for (size_t i = l.begin; i < l.end; ++i) {
                Item& it = items[i];
                used += it.outer_main(m);
                auto_margins += int(it.margin_auto_s[m]) + int(it.margin_auto_e[m]);
                const bool cross_auto_margin = it.margin_auto_s[c] || it.margin_auto_e[c];
                // Stretching uses the line's final cross size, so it has to wait until the lines
                // have had their share of free space. An auto margin on the cross axis turns
                // stretching off, as the margin takes the room.
                if (it.align == AlignSelf::Stretch && !it.z.size[c] && !cross_auto_margin) {
                    it.target_cross = std::max(
                        clampf(l.cross - it.margin.sum(c), it.z.min[c], it.z.max[c]), it.pb[c]);
                } else {
                    it.target_cross = it.hyp_cross;
                }
            }
            const size_t n = l.end - l.begin;
            if (n > 0) used += gap[m] * float(n - 1);
            float free = main - used;
            float auto_share = 0;
            float lead = 0, between = 0;
            // Auto margins take all positive free space before justify-content gets a say: 100
            // free with one auto margin on each side of an item centres it with 50 on either side.
            // Without free space they count as 0.
            if (free > 0 && auto_margins > 0) {
                auto_share = free / float(auto_margins);
            } else {
                distribute(from_justify(s.justify_content, reverse), free, n, lead, between);
            }
            // `pos` runs along the flow from 0 for both directions. For a reversed axis, the start
            // and end margins swap roles and each position is mirrored: in a main size of 300, the
            // first item of 100 lands at 200.
            float pos = lead;
            for (size_t i = l.begin; i < l.end; ++i) {
                Item& it = items[i];
                // In flex order; a reversed axis is mirrored below.
                const float lead_margin = reverse ? it.margin.e[m] : it.margin.s[m];
                const float trail_margin = reverse ? it.margin.s[m] : it.margin.e[m];
                const bool lead_auto = reverse ? it.margin_auto_e[m] : it.margin_auto_s[m];
                const bool trail_auto = reverse ? it.margin_auto_s[m] : it.margin_auto_e[m];
                pos += lead_margin + (lead_auto ? auto_share : 0);
                it.pos[m] = reverse ? main - pos - it.target_main : pos;
                pos += it.target_main + trail_margin + (trail_auto ? auto_share : 0) + gap[m] +
                       between;

                // May be negative when the item is larger than its line; centring then overflows
                // on both sides and end alignment overflows at the start.
                const float free_cross = l.cross - it.target_cross - it.margin.sum(c);
                float offset = 0;
                if (it.margin_auto_s[c] && it.margin_auto_e[c]) {
                    offset = free_cross / 2;
                } else if (it.margin_auto_s[c]) {
                    offset = free_cross;
                } else if (it.margin_auto_e[c]) {
                    offset = 0;
                } else {
                    switch (it.align) {
                        case AlignSelf::End:
                            offset = free_cross;
                            break;
                        case AlignSelf::FlexEnd:
                            offset = wrap_reverse ? 0 : free_cross;
                            break;
                        case AlignSelf::Center:
                            offset = free_cross / 2;
                            break;
                        case AlignSelf::Baseline:
                            offset =
                                l.max_ascent - it.margin.s[c] - it.baseline.value_or(it.hyp_cross);
                            break;
                        case AlignSelf::FlexStart:
                        case AlignSelf::Stretch:
                            offset = wrap_reverse ? free_cross : 0;
                            break;
                        default:
                            offset = 0;
                            break;
                    }
                }
                it.pos[c] = l.pos + it.margin.s[c] + offset;
            }
        }
    }

    // The container's box, the layout of its children, and its first baseline.
    Out flex_children(Flex& f, const In& in, std::optional<float> size[2], const Box& pad,
                      const Box& bor) {
        const bool row = f.row;
        const int m = f.m, c = f.c;
        const float(&pb)[2] = f.pb;
        std::vector<Item>& items = f.items;
        std::vector<NodeId>& absolutes = f.absolutes;
        std::vector<Line>& lines = f.lines;
        const float main = f.main;
        const float cross_inner = f.cross_inner;
        Out out;
        float box[2];
        box[m] = main + pb[m];
        box[c] = cross_inner + pb[c];
        // A size fixed from outside is passed on exactly, even when it is smaller than padding and
        // border together, where the content size was held at 0.
        if (size[m]) box[m] = *size[m];
        if (size[c]) box[c] = *size[c];
        out.w = box[0];
        out.h = box[1];

        // 9. Layout of the children, and the container's first baseline.
        const std::optional<float> inner_final[2] = {box[0] - pb[0], box[1] - pb[1]};
        const float content_origin[2] = {pad.s[0] + bor.s[0], pad.s[1] + bor.s[1]};
        const Item* first = nullptr;
        if (!items.empty()) {
            // The container's baseline comes from the first item on the first line that is aligned
            // by baseline, or else from the first item of that line.
            first = &items[lines[0].begin];
            for (size_t i = lines[0].begin; i < lines[0].end; ++i) {
                if (items[i].align == AlignSelf::Baseline) {
                    first = &items[i];
                    break;
                }
            }
        }
        if (in.mode == Mode::Layout) {
            for (Item& it : items) {
                In ci;
                // Both sizes are fixed now, so the child fills the length it was given.
                // Percentages below it resolve against the final content box, which is known even
                // if the container started without a size.
                ci.known[m] = it.target_main;
                ci.known[c] = it.target_cross;
                ci.parent[0] = inner_final[0];
                ci.parent[1] = inner_final[1];
                ci.avail[0] = Available::definite(*ci.known[0]);
                ci.avail[1] = Available::definite(*ci.known[1]);
                ci.mode = Mode::Layout;
                const Out o = child(it.id, ci);
                // `first` points into items, so this also updates the value read for the
                // container's baseline at the end.
                if (&it == first) it.baseline = o.baseline;
                const Node& cs = t.nodes_[it.id].style;
                Layout& l = t.nodes_[it.id].layout;
                l.x = content_origin[0] + it.pos[0] + relative_offset(cs, 0, inner_final[0]);
                l.y = content_origin[1] + it.pos[1] + relative_offset(cs, 1, inner_final[1]);
                l.margin = to_edges(it.margin);
            }
            // Comes after the in-flow children because it needs the container's final border box.
            for (NodeId a : absolutes) place_absolute(a, box[0], box[1], bor, pad);
        } else if (in.baseline && first && !first->baseline) {
            In ci;
            ci.known[m] = first->target_main;
            ci.known[c] = first->target_cross;
            ci.parent[0] = inner_final[0];
            ci.parent[1] = inner_final[1];
            ci.avail[0] = Available::definite(*ci.known[0]);
            ci.avail[1] = Available::definite(*ci.known[1]);
            ci.baseline = true;
            // A size query with a baseline has no layout pass to take it from, so the one item
            // that matters is asked again at its final size. Size queries that do not want a
            // baseline skip this extra work.
            const_cast<Item*>(first)->baseline = child(first->id, ci).baseline;
        }
        if (first) {
            const float b = first->baseline.value_or(first->target_cross);
            // The child's baseline is moved into the container's border box. Without one, the
            // item's bottom edge serves, which lies along the cross axis in a row and along the
            // main axis in a column. A relative offset does not count.
            out.baseline = content_origin[1] + first->pos[1] +
                           (row ? b : first->baseline.value_or(first->target_main));
        }
        return out;
    }

    // The automatic minimum main size of a flex item: its min-content size, but no more than
    // its specified size; zero when it clips its overflow.
    void ensure_min(Item& it, int m, int c, const std::optional<float> inner[2],
                    const Available avail[2], const Node& cs) {
        if (it.min_known) return;
        it.min_known = true;
        // An explicit minimum or clipped overflow lets the item get smaller than its content, down
        // to z.min, which still covers padding and border.
        if (!it.z.min_auto[m] || overflow_of(cs, m) == OverflowAxis::Clip) {
            it.min_main = it.z.min[m];
            return;
        }
        In ci;
        ci.known[c] = it.z.size[c] ? it.z.size[c] : it.stretch_cross;
        ci.parent[0] = inner[0];
        ci.parent[1] = inner[1];
        // Asks for the length with as little room as possible along the main axis, while the cross
        // size stays what the item will get, if that is known.
        ci.avail[m] = Available::min_content();
        ci.avail[c] = shrink(avail[c], it.margin.sum(c));
        const Out o = child(it.id, ci);
        float mc = m == 0 ? o.w : o.h;
        // A size from the style caps the content minimum: content needing 120 in an item with
        // width 100 gives 100, so the automatic minimum does not push it past its own width.
        if (it.z.size[m]) mc = std::min(mc, *it.z.size[m]);
        it.min_main = std::max(std::min(mc, it.z.max[m]), it.z.min[m]);
    }

    // Shares out the free space of one line until the lengths settle. Items that hit a limit are
    // frozen at it and the rest is divided anew among the others, which is why this runs in rounds
    // and not in a single pass.
    void resolve_flexible(std::vector<Item>& items, const Line& l, int m, int c, float main,
                          float gap, const std::optional<float> inner[2],
                          const Available avail[2]) {
        const size_t n = l.end - l.begin;
        if (n == 0) return;
        float used = gap * float(n - 1);
        for (size_t i = l.begin; i < l.end; ++i) used += items[i].hyp_main + items[i].margin.sum(m);
        // The direction is decided once from the hypothetical lengths and kept for all rounds.
        // With an exact fit the line counts as shrinking.
        const bool growing = used < main;

        for (size_t i = l.begin; i < l.end; ++i) {
            Item& it = items[i];
            const Node& cs = t.nodes_[it.id].style;
            it.target_main = it.hyp_main;
            const float factor = growing ? cs.flex_grow : cs.flex_shrink;
            // Items that cannot take part are frozen at their hypothetical length: those with a
            // factor of 0, and those whose limits already moved them against the direction, such
            // as an item cut by its maximum while the line grows.
            it.frozen = factor <= 0 || (growing && it.basis > it.hyp_main) ||
                        (!growing && it.basis < it.hyp_main);
            if (!growing && !it.frozen) ensure_min(it, m, c, inner, avail, cs);
        }
        // Free space before the first round, counted with the same frozen and open items. It is
        // the base for factors that add up to less than 1.
        float initial_free = main - gap * float(n - 1);
        for (size_t i = l.begin; i < l.end; ++i) {
            const Item& it = items[i];
            initial_free -= it.margin.sum(m) + (it.frozen ? it.target_main : it.basis);
        }

        // Each round freezes at least one open item, so n rounds are enough; the extra one only
        // finds nothing left and stops.
        for (size_t round = 0; round <= n; ++round) {
            float free = main - gap * float(n - 1);
            float factors = 0, scaled = 0;
            bool any = false;
            for (size_t i = l.begin; i < l.end; ++i) {
                const Item& it = items[i];
                free -= it.margin.sum(m) + (it.frozen ? it.target_main : it.basis);
                if (it.frozen) continue;
                any = true;
                const Node& cs = t.nodes_[it.id].style;
                factors += growing ? cs.flex_grow : cs.flex_shrink;
                scaled += cs.flex_shrink * it.basis;
            }
            if (!any) break;
            // Factors adding up to less than 1 take only that part of the space: a single item
            // with grow 0.5 and 100 free gets 50 and leaves the rest empty.
            if (factors < 1) {
                const float limited = initial_free * factors;
                if (std::abs(limited) < std::abs(free)) free = limited;
            }
            float total_violation = 0;
            for (size_t i = l.begin; i < l.end; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                const Node& cs = t.nodes_[it.id].style;
                float target = it.basis;
                if (growing && factors > 0) {
                    target += free * cs.flex_grow / factors;
                } else if (!growing && scaled > 0) {
                    // Shrinking is weighted by the basis, so large items give up more. Bases of
                    // 200 and 300 with shrink 1 in a container of 300 are 200 too long and lose 80
                    // and 120, which leaves 120 and 180.
                    target += free * cs.flex_shrink * it.basis / scaled;
                }
                float lo = it.z.min[m];
                if (!growing) lo = std::max(lo, it.min_main);
                const float clamped = std::max(std::min(target, it.z.max[m]), lo);
                it.violation = clamped - target;
                it.target_main = clamped;
                total_violation += it.violation;
            }
            for (size_t i = l.begin; i < l.end; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                // If the corrections cancel out, everything is settled. If minimums added more
                // than maximums took away, only the items raised by a minimum are frozen, because
                // the others must now give up space; the opposite case works the same way.
                if (std::abs(total_violation) < 1e-4f ||
                    (total_violation > 0 && it.violation > 0) ||
                    (total_violation < 0 && it.violation < 0)) {
                    it.frozen = true;
                }
            }
        }
    }

    // ---- grid ------------------------------------------------------------------------------

    struct GridItem {
        NodeId id;
        int start[2] = {0, 0};  // track index per axis (0 columns, 1 rows)
        int span[2] = {1, 1};
        Box margin;
        bool margin_auto_s[2] = {false, false};
        bool margin_auto_e[2] = {false, false};
        Sizes z;
        float pb[2] = {0, 0};
        float size[2] = {0, 0};
        float pos[2] = {0, 0};
    };

    // Converts a placement into a start track and a span; start < 0 means auto.
    static void resolve_placement(const GridPlacement& p, int explicit_count, int& start,
                                  int& span) {
        // Lines are numbered from 1, and negative numbers count back from the end of the explicit
        // grid. With three columns, 1 gives index 0, -1 gives 3 and -4 gives 0; anything further
        // back stays at 0. The value 0 means not set and is tested before this is called.
        auto line = [&](int l) { return l > 0 ? l - 1 : std::max(0, explicit_count + 1 + l); };
        span = std::max<int>(1, p.span);
        if (p.start != 0 && p.end != 0) {
            // Both lines given: the explicit span is ignored and lines in the wrong order are
            // swapped. From 1 to -1 in three columns starts at 0 and spans 3. Equal lines still
            // cover one track.
            int a = line(p.start), b = line(p.end);
            if (b < a) std::swap(a, b);
            start = a;
            span = std::max(1, b - a);
        } else if (p.start != 0) {
            start = line(p.start);
        } else if (p.end != 0) {
            start = std::max(0, line(p.end) - span);
        } else {
            start = -1;
        }
    }

    void place_items(const Node& s, std::vector<GridItem>& items, int counts[2]) {
        // The flow axis grows as needed; the other axis is as wide as the explicit grid, or as
        // the widest item placed across it.
        const int major = s.grid_auto_flow == GridAutoFlow::Row ? 1 : 0;
        const int minor = 1 - major;
        const int explicit_count[2] = {int(s.grid_template_columns.size()),
                                       int(s.grid_template_rows.size())};
        int minor_count = std::max(1, explicit_count[minor]);
        for (GridItem& it : items) {
            const Node& cs = t.nodes_[it.id].style;
            resolve_placement(cs.grid_column, explicit_count[0], it.start[0], it.span[0]);
            resolve_placement(cs.grid_row, explicit_count[1], it.start[1], it.span[1]);
            // The width of the cell table has to be fixed before any cell is marked, since it is
            // the row stride of `used`. It covers the span of every item, so an automatic item
            // always fits in an empty row.
            const int need =
                it.start[minor] >= 0 ? it.start[minor] + it.span[minor] : it.span[minor];
            minor_count = std::max(minor_count, need);
        }
        std::vector<uint8_t> used;  // major-major rows of minor_count cells
        int major_count = 0;
        auto fits = [&](int maj, int min, const GridItem& it) {
            for (int a = maj; a < maj + it.span[major]; ++a) {
                // Rows past the end of the table are empty, so they count as free without being
                // read. This is also what ends the searches along the flow axis.
                if (a >= major_count) continue;
                for (int b = min; b < min + it.span[minor]; ++b) {
                    if (used[size_t(a) * minor_count + b]) return false;
                }
            }
            return true;
        };
        auto mark = [&](const GridItem& it) {
            const int end = it.start[major] + it.span[major];
            if (end > major_count) {
                // Grows by whole rows, which keeps the cells already marked at their index because
                // the stride does not change.
                used.resize(size_t(end) * minor_count, 0);
                major_count = end;
            }
            for (int a = it.start[major]; a < end; ++a) {
                for (int b = it.start[minor]; b < it.start[minor] + it.span[minor]; ++b) {
                    used[size_t(a) * minor_count + b] = 1;
                }
            }
        };
        // Items fixed on both axes claim their cells first and may overlap each other, as no check
        // is made. The automatic items placed afterwards flow around them.
        for (GridItem& it : items) {
            if (it.start[0] >= 0 && it.start[1] >= 0) mark(it);
        }
        for (GridItem& it : items) {  // definite in the flow axis only
            if (it.start[major] < 0 || it.start[minor] >= 0) continue;
            int b = 0;
            while (!fits(it.start[major], b, it)) ++b;
            if (b + it.span[minor] > minor_count) b = 0;
            it.start[minor] = b;
            mark(it);
        }
        // The cursor moves only forwards, so items keep their order and earlier holes stay empty.
        // With three columns and two items of span 2, the first takes columns 0 and 1, and the
        // second does not fit from column 2 and starts the next row.
        int cur_maj = 0, cur_min = 0;
        for (GridItem& it : items) {
            if (it.start[major] >= 0) continue;
            if (it.start[minor] >= 0) {
                // The wanted track lies behind the cursor, so the item moves on to the next row to
                // stay after the items before it.
                if (it.start[minor] < cur_min) ++cur_maj;
                cur_min = it.start[minor];
                while (!fits(cur_maj, cur_min, it)) ++cur_maj;
            } else {
                for (;;) {
                    if (cur_min + it.span[minor] > minor_count) {
                        ++cur_maj;
                        cur_min = 0;
                    }
                    if (fits(cur_maj, cur_min, it)) break;
                    ++cur_min;
                }
            }
            it.start[major] = cur_maj;
            it.start[minor] = cur_min;
            mark(it);
            cur_min += it.span[minor];
        }
        counts[minor] = minor_count;
        // Explicit tracks exist even when no item lies in them, so they count here. Tracks beyond
        // the template come from placement alone.
        counts[major] = std::max(major_count, explicit_count[major]);
        for (const GridItem& it : items) {
            // The track arrays are later indexed up to start + span of each item, so the counts
            // must cover all of them.
            counts[0] = std::max(counts[0], it.start[0] + it.span[0]);
            counts[1] = std::max(counts[1], it.start[1] + it.span[1]);
        }
    }

    // Item's outer size along axis a as content decides it, for track sizing.
    float contribution(GridItem& it, int a, const std::vector<float>& col_sizes, float col_gap,
                       const std::optional<float> inner[2]) {
        // A size from the style settles the matter without measuring the content; the margins take
        // up track space as well.
        if (it.z.size[a]) return *it.z.size[a] + it.margin.sum(a);
        In ci;
        ci.parent[0] = inner[0];
        ci.parent[1] = inner[1];
        ci.known[0] = it.z.size[0];
        ci.known[1] = it.z.size[1];
        // Columns ask for the item's natural width with no limit, so text counts with its
        // unwrapped length.
        ci.avail[0] = Available::max_content();
        ci.avail[1] = Available::max_content();
        if (a == 1) {
            // Rows are sized after columns: the item's width is its area's width.
            float w = col_gap * float(it.span[0] - 1);
            // Adds up the spanned columns and the gaps between them: columns of 100 and 50 with
            // gap 10 give 160. The columns must be final here, because an item's height often
            // depends on its width.
            for (int k = it.start[0]; k < it.start[0] + it.span[0]; ++k) w += col_sizes[k];
            w = std::max(0.0f, w - it.margin.sum(0));
            const JustifySelf js =
                effective_justify(t.nodes_[t.nodes_[it.id].parent].style, t.nodes_[it.id].style);
            // A stretched item gets exactly this width in the final layout, so its height is
            // measured at it. Other items only take it as the room available.
            if (!ci.known[0] && js == JustifySelf::Stretch && !it.margin_auto_s[0] &&
                !it.margin_auto_e[0]) {
                ci.known[0] = std::max(clampf(w, it.z.min[0], it.z.max[0]), it.pb[0]);
            }
            ci.avail[0] = Available::definite(w);
        }
        const Out o = child(it.id, ci);
        const float v = a == 0 ? o.w : o.h;
        return std::max(clampf(v, it.z.min[a], it.z.max[a]), it.pb[a]) + it.margin.sum(a);
    }

    // Sizes all tracks of one axis: first fixed lengths, then auto tracks from content, then fr
    // tracks from what is left. Without fr tracks, leftover space may widen the auto tracks.
    // `space` is empty when the grid's own size on this axis is open, and then content alone
    // decides the flexible tracks.
    std::vector<float> size_tracks(const Node& s, int a, int count, std::vector<GridItem>& items,
                                   std::optional<float> space, float gap,
                                   const std::vector<float>& col_sizes, float col_gap,
                                   const std::optional<float> inner[2]) {
        const auto& templ = a == 0 ? s.grid_template_columns : s.grid_template_rows;
        const auto& autos = a == 0 ? s.grid_auto_columns : s.grid_auto_rows;
        std::vector<GridTrack> tracks(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (i < int(templ.size())) {
                tracks[i] = templ[i];
            } else if (!autos.empty()) {
                // Tracks beyond the template repeat the auto list: with two template tracks and
                // three auto ones, index 6 uses entry (6 - 2) % 3 = 1.
                tracks[i] = autos[size_t(i - int(templ.size())) % autos.size()];
            }
            // A percentage of an unknown size has no value, so the track falls back to its
            // content. This also keeps *space below from being read while empty.
            if (tracks[i].kind == GridTrack::Kind::Percent && !space) tracks[i] = track_auto();
        }
        std::vector<float> sz(size_t(count), 0.0f);
        std::vector<float> fr_content(size_t(count), 0.0f);
        float fr_total = 0;
        for (int i = 0; i < count; ++i) {
            if (tracks[i].kind == GridTrack::Kind::Px) sz[i] = tracks[i].value * t.scale_;
            if (tracks[i].kind == GridTrack::Kind::Percent) sz[i] = *space * tracks[i].value / 100;
            if (tracks[i].kind == GridTrack::Kind::Fr) fr_total += tracks[i].value;
        }
        // Content: single-span items first, then spanning items spread over their auto tracks.
        for (int pass = 0; pass < 2; ++pass) {
            for (GridItem& it : items) {
                if ((it.span[a] == 1) != (pass == 0)) continue;
                bool has_fr = false;
                int autos_spanned = 0;
                float spanned = gap * float(it.span[a] - 1);
                for (int k = it.start[a]; k < it.start[a] + it.span[a]; ++k) {
                    has_fr |= tracks[k].kind == GridTrack::Kind::Fr;
                    autos_spanned += tracks[k].kind == GridTrack::Kind::Auto;
                    spanned += sz[k];
                }
                if (has_fr && it.span[a] == 1) {
                    const int k = it.start[a];
                    // Content in a fr track is only noted here; it becomes the lower limit when
                    // the fr unit is worked out.
                    fr_content[k] =
                        std::max(fr_content[k], contribution(it, a, col_sizes, col_gap, inner));
                    continue;
                }
                // An item across a fr track adds nothing, as that track takes up the spare space
                // anyway. Without any auto track in its span nothing can grow, and the item may
                // overflow.
                if (has_fr || autos_spanned == 0) continue;
                const float extra = contribution(it, a, col_sizes, col_gap, inner) - spanned;
                // `spanned` holds the current track sizes, so for a single track this amounts to
                // taking the largest item. For auto tracks of 40 and 60 with gap 10, an item of
                // 150 lacks 40, which makes them 60 and 80.
                if (extra <= 0) continue;
                for (int k = it.start[a]; k < it.start[a] + it.span[a]; ++k) {
                    if (tracks[k].kind == GridTrack::Kind::Auto)
                        sz[k] += extra / float(autos_spanned);
                }
            }
        }
        float fixed = gap * float(std::max(0, count - 1));
        for (int i = 0; i < count; ++i) {
            if (tracks[i].kind != GridTrack::Kind::Fr) fixed += sz[i];
        }
        if (fr_total > 0) {
            if (space) {
                // A flexible track never goes below its content: such tracks are fixed at their
                // content size and the rest share what remains.
                std::vector<bool> pinned(size_t(count), false);
                // Pinning one track leaves less for the others, so the unit is worked out again.
                // In 300 with two 1fr tracks holding 200 and 50, the unit starts at 150, the first
                // is pinned at 200 and the second gets 100. Every repeated round has pinned at
                // least one more track, so `count` rounds suffice.
                for (int round = 0; round < count; ++round) {
                    float free = *space - fixed;
                    float frs = 0;
                    for (int i = 0; i < count; ++i) {
                        if (tracks[i].kind != GridTrack::Kind::Fr) continue;
                        if (pinned[i]) {
                            free -= sz[i];
                        } else {
                            frs += tracks[i].value;
                        }
                    }
                    // Dividing by at least 1 lets small factors leave space free: a lone 0.5fr
                    // track in 200 gets 100. It also avoids a division by zero when every fr track
                    // is pinned.
                    const float unit = std::max(0.0f, free) / std::max(frs, 1.0f);
                    bool again = false;
                    for (int i = 0; i < count; ++i) {
                        if (tracks[i].kind != GridTrack::Kind::Fr || pinned[i]) continue;
                        sz[i] = unit * tracks[i].value;
                        if (sz[i] < fr_content[i]) {
                            sz[i] = fr_content[i];
                            pinned[i] = true;
                            again = true;
                        }
                    }
                    if (!again) break;
                }
            } else {
                // Without a known space, the unit is the largest content per fr, so that every
                // track holds its content and the proportions stay: 100 in 1fr and 300 in 2fr give
                // a unit of 150 and tracks of 150 and 300.
                float unit = 0;
                for (int i = 0; i < count; ++i) {
                    if (tracks[i].kind == GridTrack::Kind::Fr && tracks[i].value > 0)
                        unit = std::max(unit, fr_content[i] / tracks[i].value);
                }
                for (int i = 0; i < count; ++i) {
                    if (tracks[i].kind == GridTrack::Kind::Fr) sz[i] = unit * tracks[i].value;
                }
            }
        } else if (space) {
            // Auto tracks share the leftover space when the content alignment is normal.
            const bool stretch = a == 0 ? (s.justify_content == JustifyContent::Default ||
                                           s.justify_content == JustifyContent::Stretch)
                                        : (s.align_content == AlignContent::Default ||
                                           s.align_content == AlignContent::Stretch);
            int n_auto = 0;
            for (int i = 0; i < count; ++i) n_auto += tracks[i].kind == GridTrack::Kind::Auto;
            const float free = *space - fixed;
            if (stretch && n_auto > 0 && free > 0) {
                for (int i = 0; i < count; ++i) {
                    // The leftover is added in equal parts on top of the content sizes: 300 with
                    // auto tracks of 50 and 100 and no gap leaves 150 free and gives 125 and 175.
                    if (tracks[i].kind == GridTrack::Kind::Auto) sz[i] += free / float(n_auto);
                }
            }
        }
        return sz;
    }

    Out grid(NodeId id, const In& in, std::optional<float> size[2], const Sizes& z, const Box& pad,
             const Box& bor) {
        const Node& s = t.nodes_[id].style;
        const float pb[2] = {pad.sum(0) + bor.sum(0), pad.sum(1) + bor.sum(1)};
        std::optional<float> inner[2];
        for (int a = 0; a < 2; ++a) {
            // Stays empty for an open axis, which tells size_tracks and the children's percentages
            // that there is no base to resolve against.
            if (size[a]) inner[a] = std::max(0.0f, *size[a] - pb[a]);
        }
        const float gap[2] = {resolve(s.column_gap, inner[0]).value_or(0.0f),
                              resolve(s.row_gap, inner[1]).value_or(0.0f)};

        std::vector<GridItem> items;
        std::vector<NodeId> absolutes;
        for (NodeId cid : t.nodes_[id].children) {
            if (!t.nodes_[cid].alive) continue;
            const Node& cs = t.nodes_[cid].style;
            if (cs.display == Display::None) {
                if (in.mode == Mode::Layout) t.hide_subtree(cid);
                continue;
            }
            if (cs.position_type == PositionType::Absolute) {
                absolutes.push_back(cid);
                continue;
            }
            GridItem it;
            it.id = cid;
            it.margin = resolve_box(cs.margin, inner[0]);
            for (int a = 0; a < 2; ++a) {
                it.margin_auto_s[a] = rect_start(cs.margin, a).unit == Val::Unit::Auto;
                it.margin_auto_e[a] = rect_end(cs.margin, a).unit == Val::Unit::Auto;
            }
            const Box cpad = resolve_box(cs.padding, inner[0]);
            const Box cbor = resolve_box(cs.border, inner[0]);
            for (int a = 0; a < 2; ++a) it.pb[a] = cpad.sum(a) + cbor.sum(a);
            it.z = resolve_sizes(cs, inner, it.pb);
            items.push_back(std::move(it));
        }
        int counts[2] = {0, 0};
        place_items(s, items, counts);

        // Columns, then rows with the columns' widths known.
        std::optional<float> col_space = inner[0];
        if (!col_space && in.avail[0].is_definite())
            col_space = std::max(0.0f, in.avail[0].value - pb[0]);
        const std::vector<float> none;
        const std::vector<float> cols =
            size_tracks(s, 0, counts[0], items, col_space, gap[0], none, 0, inner);
        const std::vector<float> rows =
            size_tracks(s, 1, counts[1], items, inner[1], gap[1], cols, gap[0], inner);

        float content[2] = {gap[0] * float(std::max(0, counts[0] - 1)),
                            gap[1] * float(std::max(0, counts[1] - 1))};
        for (float v : cols) content[0] += v;
        for (float v : rows) content[1] += v;
        float box[2];
        for (int a = 0; a < 2; ++a) {
            box[a] = size[a] ? *size[a]
                             : std::max(clampf(content[a] + pb[a], z.min[a], z.max[a]), pb[a]);
        }
        Out out;
        out.w = box[0];
        out.h = box[1];

        // Track positions with the content alignment.
        std::vector<float> start[2];
        const std::vector<float>* sizes[2] = {&cols, &rows};
        for (int a = 0; a < 2; ++a) {
            // Computed from the final box, so a minimum size or a fixed size larger than the
            // tracks leaves space for the content alignment. Tracks that already took up the
            // leftover give 0 here.
            const float free = box[a] - pb[a] - content[a];
            float lead = 0, between = 0;
            const Distribute d = a == 0 ? from_justify(s.justify_content, false)
                                        : from_align_content(s.align_content);
            distribute(d, free, sizes[a]->size(), lead, between);
            // Track positions include padding and border, so item positions derived from them need
            // no further shift, unlike those in flex_children.
            float pos = pad.s[a] + bor.s[a] + lead;
            for (float v : *sizes[a]) {
                start[a].push_back(pos);
                pos += v + gap[a] + between;
            }
        }

        // A plain size query is finished once the box is known. Items are visited only to store
        // their layout or to find the baseline.
        if (in.mode == Mode::Layout || in.baseline) {
            for (GridItem& it : items) {
                float area[2], origin[2];
                for (int a = 0; a < 2; ++a) {
                    origin[a] = start[a][it.start[a]];
                    // An item's area covers its tracks and the gaps inside its span. The extra
                    // spacing from the content alignment is not part of it.
                    area[a] = gap[a] * float(it.span[a] - 1);
                    for (int k = it.start[a]; k < it.start[a] + it.span[a]; ++k)
                        area[a] += (*sizes[a])[k];
                }
                const Node& cs = t.nodes_[it.id].style;
                const JustifySelf js = effective_justify(s, cs);
                const AlignSelf as = effective_align(s, cs);
                const bool stretch[2] = {js == JustifySelf::Stretch, as == AlignSelf::Stretch};
                In ci;
                ci.parent[0] = area[0];
                ci.parent[1] = area[1];
                for (int a = 0; a < 2; ++a) {
                    const float room = std::max(0.0f, area[a] - it.margin.sum(a));
                    ci.avail[a] = Available::definite(room);
                    if (it.z.size[a]) {
                        ci.known[a] = it.z.size[a];
                    } else if (stretch[a] && !it.margin_auto_s[a] && !it.margin_auto_e[a]) {
                        ci.known[a] = std::max(clampf(room, it.z.min[a], it.z.max[a]), it.pb[a]);
                    }
                }
                // An item neither sized nor stretched on an axis is measured within its area
                // first, so that it can be aligned by its real size and then laid out at it.
                if (!ci.known[0] || !ci.known[1]) {
                    const Out o = child(it.id, ci);
                    if (!ci.known[0]) ci.known[0] = o.w;
                    if (!ci.known[1]) ci.known[1] = o.h;
                }
                for (int a = 0; a < 2; ++a) {
                    it.size[a] = *ci.known[a];
                    const float free = area[a] - it.size[a] - it.margin.sum(a);
                    float offset = 0;
                    // Auto margins take the free space before the alignment is looked at. A lone
                    // auto end margin leaves the offset at 0, which keeps the item at the start.
                    if (it.margin_auto_s[a] && it.margin_auto_e[a]) {
                        offset = free / 2;
                    } else if (it.margin_auto_s[a]) {
                        offset = free;
                    } else if (!it.margin_auto_e[a]) {
                        const bool end = a == 0
                                             ? js == JustifySelf::End
                                             : (as == AlignSelf::End || as == AlignSelf::FlexEnd);
                        const bool center =
                            a == 0 ? js == JustifySelf::Center : as == AlignSelf::Center;
                        offset = end ? free : center ? free / 2 : 0;
                    }
                    it.pos[a] = origin[a] + it.margin.s[a] + offset;
                }
                ci.mode = in.mode;
                ci.baseline = in.baseline;
                const Out o = child(it.id, ci);
                // The grid's baseline is that of its first item in child order, whichever cell it
                // was placed in.
                if (&it == &items.front() && o.baseline) out.baseline = it.pos[1] + *o.baseline;
                if (in.mode == Mode::Layout) {
                    Layout& l = t.nodes_[it.id].layout;
                    l.x = it.pos[0] + relative_offset(cs, 0, area[0]);
                    l.y = it.pos[1] + relative_offset(cs, 1, area[1]);
                    l.margin = to_edges(it.margin);
                }
                if (in.mode != Mode::Layout) break;  // only the first item's baseline was needed
            }
            if (in.mode == Mode::Layout) {
                for (NodeId a : absolutes) place_absolute(a, box[0], box[1], bor, pad);
            }
        }
        return out;
    }
};

// The one gate to the algorithm, which decides whether a kept result still answers the question.
// Up to eight sizes are kept per node, since a container may ask under several constraints in one
// pass, plus the last full layout. A result is used only if the constraints match exactly;
// mark_dirty and clear_subtree drop results when the node itself changes.
LayoutTree::Out LayoutTree::compute_node(NodeId id, const In& in) {
    Entry& e = nodes_[id];
    if (in.mode == Mode::Size) {
        for (const CacheEntry& c : e.sizes) {
            if (c.in == in) return c.out;
        }
        if (e.laid_out) {
            // A finished layout under the same constraints also answers a size query. The baseline
            // flag is taken from the stored input so that it does not spoil the comparison; if a
            // baseline is wanted, the layout must actually have one.
            In as_layout = in;
            as_layout.mode = Mode::Layout;
            as_layout.baseline = e.laid_out->in.baseline;
            if (e.laid_out->in == as_layout && (!in.baseline || e.laid_out->out.baseline))
                return e.laid_out->out;
        }
    } else {
        laid_out_.push_back(id);  // its parent places it even when its own layout is kept
        // The same constraints give the same layout, so the subtree keeps its stored results and
        // is not visited. Changed absolutely placed nodes inside it are left to replace_alone.
        if (e.laid_out && e.laid_out->in == in) return e.laid_out->out;
    }
    ++computations_;
    const Out out = LayoutAlgo{*this}.run(id, in);
    Entry& after = nodes_[id];  // the vector does not grow during layout, but stay safe
    if (in.mode == Mode::Size) {
        // The oldest entry makes room, which bounds both the memory per node and the linear search
        // above.
        if (after.sizes.size() >= 8) after.sizes.erase(after.sizes.begin());
        after.sizes.push_back({in, out});
    } else {
        after.laid_out = CacheEntry{in, out};
    }
    after.dirty = false;
    return out;
}

// Lays out the tree under `root` for a viewport and returns whether anything may have changed;
// false also stands for an unknown root. The viewport is remembered per root, so several roots can
// be laid out with different ones.
bool LayoutTree::compute(NodeId root, float viewport_width, float viewport_height, float scale) {
    if (!contains(root)) return false;
    Entry& e = nodes_[root];
    if (e.viewport[0] != viewport_width || e.viewport[1] != viewport_height ||
        e.viewport[2] != scale) {
        // Px values and viewport units depend on these numbers, yet the kept results do not record
        // them, so the whole subtree is laid out anew.
        clear_subtree(root);
        e.viewport[0] = viewport_width;
        e.viewport[1] = viewport_height;
        e.viewport[2] = scale;
    }
    vw_ = viewport_width;
    vh_ = viewport_height;
    scale_ = scale;
    if (e.style.display == Display::None) {
        const bool was_shown = e.layout.displayed || e.dirty;
        hide_subtree(root);
        // Hiding dropped the kept layouts, so this places nothing and only takes the subtree's
        // entries out of the queue. They are placed with their parents once the root is shown
        // again.
        replace_alone(root);
        return was_shown;
    }
    LayoutAlgo algo{*this};
    const Node& s = e.style;
    const auto margin = algo.resolve_box(s.margin, viewport_width);
    const float view[2] = {viewport_width, viewport_height};
    In in;
    in.mode = Mode::Layout;
    for (int a = 0; a < 2; ++a) {
        in.parent[a] = view[a];
        in.avail[a] = Available::definite(std::max(0.0f, view[a] - margin.sum(a)));
        // An absolutely placed root is stretched between opposite insets like any other node. It
        // has no parent to do this, so the viewport stands in for the parent's box here.
        if (s.position_type != PositionType::Absolute) continue;
        const auto st = algo.resolve(inset_start(s, a), view[a]);
        const auto en = algo.resolve(inset_end(s, a), view[a]);
        if (!algo.resolve(size_of(s, a), view[a]) && st && en)
            in.known[a] = std::max(0.0f, view[a] - *st - *en - margin.sum(a));
    }
    // The root's own layout still holds, so only nodes queued by changes inside absolutely placed
    // subtrees are left; the result says whether there were any.
    if (e.laid_out && e.laid_out->in == in) return replace_alone(root);

    compute_node(root, in);
    Layout& l = nodes_[root].layout;
    const float size[2] = {l.width, l.height};
    float pos[2];
    for (int a = 0; a < 2; ++a) {
        pos[a] = margin.s[a];
        if (s.position_type == PositionType::Absolute) {
            if (auto v = algo.resolve(inset_start(s, a), view[a])) {
                // Insets on an absolute root count from the viewport's edges, and the start wins
                // over the end. With right 20 in a viewport of 800, a root 200 wide without margin
                // lands at 580.
                pos[a] += *v;
            } else if (auto v2 = algo.resolve(inset_end(s, a), view[a])) {
                pos[a] = view[a] - *v2 - size[a] - margin.e[a];
            }
        } else {
            pos[a] += algo.relative_offset(s, a, view[a]);
        }
    }
    l.x = pos[0];
    l.y = pos[1];
    l.margin = to_edges(margin);
    // The root's pass may have reused kept layouts of inner containers, and changed absolute nodes
    // below those have not been reached yet.
    replace_alone(root);
    return true;
}

// The absolutely placed nodes under `root` that changed while their parent did not (the parent's
// layout did not place them again) are placed against the parent's box as its layout left it.
// True when one was.
bool LayoutTree::replace_alone(NodeId root) {
    bool placed = false;
    size_t kept = 0;
    for (const NodeId id : replace_) {
        Entry& e = nodes_[id];
        // The flag is the authority, not the list: an entry whose flag is cleared has been placed
        // already, or its id was freed and handed out again.
        if (!e.alive || !e.replace) continue;  // gone, or placed by its parent's layout
        NodeId top = id;
        while (nodes_[top].parent != kNoNode) top = nodes_[top].parent;
        // The list is shared by all roots, so entries of other trees are moved to the front and
        // kept for their own compute(). Writing in place is safe because `kept` never runs ahead
        // of the reading position.
        if (top != root) {
            replace_[kept++] = id;  // laid out with its own root
            continue;
        }
        // Cleared before the checks below, so that a node skipped there can be queued again by its
        // next change.
        e.replace = false;
        if (!placed_alone(id)) continue;  // its parent was marked and laid out
        const Entry& p = nodes_[e.parent];
        if (!p.laid_out) continue;  // hidden, or never laid out: placed when its parent is
        const Layout& pl = p.layout;
        // Rebuilds padding and border from the parent's stored layout, already in pixels. The
        // parent's layout is valid at this point, so the node lands where a full pass over the
        // parent would put it.
        const Box bor{{pl.border.left, pl.border.top}, {pl.border.right, pl.border.bottom}};
        const Box pad{{pl.padding.left, pl.padding.top}, {pl.padding.right, pl.padding.bottom}};
        LayoutAlgo{*this}.place_absolute(id, pl.width, pl.height, bor, pad);
        placed = true;
    }
    replace_.resize(kept);
    return placed;
}

}  // namespace engine::ui
