/*
 * Sends the usage text, joined at compile time, through write_all.
 */
#include "front/usage.hpp"

#include "stream/output_stream.hpp"

namespace nubo {

int print_usage() { return write_all(OUTPUT_FD, USAGE_TEXT.data(), USAGE_TEXT.size()); }

}  // namespace nubo
