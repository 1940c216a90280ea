// nubo_micro: the cost of each piece of a table line, one item per
// iteration, so the time Google Benchmark reports is the time per item.
// These are for seeing where a line's time goes; whether the program as a
// whole is fast is measured by run_benchmarks.py, on whole processes.

#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "generator/draw.hpp"
#include "platform/hardware_extended.hpp"
#include "platform/software_extended.hpp"
#if NUBO_MICRO_BOOST
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif
#include "arith/draw_arithmetic.hpp"
#include "generator/format_number.hpp"
#include "generator/random_source.hpp"
#include "nubo/records.hpp"
#include "lines/copy_lines.hpp"
#include "lines/line_plan.hpp"
#include "lines/text_table.hpp"
#include "lines/workspace.hpp"
#include "platform/entry_finder.hpp"
#include "generator/object_lines.hpp"
#include "platform/memory.hpp"
#include "platform/threads.hpp"

namespace {

using nubo::QuantityRange;

// Ranges of the standard workload's columns, one inside the 15-bit grid and
// one far wider than it (whose values carry many integer digits).
constexpr QuantityRange UNIT_RANGE{0.0f, 1.0f};
constexpr QuantityRange POSITION_RANGE{0.0f, 100.0f};
constexpr QuantityRange VELOCITY_RANGE{-10.0f, 10.0f};
constexpr QuantityRange MASS_RANGE{1.0f, 200.0f};
constexpr QuantityRange WIDE_RANGE{-1e6f, 1e6f};

// Enough values that the formatters see a realistic mix of digit counts and
// signs, few enough to stay in the first-level cache; a power of two so the
// index wraps with a mask.
constexpr std::size_t SAMPLE_SIZE = 4096;

// Returns SAMPLE_SIZE values drawn from range, as a table column holds them.
std::vector<double> drawn_values(QuantityRange range) {
    nubo::RandomSource source = nubo::seed_random(0);
    std::vector<double> values(SAMPLE_SIZE);
    for (double& value : values) value = nubo::draw_in_range(source, range);
    return values;
}

void next_random(benchmark::State& state) {
    nubo::RandomSource source = nubo::seed_random(0);
    for (auto _ : state) benchmark::DoNotOptimize(nubo::next_random(source));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(next_random);

void draw_in_range(benchmark::State& state, QuantityRange range) {
    nubo::RandomSource source = nubo::seed_random(0);
    for (auto _ : state) benchmark::DoNotOptimize(nubo::draw_in_range(source, range));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(draw_in_range, narrow_0_1, UNIT_RANGE);
BENCHMARK_CAPTURE(draw_in_range, wide_pm1e6, WIDE_RANGE);

// The draw's arithmetic in each extended type this build has: the hardware
// x87 unit where the processor has one, the integer type in the form the
// program uses (the compiler's 128-bit integer where it has one) and in
// pairs of 64-bit words, and Boost.Multiprecision, the type the integer one
// replaced, where it is installed. The program uses one of them; this
// shows what the others cost.
// Each value is drawn as a column draws it, from its range's grid made
// ready once. The grid goes through DoNotOptimize on every iteration, as
// the program draws each value of a line from another column's grid:
// otherwise the compiler folds its constant fields into the hardware
// type's operations (which it sees through) and not into the integer
// one's, and the two figures time different work.
template <typename E>
void draw_arithmetic(benchmark::State& state, QuantityRange range) {
    nubo::RandomSource source = nubo::seed_random(0);
    nubo::GridIn<E> grid = nubo::grid_in<E>(range);
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid);
        benchmark::DoNotOptimize(nubo::draw_value_in<E>(nubo::next_random(source), grid));
    }
    state.SetItemsProcessed(state.iterations());
}
#if NUBO_HAS_X87_LONG_DOUBLE
void draw_hardware(benchmark::State& state, QuantityRange range) {
    draw_arithmetic<nubo::HardwareExtended>(state, range);
}
BENCHMARK_CAPTURE(draw_hardware, position_0_100, POSITION_RANGE);
BENCHMARK_CAPTURE(draw_hardware, wide_pm1e6, WIDE_RANGE);
#endif
void draw_integer(benchmark::State& state, QuantityRange range) {
    draw_arithmetic<nubo::SoftwareExtended>(state, range);
}
BENCHMARK_CAPTURE(draw_integer, position_0_100, POSITION_RANGE);
BENCHMARK_CAPTURE(draw_integer, wide_pm1e6, WIDE_RANGE);
void draw_integer_word_pair(benchmark::State& state, QuantityRange range) {
    draw_arithmetic<nubo::IntegerExtended<nubo::WordPair>>(state, range);
}
BENCHMARK_CAPTURE(draw_integer_word_pair, position_0_100, POSITION_RANGE);
BENCHMARK_CAPTURE(draw_integer_word_pair, wide_pm1e6, WIDE_RANGE);
#if NUBO_MICRO_BOOST
}  // namespace

template <>
struct nubo::ExtendedOps<boost::multiprecision::cpp_bin_float_double_extended> {
    using E = boost::multiprecision::cpp_bin_float_double_extended;
    static E truncate(const E& x) { return boost::multiprecision::trunc(x); }
    static bool is_finite(const E& x) { return boost::multiprecision::isfinite(x); }
    static double to_double(const E& x) { return x.convert_to<double>(); }
};

