/*
 * Turns a list of term types into a walk over the world's tables. SplitTerms parts the terms into
 * data and filters; Term fetches a data term from a row, and FilterTerm decides for a table or a
 * row. State::update tests each archetype once and caches the matching ones with their column
 * indexes; the iterator, each() and get() all work from that cache. Change ticks then narrow the
 * rows, in a walk first by table and then by row. Items point into the tables, so they hold only
 * while the rows stay where they are.
 */
#pragma once
// Queries over component tuples: Query<const Position&, Velocity&, With<Player>, Without<Dead>>.
// Data terms: C& (write access: a Mut<C> proxy that marks a change when written through), const C&
// (read), C* / const C* (optional: a proxy that may be empty / a pointer), Has<C>, Entity.
// Filters: With<C>, Without<C>, Added<C>, Changed<C> (relative to the running system's last run).
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>

#include "engine/access.hpp"
#include "engine/world.hpp"

namespace engine {

// The five tags here carry no data: the type alone picks a specialisation of Term or FilterTerm.
template <class C>
struct With {};
template <class C>
struct Without {};
template <class C>
struct Added {};
template <class C>
struct Changed {};
// Has no IsFilter specialisation, so it counts as data: it takes a place in the item as a bool and
// drops no entity.
template <class C>
struct Has {};

// Maybe<X>: an optional that can hold a reference.
template <class X>
class Maybe {
public:
    Maybe() = default;
    Maybe(X x) : v_(std::move(x)) {}  // NOLINT
    explicit operator bool() const { return v_.has_value(); }
    bool has_value() const { return v_.has_value(); }
    // The accessors do not check: dereferencing an empty Maybe is undefined, so test it first.
    X& operator*() { return *v_; }
    const X& operator*() const { return *v_; }
    X* operator->() { return &*v_; }
    const X* operator->() const { return &*v_; }
    X& value() { return *v_; }

private:
    // For a lone const C* term this can be set and still hold null: the entity matches but has no
    // C.
    std::optional<X> v_;
};
// The write proxy of one entity, when it matches: a Mut<T> that may be empty.
template <class T>
class Maybe<Mut<T>> : public Mut<T> {
public:
    Maybe() = default;
    Maybe(Mut<T> m) : Mut<T>(m) {}  // NOLINT
    // Emptiness is the Mut's own null value. For a lone C* term, get() therefore looks the same
    // for an entity that does not match and for one that matches without C; contains() tells them
    // apart.
    bool has_value() const { return static_cast<bool>(*this); }
};
// std::optional cannot hold a reference, so this form keeps the address. It copies no component,
// and a const Maybe still gives X& as it is.
template <class X>
class Maybe<X&> {
public:
    Maybe() = default;
    Maybe(X& x) : p_(&x) {}  // NOLINT
    explicit operator bool() const { return p_ != nullptr; }
    bool has_value() const { return p_ != nullptr; }
    X& operator*() const { return *p_; }
    X* operator->() const { return p_; }
    X& value() const { return *p_; }

private:
    X* p_ = nullptr;
};

namespace detail {

template <class... T>
struct TypeList {};

// A type without a specialisation here is taken as data. A new filter needs one here as well as a
// FilterTerm, or it ends up at the undefined Term.
template <class T>
struct IsFilter : std::false_type {};
template <class C>
struct IsFilter<With<C>> : std::true_type {};
template <class C>
struct IsFilter<Without<C>> : std::true_type {};
template <class C>
struct IsFilter<Added<C>> : std::true_type {};
template <class C>
struct IsFilter<Changed<C>> : std::true_type {};

// Peels one term at a time off Rest and appends it to one of the two lists; the specialisation
// with no Rest left holds the result.
template <class Data, class Filters, class... Rest>
struct SplitTerms;
template <class... D, class... F>
struct SplitTerms<TypeList<D...>, TypeList<F...>> {
    using Data = TypeList<D...>;
    using Filters = TypeList<F...>;
};
// Order is kept within each list: const P&, With<Q>, V& gives the data terms const P&, V& and the
// filter With<Q>. The item's elements follow the data order, wherever the filters stand.
template <class... D, class... F, class T, class... Rest>
struct SplitTerms<TypeList<D...>, TypeList<F...>, T, Rest...>
    : std::conditional_t<IsFilter<T>::value, SplitTerms<TypeList<D...>, TypeList<F..., T>, Rest...>,
                         SplitTerms<TypeList<D..., T>, TypeList<F...>, Rest...>> {};

// The running system's ticks, for the proxies a query hands out.
struct RunTicks {
    // Changes are judged against last_run, while writes through a proxy are stamped with this_run.
    Tick last_run = 0;
    Tick this_run = 0;
};

// How one data term is fetched from a table row: base() once per table, at() per row.
template <class T>
struct Term;

template <>
struct Term<Entity> {
    using Item = Entity;
    // These flags steer the rest: has_column makes State::update look the column up, required
    // drops tables without it, touches puts the component in the access lists, and writes chooses
    // which one.
    static constexpr bool has_column = false;
    static constexpr bool required = false;
    static constexpr bool writes = false;
    static constexpr bool touches = false;
    // A placeholder that is not looked up or recorded, since has_column, required and touches are
    // all false.
    static TypeId component() { return 0; }
    static const Entity* base(const Archetype& a, Column*) { return a.entities.data(); }
    static Item at(const Entity* b, std::size_t row, RunTicks) { return b[row]; }
};

// The columns of one mutable term in a table: data and ticks.
template <class C>
struct MutBase {
    C* data = nullptr;
    Tick* changed = nullptr;
    const Tick* added = nullptr;
    // Points at the column's own newest change tick. A write raises it along with the row's tick;
    // without that, Changed<C> would skip the whole table and miss the row.
    Tick* newest = nullptr;
};
template <class C>
MutBase<C> mut_base(Column* c) {
    // Null for an optional term in a table without the column; the empty MutBase then makes mut_at
    // hand out an empty proxy.
    if (!c) return {};
    return {static_cast<C*>(c->at(0)), c->changed.data(), c->added.data(), &c->newest_changed};
}
template <class C>
Mut<C> mut_at(const MutBase<C>& b, std::size_t row, RunTicks t) {
    if (!b.data) return {};
    // The proxy holds addresses of this row's data and ticks, so building it marks nothing, and it
    // goes stale once the table's rows move.
    return Mut<C>(b.data + row, {b.changed + row, b.added + row, t.last_run, t.this_run, b.newest});
}

template <class C>
struct Term<C&> {
    static_assert(!std::is_const_v<C>);
    using Item = Mut<C>;
    static constexpr bool has_column = true;
    static constexpr bool required = true;
    static constexpr bool writes = true;
    static constexpr bool touches = true;
    static TypeId component() { return type_id<C>(); }
    static MutBase<C> base(const Archetype&, Column* c) { return mut_base<C>(c); }
    static Item at(const MutBase<C>& b, std::size_t row, RunTicks t) { return mut_at(b, row, t); }
};
template <class C>
struct Term<const C&> {
    using Item = const C&;
    static constexpr bool has_column = true;
    static constexpr bool required = true;
    static constexpr bool writes = false;
    static constexpr bool touches = true;
    static TypeId component() { return type_id<C>(); }
    // No null test is needed: required keeps tables without this column out of the cache.
    static const C* base(const Archetype&, Column* c) { return static_cast<const C*>(c->at(0)); }
    static Item at(const C* b, std::size_t row, RunTicks) { return b[row]; }
};
// Optional terms: C* hands out a proxy that may be empty, const C* a pointer that may be null.
template <class C>
struct Term<C*> {
    using Item = Mut<C>;
    static constexpr bool has_column = true;
    // Tables without C stay in the cache with column index -1, which reaches base() as a null
    // Column.
    static constexpr bool required = false;
    static constexpr bool writes = true;
    static constexpr bool touches = true;
    static TypeId component() { return type_id<C>(); }
    static MutBase<C> base(const Archetype&, Column* c) { return mut_base<C>(c); }
    static Item at(const MutBase<C>& b, std::size_t row, RunTicks t) { return mut_at(b, row, t); }
};
template <class C>
struct Term<const C*> {
    using Item = const C*;
    static constexpr bool has_column = true;
    static constexpr bool required = false;
    static constexpr bool writes = false;
    static constexpr bool touches = true;
    static TypeId component() { return type_id<C>(); }
    static const C* base(const Archetype&, Column* c) {
        return c ? static_cast<const C*>(c->at(0)) : nullptr;
    }
    // The base is tested first, because adding a row to a null pointer would not give null.
    static Item at(const C* b, std::size_t row, RunTicks) { return b ? b + row : nullptr; }
};
template <class C>
struct Term<Has<C>> {
    using Item = bool;
    static constexpr bool has_column = true;
    static constexpr bool required = false;
    static constexpr bool writes = false;
    static constexpr bool touches = false;  // the table alone tells
    static TypeId component() { return type_id<C>(); }
    // The answer is the same for every row of a table, so the base is already the result.
    static bool base(const Archetype&, Column* c) { return c != nullptr; }
    static Item at(bool b, std::size_t, RunTicks) { return b; }
};

// How one filter term decides: per table (required / excluded type) and per row (ticks).
template <class F>
struct FilterTerm;
template <class C>
struct FilterTerm<With<C>> {
    static TypeId component() { return type_id<C>(); }
    // require and exclude are settled once, when a table enters the cache; per_row turns on the
    // tick tests. With and Without are done by then, so their table() and row() pass everything
    // and do not touch the null ticks.
    static constexpr bool require = true, exclude = false, per_row = false;
    static const Tick* ticks(const Column*) { return nullptr; }
    static bool table(const Column*, Tick) { return true; }
    static bool row(const Tick*, std::size_t, Tick) { return true; }
};
template <class C>
struct FilterTerm<Without<C>> {
    static TypeId component() { return type_id<C>(); }
    static constexpr bool require = false, exclude = true, per_row = false;
    static const Tick* ticks(const Column*) { return nullptr; }
    static bool table(const Column*, Tick) { return true; }
    static bool row(const Tick*, std::size_t, Tick) { return true; }
};
template <class C>
struct FilterTerm<Added<C>> {
    static TypeId component() { return type_id<C>(); }
    // require also guarantees the column, so ticks() and table() may use it without a null test.
    static constexpr bool require = true, exclude = false, per_row = true;
    static const Tick* ticks(const Column* c) { return c->added.data(); }
    // With last at 10, a newest tick of 10 rules the table out and 11 lets its rows be scanned.
    static bool table(const Column* c, Tick last) { return tick_newer(c->newest_added, last); }
    static bool row(const Tick* t, std::size_t r, Tick last) { return tick_newer(t[r], last); }
};
template <class C>
struct FilterTerm<Changed<C>> {
    static TypeId component() { return type_id<C>(); }
    static constexpr bool require = true, exclude = false, per_row = true;
    static const Tick* ticks(const Column* c) { return c->changed.data(); }
    static bool table(const Column* c, Tick last) { return tick_newer(c->newest_changed, last); }
    // The comparison survives wrapping: a tick of 2 is newer than a last run of 4294967295, since
    // the wrapped difference is 3.
    static bool row(const Tick* t, std::size_t r, Tick last) { return tick_newer(t[r], last); }
};

template <class... D>
struct ItemOf {
    using type = std::tuple<typename Term<D>::Item...>;
};
// A single data term is handed out bare: Query<const P&> yields const P&, not a tuple of one.
template <class D>
struct ItemOf<D> {
    using type = typename Term<D>::Item;
};

template <class DataList, class FilterList>
class QueryImpl;

template <class... D, class... F>
class QueryImpl<TypeList<D...>, TypeList<F...>> {
    static constexpr std::size_t ND = sizeof...(D);
    static constexpr std::size_t NF = sizeof...(F);
    // Known at compile time, so a query without Added or Changed carries no tick tests in its
    // loops. The closing false covers an empty filter list.
    static constexpr bool any_row_filter = (FilterTerm<F>::per_row || ... || false);

public:
    using Item = typename ItemOf<D...>::type;

