// A run's working memory for the tests, mapped as the program maps it.
#pragma once

#include <gtest/gtest.h>

#include "fast/workspace.hpp"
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

}  // namespace nubo
