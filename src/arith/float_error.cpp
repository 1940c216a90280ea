#include "arith/float_error.hpp"

#include <cfenv>
#include <cstdlib>
#include <string_view>

#include "nubo/exit_status.hpp"
#include "platform/float_control.hpp"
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
    // The default environment masks every exception and clears the flags;
    // the control settings are then written explicitly, since the default
    // differs between systems: glibc's x87 control word has 64-bit
    // significands, FreeBSD's and the Windows x64 ABI's 53. The exceptions
    // stay masked: the places where an invalid operation or an overflow can
    // occur check their operands explicitly and call fatal_float_error,
    // which keeps the reports exact and needs no signal handler.
    std::fesetenv(FE_DFL_ENV);
    set_float_control();
}

void fatal_float_error(FloatErrorKind kind) {
    write_error_line({"Floating point error: ", float_error_name(kind), ".", NEWLINE});
    write_error_line({TERMINATION_LINE});
    std::_Exit(static_cast<int>(ExitStatus::float_error));
}

}  // namespace nubo
