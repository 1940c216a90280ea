// Widening a pipe on an output descriptor.
#pragma once

namespace nubo {

// Grows fd's capacity to size bytes when fd is a smaller pipe. Only speed
// depends on it, so a refusal (a limit for unprivileged users, say) or a
// system without the call leaves fd as it is.
void widen_pipe(int fd, int size);

}  // namespace nubo
