// Transactions through the library: a program's ZKbegin, ZKcommit and ZKrollback on both stores.
#include "tests/store/store_children.h"
#include "tests/store/store_fixture.h"
#include "tests/support/designs.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace storetest;
using namespace testdesign;

namespace {

// Tests transactions from outside: a child program writes to the table and ends in some way, and
// the test then reads what was really committed through a separate view. SetUp writes the design
// the program works from, at the same path that is passed to it as its first argument. The last
// test uses two stores in this process instead, on a table the program has made.
class LibraryTransactions : public OnBackend {
protected:
    LibraryTransactions() : OnBackend("L") {}
    void SetUp() override {
        OnBackend::SetUp();
        // A skip in the base SetUp ends just that function, so without this check the setup would
        // go on with no server.
        if (IsSkipped()) return;
        // The library names the table after the design, in capitals.
        for (char& c : table_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The base class dropped the table under its mixed-case name; the name in capitals may be
        // another table, left over from an earlier run.
        GetParam().drop(table_);
        Design d;
        // These fields have to agree with counters(), with which the last test opens the same
        // table.
        d.fields = {makeField("KEYNUM", "KEYNUM", 'i', 4), makeField("WHO", "WHO", 's', 10),
                    makeField("N", "N", 'i', 4)};
        d.fieldCount = 3;
        d.indexes[0] = makeIndex("BYKEY", {1});
        d.indexCount = 1;
        ASSERT_EQ(writeDesign(d, base()), 0);
    }
    std::string base() const { return dir() + "/" + table_; }
    // Runs the program to its end: its exit status and its output.
    int run(const std::vector<std::string>& args, std::vector<std::string>& out) {
        std::vector<std::string> all{base()};
        all.insert(all.end(), args.begin(), args.end());
        Child c = startProgram(ZKT_TX_PROGRAM, all, GetParam().database());
        // The output is read to its end before the wait, so that the program cannot block on
        // output nobody takes.
        out = c.rest();
        return c.wait();
    }
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> ignored;
        return run(args, ignored);
    }
    // The committed keys as text, in key order.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (auto& r : GetParam().view(dir(), table_)->rows("KEYNUM")) out.push_back(r[0]);
        return out;
    }
};

TEST_P(LibraryTransactions, CommitKeepsAndEverythingElseLeavesNothing) {
    ASSERT_EQ(run({"commit", "1", "2", "3"}), 0);
    EXPECT_EQ(keys(), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(run({"rollback", "4", "5"}), 0);
    ASSERT_EQ(run({"zkexit", "6"}), 0);
    ASSERT_EQ(run({"exit", "7"}), 0);
    // One check covers the three runs above, as any key from 4 to 7 would show here.
    EXPECT_EQ(keys(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_P(LibraryTransactions, AProgramKilledBeforeItsCommitLeavesNothing) {
    Child c =
        startProgram(ZKT_TX_PROGRAM, {base(), "kill", "11", "12", "13"}, GetParam().database());
    std::string line;
    // Without waiting for this line the kill could hit a program that had not yet started its
    // work.
    ASSERT_TRUE(c.line(line));
    ASSERT_EQ(line, "ready");
    // SIGKILL cannot be caught, so no exit handler of the program can undo the work; the store has
    // to. wait() reports such an end as -1.
    kill(c.pid, SIGKILL);
    EXPECT_EQ(c.wait(), -1);
    EXPECT_TRUE(keys().empty());
    // The file is free for the next program.
    ASSERT_EQ(run({"commit", "14"}), 0);
    EXPECT_EQ(keys(), (std::vector<std::string>{"14"}));
}

TEST_P(LibraryTransactions, StepsOutOfTurnAreRefusedWithAMessage) {
    std::vector<std::string> out;
    ASSERT_EQ(run({"nested"}, out), 0);
    ASSERT_EQ(out.size(), 4u);
    const std::string file = "data file " + base() + ": ";
    EXPECT_EQ(out[0], file + "a transaction is already open");
    EXPECT_EQ(out[1], file + "no transaction is open");
    EXPECT_EQ(out[2], file + "no transaction is open");
    // The third result is 0: the refused second begin left the first transaction open, and it
    // could still be committed.
    EXPECT_EQ(out[3], "0 -1 0 -1 -1"); // begin, again, commit, again, rollback
}

// Inside a transaction an amend or delete of a record another program
// changed after it was read is refused as outside one.
TEST_P(LibraryTransactions, WritesInATransactionStillCompareWithWhatWasRead) {
    ASSERT_EQ(run({"commit", "1", "2"}), 0);
    std::string error;
    auto mine = GetParam().open(dir(), counters(table_), error);
    auto theirs = GetParam().open(dir(), counters(table_), error);
    ASSERT_TRUE(mine && theirs) << error;
    mine->useIndex(0);
    theirs->useIndex(0);
    StoreRow one, two, other;
    ASSERT_EQ(mine->find({StoreValue{1, ""}}, one), kStoreOk);
    // Stepping on leaves `mine` on record 2, so the remove() below aims at that record, in the
    // state read here.
    ASSERT_EQ(mine->next(two), kStoreOk);
    for (long long key : {1, 2}) {
        ASSERT_EQ(theirs->find({StoreValue{key, ""}}, other), kStoreOk);
        other[2].number = 10 * key;
        ASSERT_EQ(theirs->update(other), kStoreOk) << theirs->lastError();
    }
    // Begun after the other store's updates, so the comparison has to use what was read before the
    // transaction.
    ASSERT_EQ(mine->begin(), kStoreOk) << mine->lastError();
    two[2].number = 99;
    EXPECT_EQ(mine->update(two), kStoreChanged);
    // The refused update did not refresh what `mine` had read, so the delete is refused as well.
    EXPECT_EQ(mine->remove(), kStoreChanged);
    // Refused writes do not spoil the transaction: it commits, with nothing in it, and the other
    // store's 10 and 20 remain.
    ASSERT_EQ(mine->commit(), kStoreOk) << mine->lastError();
    auto rows = GetParam().view(dir(), table_)->rows("KEYNUM");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "10");
    EXPECT_EQ(rows[1][2], "20");
}

INSTANTIATE_TEST_SUITE_P(Stores, LibraryTransactions, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param.name;
                         });

} // namespace
