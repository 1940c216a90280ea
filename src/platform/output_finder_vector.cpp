// The vector finder at the instruction set the build targets, on every
// processor.
#include "platform/output_finder.hpp"
#include "platform/output_lanes.hpp"

namespace nubo {

bool has_vector_output_finder() { return HAS_OUTPUT_LANES; }

std::uint32_t find_outputs(const OutputKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* outputs,
                           bool vector) {
    return vector ? find_outputs_in_lanes<OutputLanes4>(keys, state, count, outputs)
                  : find_outputs_scalar(keys, state, count, outputs);
}

}  // namespace nubo