    // The cached list of matching tables; lives in the system's state.
    struct State {
        // Holds indexes rather than pointers, so a match stays usable if the world's list of
        // archetypes is moved in memory.
        struct Match {
            std::uint32_t archetype;
            std::array<int, ND> data;
            std::array<int, NF> filters;
        };
        std::vector<Match> matches;
        // By archetype: the index of its match, or -1; the lookup of one entity's table.
        std::vector<std::int32_t> match_of;
        // The number of archetypes already tested. update() resumes here, which relies on
        // archetypes being appended and keeping their index and columns.
        std::size_t seen = 0;

        void update(const World& w) {
            const auto& arch = w.archetypes();
            for (; seen < arch.size(); ++seen) {
                const Archetype& a = arch[seen];
                Match m{static_cast<std::uint32_t>(seen), {}, {}};
                bool ok = true;
                // The fold runs from left to right, so data[i] belongs to the i-th data term; the
                // filters below line up the same way.
                std::size_t i = 0;
                (
                    [&] {
                        using T = Term<D>;
                        int c = T::has_column ? a.column(T::component()) : -1;
                        if (T::required && c < 0) ok = false;
                        m.data[i++] = c;
                    }(),
                    ...);
                std::size_t j = 0;
                (
                    [&] {
                        using T = FilterTerm<F>;
                        int c = a.column(T::component());
                        if (T::require && c < 0) ok = false;
                        if (T::exclude && c >= 0) ok = false;
                        m.filters[j++] = c;
                    }(),
                    ...);
                (void)i, (void)j;
                // Pushed for rejected archetypes too, to keep the list indexed by archetype, and
                // before the match itself, so matches.size() is the index it will get. If
                // archetypes 0 and 2 of three match, match_of is 0, -1, 1.
                match_of.push_back(ok ? static_cast<std::int32_t>(matches.size()) : -1);
                if (ok) matches.push_back(m);
            }
        }
    };

