// The vector finder at the instruction set the build targets, on every
// processor.
#include "platform/entry_finder.hpp"
#include "platform/entry_lanes.hpp"

namespace nubo {

bool has_vector_entry_finder() { return HAS_ENTRY_LANES; }

std::uint32_t find_entries_at_base(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                   std::uint32_t* entries) {
    return find_entries_in_lanes<EntryLanes4>(keys, state, count, entries);
}

std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector) {
    return vector ? find_entries_at_base(keys, state, count, entries) : find_entries_scalar(keys, state, count, entries);
}

}  // namespace nubo
