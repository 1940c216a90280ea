// Blocks of lines made side by side by worker threads and written in order:
// the generator can jump to the start of any block, so the table is byte for
// byte the one a single thread writes.
#pragma once

#include <cstdint>

#include "generator/object_lines.hpp"
#include "generator/output_stream.hpp"

namespace nubo {

// No more workers than this: beyond it the writer, not the formatting, sets
// the pace, and memory stays within a few MiB whatever the machine.
inline constexpr int MAX_WORKERS = 8;

// The workers' buffers share this much memory: two buffers each, so that a
// worker formats one block while the other is being written. Fewer workers
// get larger blocks, since every hand-over between threads costs a wake-up
// that a virtual machine may make slow; no block is larger than
// MAX_BLOCK_SIZE. A block is as many lines as fit.
inline constexpr std::size_t BLOCK_STORAGE_SIZE = 4 * 1024 * 1024;
inline constexpr std::size_t MAX_BLOCK_SIZE = 1024 * 1024;

// Blocks reach the file descriptor in writes of at most this size: the size
// of a default pipe, so that a reader gets going at once.
inline constexpr std::size_t WRITE_CHUNK_SIZE = 64 * 1024;

// Returns the number of processors this process may run on, at least 1.
int available_processors();

// Returns the number of workers for count objects with plan, at most
// max_workers: 0 when there are too few blocks to share out.
int worker_count(const LinePlan& plan, std::int64_t count, int max_workers);

// Writes count objects' lines, starting from source, to out with workers
// threads, 2 <= workers <= MAX_WORKERS, and advances source past them. Stops
// early once a write fails. Returns 0, or the errno of the failed write; a
// thread that cannot be started leaves its share to the others.
int write_lines_in_parallel(const LinePlan& plan, RandomSource& source, std::int64_t count, int workers,
                            OutputStream& out);

}  // namespace nubo
