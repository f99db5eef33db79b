// Store tests: a test run once per store, in a directory and with a table of its own.
#pragma once

#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace storetest {

// The table is named after the test with `prefix` before it, and dropped
// before and after; without the test server the server's run is skipped.
class OnBackend : public InTempDir, public ::testing::WithParamInterface<Backend> {
protected:
    explicit OnBackend(const char* prefix) : prefix_(prefix) {}
    void SetUp() override {
        InTempDir::SetUp();
        if (!GetParam().available())
            GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose pgserver "
                            "fixture starts one";
        table_ = prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        table_ = table_.substr(0, table_.find('/'));
        GetParam().drop(table_);
    }
    void TearDown() override {
        GetParam().drop(table_);
        InTempDir::TearDown();
    }
    std::string prefix_, table_;
};

} // namespace storetest
