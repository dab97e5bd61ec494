/*
 * Checks what systems declare about the data they touch, from which it follows whether the order
 * of two systems matters. Small lambdas are turned into systems and their access is compared
 * without running them. A composed parameter, Scorer, is then checked both by its reported access
 * and by running a system that takes it in a World.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Pos {
    float x = 0;
};
struct Vel {
    float x = 1;
};
struct Dead {};
struct Score {
    int points = 0;
};
struct Hit {
    int damage = 0;
};

template <class F>
Access access_of(F f) {
    // Building the system is enough, since its access follows from the parameter types; the lambda
    // is not called.
    return make_system(f)->access();
}

// What two systems would clash on, by the names of the data.
template <class F, class G>
std::vector<std::string> clash(F f, G g) {
    // An empty list means that the two systems may run in either order with the same outcome.
    return access_of(f).order_conflicts_with(access_of(g));
}

const std::string kPos(type_name<Pos>());
const std::string kScore(type_name<Score>());
// Messages clash under the name of their container, Messages<Hit>, not under that of Hit itself.
const std::string kHits(type_name<Messages<Hit>>());
using Names = std::vector<std::string>;

TEST(Access, ParametersReportWhatTheyReadAndWrite) {
    // Two queries on the same component clash only if one writes it and some entity could match
    // both. Requiring Dead on one side and excluding it on the other leaves no shared entity, so
    // even two writers get an empty list.
    struct Case {
        const char* name;
        Names got;
        Names want;
    } cases[] = {
        {"two readers", clash([](Query<const Pos&>) {}, [](Query<const Pos&>) {}), {}},
        {"writer and reader",
         clash([](Query<Pos&>) {}, [](Query<const Pos&, const Vel&>) {}),
         {kPos}},
        {"optional writer", clash([](Query<Pos*>) {}, [](Query<const Pos*>) {}), {kPos}},
        {"Has and With read no data",
         clash([](Query<Pos&>) {}, [](Query<Has<Pos>, With<Pos>>) {}),
         {}},
        {"Changed reads the change ticks",
         clash([](Query<Pos&>) {}, [](Query<Entity, Changed<Pos>>) {}),
         {kPos}},
        {"disjoint by Without",
         clash([](Query<Pos&, With<Dead>>) {}, [](Query<Pos&, Without<Dead>>) {}),
         {}},
        {"disjoint by a required term",
         clash([](Query<Pos&, const Dead&>) {}, [](Query<Pos&, Without<Dead>>) {}),
         {}},
        {"resource writer and reader", clash([](ResMut<Score>) {}, [](OptRes<Score>) {}), {kScore}},
        {"presence alone", clash([](ResMut<Score>) {}, [](HasRes<Score>) {}), {}},
        {"two message writers",
         clash([](MessageWriter<Hit>) {}, [](MessageWriter<Hit>) {}),
         {kHits}},
        {"message reader and writer: order free",
         clash([](MessageReader<Hit>) {}, [](MessageWriter<Hit>) {}),
         {}},
        {"the world and a reader", clash([](World&) {}, [](Res<Score>) {}), {"the whole world"}},
        {"the world and commands", clash([](World&) {}, [](Commands) {}), {}},
        {"locals are the system's own", clash([](Local<int>) {}, [](Local<int>) {}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

    // The executor keeps a message's reader and writer apart all the same.
    EXPECT_EQ(
        access_of([](MessageReader<Hit>) {}).conflicts_with(access_of([](MessageWriter<Hit>) {})),
        Names{kHits});
}

// A parameter of one's own, made of others: it reports their access and is handed to the
// system built from them.
struct Scorer {
    using Params = ParamList<Commands, ResMut<Score>, Query<const Pos&>>;
    // The parameters stand in the same order as the types in Params, from which the parts are
    // made.
    Scorer(Commands c, ResMut<Score> s, Query<const Pos&> p)
        : commands(c), score(s), positions(std::move(p)) {}
    // Spawns one Dead per call, not one per position. The spawn goes through commands and so is
    // deferred, and does not touch the world while the query is in use.
    void add_for_each_position() {
        for (const Pos& p : positions) score->points += static_cast<int>(p.x);
        commands.spawn(Dead{});
    }
    Commands commands;
    ResMut<Score> score;
    Query<const Pos&> positions;
};

TEST(Access, ParameterOfOnesOwnComposesItsParts) {
    World w;
    w.insert_resource(Score{});
    w.spawn(Pos{2});
    w.spawn(Pos{3});
    auto sys = make_system([](Scorer scorer) { scorer.add_for_each_position(); });
    // Deferred because of the Commands part alone; the resource and the query contribute the two
    // conflicts checked next.
    EXPECT_TRUE(sys->access().deferred());
    EXPECT_EQ(sys->access().order_conflicts_with(access_of([](Res<Score>) {})), Names{kScore});
    EXPECT_EQ(sys->access().order_conflicts_with(access_of([](Query<Pos&>) {})), Names{kPos});
    ASSERT_TRUE(w.run_system(w.register_system_box(sys)));
    // The positions 2 and 3 add up to 5. The deferred spawn has also been applied by the time
    // run_system returns, so the count below sees it.
    EXPECT_EQ(w.resource<Score>()->points, 5);
    EXPECT_EQ(Query<const Dead&>(w).count(), 1u);

    // Without its resource it is not made, and the system is skipped.
    World bare;
    auto r = bare.run_system(bare.register_system_box(make_system([](Scorer) {})));
    EXPECT_FALSE(r);
}

}  // namespace
