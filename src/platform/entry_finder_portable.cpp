// No vector finder: the scalar loop everywhere.
#include "platform/entry_finder.hpp"

namespace nubo {

bool has_vector_entry_finder() { return false; }

std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool) {
    return find_entries_scalar(keys, state, count, entries);
}

}  // namespace nubo