    // The components this query reads and writes, and the tables it requires and excludes.
    static QueryAccess access() {
        // Built from the types alone, with no world. Repeats are kept: const P& with Changed<P>
        // lists P twice in reads and twice in with. Optional terms are read or written but not put
        // in with.
        QueryAccess q;
        (
            [&] {
                using T = Term<D>;
                if (T::touches) (T::writes ? q.writes : q.reads).push_back(T::component());
                if (T::required) q.with.push_back(T::component());
            }(),
            ...);
        (
            [&] {
                using T = FilterTerm<F>;
                if (T::require) q.with.push_back(T::component());
                if (T::exclude) q.without.push_back(T::component());
                if (T::per_row) q.reads.push_back(T::component());  // its change ticks
            }(),
            ...);
        return q;
    }

    QueryImpl(World& world, State& state, Tick last_run, Tick this_run)
        : world_(&world), state_(&state), last_run_(last_run), this_run_(this_run) {
        // Takes in the archetypes made since the state was last used; without this, their entities
        // would not be found.
        state.update(world);
    }
    // A query built on the spot (tests, exclusive systems): sees every change as new.
    explicit QueryImpl(World& world)
        : world_(&world),
          state_(&world.spot_state<State>()),
          last_run_(0),
          this_run_(world.change_tick()) {}

