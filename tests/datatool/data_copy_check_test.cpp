// zkdata check on values other programs wrote, copy between SQLite and the test server, the command
// line.
#include "tests/datatool/data_testing.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

using namespace datatest;

namespace {

// Runs the zkdata program as a child process against real data files and tables and compares its
// exit status and texts with what is expected. The check tests store rows by raw SQL first,
// because they need values that do not fit the design. The copy tests import a small CSV file into
// one store, copy it to another and compare exports or counts; runs given `server` work on the
// test server, the others on the SQLite file of their directory. The command line tests need
// little more than a design, since their runs end before records matter.
class DataStoreCheck : public DataStoreTest {};

// Rows written past the library, by the database's own tools: SQLite's
// shell, or SQL on the server's client library.
void writeRaw(const Backend& backend, const std::string& dir, const std::string& table,
              const std::vector<std::string>& values) {
    // Each value list is spliced in as SQL, so callers quote their texts themselves and can pass
    // expressions such as CAST. The columns stand in this order, not in that of the design, and
    // the columns left out get their defaults. The table must exist already, so callers insert or
    // import something first.
    std::string sql;
    for (const std::string& v : values)
        sql += "INSERT INTO \"" + table +
               "\" (\"CODE\",\"QTY\",\"FLAGS\",\"DUE\",\"NAME\") VALUES (" + v + ");\n";
    // On the server the inserts form one transaction, so a refused row leaves none of the others
    // behind.
    if (backend.server) {
        storetest::PgView view(backend.database(), table);
        ASSERT_TRUE(view.exec("BEGIN; " + sql + " COMMIT;"));
        return;
    }
    // The shell runs in the data file's directory and takes the file by its bare name. A failed
    // ASSERT here leaves this helper but not the test that called it.
    RunResult r = zkttest::runIn(dir, "sqlite3 " + quote(table + ".DB") + " " + quote(sql));
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST_P(DataStoreCheck, CheckReportsValuesThatDoNotFit) {
    // This insert through the library makes the table that writeRaw needs and adds one record that
    // fits.
    insert({part("OK", 1, 250, 20240101, "fine")});
    writeRaw(GetParam(), dir.path, name,
             {"'TOOLONG', 5, 0, 0, 'x'", "'Q', 99999, 0, 0, ''", "'D', 0, 0, 20230230, ''",
              "'E', 0, 0, 0, 'price \xE2\x82\xAC'", "'G', 0, -1, 0, ''", "'H', 0, 0, 99, ''"});
    RunResult r = zkdata("check " + name);
    EXPECT_EQ(r.status, 1) << r.err;
    // The reports follow the order of CODE, not the order of insertion: D, E, G, H, Q, TOOLONG,
    // with OK passed over in silence between H and Q. A DUE of 0 stands for no date and is not
    // reported, while 20230230 (February 30) and 99 are. One record from the library and six raw
    // ones make the 7 checked.
    EXPECT_EQ(r.out,
              name + " record CODE=D: DUE: 20230230 is not a date\n" + name +
                  " record CODE=E: NAME: the character \xE2\x82\xAC is not in code page 437\n" +
                  name + " record CODE=G: FLAGS: -1 is out of range (0 to 255)\n" + name +
                  " record CODE=H: DUE: 99 is not a date\n" + name +
                  " record CODE=Q: QTY: 99999 is out of range (-32768 to 32767)\n" + name +
                  " record CODE=TOOLONG: CODE: the text has 7 characters, more than 6\n"
                  "checked 7 records of " +
                  name + ": 6 values in 6 records do not fit the design\n");
    // Findings are the result of a check, so they go to the standard output, and the error stream
    // stays empty although the status is 1.
    EXPECT_EQ(r.err, "");
}

TEST_P(DataStoreCheck, CheckPassesADataFileThatFits) {
    // Values at the edge of what fits: both ends of the QTY range, a leap day in a century year
    // divisible by 400, a shade character that code page 437 has, no date and an empty name.
    insert({part("A", -32768, -5, 20000229, "\xE2\x96\x91"), part("B", 32767, 5, 0, "")});
    RunResult r = zkdata("check " + name);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "checked 2 records of " + name + ": every value fits the design\n");
}

// A text that SQLite's shell put into a number column comes out of the store
// as its text; check calls it what it is.
TEST(DataCheck, TextInANumberColumn) {
    // With `server` false, writeRaw takes the branch of SQLite's shell.
    Backend sqlite{"Sqlite", false};
    TempDir dir;
    writePartsDesign(dir.str("TXT"));
    // Importing a file with a header and no rows makes the data file without adding a record.
    zkttest::writeText(dir.str("none.csv"), "CODE\n");
    RunResult made =
        zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " import TXT none.csv");
    ASSERT_EQ(made.status, 0) << made.err;
    writeRaw(sqlite, dir.path, "TXT", {"'A', 'abc', 0, 0, ''"});
    DataDesign design;
    std::string error;
    ASSERT_EQ(dataLoadDesign(dir.str("TXT"), design, error), 0);
    ASSERT_EQ(storeConfigure("", error), 0);
    // The record is first read through the library, to learn how this store hands over a text in a
    // number column.
    StoreRow row;
    auto store = storeOpen(dir.str("TXT"), design.schema, error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->next(row), kStoreOk);
    // row[1] is QTY. If its text is empty, the store has turned abc into the number 0, and check
    // would have nothing to report.
    if (row[1].text.empty()) GTEST_SKIP() << "this store reads a text in a number column as 0";
    RunResult r = zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " check TXT");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "TXT record CODE=A: QTY: abc is not a number\n"
                     "checked 1 records of TXT: 1 values in 1 records do not fit the design\n");
}

