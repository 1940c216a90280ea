#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "lines/text_table.hpp"
#include "platform/entry_finder.hpp"
#include "platform/newline.hpp"
#include "platform/threads.hpp"
#include "run/carry_out.hpp"
#include "run/cost_model.hpp"
#include "run/run_plan.hpp"

namespace nubo {
namespace {

// The standard workload's ranges: about 32 thousand table entries.
RunRequest workload(std::int64_t count) {
    return {count, {{{0, 100}, {0, 100}, {0, 100}, {-10, 10}, {-10, 10}, {-10, 10}, {1, 200}}}};
}

enum class Kind { direct, direct_on_workers, tables, tables_on_workers };

Kind kind_of(const RunPlan& plan) {
    if (plan.text_tables) return plan.workers >= 2 ? Kind::tables_on_workers : Kind::tables;
    return plan.workers >= 2 ? Kind::direct_on_workers : Kind::direct;
}

// The choices that the measured costs must lead to, far from any break-even
// count: a short run starts no thread and builds no table, whatever the
// machine; a long one copies from tables, on workers where there are
// processors for them.
TEST(RunPlan, EachCountGetsTheWayThatPaysForItself) {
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
        const RunPlan plan = plan_run(request, {.max_threads = c.processors});
        EXPECT_EQ(kind_of(plan), c.expected);
        EXPECT_LE(plan.workers, c.processors);
    }
}

TEST(RunPlan, TablesOnlyWhereAllowed) {
    for (const std::int64_t count : {std::int64_t{1000}, std::int64_t{1000000}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(plan_run(workload(count), {.max_threads = 8, .text_tables = false}).text_tables);
    }
}

// A range of few grid points has a short table, which pays far sooner than
// the workload's.
TEST(RunPlan, FewerEntriesPaySooner) {
    RunRequest unit = workload(2000);
    unit.ranges.fill({0, 1});
    ASSERT_LT(table_entries(unit), table_entries(workload(2000)) / 100);
    EXPECT_TRUE(plan_run(unit, {.max_threads = 1}).text_tables);
    EXPECT_FALSE(plan_run(workload(2000), {.max_threads = 1}).text_tables);
}

// Asked for every means, a run gets them whatever its count, so that each way
// of making lines can be tested on small tables.
TEST(RunPlan, EveryMeansWhenNotChoosingTheCheapest) {
    const RunPlan plan = plan_run(workload(5), {.max_threads = 4, .cheapest = false});
    EXPECT_TRUE(plan.text_tables);
    EXPECT_EQ(plan.fill_threads, 4);
    EXPECT_EQ(plan.workers, 4);
    EXPECT_EQ(plan_run(workload(5), {.max_threads = 1, .cheapest = false}).workers, 0);
}

TEST(RunPlan, NothingToPlanWithoutObjectsOrWithANonFiniteBound) {
    RunRequest bad = workload(1000000);
    bad.ranges[3].hi = std::numeric_limits<float>::infinity();
    for (const RunRequest& request : {workload(0), workload(-3), bad}) {
        const RunPlan plan = plan_run(request, {.max_threads = 8});
        EXPECT_FALSE(plan.text_tables);
        EXPECT_EQ(plan.workers, 0);
    }
}

// More objects never cost less, whatever the plan.
TEST(RunPlan, EstimatesGrowWithTheCount) {
    struct Means {
        bool text_tables;
        int fill_threads;
        int workers;
    };
    const Means cases[] = {{false, 1, 0}, {false, 1, 8}, {true, 1, 0}, {true, 8, 0}, {true, 8, 8}};
    for (const Means& means : cases) {
        RunPlan plan;
        plan.text_tables = means.text_tables;
        plan.fill_threads = means.fill_threads;
        plan.workers = means.workers;
        double previous = 0;
        for (std::int64_t count = 1; count <= 100000000; count *= 10) {
            const double ns = estimated_ns({count, 31903, 8}, plan);
            EXPECT_GT(ns, previous) << count;
            previous = ns;
        }
    }
}

// The plan is the whole decision: compared as a value, field by field.
TEST(RunPlan, PlansAreWholeValues) {
    RunPlan expected;
    expected.count = 1000000;
    expected.text_tables = true;
    // The workload's texts fit small slots, but for the mass column's with a
    // CR LF line end ("1.000000e+00 \t4\r\n" is 17 bytes).
    expected.slot_size = NEWLINE.size() == 2 ? LARGE_SLOT_SIZE : SMALL_SLOT_SIZE;
    expected.fill_threads = 4;
    expected.workers = 4;
    expected.vector_entries = has_vector_entry_finder();
    EXPECT_EQ(plan_run(workload(1000000), {.max_threads = 4, .cheapest = false}), expected);

    // Nothing to do: the plan of no objects, however much is allowed.
    EXPECT_EQ(plan_run(workload(0), {.max_threads = 8, .cheapest = false}), RunPlan{});

    // A non-finite bound: the run ends at that column of the first object,
    // with no tables and no workers to set up for it.
    RunRequest bad = workload(1000000);
    bad.ranges[4].lo = -std::numeric_limits<float>::infinity();
    bad.ranges[6].hi = std::numeric_limits<float>::quiet_NaN();
    RunPlan domain;
    domain.count = 1000000;
    domain.domain_column = 4;
    EXPECT_EQ(plan_run(bad, {.max_threads = 8, .cheapest = false}), domain);

    // Texts too long for any slot: no tables, whether asked for every means
    // or the cheapest, and decided before any memory is mapped.
    RunRequest long_texts = workload(100000000);
    long_texts.ranges[0] = {1e30f, 1e31f};
    RunPlan without_tables;
    without_tables.count = 100000000;
    without_tables.workers = 4;
    EXPECT_EQ(plan_run(long_texts, {.max_threads = 4, .cheapest = false}), without_tables);
    EXPECT_EQ(plan_run(long_texts, {.max_threads = 4}), without_tables);
    RunRequest large_slots = workload(100000000);
    large_slots.ranges[0] = {1e20f, 1e21f};
    EXPECT_EQ(plan_run(large_slots, {.max_threads = 4}).slot_size, LARGE_SLOT_SIZE);
}

// However many threads are asked for, a plan keeps within 1 and
// MAX_THREADS, the one limit, and the vector finder only where allowed.
TEST(RunPlan, SettingsLimitsAreKept) {
    for (const int asked : {-5, 0, 1, 2, MAX_THREADS, MAX_THREADS + 1, 1000}) {
        SCOPED_TRACE(asked);
        const int expected = std::clamp(asked, 1, MAX_THREADS);
        const RunPlan every = plan_run(workload(1000), {.max_threads = asked, .cheapest = false});
        EXPECT_EQ(every.fill_threads, expected);
        EXPECT_EQ(every.workers, expected >= 2 ? expected : 0);
        for (const int processors : {1, 8}) {
            const RunPlan cheapest = plan_run(workload(100000000), {.max_threads = std::min(asked, processors)});
            EXPECT_GE(cheapest.fill_threads, 1);
            EXPECT_LE(cheapest.fill_threads, std::clamp(std::min(asked, processors), 1, MAX_THREADS));
            EXPECT_LE(cheapest.workers, std::clamp(std::min(asked, processors), 1, MAX_THREADS));
        }
    }
    EXPECT_FALSE(plan_run(workload(1000000), {.max_threads = 4, .vector_entries = false}).vector_entries);
    EXPECT_EQ(plan_run(workload(1000000), {.max_threads = 4, .workers = false}).workers, 0);
    EXPECT_EQ(plan_run(workload(1000000), {.max_threads = 4, .workers = false, .cheapest = false}).workers, 0);
    // One object is never handed to a worker.
    EXPECT_EQ(plan_run(workload(1), {.max_threads = 4, .cheapest = false}).workers, 0);
}

// A plan whose memory the workspace lacks is made again without the means
// that need it, before the run starts: a workspace with nothing in it gives
// the plan that needs nothing.
TEST(RunPlan, APlanThatCannotHaveItsMemoryIsMadeAgain) {
    const RunRequest request = workload(1000000);
    const RunSettings settings{.max_threads = 8};
    const RunPlan full = plan_run(request, settings);
    ASSERT_TRUE(full.text_tables);
    ASSERT_GE(full.workers, 2);
    char memory = 0;  // stands for mapped memory; never touched by planning
    struct Case {
        const char* what;
        Workspace workspace;
    };
    const Case cases[] = {
        {"nothing", {nullptr, nullptr}},
        {"no tables", {nullptr, &memory}},
        {"no blocks", {&memory, nullptr}},
        {"everything", {&memory, &memory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunSettings possible = within_workspace(settings, c.workspace);
        RunSettings expected_settings = settings;
        expected_settings.text_tables = c.workspace.tables != nullptr;
        expected_settings.workers = c.workspace.blocks != nullptr;
        const RunPlan plan = plan_run(request, possible);
        EXPECT_EQ(plan, plan_run(request, expected_settings));
        EXPECT_TRUE(has_memory(plan, c.workspace));
    }
    const RunPlan bare = plan_run(request, within_workspace(settings, {}));
    RunPlan needs_nothing;
    needs_nothing.count = request.count;
    EXPECT_EQ(bare, needs_nothing);
    EXPECT_FALSE(has_memory(full, {}));
}

}  // namespace
}  // namespace nubo
