// Store reliability: programs side by side, a program killed while inserting, a full disk.
#include "tests/store/store_children.h"
#include "tests/store/store_fixture.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <random>
#include <set>

using namespace storetest;

namespace {

// Runs helper programs as child processes against a data file, then reads the records back through
// a separate view and compares them with what the helpers reported. Programs runs on each backend,
// with four helpers writing to one table at once; SqliteFaults uses SQLite files only, where a
// helper is killed or the disk fills up. A child's output is read to its end with rest() before
// wait() collects its exit status, so that no report is missed.
class Programs : public OnBackend {
protected:
    Programs() : OnBackend("P") {}
    // KEYNUM of every stored record, and the sum of N.
    std::set<long long> storedKeys(long long& sumN) {
        std::set<long long> keys;
        sumN = 0;
        for (auto& r : GetParam().view(dir(), table_)->rows("KEYNUM")) {
            keys.insert(std::atoll(r[0].c_str()));
            sumN += std::atoll(r[2].c_str());
        }
        return keys;
    }
    // Four writers take turns on the write lock, each commit synced to the
    // disk: on a busy machine one may wait its turn longer than the default.
    ScopedEnv patient_{"ZKT_BUSY_TIMEOUT", "60000"};
};

TEST_P(Programs, FourInsertingAtOnceLoseNothing) {
    std::vector<Child> children;
    // The start keys lie 100000 apart and each helper inserts 250, so no keys collide and 4 x 250
    // = 1000 are expected.
    for (int p = 0; p < 4; ++p)
        children.push_back(startHelper({"insert", dir(), table_, std::to_string(p * 100000), "250"},
                                       GetParam().database()));
    std::set<long long> reported;
    for (Child& c : children) {
        for (long long k : reportedKeys(c.rest())) reported.insert(k);
        EXPECT_EQ(c.wait(), 0);
    }
    EXPECT_EQ(reported.size(), 1000u);
    long long sumN = 0;
    EXPECT_EQ(storedKeys(sumN), reported);
}

TEST_P(Programs, FourAmendingAtOnceNeverOverwriteEachOther) {
    {
        std::string error;
        auto s = GetParam().open(dir(), counters(table_), error);
        ASSERT_TRUE(s) << error;
        // N starts at 0, so that the final sum of N counts the amends that took effect.
        for (int k = 0; k < 10; ++k) ASSERT_EQ(s->insert(counter(k, "first", 0)), kStoreOk);
    }
    std::vector<Child> children;
    for (int p = 1; p <= 4; ++p)
        children.push_back(
            startHelper({"mixed", dir(), table_, std::to_string(p * 1000), "200", "10"},
                        GetParam().database()));
    long long amended = 0, changed = 0;
    for (Child& c : children) {
        for (const std::string& l : c.rest()) {
            long long a = 0, ch = 0;
            ASSERT_EQ(std::sscanf(l.c_str(), "amended %lld changed %lld", &a, &ch), 2) << l;
            amended += a;
            changed += ch;
        }
        EXPECT_EQ(c.wait(), 0);
    }
    long long sumN = 0;
    // The 10 records above plus 4 x 200 from the helpers.
    EXPECT_EQ(storedKeys(sumN).size(), 810u);
    // An amend overwritten by another would leave the sum below the number reported.
    EXPECT_EQ(sumN, amended) << changed << " amends were refused";
    EXPECT_GT(amended, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, Programs, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& i) { return i.param.name; });

class SqliteFaults : public InTempDir {};

TEST_F(SqliteFaults, KilledWhileInsertingKeepsEveryReportedInsert) {
    std::mt19937 random(7);
    std::set<long long> reported;
    for (int round = 0; round < 6; ++round) {
        // Each round has a key range of its own, and a million inserts are far more than the
        // helper is meant to finish before the kill.
        Child c = startHelper(
            {"insert", dir(), "KILLED", std::to_string(round * 1000000), "1000000"}, "");
        std::string line;
        std::vector<std::string> lines;
        size_t wanted = 20 + random() % 400;
        while (lines.size() < wanted && c.line(line)) lines.push_back(line);
        ASSERT_EQ(lines.size(), wanted) << "the helper stopped early";
        kill(c.pid, SIGKILL);
        for (const std::string& l : c.rest()) lines.push_back(l); // reported before it died
        for (long long k : reportedKeys(lines)) reported.insert(k);
        EXPECT_EQ(c.wait(), -1);
        SqliteView view(dir() + "/KILLED.DB", "KILLED");
        ASSERT_TRUE(view.sound()) << "round " << round;
        std::set<long long> stored;
        for (auto& r : view.rows("KEYNUM")) stored.insert(std::atoll(r[0].c_str()));
        // Checked one way only: the kill may fall between storing a key and reporting it. Keys of
        // earlier rounds are checked again, as the file is kept.
        for (long long k : reported) ASSERT_TRUE(stored.count(k)) << "lost key " << k;
    }
}

TEST_F(SqliteFaults, FullDiskIsReportedAndKeepsEarlierRecords) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs to fill needs root";
    std::string disk = dir() + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=400k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // A failed ASSERT returns at once, so a destructor does the unmounting. It is declared before
    // the store and so runs after the store has closed; a file still open would keep the file
    // system busy.
    struct Unmount {
        std::string path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{disk};
    StoreSchema schema = counters("FULL");
    schema.fields[1].size = 200;
    long long inserted = 0;
    int rc = kStoreOk;
    std::string error, message;
    {
        auto s = storeOpen(disk + "/FULL", schema, error);
        ASSERT_TRUE(s) << error;
        // 200 characters x 100000 records is about 20 MB against 400k, so the disk fills long
        // before the limit.
        while (inserted < 100000 &&
               (rc = s->insert(counter(inserted, std::string(200, 'x'), 0))) == kStoreOk)
            ++inserted;
        message = s->lastError();
    }
    std::set<long long> stored;
    for (auto& r : SqliteView(disk + "/FULL.DB", "FULL").rows("KEYNUM"))
        stored.insert(std::atoll(r[0].c_str()));
    EXPECT_EQ(rc, kStoreFull) << message;
    EXPECT_NE(message.find("data file FULL: the disk is full"), std::string::npos) << message;
    EXPECT_GT(inserted, 10);
    // Equal counts mean that the failed insert left no record and the earlier ones remain.
    EXPECT_EQ(static_cast<long long>(stored.size()), inserted);
}

} // namespace
