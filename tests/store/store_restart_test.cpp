// Store on a server: a server restart amid a run of inserts loses nothing that was reported.
#include "tests/store/store_children.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

using namespace storetest;

namespace {

// Restarts the PostgreSQL test server amid writes and reads the table back through a view to see
// what stayed. One test lets a helper program insert over the restart while this program's own
// connection sits idle; the other cuts a bulk insert inside an open transaction. The restart drops
// every connection to that server, so other tests using it at the same time would be disturbed.
class ServerRestart : public InTempDir {};

TEST_F(ServerRestart, InsertsSurviveAndTheNextOperationReconnects) {
    Backend pg{"Postgres", true};
    if (!pg.available()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    pg.drop("RESTART");
    std::string error;
    auto mine = pg.open(dir(), counters("RESTART"), error);
    ASSERT_TRUE(mine) << error;
    // Negative keys keep this program's records apart from the helper's, which start at 0.
    ASSERT_EQ(mine->insert(counter(-1, "before", 0)), kStoreOk);

    Child c = startHelper({"insert", dir(), "RESTART", "0", "3000"}, pg.database());
    std::string line;
    std::vector<std::string> lines;
    while (lines.size() < 300 && c.line(line)) lines.push_back(line);
    std::string restart = std::string("bash ") + ZKT_PG_SERVER + " restart " + ZKT_PGTEST_DIR;
    ASSERT_EQ(std::system(restart.c_str()), 0);
    for (const std::string& l : c.rest()) lines.push_back(l);
    EXPECT_EQ(c.wait(), 0);

    // This store's connection died in the restart, and the first operation after it says so; the
    // next one, below, reconnects without a new open.
    int rc = mine->insert(counter(-2, "after", 0));
    EXPECT_EQ(rc, kStoreLost);
    EXPECT_NE(mine->lastError().find("was lost"), std::string::npos) << mine->lastError();
    EXPECT_EQ(mine->lastError().find("password="), std::string::npos) << mine->lastError();
    ASSERT_EQ(mine->insert(counter(-3, "again", 0)), kStoreOk) << mine->lastError();

    std::set<long long> stored;
    for (auto& r : pg.view(dir(), "RESTART")->rows("KEYNUM"))
        stored.insert(std::atoll(r[0].c_str()));
    std::vector<long long> reported = reportedKeys(lines);
    EXPECT_EQ(reported.size(), 3000u);
    for (long long k : reported) ASSERT_TRUE(stored.count(k)) << "lost key " << k;
    // Key -2 is left out, as its insert was answered with kStoreLost.
    EXPECT_TRUE(stored.count(-1) && stored.count(-3));
    pg.drop("RESTART");
}

// A restart amid a bulk insert: the transaction fails, and nothing of it stays.
TEST_F(ServerRestart, ABulkInsertCutByARestartLeavesNothing) {
    Backend pg{"Postgres", true};
    if (!pg.available()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    pg.drop("RESTARTBULK");
    std::string error;
    auto mine = pg.open(dir(), counters("RESTARTBULK"), error);
    ASSERT_TRUE(mine) << error;
    ASSERT_EQ(mine->insert(counter(-1, "before", 0)), kStoreOk);
    ASSERT_EQ(mine->begin(), kStoreOk);
    long long refused = 0;
    int rc = kStoreOk;
    for (int k = 0; k < 30000 && rc == kStoreOk; ++k) {
        if (k == 15000) { // some parts moved into the table, one under way
            std::string restart =
                std::string("bash ") + ZKT_PG_SERVER + " restart " + ZKT_PGTEST_DIR;
            ASSERT_EQ(std::system(restart.c_str()), 0);
        }
        // Tags begin at 1, so refused staying 0 means that no record was refused.
        rc = mine->bulkInsert(counter(k, "bulk", k), k + 1, refused);
    }
    // If no bulkInsert() reported the loss, bulkEnd() has to.
    if (rc == kStoreOk) rc = mine->bulkEnd(refused);
    EXPECT_EQ(rc, kStoreLost) << mine->lastError();
    EXPECT_EQ(refused, 0);
    EXPECT_NE(mine->commit(), kStoreOk);
    std::vector<std::vector<std::string>> stored = pg.view(dir(), "RESTARTBULK")->rows("KEYNUM");
    // Only key -1 stays, because it was inserted before begin().
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "-1");
    ASSERT_EQ(mine->insert(counter(-2, "after", 0)), kStoreOk) << mine->lastError();
    pg.drop("RESTARTBULK");
}

} // namespace