    class iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = Item;
        iterator() = default;
        // Settles at once, so begin() already rests on a passing row or equals end().
        iterator(QueryImpl* q, std::size_t m) : q_(q), m_(m) { settle(); }

        Item operator*() const { return q_->fetch(*arch_, cols_, row_); }
        iterator& operator++() {
            ++row_;
            // With a row filter the next row may not pass, so that case goes through settle() each
            // time.
            if constexpr (!any_row_filter)
                if (row_ < rows_) return *this;  // the common step: same table, no row filter
            settle();
            return *this;
        }
        // Enough for a comparison with end(): settle() leaves every finished iterator at the match
        // count and row 0.
        bool operator==(const iterator& o) const { return m_ == o.m_ && row_ == o.row_; }

    private:
        friend class QueryImpl;
        // Moves forward from the current place to the first row that passes, or to the end. With
        // tables of 2, 0 and 1 rows, the positions are (0,0), (0,1), (2,0) and then the end at
        // (3,0).
        void settle() {
            auto& matches = q_->state_->matches;
            while (m_ < matches.size()) {
                // Loads a table once on entry; later calls within it keep the columns and tick
                // arrays.
                if (!arch_ || arch_index_ != m_) {
                    // Many matching tables are empty: those are stepped over unread.
                    if (q_->world_->archetypes()[matches[m_].archetype].entities.empty()) {
                        ++m_;
                        row_ = 0;
                        continue;
                    }
                    load();
                }
                const std::size_t n = arch_->entities.size();
                if constexpr (any_row_filter) {
                    // Asked only at row 0, when the table is entered, to pass over a table with no
                    // recent change without reading its rows.
                    if (row_ == 0 && !q_->tables_pass(*arch_, q_->state_->matches[m_])) {
                        ++m_;
                        arch_ = nullptr;
                        continue;
                    }
                    // The rows' ticks side by side: a tight scan to the next row that passes.
                    const auto ticks = fticks_;
                    const Tick last = q_->last_run_;
                    std::size_t r = row_;
                    while (r < n && !q_->ticks_pass(ticks, r, last)) ++r;
                    row_ = r;
                }
                if (row_ < n) return;
                ++m_;
                row_ = 0;
                // Forces load() for the next table; the old columns and tick arrays belong to the
                // one just finished.
                arch_ = nullptr;
            }
            row_ = 0;
        }
        void load() {
            auto& match = q_->state_->matches[m_];
            arch_ = &q_->world_->archetypes_mut()[match.archetype];
            arch_index_ = m_;
            // A snapshot for the quick step in operator++; settle() reads the size afresh.
            rows_ = arch_->entities.size();
            for (std::size_t i = 0; i < ND; ++i)
                cols_[i] = match.data[i] >= 0 ? &arch_->columns[match.data[i]] : nullptr;
            q_->tick_arrays(*arch_, match, fticks_);
        }
        QueryImpl* q_ = nullptr;
        std::size_t m_ = 0;
        std::size_t row_ = 0;
        Archetype* arch_ = nullptr;
        std::size_t arch_index_ = SIZE_MAX;
        std::size_t rows_ = 0;
        std::array<Column*, ND> cols_{};
        std::array<const Tick*, NF> fticks_{};
    };

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, state_->matches.size()); }

    // The tight loop: f(items...) for every match.
    template <class Fn>
    void each(Fn&& f) {
        // Hands f the items as separate arguments, not as a tuple. The row count is taken before
        // the loop over a table, so f must not add or remove rows in the table being walked.
        for (auto& match : state_->matches) {
            Archetype& a = world_->archetypes_mut()[match.archetype];
            std::size_t n = a.entities.size();
            if (n == 0) continue;
            std::array<Column*, ND> cols;
            for (std::size_t i = 0; i < ND; ++i)
                cols[i] = match.data[i] >= 0 ? &a.columns[match.data[i]] : nullptr;
            if constexpr (!any_row_filter) {
                each_table(a, cols, n, f, std::index_sequence_for<D...>{});
            } else {
                if (!tables_pass(a, match)) continue;
                std::array<const Tick*, NF> ticks;
                tick_arrays(a, match, ticks);
                for (std::size_t r = 0; r < n; ++r)
                    if (ticks_pass(ticks, r, last_run_))
                        call(f, a, cols, r, std::index_sequence_for<D...>{});
            }
        }
    }

    // The item of one entity, when it matches.
    Maybe<Item> get(Entity e) {
        // Looks the entity up directly, without a walk. Row filters still apply, so with
        // Changed<C> an entity whose C has not changed gives an empty result.
        const detail::EntityMeta* meta = nullptr;
        const typename State::Match* match = locate(e, meta);
        if (!match) return {};
        Archetype& a = world_->archetypes_mut()[match->archetype];
        std::array<Column*, ND> cols;
        for (std::size_t i = 0; i < ND; ++i)
            cols[i] = match->data[i] >= 0 ? &a.columns[match->data[i]] : nullptr;
        return Maybe<Item>(fetch(a, cols, meta->row));
    }
    // Whether the entity matches; marks nothing changed.
    bool contains(Entity e) {
        const detail::EntityMeta* meta = nullptr;
        return locate(e, meta) != nullptr;
    }

    // Exactly one match, else nothing (callers skip).
    Maybe<Item> single() {
        auto it = begin();
        if (it == end()) return {};
        // A copy steps ahead to look for a second match, so at most two matches are visited and
        // the first stays available.
        auto next = it;
        ++next;
        if (!(next == end())) return {};
        return Maybe<Item>(*it);
    }
    std::size_t count() {
        std::size_t n = 0;
        // Walks the matches instead of adding up table sizes, because row filters may drop some
        // rows.
        for (auto it = begin(); !(it == end()); ++it) ++n;
        return n;
    }
    // Stops at the first passing row, so it is cheaper than count() == 0.
    bool empty() { return begin() == end(); }

