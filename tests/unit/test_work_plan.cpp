#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "fast/cluster.hpp"
#include "fast/text_table.hpp"
#include "fast/work_plan.hpp"

namespace nubo {
namespace {

// The standard workload's ranges: about 32 thousand table entries.
RunRequest workload(std::int64_t count) {
    return {count, {{{0, 100}, {0, 100}, {0, 100}, {-10, 10}, {-10, 10}, {-10, 10}, {1, 200}}}};
}

enum class Kind { direct, direct_on_workers, tables, tables_on_workers };

Kind kind_of(const WorkPlan& plan) {
    if (plan.text_tables) return plan.workers >= 2 ? Kind::tables_on_workers : Kind::tables;
    return plan.workers >= 2 ? Kind::direct_on_workers : Kind::direct;
}

// The choices that the measured costs must lead to, far from any break-even
// count: a short run starts no thread and builds no table, whatever the
// machine; a long one copies from tables, on workers where there are
// processors for them.
TEST(WorkPlan, EachCountGetsTheWayThatPaysForItself) {
    struct Case {
        std::int64_t count;
        int processors;
        Kind expected;
    };
    const Case cases[] = {
        {1, 15, Kind::direct},
        {10, 15, Kind::direct},
        {100, 15, Kind::direct},
        {100, 2, Kind::direct},
        {300, 1, Kind::direct},
        {3000, 1, Kind::direct},
        {3000, 8, Kind::direct_on_workers},
        {100000, 1, Kind::tables},
        {1000000, 1, Kind::tables},
        {1000000, 2, Kind::tables_on_workers},
        {1000000, 8, Kind::tables_on_workers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " objects on " << c.processors << " processors");
        const RunRequest request = workload(c.count);
        const WorkPlan plan = plan_work(request, {c.processors, true, true, true});
        EXPECT_EQ(kind_of(plan), c.expected);
        EXPECT_LE(plan.workers, c.processors);
    }
}

TEST(WorkPlan, TablesOnlyWhereAllowed) {
    for (const std::int64_t count : {std::int64_t{1000}, std::int64_t{1000000}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(plan_work(workload(count), {8, false, true, true}).text_tables);
    }
}

// A range of few grid points has a short table, which pays far sooner than
// the workload's.
TEST(WorkPlan, FewerEntriesPaySooner) {
    RunRequest unit = workload(2000);
    unit.ranges.fill({0, 1});
    ASSERT_LT(table_entries(unit), table_entries(workload(2000)) / 100);
    EXPECT_TRUE(plan_work(unit, {1, true, true, true}).text_tables);
    EXPECT_FALSE(plan_work(workload(2000), {1, true, true, true}).text_tables);
}

// Asked for every means, a run gets them whatever its count, so that each way
// of making lines can be tested on small tables.
TEST(WorkPlan, EveryMeansWhenNotChoosingTheCheapest) {
    const WorkPlan plan = plan_work(workload(5), {4, true, true, false});
    EXPECT_TRUE(plan.text_tables);
    EXPECT_EQ(plan.fill_threads, 4);
    EXPECT_EQ(plan.workers, 4);
    EXPECT_EQ(plan_work(workload(5), {1, true, true, false}).workers, 0);
}

TEST(WorkPlan, NothingToPlanWithoutObjectsOrWithANonFiniteBound) {
    RunRequest bad = workload(1000000);
    bad.ranges[3].hi = std::numeric_limits<float>::infinity();
    for (const RunRequest& request : {workload(0), workload(-3), bad}) {
        const WorkPlan plan = plan_work(request, {8, true, true, true});
        EXPECT_FALSE(plan.text_tables);
        EXPECT_EQ(plan.workers, 0);
    }
}

// More objects never cost less, whatever the plan.
TEST(WorkPlan, EstimatesGrowWithTheCount) {
    const WorkPlan plans[] = {{false, 1, 0}, {false, 1, 8}, {true, 1, 0}, {true, 8, 0}, {true, 8, 8}};
    for (const WorkPlan& plan : plans) {
        double previous = 0;
        for (std::int64_t count = 1; count <= 100000000; count *= 10) {
            const double ns = estimated_ns({count, 31903, 8}, plan);
            EXPECT_GT(ns, previous) << count;
            previous = ns;
        }
    }
}

}  // namespace
}  // namespace nubo