// Copies between SQLite and the test server, both ways.
class DataCopy : public BetweenStores {
protected:
    DataCopy() : BetweenStores("ZDCOPY") {}
};

// The rows come unsorted and hold a letter beyond ASCII, a quoted comma, a leap day and empty
// dates, so that a loss on either way would show in the exports.
TEST_F(DataCopy, SqliteToTheServerAndBack) {
    zkttest::writeText(here.str("p.csv"), "CODE,QTY,PRICE,DUE,NAME\nC,3,0.01,,\xC3\xBC\n"
                                          "A,1,2.50,2024-02-29,\"x, y\"\nB,2,0,,\n");
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    RunResult to = run(here, "", "copy " + table + " " + quote(server));
    EXPECT_EQ(to.status, 0) << to.err;
    EXPECT_EQ(to.out, "copied 3 records of " + table +
                          " to the server: 3 in the source, 3 in the "
                          "target\n");
    // The second directory has the same table name, so it finds the records the first copy put on
    // the server and writes them to an SQLite file of its own.
    RunResult back = run(there, server, "copy " + table + " sqlite");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out,
              "copied 3 records of " + table + " to sqlite: 3 in the source, 3 in the target\n");
    // The messages above prove just the counts. Equal exports of the first file, the second file
    // and the server prove that the values survived both copies.
    EXPECT_EQ(run(here, "", "export " + table).out, run(there, "", "export " + table).out);
    EXPECT_EQ(run(here, "", "export " + table).out, run(there, server, "export " + table).out);
}

TEST_F(DataCopy, ATargetWithRecordsIsRefusedUnlessAppending) {
    zkttest::writeText(here.str("p.csv"), "CODE\nA\nB\n");
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    ASSERT_EQ(run(here, "", "copy " + table + " " + quote(server)).status, 0);
    RunResult again = run(here, "", "copy " + table + " " + quote(server));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "The data file " + table +
                             " in the server already holds 2 records; give "
                             "--append to add to them\n");
    // Appending adds the source's records beside those already there, even with the same codes: 2
    // held and 2 copied make 4 in the target.
    RunResult append = run(here, "", "copy " + table + " " + quote(server) + " --append");
    EXPECT_EQ(append.status, 0) << append.err;
    EXPECT_EQ(append.out, "copied 2 records of " + table +
                              " to the server: 2 in the source, 4 in the "
                              "target\n");
    // From the same directory, sqlite names the very file being read, so this is refused for
    // another reason than the records the target holds.
    RunResult self = run(here, "", "copy " + table + " sqlite");
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.err, "The target is the store the records are in already\n");
}

// The test server's connection string (key=value pairs) written as a URI.
std::string asUri(const std::string& conninfo) {
    std::map<std::string, std::string> parts;
    std::istringstream words(conninfo);
    for (std::string word; words >> word;)
        parts[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
    return "postgresql://" + parts["user"] + ":" + parts["password"] + "@/" + parts["dbname"] +
           "?host=" + parts["host"] + "&port=" + parts["port"];
}

// The same server written another way is still the store the records are in.
TEST_F(DataCopy, TheSameServerWrittenAnotherWayIsRefused) {
    zkttest::writeText(here.str("p.csv"), "CODE\nA\nB\n");
    ASSERT_EQ(run(here, server, "import " + table + " p.csv").status, 0);
    std::string uri = asUri(server);
    // Makes sure that both spellings reach the same records; otherwise the refusal below would
    // prove nothing.
    ASSERT_EQ(run(here, uri, "export " + table).out, run(here, server, "export " + table).out);
    // With --append, the refusal cannot come from the records the target already holds.
    RunResult r = run(here, server, "copy " + table + " " + quote(uri) + " --append");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The target is the store the records are in already\n");
    // Still two records: a copy onto itself would have left four. Fields the CSV did not name show
    // their defaults.
    EXPECT_EQ(run(here, server, "export " + table).out, "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,"
                                                        "COUNT,TOTAL,SERIAL\r\nA,0,0.00,,,0,0,0,"
                                                        "0.0,0\r\nB,0,0.00,,,0,0,0,0.0,0\r\n");
}

// Another database of the same server is another store.
TEST_F(DataCopy, AnotherDatabaseOfTheSameServerIsAnotherStore) {
    // The process id keeps test runs at the same time from using one database name.
    std::string other = "zkt_copy_" + std::to_string(getpid());
    storetest::PgView admin(server, table);
    ASSERT_TRUE(admin.exec("CREATE DATABASE " + other));
    // Swaps the database name and keeps the rest: host=h dbname=a user=u becomes host=h
    // dbname=zkt_copy_7 user=u for process 7. A blank must follow the old name, or the last substr
    // throws.
    std::string target = server.substr(0, server.find("dbname=")) + "dbname=" + other +
                         server.substr(server.find(' ', server.find("dbname=")));
    zkttest::writeText(here.str("p.csv"), "CODE\nA\n");
    ASSERT_EQ(run(here, server, "import " + table + " p.csv").status, 0);
    RunResult r = run(here, server, "copy " + table + " " + quote(target));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "copied 1 records of " + table +
                         " to the server: 1 in the source, 1 in the "
                         "target\n");
    // FORCE ends connections still open to the database, which would otherwise block the drop. The
    // checks just above are EXPECTs, so a failed copy still gets here.
    admin.exec("DROP DATABASE " + other + " WITH (FORCE)");
}

