/*
 * Writes text straight to the output descriptor, bypassing OutputStream's buffer, so no flush is
 * needed.
 */
#include "front/usage.hpp"

#include "stream/output_stream.hpp"

namespace nubo {

int print_text(std::string_view text) { return write_all(OUTPUT_FD, text.data(), text.size()); }

int print_usage() { return print_text(USAGE_TEXT); }

}  // namespace nubo
