// The working memory of the machinery that makes lines fast: the text
// tables and the workers' buffers. The run maps it for its plan and hands it
// in. Only the small hand-over state is static (parallel_lines.cpp's
// Pipeline, text_table.cpp's FillJob), kept off a stack a limit may have
// made small, which is why one run at a time may use this layer.
#pragma once

#include <cstddef>

#include "lines/text_table.hpp"
#include "nubo/records.hpp"

namespace nubo {

// The workers' buffers share this much memory: two buffers each, so that a
// worker formats one block while the other is being written.
inline constexpr std::size_t BLOCK_STORAGE_SIZE = 4 * 1024 * 1024;

// Room for every column to have a table of its own with one entry per
// output.
inline constexpr std::size_t TABLE_STORAGE_SIZE = QUANTITY_COUNT * COLUMN_TABLE_SIZE;

struct Workspace {
    char* tables = nullptr;  // TABLE_STORAGE_SIZE bytes, 64-byte aligned; nullptr: no text tables
    char* blocks = nullptr;  // BLOCK_STORAGE_SIZE bytes, 64-byte aligned; nullptr: no worker threads
};

}  // namespace nubo
