// zkdata on an SQLite data file in which another tool stored values of other kinds.
#include "tests/datatool/data_testing.h"

using namespace datatest;

namespace {

class DataKinds : public ::testing::Test {
protected:
    // zkdata with the given arguments; a run that would not end is stopped.
    RunResult zkdata(const std::string& arguments) {
        return zkttest::runIn(dir.path,
                              "timeout 30 " + quote(zkttest::bin("zkdata")) + " " + arguments);
    }
    void SetUp() override {
        writePartsDesign(dir.str("KINDS"));
        zkttest::writeText(dir.str("none.csv"), "CODE\n"); // makes the data file, no records
        RunResult made = zkdata("import KINDS none.csv");
        ASSERT_EQ(made.status, 0) << made.err;
        std::string sql = "INSERT INTO KINDS (CODE, QTY, NAME) VALUES ('A', 1, 'same'), "
                          "('B', '', 'same'), ('C', x'7a7a', 'same'), ('D', 0.1 + 0.2, 'same'), "
                          "(x'45', 5, 'last');";
        RunResult r = zkttest::runIn(dir.path, "sqlite3 KINDS.DB " + quote(sql));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    TempDir dir;
};

// A BLOB in the key of the first index, and a text, a BLOB and a real in a
// number field: check reads each record once and reports each value.
TEST_F(DataKinds, CheckEndsAndReportsEachValue) {
    RunResult r = zkdata("check KINDS");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "KINDS record CODE=B: QTY: an empty text is not a number\n"
                     "KINDS record CODE=C: QTY: a BLOB of 2 bytes is not a number\n"
                     "KINDS record CODE=D: QTY: 0.30000000000000004 is not a number\n"
                     "KINDS record CODE=E: CODE: a BLOB of 1 bytes is not a text\n"
                     "checked 5 records of KINDS: 4 values in 4 records do not fit the design\n");
    EXPECT_EQ(r.err, "");
}

// Export writes each record once in the engine's order, such values as
// stored: as JSON texts, never as numbers.
TEST_F(DataKinds, ExportEndsWithEachRecordOnce) {
    auto json = [](const std::string& code, const std::string& qty, const std::string& name) {
        return "{\"CODE\":\"" + code + "\",\"QTY\":" + qty +
               ",\"PRICE\":0.00,\"DUE\":\"\",\"NAME\":\"" + name +
               "\",\"FLAGS\":0,\"TINY\":0,\"COUNT\":0,\"TOTAL\":0.0,\"SERIAL\":0}\n";
    };
    RunResult byCode = zkdata("export KINDS --format json");
    ASSERT_EQ(byCode.status, 0) << byCode.err;
    EXPECT_EQ(byCode.out,
              json("A", "1", "same") + json("B", "\"\"", "same") + json("C", "\"zz\"", "same") +
                  json("D", "\"0.30000000000000004\"", "same") + json("E", "5", "last"));
    RunResult byName = zkdata("export KINDS --index BYNAME --format csv");
    ASSERT_EQ(byName.status, 0) << byName.err;
    auto csv = [](const std::string& code, const std::string& qty, const std::string& name) {
        return code + "," + qty + ",0.00,," + name + ",0,0,0,0.0,0\r\n";
    };
    EXPECT_EQ(byName.out, "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n" +
                              csv("E", "5", "last") + csv("D", "0.30000000000000004", "same") +
                              csv("A", "1", "same") + csv("B", "", "same") +
                              csv("C", "zz", "same"));
}

} // namespace
