// Blocks of lines made side by side by worker threads and written in order:
// the generator can jump to the start of any block, so the table is byte for
// byte the one a single thread writes.
#pragma once

#include <cstdint>

#include "lines/line_plan.hpp"
#include "platform/threads.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

// Fewer workers get larger blocks, since every hand-over between threads
// costs a wake-up that a virtual machine may make slow; no block is larger
// than this. A block is as many lines as fit.
inline constexpr std::size_t MAX_BLOCK_SIZE = 1024 * 1024;

// Blocks reach the file descriptor in writes of whole lines, at most this
// size: the size of a default pipe, so that a reader gets going at once.
inline constexpr std::size_t WRITE_CHUNK_SIZE = 64 * 1024;

// A pipe of this capacity lets the writer run a few writes ahead of its
// reader, where the default 64 KiB makes the two take turns at every write.
inline constexpr int LONG_RUN_PIPE_SIZE = 256 * 1024;

// Writes count objects' lines, starting from source, to out with workers
// threads, 2 <= workers <= MAX_THREADS, each block made in blocks
// (BLOCK_STORAGE_SIZE bytes), and advances source past them. Stops early
// once a write fails. Returns 0, or the system's code for the failed write
// (see write_all); a thread that cannot be started leaves its share to the
// writer. One call at a time: the state shared with the workers is static.
int write_lines_in_parallel(const LinePlan& plan, RandomSource& source, std::int64_t count, int workers,
                            char* blocks, OutputStream& out);

}  // namespace nubo
