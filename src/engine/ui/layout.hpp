#pragma once
// UI node layout: a tree of style structs laid out by flexbox and grid rules.
// Lengths in the style are logical pixels; results are physical pixels (logical × scale).
// Sizes are border-box sizes: width and height include padding and border.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace engine::ui {

// A length: auto, pixels, percent of the parent's matching size, or viewport units.
struct Val {
    enum class Unit : uint8_t { Auto, Px, Percent, Vw, Vh, VMin, VMax };
    Unit unit = Unit::Auto;
    float value = 0.0f;

    bool operator==(const Val&) const = default;
};

inline constexpr Val Auto{};
inline constexpr Val px(float v) {
    return {Val::Unit::Px, v};
}
inline constexpr Val percent(float v) {
    return {Val::Unit::Percent, v};
}
inline constexpr Val vw(float v) {
    return {Val::Unit::Vw, v};
}
inline constexpr Val vh(float v) {
    return {Val::Unit::Vh, v};
}
inline constexpr Val vmin(float v) {
    return {Val::Unit::VMin, v};
}
inline constexpr Val vmax(float v) {
    return {Val::Unit::VMax, v};
}

struct UiRect {
    Val left, right, top, bottom;

    static constexpr UiRect all(Val v) { return {v, v, v, v}; }
    static constexpr UiRect axes(Val horizontal, Val vertical) {
        return {horizontal, horizontal, vertical, vertical};
    }
    bool operator==(const UiRect&) const = default;
};
inline constexpr UiRect kZeroRect = UiRect::all(px(0));

enum class Display : uint8_t { Flex, Grid, None };
enum class PositionType : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
enum class JustifyContent : uint8_t {
    Default,
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Stretch,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
enum class AlignContent : uint8_t {
    Default,
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Stretch,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
enum class AlignItems : uint8_t {
    Default,
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Baseline,
    Stretch
};
enum class AlignSelf : uint8_t { Auto, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class JustifyItems : uint8_t { Default, Start, End, Center, Baseline, Stretch };
enum class JustifySelf : uint8_t { Auto, Start, End, Center, Baseline, Stretch };
enum class OverflowAxis : uint8_t { Visible, Clip };
struct Overflow {
    OverflowAxis x = OverflowAxis::Visible;
    OverflowAxis y = OverflowAxis::Visible;

    static constexpr Overflow clip() { return {OverflowAxis::Clip, OverflowAxis::Clip}; }
    bool operator==(const Overflow&) const = default;
};

// One grid track: a fixed length, a share of the free space (fr) or sized by its content.
struct GridTrack {
    enum class Kind : uint8_t { Px, Percent, Fr, Auto };
    Kind kind = Kind::Auto;
    float value = 0.0f;

    bool operator==(const GridTrack&) const = default;
};
inline constexpr GridTrack track_px(float v) {
    return {GridTrack::Kind::Px, v};
}
inline constexpr GridTrack track_percent(float v) {
    return {GridTrack::Kind::Percent, v};
}
inline constexpr GridTrack track_fr(float v) {
    return {GridTrack::Kind::Fr, v};
}
inline constexpr GridTrack track_auto() {
    return {};
}
// repeat(3, {track_fr(1)}) → three 1fr tracks.
std::vector<GridTrack> repeat(int count, std::span<const GridTrack> tracks);
std::vector<GridTrack> repeat(int count, GridTrack track);

enum class GridAutoFlow : uint8_t { Row, Column };

// Grid lines are numbered from 1; negative numbers count from the end of the explicit grid
// (-1 is its last line). 0 means auto. An item covers `span` tracks unless `end` is given.
struct GridPlacement {
    int16_t start = 0;
    int16_t end = 0;
    uint16_t span = 1;

    static constexpr GridPlacement line(int16_t start) { return {start, 0, 1}; }
    static constexpr GridPlacement lines(int16_t start, int16_t end) { return {start, end, 1}; }
    static constexpr GridPlacement spans(uint16_t n) { return {0, 0, n}; }
    static constexpr GridPlacement start_span(int16_t start, uint16_t n) { return {start, 0, n}; }
    bool operator==(const GridPlacement&) const = default;
};

// The style of one UI node. Defaults: flex row, auto size, no padding, margin or border,
// grow 0, shrink 1, relative position, no gaps.
struct Node {
    Display display = Display::Flex;
    PositionType position_type = PositionType::Relative;
    Overflow overflow;

    Val left, right, top, bottom;
    Val width, height;
    Val min_width, min_height;
    Val max_width, max_height;
    std::optional<float> aspect_ratio;  // width / height

    UiRect margin = kZeroRect;
    UiRect padding = kZeroRect;
    UiRect border = kZeroRect;

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    JustifyContent justify_content = JustifyContent::Default;
    AlignItems align_items = AlignItems::Default;
    AlignSelf align_self = AlignSelf::Auto;
    AlignContent align_content = AlignContent::Default;
    JustifyItems justify_items = JustifyItems::Default;
    JustifySelf justify_self = JustifySelf::Auto;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Val flex_basis;
    Val row_gap = px(0);
    Val column_gap = px(0);

