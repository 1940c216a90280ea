/*
 * Enlarges a pipe through fcntl and ignores failures.
 */
#include "platform/pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace nubo {

void widen_pipe(int fd, int size) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    // A negative capacity means the query failed; a pipe already large enough is not shrunk.
    if (capacity >= 0 && capacity < size) ::fcntl(fd, F_SETPIPE_SZ, size);
}

}  // namespace nubo