// A text with a NUL (SQLite holds it, the server cannot) is told, and nothing is copied.
TEST_F(DataCopy, ATextTheTargetCannotHoldWholeIsRefused) {
    zkttest::writeText(here.str("p.csv"), "CODE\nA\n");
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    // The bytes are a, NUL, b. They are written as a hex literal because a command line argument
    // cannot carry a NUL.
    writeRaw(Backend{"Sqlite", false}, here.path, table, {"'N', 0, 0, 0, CAST(X'610062' AS TEXT)"});
    RunResult r = run(here, "", "copy " + table + " " + quote(server));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              table + " record 2: NAME: the text holds a NUL character; nothing was copied\n");
    EXPECT_EQ(r.out, "");
    // Record 1 would have fitted, yet the server holds none: the copy is all or nothing.
    EXPECT_EQ(run(there, server, "export " + table).out,
              "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n");
}

TEST_F(DataCopy, APasswordIsNeverShown) {
    zkttest::writeText(here.str("p.csv"), "CODE\nA\n");
    ASSERT_EQ(run(here, "", "import " + table + " p.csv").status, 0);
    RunResult r =
        run(here, "", "copy " + table + " 'host=/nonexistent dbname=x password=sekrit77'");
    EXPECT_EQ(r.status, 1);
    // There must be a message, or the missing password in the next line would prove nothing.
    EXPECT_NE(r.err, "");
    EXPECT_EQ((r.out + r.err).find("sekrit77"), std::string::npos) << r.err;
    // The same for a URI, where the password stands between the colon and the at sign.
    RunResult uri =
        run(here, "", "copy " + table + " 'postgresql://me:sekrit77@/x?host=/nonexistent'");
    EXPECT_EQ(uri.status, 1);
    EXPECT_EQ((uri.out + uri.err).find("sekrit77"), std::string::npos) << uri.err;
}

// A bad command line: the usage text and status 1.
TEST(DataCommandLine, BadCommandLinesGiveTheUsage) {
    TempDir dir;
    writePartsDesign(dir.str("P"));
    // Missing or surplus words, unknown options and values, and options that belong to another
    // command. The last one is a name of 36 characters, which gets the usage and not the message
    // that a design can't be opened.
    const char* kBad[] = {"",
                          "export",
                          "export P extra",
                          "export P --format xml",
                          "export P --index",
                          "export P --dry-run",
                          "import P",
                          "import P a.csv --index X",
                          "import P a.csv --append",
                          "export P --replace",
                          "copy P sqlite --replace",
                          "check P --replace",
                          "copy P",
                          "copy P sqlite --format csv",
                          "check P --dry-run",
                          "check",
                          "list P",
                          "check P --whatever",
                          "check ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
    for (const char* args : kBad) {
        RunResult r = zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " " + args);
        EXPECT_EQ(r.status, 1) << args;
        // rfind from position 0 can match just at the start, so this tests how the message begins.
        EXPECT_EQ(r.err.rfind("zkdata - ZKT Data Tool Version: 01.00 (Release)\nUsage: zkdata", 0),
                  0u)
            << args << ": " << r.err;
    }
    // From here on the command lines are well formed, and each failure is told by its own message.
    RunResult missing = zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " check NOPE");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Can't open NOPE.ZKD\n");
    RunResult noFile = zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " import P no.csv");
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.err, "Can't open no.csv\n");
    // A copy's target that is no store is blamed, not ZKT_DATABASE.
    RunResult badTarget =
        zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " copy P garbage");
    EXPECT_EQ(badTarget.status, 1);
    EXPECT_EQ(badTarget.err, "The target garbage is neither sqlite nor a postgresql:// URI or "
                             "connection string of key=value pairs\n");
    RunResult badDb = zkttest::runIn(dir.path, "ZKT_DATABASE=nonsense " +
                                                   quote(zkttest::bin("zkdata")) + " check P");
    EXPECT_EQ(badDb.status, 1);
    EXPECT_NE(badDb.err.find("ZKT_DATABASE"), std::string::npos);
}

} // namespace

// Runs each TEST_P of the suite once per store, with the store's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, DataStoreCheck, ::testing::ValuesIn(storetest::backends()),
                         backendName);
