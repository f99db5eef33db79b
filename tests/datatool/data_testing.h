// zkdata tests: a design of every field kind, its data file on either store, and runs of zkdata.
#pragma once

#include "datatool/datatool.h"
#include "tests/store/store_testing.h"
#include "tests/support/designs.h"
#include "tests/support/run.h"
#include "tests/support/test_name.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datatest {

using storetest::Backend;
using zkttest::quote;
using zkttest::RunResult;

// The parts file: every kind of field. CODE s6 (upper case), QTY i2, PRICE
// i4 with 2 places, DUE d4, NAME s20, FLAGS u1, TINY i1, COUNT u2, TOTAL u4
// with 1 place, SERIAL i4; index BYCODE (CODE), BYNAME (NAME, QTY).
inline void writePartsDesign(const std::string& base) {
    using testdesign::makeField;
    using testdesign::makeIndex;
    Design d;
    d.fields = {makeField("CODE", "Code", 's', 6, 'u'),   makeField("QTY", "Qty", 'i', 2),
                makeField("PRICE", "Price", 'i', 4, '2'), makeField("DUE", "Due", 'd', 4),
                makeField("NAME", "Name", 's', 20),       makeField("FLAGS", "Flags", 'u', 1),
                makeField("TINY", "Tiny", 'i', 1),        makeField("COUNT", "Count", 'u', 2),
                makeField("TOTAL", "Total", 'u', 4, '1'), makeField("SERIAL", "Serial", 'i', 4)};
    d.fieldCount = static_cast<int16_t>(d.fields.size());
    d.indexes[0] = makeIndex("BYCODE", {1});
    d.indexes[1] = makeIndex("BYNAME", {5, 2});
    d.indexCount = 2;
    writeDesign(d, base);
}

inline StoreRow part(const std::string& code, long long qty, long long price, long long due,
                     const std::string& name, long long flags = 0) {
    StoreRow r(10);
    r[0].text = code;
    r[1].number = qty;
    r[2].number = price;
    r[3].number = due;
    r[4].text = name;
    r[5].number = flags;
    return r;
}

// A test that runs on one store with a directory of its own, in which the
// design `name` is written; on a server, the table is dropped before and after.
class DataStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void useName(const std::string& table) {
        name = plUpper(table);
        writePartsDesign(dir.str(name));
        GetParam().drop(name);
    }
    void SetUp() override {
        if (!GetParam().available()) GTEST_SKIP() << "no test server";
        useName("ZD" + testInitials().substr(0, 20));
    }
    void TearDown() override {
        if (GetParam().available()) GetParam().drop(name);
    }
    std::string database() const { return GetParam().database(); }

    // Runs zkdata with the given arguments (shell words) on this store.
    RunResult zkdata(const std::string& arguments) const {
        return zkttest::runIn(dir.path, "ZKT_DATABASE=" + quote(database()) + " " +
                                            quote(zkttest::bin("zkdata")) + " " + arguments);
    }
    // Opens the data file `table` (design in the directory) directly.
    std::unique_ptr<Store> open(const std::string& table) const {
        DataDesign design;
        std::string error;
        EXPECT_EQ(dataLoadDesign(dir.str(table), design, error), 0) << error;
        EXPECT_EQ(storeConfigure(database().c_str(), error), 0) << error;
        auto store = storeOpen(dir.str(table), design.schema, error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    void insert(const std::vector<StoreRow>& rows) const {
        auto store = open(name);
        for (const StoreRow& r : rows) ASSERT_EQ(store->insert(r), kStoreOk) << store->lastError();
    }
    // Every record's CODE in insertion order.
    std::vector<std::string> codes(const std::string& table) const {
        std::vector<std::string> out;
        auto store = open(table);
        StoreRow row;
        store->useIndex(-1);
        while (store && store->next(row) == kStoreOk) out.push_back(row[0].text);
        return out;
    }
    std::vector<std::string> codes() const { return codes(name); }
    void write(const std::string& file, const std::string& text) const {
        zkttest::writeText(dir.str(file), text);
    }
    std::string read(const std::string& file) const { return zkttest::readText(dir.str(file)); }

    TempDir dir;
    std::string name;
};

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

// A data file of the parts design in two folders, `here` and `there`, and a
// table of the test's own on the test server: `prefix` and the capitals of
// the test's name. Skipped without the server.
class BetweenStores : public ::testing::Test {
protected:
    explicit BetweenStores(const char* prefix) : table(prefix) {}
    void SetUp() override {
        server = storetest::serverConninfo();
        if (server.empty()) GTEST_SKIP() << "no test server";
        table += testInitials();
        writePartsDesign(here.str(table));
        writePartsDesign(there.str(table));
        Backend{"Postgres", true}.drop(table);
    }
    void TearDown() override {
        if (!server.empty()) Backend{"Postgres", true}.drop(table);
    }
    // zkdata with the arguments in `dir`, on the store `database` names.
    RunResult run(const TempDir& dir, const std::string& database, const std::string& args) {
        return zkttest::runIn(dir.path, "ZKT_DATABASE=" + quote(database) + " " +
                                            quote(zkttest::bin("zkdata")) + " " + args);
    }
    std::string server, table;
    TempDir here, there;
};

} // namespace datatest
