// A run's working memory for the tests, mapped as the program maps it,
// and the simplest request to run in it.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "lines/workspace.hpp"
#include "nubo/records.hpp"
#include "platform/memory.hpp"

namespace nubo {

struct MappedWorkspace {
    Workspace workspace;
    MappedWorkspace() {
        workspace.tables = static_cast<char*>(map_zeroed(TABLE_STORAGE_SIZE));
        workspace.blocks = static_cast<char*>(map_zeroed(BLOCK_STORAGE_SIZE));
        EXPECT_NE(workspace.tables, nullptr);
        EXPECT_NE(workspace.blocks, nullptr);
    }
    ~MappedWorkspace() {
        unmap_zeroed(workspace.tables, TABLE_STORAGE_SIZE);
        unmap_zeroed(workspace.blocks, BLOCK_STORAGE_SIZE);
    }
    MappedWorkspace(const MappedWorkspace&) = delete;
    MappedWorkspace& operator=(const MappedWorkspace&) = delete;
};

// One workspace for the whole suite, as a process has one.
inline Workspace shared_workspace() {
    static const MappedWorkspace storage;
    return storage.workspace;
}

// count objects with range in every column.
inline RunRequest all_ranges(std::int64_t count, QuantityRange range) {
    RunRequest request{count, {}};
    request.ranges.fill(range);
    return request;
}

}  // namespace nubo
