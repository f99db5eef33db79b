// The reads zkdata relies on in the stores: a read transaction sees one state of the data file,
// and a data file opened only to read is never made.
#include "tests/datatool/data_testing.h"

using namespace datatest;

namespace {

class StoreReads : public DataStoreTest {
protected:
    // Gives each record as code=name, in the order of the first index. useIndex(0) starts the walk
    // afresh, so a reader that has already taken A gets it again.
    std::vector<std::string> readAll(Store& store) {
        std::vector<std::string> out;
        StoreRow row;
        store.useIndex(0);
        while (store.next(row) == kStoreOk) out.push_back(row[0].text + "=" + row[4].text);
        return out;
    }
};

TEST_P(StoreReads, AReadTransactionSeesTheStateOfItsFirstRead) {
    insert({part("A", 0, 0, 0, "a"), part("B", 0, 0, 0, "b")});
    auto reader = open(name), writer = open(name);
    ASSERT_EQ(reader->beginRead(), kStoreOk) << reader->lastError();
    // Transactions do not nest: both calls fail while the read transaction is open, and must leave
    // it open for the reads below.
    EXPECT_EQ(reader->begin(), kStoreError);
    EXPECT_EQ(reader->beginRead(), kStoreError);
    StoreRow row;
    ASSERT_EQ(reader->useIndex(0), kStoreOk);
    // This read must come before the writer's changes, since the state the reader keeps is that of
    // its first read.
    ASSERT_EQ(reader->next(row), kStoreOk);
    // AA sorts between A and B, ahead of where the reader stands, so a leaking insert would turn
    // up in its next walk.
    ASSERT_EQ(writer->insert(part("AA", 0, 0, 0, "new")), kStoreOk) << writer->lastError();
    StoreRow key(1), found;
    key[0].text = "B";
    ASSERT_EQ(writer->useIndex(0), kStoreOk);
    ASSERT_EQ(writer->find(key, found), kStoreOk);
    found[4].text = "changed";
    ASSERT_EQ(writer->update(found), kStoreOk) << writer->lastError();
    EXPECT_EQ(readAll(*reader), (std::vector<std::string>{"A=a", "B=b"}));
    ASSERT_EQ(reader->commit(), kStoreOk) << reader->lastError();
    EXPECT_EQ(readAll(*reader), (std::vector<std::string>{"A=a", "AA=new", "B=changed"}));
}

TEST_P(StoreReads, OpeningToReadMakesNoDataFile) {
    DataDesign design;
    std::string error;
    ASSERT_EQ(dataLoadDesign(dir.str(name), design, error), 0) << error;
    ASSERT_EQ(storeConfigure(database().c_str(), error), 0) << error;
    bool absent = false;
    // No store with absent set and an empty error means that there is no data yet, which is told
    // apart from a failure to open.
    EXPECT_FALSE(storeOpenExisting(dir.str(name), design.schema, absent, error));
    EXPECT_TRUE(absent);
    EXPECT_EQ(error, "");
    insert({part("A", 0, 0, 0, "a")});
    ASSERT_EQ(storeConfigure(database().c_str(), error), 0) << error;
    auto store = storeOpenExisting(dir.str(name), design.schema, absent, error);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(absent);
    EXPECT_EQ(readAll(*store), std::vector<std::string>{"A=a"});
}

// GoogleTest binds parameters to a suite by name, so this derived fixture needs an instantiation
// of its own.
INSTANTIATE_TEST_SUITE_P(Stores, StoreReads, ::testing::ValuesIn(storetest::backends()),
                         backendName);

} // namespace