namespace {
void draw_boost(benchmark::State& state, QuantityRange range) {
    draw_arithmetic<boost::multiprecision::cpp_bin_float_double_extended>(state, range);
}
BENCHMARK_CAPTURE(draw_boost, position_0_100, POSITION_RANGE);
BENCHMARK_CAPTURE(draw_boost, wide_pm1e6, WIDE_RANGE);
#endif

void format_fixed(benchmark::State& state, QuantityRange range) {
    const std::vector<double> values = drawn_values(range);
    char text[nubo::MAX_FIXED_CHARS];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nubo::format_fixed(values[i], text));
        benchmark::ClobberMemory();
        i = (i + 1) & (SAMPLE_SIZE - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(format_fixed, position_0_100, POSITION_RANGE);
BENCHMARK_CAPTURE(format_fixed, velocity_pm10, VELOCITY_RANGE);
BENCHMARK_CAPTURE(format_fixed, wide_pm1e6, WIDE_RANGE);

void format_exponent(benchmark::State& state, QuantityRange range) {
    const std::vector<double> values = drawn_values(range);
    char text[nubo::MAX_EXPONENT_CHARS];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nubo::format_exponent(values[i], text));
        benchmark::ClobberMemory();
        i = (i + 1) & (SAMPLE_SIZE - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(format_exponent, mass_1_200, MASS_RANGE);
BENCHMARK_CAPTURE(format_exponent, wide_pm1e6, WIDE_RANGE);

}  // namespace

// The costs that choose a run's plan, per object or per table entry, on the
// standard workload's ranges.
constexpr nubo::RunRequest WORKLOAD{1, {POSITION_RANGE, POSITION_RANGE, POSITION_RANGE, VELOCITY_RANGE,
                                        VELOCITY_RANGE, VELOCITY_RANGE, MASS_RANGE}};
constexpr std::int64_t LINES_PER_ROUND = 256;

void direct_lines(benchmark::State& state) {
    std::vector<char> out(static_cast<std::size_t>(LINES_PER_ROUND) * nubo::MAX_LINE_CHARS);
    nubo::RandomSource source = nubo::seed_random(0);
    for (auto _ : state) benchmark::DoNotOptimize(nubo::write_drawn_lines(WORKLOAD, source, LINES_PER_ROUND, out.data()));
    state.SetItemsProcessed(state.iterations() * LINES_PER_ROUND);
}
BENCHMARK(direct_lines);

void tabulated_lines(benchmark::State& state) {
    char* storage = static_cast<char*>(nubo::map_zeroed(nubo::TABLE_STORAGE_SIZE));
    const nubo::LinePlan plan = nubo::tabulated_plan(WORKLOAD, nubo::table_slot_size(WORKLOAD), 1, storage, nubo::has_vector_entry_finder());
    std::vector<char> out(static_cast<std::size_t>(LINES_PER_ROUND) * plan.max_line + plan.tables.slot_size);
    nubo::RandomSource source = nubo::seed_random(0);
    for (auto _ : state) benchmark::DoNotOptimize(nubo::write_object_lines(plan, source, LINES_PER_ROUND, out.data()));
    state.SetItemsProcessed(state.iterations() * LINES_PER_ROUND);
    nubo::unmap_zeroed(storage, nubo::TABLE_STORAGE_SIZE);
}
BENCHMARK(tabulated_lines);

// Per entry: the tables of the workload, filled on this thread alone.
void build_tables(benchmark::State& state) {
    char* storage = static_cast<char*>(nubo::map_zeroed(nubo::TABLE_STORAGE_SIZE));
    nubo::TextTables tables;
    for (auto _ : state) benchmark::DoNotOptimize(nubo::build_text_tables(WORKLOAD, nubo::table_slot_size(WORKLOAD), 1, storage, tables));
    state.SetItemsProcessed(state.iterations() * nubo::table_entries(WORKLOAD));
    nubo::unmap_zeroed(storage, nubo::TABLE_STORAGE_SIZE);
}
BENCHMARK(build_tables);

// The first touch of a page of fresh working memory, per page.
void touch_pages(benchmark::State& state) {
    constexpr std::size_t size = 1024 * 1024, page = 4096;
    for (auto _ : state) {
        char* memory = static_cast<char*>(nubo::map_zeroed(size));
        for (std::size_t at = 0; at < size; at += page) memory[at] = 1;
        benchmark::DoNotOptimize(memory);
        nubo::unmap_zeroed(memory, size);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size / page));
}
BENCHMARK(touch_pages);

void idle(void*, int) {}

// A group of helper threads started and joined, doing nothing; per thread.
void thread_start_join(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        nubo::ThreadGroup group;
        benchmark::DoNotOptimize(nubo::start_threads(group, 0, threads, idle, nullptr));
        nubo::join_threads(group);
    }
    state.SetItemsProcessed(state.iterations() * threads);
}
BENCHMARK(thread_start_join)->Arg(1)->Arg(2)->Arg(8)->UseRealTime();

BENCHMARK_MAIN();
