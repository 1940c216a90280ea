#include "lines/line_plan.hpp"

#include "generator/columns.hpp"

namespace nubo {

LinePlan direct_plan(const RunRequest& request) { return LinePlan{&request, {}, MAX_LINE_CHARS}; }

LinePlan tabulated_plan(const RunRequest& request, std::size_t slot_size, int threads, char* storage,
                        bool vector_entries) {
    LinePlan plan = direct_plan(request);
    // A text that does not fit its slot leaves the plan drawing directly:
    // the same bytes, so this is no error, and a debug build must not stop.
    if (build_text_tables(request, slot_size, threads, storage, plan.tables)) {
        plan.max_line = plan.tables.max_line;
        plan.vector_entries = vector_entries;
    }
    return plan;
}

}  // namespace nubo