private:
    // The matching table of an entity that passes the row filters, or null.
    // The entity's meta is left in `meta`.
    const typename State::Match* locate(Entity e, const detail::EntityMeta*& meta) {
        meta = world_->meta(e);
        if (!meta || !meta->placed) return nullptr;
        const auto& match_of = state_->match_of;
        // An archetype made after the last update has no entry yet: with 5 entries, archetype 5
        // counts as no match instead of being read past the end.
        if (meta->archetype >= match_of.size() || match_of[meta->archetype] < 0) return nullptr;
        const auto& match = state_->matches[static_cast<std::size_t>(match_of[meta->archetype])];
        if constexpr (any_row_filter) {
            std::array<const Tick*, NF> ticks;
            tick_arrays(world_->archetypes_mut()[match.archetype], match, ticks);
            // Goes straight to the row's own ticks; the per-table test would save nothing for a
            // single row.
            if (!ticks_pass(ticks, meta->row, last_run_)) return nullptr;
        }
        return &match;
    }

    // The tick arrays the row filters read in a table (null for the table filters).
    void tick_arrays(const Archetype& a, const typename State::Match& match,
                     std::array<const Tick*, NF>& out) const {
        std::size_t j = 0;
        (
            [&] {
                const int c = match.filters[j];
                // Without has index -1 here, and With returns null from ticks(); neither one's
                // row() reads the pointer.
                out[j] = c >= 0 ? FilterTerm<F>::ticks(&a.columns[static_cast<std::size_t>(c)])
                                : nullptr;
                ++j;
            }(),
            ...);
        (void)j;
    }

    // Whether any row of the table may pass the row filters: each filter's column has a tick
    // newer than the system's last run.
    bool tables_pass(const Archetype& a, const typename State::Match& match) const {
        std::size_t j = 0;
        // Passing is necessary but not sufficient: with Added<A> and Changed<B>, one row may have
        // the new A and another the changed B, so the rows still need their own test.
        bool pass = true;
        (
            [&] {
                const int c = match.filters[j++];
                if (FilterTerm<F>::per_row && c >= 0)
                    pass = pass &&
                           FilterTerm<F>::table(&a.columns[static_cast<std::size_t>(c)], last_run_);
            }(),
            ...);
        (void)j;
        return pass;
    }

    bool ticks_pass(const std::array<const Tick*, NF>& ticks, std::size_t r, Tick last) const {
        if constexpr (!any_row_filter) {
            return true;
        } else {
            return ticks_pass_impl(ticks, r, last, std::index_sequence_for<F...>{});
        }
    }
    template <std::size_t... J>
    bool ticks_pass_impl(const std::array<const Tick*, NF>& ticks, std::size_t r, Tick last,
                         std::index_sequence<J...>) const {
        // Filters combine with "and": a row must pass each of them, and the fold stops at the
        // first that fails.
        return (FilterTerm<F>::row(ticks[J], r, last) && ...);
    }

    Item fetch(const Archetype& a, const std::array<Column*, ND>& cols, std::size_t r) const {
        return fetch_impl(a, cols, r, std::index_sequence_for<D...>{});
    }
    template <std::size_t... I>
    Item fetch_impl(const Archetype& a, const std::array<Column*, ND>& cols, std::size_t r,
                    std::index_sequence<I...>) const {
        const RunTicks t{last_run_, this_run_};
        // With one term the fold is just that expression, so a reference stays a reference into
        // the column; otherwise the values are gathered into the tuple.
        if constexpr (ND == 1)
            return (Term<D>::at(Term<D>::base(a, cols[0]), r, t), ...);
        else
            return Item(Term<D>::at(Term<D>::base(a, cols[I]), r, t)...);
    }

    template <class Fn, std::size_t... I>
    void call(Fn& f, const Archetype& a, const std::array<Column*, ND>& cols, std::size_t r,
              std::index_sequence<I...>) {
        // Looks up the column bases again for each passing row, unlike each_table, which does it
        // once per table.
        const RunTicks t{last_run_, this_run_};
        f(Term<D>::at(Term<D>::base(a, cols[I]), r, t)...);
    }

    // Whole-table loop over the columns' base pointers, so the compiler sees plain arrays.
    template <class Fn, std::size_t... I>
    void each_table(const Archetype& a, const std::array<Column*, ND>& cols, std::size_t n, Fn& f,
                    std::index_sequence<I...>) {
        const RunTicks t{last_run_, this_run_};
        // The bases stay fixed for the whole loop, so the columns must not be reallocated while f
        // runs.
        auto base = std::make_tuple(Term<D>::base(a, cols[I])...);
        for (std::size_t r = 0; r < n; ++r) f(Term<D>::at(std::get<I>(base), r, t)...);
    }

    // World and state are borrowed, and both must outlive the query and its iterators.
    World* world_;
    State* state_ = nullptr;
    Tick last_run_;
    Tick this_run_;
};

}  // namespace detail

// Filters and data may be mixed in any order: Query<A&, With<B>> and Query<With<B>, A&> split
// alike and share one base and one State type.
template <class... T>
class Query
    : public detail::QueryImpl<
          typename detail::SplitTerms<detail::TypeList<>, detail::TypeList<>, T...>::Data,
          typename detail::SplitTerms<detail::TypeList<>, detail::TypeList<>, T...>::Filters> {
    using Base = detail::QueryImpl<
        typename detail::SplitTerms<detail::TypeList<>, detail::TypeList<>, T...>::Data,
        typename detail::SplitTerms<detail::TypeList<>, detail::TypeList<>, T...>::Filters>;

public:
    using Base::Base;
    using State = typename Base::State;
};

}  // namespace engine
