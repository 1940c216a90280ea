// How many processors the process may run on.
#pragma once

namespace nubo {

// Returns the number of processors this process may run on, at least 1.
int available_processors();

}  // namespace nubo
