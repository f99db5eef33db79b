// zkdata import and copy into the test server by its bulk path: the records of SQLite's, a refusal.
#include "tests/datatool/data_testing.h"

#include <cstdio>

using namespace datatest;

namespace {

// Line `n` of a parts file: every field kind, over its range, with texts
// that CSV quotes and that the server's bulk format escapes.
std::string partLine(int n) {
    const char* names[] = {
        "\"a, \"\"quoted\"\"\"", "back\\slash", "M\xC3\xBCller \xE2\x96\x91", "", "\\N", "tail "};
    const char* dues[] = {"2024-02-29", "", "1999-12-31"};
    char line[200];
    std::snprintf(line, sizeof line, "P%05d,%d,%d.%02d,%s,%s,%d,%d,%d,%lld.%d,%lld\n", n,
                  n * 37 % 65536 - 32768, n % 7 ? n : -n, n % 100, dues[n % 3], names[n % 6],
                  n % 256, n % 256 - 128, n * 11 % 65536, 429496729LL - n, n % 10,
                  n % 2 ? 2147483647LL - n : -2147483648LL + n);
    return line;
}

const char kHeader[] = "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\n";

std::string partsFile(int count) {
    std::string out = kHeader;
    for (int n = 0; n < count; ++n) out += partLine(n);
    return out;
}

constexpr int kParts = 4000;

// Imports and copies into the test server next to the same into SQLite.
class DataBulk : public BetweenStores {
protected:
    DataBulk() : BetweenStores("ZDBULK") {}
    // Makes the server's table and gives it a unique index on CODE of
    // another program's making, holding the record OLD.
    void uniqueCodes() {
        zkttest::writeText(there.str("old.csv"), "CODE\nOLD\n");
        ASSERT_EQ(run(there, server, "import " + table + " old.csv").status, 0);
        storetest::PgView view(server, table);
        ASSERT_TRUE(view.exec("CREATE UNIQUE INDEX " + view.name(table + "_code") + " ON " +
                              view.name(table) + "(\"CODE\")"));
    }
    // A copy of `count` records from SQLite to the server, and the exports
    // of both (`hows` their options) the same.
    void copiesTheSource(int count, std::initializer_list<const char*> hows) {
        zkttest::writeText(here.str("p.csv"), partsFile(count));
        ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
        RunResult copy = run(here, "", "copy " + table + " " + quote(server));
        EXPECT_EQ(copy.status, 0) << copy.err;
        std::string n = std::to_string(count);
        EXPECT_EQ(copy.out, "copied " + n + " records of " + table + " to the server: " + n +
                                " in the source, " + n + " in the target\n");
        for (const char* how : hows) {
            RunResult a = run(here, "", "export " + table + how);
            RunResult b = run(there, server, "export " + table + how);
            EXPECT_EQ(b.status, 0) << b.err;
            EXPECT_GT(a.out.size(), size_t(count) * 40);
            EXPECT_TRUE(a.out == b.out) << how;
        }
    }
};

TEST_F(DataBulk, AnImportGivesTheRecordsOfTheSameImportIntoSqlite) {
    zkttest::writeText(here.str("p.csv"), partsFile(kParts));
    RunResult lite = run(here, "", "import " + table + " p.csv");
    ASSERT_EQ(lite.status, 0) << lite.err;
    RunResult pg = run(here, server, "import " + table + " p.csv");
    ASSERT_EQ(pg.status, 0) << pg.err;
    EXPECT_EQ(pg.out, "imported " + std::to_string(kParts) + " records into " + table + "\n");
    for (const char* how : {"", " --index BYNAME", " --format json"}) {
        RunResult a = run(here, "", "export " + table + how);
        RunResult b = run(here, server, "export " + table + how);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_GT(a.out.size(), size_t(kParts) * 40);
        EXPECT_TRUE(a.out == b.out) << how; // not shown: megabytes
    }
}

TEST_F(DataBulk, ACopyGivesTheRecordsOfTheSource) {
    copiesTheSource(kParts, {"", " --index BYNAME"});
}

// A row the server refuses: its line is told, and nothing of the file stays.
TEST_F(DataBulk, ARowTheServerRefusesIsToldByItsLine) {
    uniqueCodes();
    std::string file = partsFile(kParts);
    file += "P00010,1,0,,again,0,0,0,0,0\n"; // line kParts + 2
    file += partLine(kParts);
    zkttest::writeText(there.str("p.csv"), file);
    RunResult r = run(there, server, "import " + table + " p.csv");
    EXPECT_EQ(r.status, 1);
    std::string line = std::to_string(kParts + 2);
    EXPECT_EQ(r.err.rfind("p.csv:" + line + ": data file " + table + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("duplicate key"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("p.csv: the import stopped; nothing was imported into " + table + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(run(there, server, "export " + table + " --format json").out,
              "{\"CODE\":\"OLD\",\"QTY\":0,\"PRICE\":0.00,\"DUE\":\"\",\"NAME\":\"\",\"FLAGS\":0,"
              "\"TINY\":0,\"COUNT\":0,\"TOTAL\":0.0,\"SERIAL\":0}\n");
}

// A record of a copy that the server refuses is told by its number.
TEST_F(DataBulk, ARecordOfACopyTheServerRefusesIsToldByItsNumber) {
    uniqueCodes();
    zkttest::writeText(here.str("p.csv"), partsFile(300) + "OLD,0,0,,,0,0,0,0,0\n");
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    RunResult r = run(here, "", "copy " + table + " " + quote(server) + " --append");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(table + " record 301: data file " + table + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("duplicate key"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run(there, server, "export " + table).out,
              std::string(kHeader).insert(sizeof kHeader - 2, "\r") +
                  "OLD,0,0.00,,,0,0,0,0.0,0\r\n");
}

// Enough records for the later parts of a load to go straight into the table.
constexpr int kStraight = 12000;

TEST_F(DataBulk, ALargeCopyGivesTheRecordsOfTheSource) {
    copiesTheSource(kStraight, {"", " --index BYNAME", " --format json"});
}

// Refused among the records that go straight into the table: still told by
// its number, and nothing stays.
TEST_F(DataBulk, ARecordRefusedLateInALargeCopyIsToldByItsNumber) {
    uniqueCodes();
    std::string file = partsFile(kStraight - 1000) + "OLD,0,0,,,0,0,0,0,0\n";
    for (int n = kStraight - 1000; n < kStraight; ++n) file += partLine(n);
    zkttest::writeText(here.str("p.csv"), file);
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    RunResult r = run(here, "", "copy " + table + " " + quote(server) + " --append");
    EXPECT_EQ(r.status, 1);
    std::string number = std::to_string(kStraight - 1000 + 1);
    EXPECT_EQ(r.err.rfind(table + " record " + number + ": data file " + table + ": ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("duplicate key"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run(there, server, "export " + table).out,
              std::string(kHeader).insert(sizeof kHeader - 2, "\r") +
                  "OLD,0,0.00,,,0,0,0,0.0,0\r\n");
}

} // namespace
