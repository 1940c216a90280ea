#include "front/usage.hpp"

#include <unistd.h>

#include "stream/output_stream.hpp"

namespace nubo {

int print_usage() { return write_all(STDOUT_FILENO, USAGE_TEXT.data(), USAGE_TEXT.size()); }

}  // namespace nubo
