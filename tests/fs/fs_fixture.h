// Screen library tests: a memory console installed around each test.
#pragma once

#include "fs/fs.h"
#include "console/console.h"
#include "console/memory_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FsTest : public ::testing::Test {
protected:
    explicit FsTest(int kind = 1) : con(kind) {}
    void SetUp() override {
        FSreset();
        conSetConsole(&con);
        FSdetect();
    }
    void TearDown() override {
        conSetConsole(nullptr);
        FSreset();
    }
    // The whole cell memory, for before/after comparisons.
    std::vector<uint8_t> snapshot() { return {con.cells(), con.cells() + kCellBytes}; }
    // Fills the screen with a pattern of characters and attributes.
    void fillPattern() {
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenCols; ++c) {
                con.cells()[r * 160 + c * 2] = static_cast<uint8_t>('A' + (r + c) % 26);
                con.cells()[r * 160 + c * 2 + 1] = static_cast<uint8_t>(r * 7 + c);
            }
    }
    MemoryConsole con;
};

class FsMonoTest : public FsTest {
protected:
    FsMonoTest() : FsTest(7) {}
};
