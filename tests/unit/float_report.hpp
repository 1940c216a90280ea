// The report of a fatal arithmetic error, as a death test sees it.
#pragma once

#include <string>

#include "platform/newline.hpp"

namespace nubo {

// Returns the regular expression that matches the whole error stream of a
// run ended by the report named name ("Domain", "Overflow"): its line in the
// system's line end, then the raw termination line. GoogleTest on Windows
// reads a child's error stream back in text mode, where each CR LF arrives
// as LF; the bytes themselves are checked there by the end-to-end suite.
inline std::string float_report_pattern(const std::string& name) {
#if defined(_WIN32)
    return "^Floating point error: " + name + "\\.\nAbnormal program termination\n$";
#else
    return "^Floating point error: " + name + "\\." + std::string(NEWLINE) + "Abnormal program termination\r\n$";
#endif
}

}  // namespace nubo
