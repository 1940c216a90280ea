#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "lines/text_table.hpp"
#include "platform/entry_finder.hpp"
#include "platform/newline.hpp"
#include "platform/stack.hpp"
#include "platform/threads.hpp"
#include "run/carry_out.hpp"
#include "run/cost_model.hpp"
#include "run/run_plan.hpp"

namespace nubo {

// How GoogleTest shows means that differ (found beside Means by its name).
void PrintTo(const Means& means, std::ostream* out) {
    *out << "{tables " << means.text_tables << ", fill threads " << means.fill_threads << ", workers "
         << means.workers << "}";
}

namespace {

// The standard workload's ranges: about 32 thousand table entries.
RunRequest workload(std::int64_t count) {
    return {count, {{{0, 100}, {0, 100}, {0, 100}, {-10, 10}, {-10, 10}, {-10, 10}, {1, 200}}}};
}

enum class Kind { direct, direct_on_workers, tables, tables_on_workers };

Kind kind_of(const RunPlan& plan) {
    if (plan.means.text_tables) return plan.means.workers >= 2 ? Kind::tables_on_workers : Kind::tables;
    return plan.means.workers >= 2 ? Kind::direct_on_workers : Kind::direct;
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
        EXPECT_LE(plan.means.workers, c.processors);
    }
}

TEST(RunPlan, TablesOnlyWhereAllowed) {
    for (const std::int64_t count : {std::int64_t{1000}, std::int64_t{1000000}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(plan_run(workload(count), {.max_threads = 8, .text_tables = false}).means.text_tables);
    }
}

// A range of few grid points has a short table, which pays far sooner than
// the workload's.
TEST(RunPlan, FewerEntriesPaySooner) {
    RunRequest unit = workload(2000);
    unit.ranges.fill({0, 1});
    ASSERT_LT(table_entries(unit), table_entries(workload(2000)) / 100);
    EXPECT_TRUE(plan_run(unit, {.max_threads = 1}).means.text_tables);
    EXPECT_FALSE(plan_run(workload(2000), {.max_threads = 1}).means.text_tables);
}

// Asked for every means, a run gets them whatever its count, so that each way
// of making lines can be tested on small tables.
TEST(RunPlan, EveryMeansWhenNotChoosingTheCheapest) {
    const RunPlan plan = plan_run(workload(5), {.max_threads = 4, .cheapest = false});
    EXPECT_EQ(plan.means, (Means{.text_tables = true, .fill_threads = 4, .workers = 4}));
    EXPECT_EQ(plan_run(workload(5), {.max_threads = 1, .cheapest = false}).means, (Means{true, 1, 0}));
}

TEST(RunPlan, NothingToPlanWithoutObjectsOrWithANonFiniteBound) {
    RunRequest bad = workload(1000000);
    bad.ranges[3].hi = std::numeric_limits<float>::infinity();
    for (const RunRequest& request : {workload(0), workload(-3), bad}) {
        EXPECT_EQ(plan_run(request, {.max_threads = 8}).means, Means{});
    }
}

// More objects never cost less, whatever the plan.
TEST(RunPlan, EstimatesGrowWithTheCount) {
    const Means cases[] = {{false, 1, 0}, {false, 1, 8}, {true, 1, 0}, {true, 8, 0}, {true, 8, 8}};
    for (const Means& means : cases) {
        double previous = 0;
        for (std::int64_t count = 1; count <= 100000000; count *= 10) {
            const double ns = estimated_ns({count, 31903, 8}, means);
            EXPECT_GT(ns, previous) << count;
            previous = ns;
        }
    }
}

// The plan is the whole decision: compared as a value, field by field.
TEST(RunPlan, PlansAreWholeValues) {
    RunPlan expected;
    expected.count = 1000000;
    expected.means = {.text_tables = true, .fill_threads = 4, .workers = 4};
    // The workload's texts fit small slots, but for the mass column's with a
    // CR LF line end ("1.000000e+00 \t4\r\n" is 17 bytes).
    expected.slot_size = NEWLINE.size() == 2 ? LARGE_SLOT_SIZE : SMALL_SLOT_SIZE;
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
    without_tables.means.workers = 4;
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
        EXPECT_EQ(every.means.fill_threads, expected);
        EXPECT_EQ(every.means.workers, expected >= 2 ? expected : 0);
        for (const int processors : {1, 8}) {
            const RunPlan cheapest = plan_run(workload(100000000), {.max_threads = std::min(asked, processors)});
            EXPECT_GE(cheapest.means.fill_threads, 1);
            EXPECT_LE(cheapest.means.fill_threads, std::clamp(std::min(asked, processors), 1, MAX_THREADS));
            EXPECT_LE(cheapest.means.workers, std::clamp(std::min(asked, processors), 1, MAX_THREADS));
        }
    }
    EXPECT_FALSE(plan_run(workload(1000000), {.max_threads = 4, .vector_entries = false}).vector_entries);
    EXPECT_EQ(plan_run(workload(1000000), {.max_threads = 4, .workers = false}).means.workers, 0);
    EXPECT_EQ(plan_run(workload(1000000), {.max_threads = 4, .workers = false, .cheapest = false}).means.workers, 0);
    // One object is never handed to a worker.
    EXPECT_EQ(plan_run(workload(1), {.max_threads = 4, .cheapest = false}).means.workers, 0);
}

// What a fake mapper was asked for, and which sizes it grants. What it
// grants stands for mapped memory and is never touched: nothing is carried
// out.
struct MapperLog {
    std::size_t asked[8];
    int asks;
    bool grant_tables;
    bool grant_blocks;
};
MapperLog mapper;
char granted_memory;

void* fake_map(std::size_t size) {
    if (mapper.asks < static_cast<int>(std::size(mapper.asked))) mapper.asked[mapper.asks] = size;
    ++mapper.asks;
    const bool granted = size == TABLE_STORAGE_SIZE ? mapper.grant_tables : mapper.grant_blocks;
    return granted ? &granted_memory : nullptr;
}

// Refused memory is given up one means at a time, and each refusal plans
// the run again: here the tables are refused, then the blocks that the
// plan without tables turns to, which leaves the plan that needs nothing.
TEST(PlanWithinMemory, EveryRefusalPlansTheRunAgain) {
    const RunRequest request = workload(100000);
    const RunSettings settings{.max_threads = 2};
    // The case needs costs that make tables pay alone on two processors and
    // workers pay once there are no tables.
    ASSERT_EQ(plan_run(request, settings).means, (Means{true, 2, 0}));
    ASSERT_EQ(plan_run(request, {.max_threads = 2, .text_tables = false}).means, (Means{false, 1, 2}));

    mapper = {};
    const FittedPlan fitted = plan_within_memory(request, settings, {}, fake_map);
    ASSERT_EQ(mapper.asks, 2);
    EXPECT_EQ(mapper.asked[0], TABLE_STORAGE_SIZE);
    EXPECT_EQ(mapper.asked[1], BLOCK_STORAGE_SIZE);
    RunPlan needs_nothing;
    needs_nothing.count = request.count;
    EXPECT_EQ(fitted.plan, needs_nothing);
    EXPECT_EQ(fitted.workspace.tables, nullptr);
    EXPECT_EQ(fitted.workspace.blocks, nullptr);
}

// Only what the plan uses and the workspace lacks is asked for, a granted
// part is kept, and a refused one costs only its own means.
TEST(PlanWithinMemory, OnlyWhatIsMissingIsAskedFor) {
    char held = 0;  // stands for memory the caller mapped
    struct Case {
        const char* what;
        std::int64_t count;
        int threads;
        Workspace workspace;
        bool grant_tables, grant_blocks;
        int asks;
        Means expected;
        Workspace expected_workspace;
    };
    const Case cases[] = {
        {"a short run needs nothing", 10, 8, {}, false, false, 0, {false, 1, 0}, {}},
        {"tables granted", 100000, 1, {}, true, true, 1, {true, 1, 0}, {&granted_memory, nullptr}},
        {"tables already held", 100000, 1, {&held, nullptr}, false, false, 0, {true, 1, 0}, {&held, nullptr}},
        {"both granted", 1000000, 8, {}, true, true, 2, {true, 8, 8}, {&granted_memory, &granted_memory}},
        // The tables granted in the first round are kept for the second.
        {"blocks refused", 1000000, 8, {}, true, false, 2, {true, 8, 0}, {&granted_memory, nullptr}},
        {"tables refused", 1000000, 8, {}, false, true, 2, {false, 1, 8}, {nullptr, &granted_memory}},
        {"both refused", 1000000, 8, {}, false, false, 2, {false, 1, 0}, {}},
        {"blocks held, tables refused", 1000000, 8, {nullptr, &held}, false, false, 1, {false, 1, 8},
         {nullptr, &held}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mapper = {};
        mapper.grant_tables = c.grant_tables;
        mapper.grant_blocks = c.grant_blocks;
        const RunRequest request = workload(c.count);
        const FittedPlan fitted = plan_within_memory(request, {.max_threads = c.threads}, c.workspace, fake_map);
        EXPECT_EQ(mapper.asks, c.asks);
        EXPECT_EQ(fitted.plan.means, c.expected);
        EXPECT_EQ(fitted.workspace.tables, c.expected_workspace.tables);
        EXPECT_EQ(fitted.workspace.blocks, c.expected_workspace.blocks);
    }
}

// Threads are started from the main thread: with less than a thread
// start's room left on its stack, a run on any number of processors keeps
// to that thread.
TEST(MachineSettings, ASmallStackStartsNoThreads) {
    struct Case {
        int processors;
        std::size_t stack_room;
        int max_threads;
    };
    const Case cases[] = {
        {8, UNKNOWN_STACK_ROOM, 8},
        {8, THREAD_START_STACK, 8},
        {8, THREAD_START_STACK - 1, 1},
        {2, THREAD_START_STACK - 1, 1},
        {15, 0, 1},
        {2, THREAD_START_STACK, 2},
        {1, 0, 1},
        {1, UNKNOWN_STACK_ROOM, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, " << c.stack_room << " bytes of stack");
        EXPECT_EQ(machine_settings(c.processors, c.stack_room).max_threads, c.max_threads);
    }
}

}  // namespace
}  // namespace nubo
