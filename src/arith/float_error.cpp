#include "arith/float_error.hpp"

#include <cfenv>
#include <cstdlib>
#include <string_view>

#include "nubo/exit_status.hpp"
#include "platform/newline.hpp"
#include "stream/output_stream.hpp"

namespace nubo {
namespace {

// The second report line goes to the error output byte for byte, its CR LF
// included, whatever the platform's newline convention: 30 bytes on
// Windows too, where the first line ends in the system's CR LF.
constexpr std::string_view TERMINATION_LINE = "Abnormal program termination\r\n";

// Returns the name the report prints for kind, such as "Domain".
const char* float_error_name(FloatErrorKind kind) {
    switch (kind) {
        case FloatErrorKind::domain: return "Domain";
        case FloatErrorKind::overflow: return "Overflow";
    }
    return "Unknown";
}

}  // namespace

void setup_float_environment() {
    // glibc's default environment on x86-64 is exactly the one the draw
    // relies on: x87 control word 0x037F (64-bit significands, round to
    // nearest, every exception masked) and MXCSR 0x1F80 (round to nearest, no
    // flush-to-zero); elsewhere it is round to nearest, which is all that
    // double and float need, the software extended type rounding on its own.
    // The exceptions stay masked: the places where an
    // invalid operation or an overflow can occur check their operands
    // explicitly and call fatal_float_error, which keeps the reports exact
    // and needs no signal handler.
    std::fesetenv(FE_DFL_ENV);
}

void fatal_float_error(FloatErrorKind kind) {
    write_error_line({"Floating point error: ", float_error_name(kind), ".", NEWLINE});
    write_error_line({TERMINATION_LINE});
    std::_Exit(static_cast<int>(ExitStatus::float_error));
}

}  // namespace nubo
