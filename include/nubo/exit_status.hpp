// The process's exit statuses, named once.
#pragma once

namespace nubo {

enum class ExitStatus : int {
    // The table was written in full, or the usage text was shown.
    success = 0,
    // Standard output refused a write; the table is incomplete.
    write_error = 1,
    // An invalid operation or an overflow ended the run.
    float_error = 3,
};

}  // namespace nubo