    std::vector<GridTrack> grid_template_rows;
    std::vector<GridTrack> grid_template_columns;
    std::vector<GridTrack> grid_auto_rows;
    std::vector<GridTrack> grid_auto_columns;
    GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
    GridPlacement grid_row;
    GridPlacement grid_column;

    bool operator==(const Node&) const = default;
};

// Space offered to a node along one axis: a definite length, or "as small / as large as the
// content wants".
struct Available {
    enum class Kind : uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0.0f;

    static constexpr Available definite(float v) { return {Kind::Definite, v}; }
    static constexpr Available min_content() { return {Kind::MinContent, 0.0f}; }
    static constexpr Available max_content() { return {Kind::MaxContent, 0.0f}; }
    bool is_definite() const { return kind == Kind::Definite; }
    bool operator==(const Available&) const = default;
};

// What a leaf with content (text, image) is asked: its content-box size for these constraints.
// Lengths are physical pixels; `scale` is the UI scale the node is laid out at.
struct MeasureInput {
    std::optional<float> known_width, known_height;
    Available width, height;
    float scale = 1.0f;
};
struct Measured {
    float width = 0.0f, height = 0.0f;
    std::optional<float> baseline;  // first baseline, from the content box top
};
using MeasureFn = std::function<Measured(const MeasureInput&)>;

struct Edges {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// The computed box of a node, physical pixels. x and y are the border box's top-left corner
// relative to the parent's border box (for a root: relative to the viewport).
struct Layout {
    float x = 0, y = 0;
    float width = 0, height = 0;
    Edges padding, border, margin;
    std::optional<float> baseline;  // first baseline from the border box top
    bool displayed = true;          // false under display none
};

using NodeId = uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

// The layout tree: nodes with a style, children and an optional measure function. Results are
// cached per node; a change marks the node and its ancestors dirty up to the first absolutely
// placed one (which is placed again against its parent's kept box), and computing an unchanged
// tree again returns at once.
class LayoutTree {
public:
    NodeId add(Node style = {});
    // Removes the node and detaches it from its parent; its children become roots.
    void remove(NodeId id);
    bool contains(NodeId id) const;
    size_t size() const { return live_; }

    // Marks the node dirty only when the style differs.
    void set_style(NodeId id, const Node& style);
    const Node& style(NodeId id) const { return nodes_[id].style; }

    void set_children(NodeId parent, std::span<const NodeId> children);
    void add_child(NodeId parent, NodeId child);
    std::span<const NodeId> children(NodeId id) const { return nodes_[id].children; }
    NodeId parent(NodeId id) const { return nodes_[id].parent; }

    // A node with a measure function and no children is sized by it (text, images).
    void set_measure(NodeId id, MeasureFn measure);
    // The node's content changed (a new text): its measure must be asked again.
    void mark_dirty(NodeId id);
    bool dirty(NodeId id) const { return nodes_[id].dirty; }

    // Lays out the tree under `root` in a viewport of the given physical size. Returns false
    // when nothing had changed since the last call with the same arguments.
    bool compute(NodeId root, float viewport_width, float viewport_height, float scale = 1.0f);
    const Layout& layout(NodeId id) const { return nodes_[id].layout; }

    // Counts node computations that missed the cache (for tests and benchmarks).
    uint64_t computations() const { return computations_; }

    // The nodes whose layout the computes since the last call may have written (some more than
    // once, some since removed); the others kept their layout. Emptied by the call.
    std::vector<NodeId> take_laid_out() { return std::exchange(laid_out_, {}); }

    struct Out {
        float w = 0, h = 0;
        std::optional<float> baseline;
    };
    enum class Mode : uint8_t { Size, Layout };
    struct In {
        std::optional<float> known[2];
        std::optional<float> parent[2];  // size the node's percentages resolve against
        Available avail[2];
        Mode mode = Mode::Size;
        bool baseline = false;  // the caller needs the first baseline
        bool operator==(const In&) const = default;
    };

private:
    struct CacheEntry {
        In in;
        Out out;
    };
    struct Entry {
        Node style;
        std::vector<NodeId> children;
        NodeId parent = kNoNode;
        MeasureFn measure;
        Layout layout;
        bool dirty = true;
        bool alive = false;
        bool replace = false;  // absolutely placed, changed while its parent's layout is kept
        float viewport[3] = {-1, -1, -1};    // width, height, scale of the last compute as a root
        std::vector<CacheEntry> sizes;       // sizing results for recent constraints
        std::optional<CacheEntry> laid_out;  // the last full layout of the children
    };
    friend struct LayoutAlgo;

    Out compute_node(NodeId id, const In& in);
    bool placed_alone(NodeId id) const;
    bool replace_alone(NodeId root);
    void hide_subtree(NodeId id);
    void detach(NodeId child);

    std::vector<Entry> nodes_;
    std::vector<NodeId> free_;
    size_t live_ = 0;
    uint64_t computations_ = 0;
    std::vector<NodeId> laid_out_;
    std::vector<NodeId> replace_;  // nodes whose `replace` is set, and some no longer
    void clear_subtree(NodeId id);
    float vw_ = 0, vh_ = 0, scale_ = 1;
};

}  // namespace engine::ui
