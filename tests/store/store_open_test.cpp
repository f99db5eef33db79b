// SQLite store: opening a data file while another program holds its write lock.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace storetest;

namespace {

class OpenWhileWriting : public InTempDir {
protected:
    std::unique_ptr<Store> open(const StoreSchema& schema, std::string& error) {
        if (storeConfigure(nullptr, error)) return nullptr;
        return storeOpen(dir() + "/" + schema.table, schema, error);
    }
    std::string file() { return dir() + "/CUST.DB"; }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file that is as the design wants it is only read by the open: another
// program inside a transaction does not hold it up, and its writes are not
// seen before they are committed.
TEST_F(OpenWhileWriting, AnUpToDateFileOpensAndReads) {
    std::string error;
    {
        auto s = open(customers("CUST"), error);
        ASSERT_TRUE(s) << error;
        ASSERT_EQ(s->insert(customer("A10", 25, 0, 0, "Alice")), kStoreOk);
    }
    SqliteView writer(file(), "CUST");
    ASSERT_TRUE(writer.holdLock());
    ASSERT_TRUE(writer.exec("INSERT INTO CUST(CODE, NAME) VALUES ('B20', 'Bob')"));
    ScopedEnv wait("ZKT_BUSY_TIMEOUT", "20000");
    auto start = std::chrono::steady_clock::now();
    auto s = open(customers("CUST"), error);
    ASSERT_TRUE(s) << error;
    StoreRow row;
    ASSERT_EQ(s->next(row), kStoreOk) << s->lastError();
    EXPECT_EQ(row[0].text, "A10");
    EXPECT_EQ(s->next(row), kStoreNoSuchRecord);
    EXPECT_LT(secondsSince(start), 10.0); // far below the busy timeout: nothing waited
    writer.exec("COMMIT");
    s->rewind();
    ASSERT_EQ(s->next(row), kStoreOk);
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "B20");
}

} // namespace
