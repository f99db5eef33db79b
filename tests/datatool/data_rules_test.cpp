// zkdata and the rules of a lending library: unique keys and references kept by import, copy
// and check, on both stores.
#include "tests/datatool/data_testing.h"
#include "tests/support/test_name.h"

#include <cstdio>

using namespace datatest;

namespace {

using testdesign::makeField;
using testdesign::makeIndex;

// Members (NO i2, NAME s20, SPONSOR i2: another member), books (CODE s6
// upper case, TITLE s20, ISBN s13; two unique indexes) and loans (LOANNO
// i4, MEMBER i2, BOOKCODE s6 upper case, DUE d4), each with its rules.
void writeLibrary(const TempDir& dir, const std::string& m, const std::string& b,
                  const std::string& l, bool withRules = true) {
    Design members;
    members.fields = {makeField("NO", "No", 'i', 2), makeField("NAME", "Name", 's', 20),
                      makeField("SPONSOR", "Sponsor", 'i', 2)};
    members.indexes[0] = makeIndex("BYNO", {1});
    members.indexCount = 1;
    Design books;
    books.fields = {makeField("CODE", "Code", 's', 6, 'u'), makeField("TITLE", "Title", 's', 20),
                    makeField("ISBN", "Isbn", 's', 13)};
    books.indexes[0] = makeIndex("BYCODE", {1});
    books.indexes[1] = makeIndex("BYISBN", {3});
    books.indexCount = 2;
    Design loans;
    loans.fields = {makeField("LOANNO", "Loan", 'i', 4), makeField("MEMBER", "Member", 'i', 2),
                    makeField("BOOKCODE", "Book", 's', 6, 'u'), makeField("DUE", "Due", 'd', 4)};
    loans.indexes[0] = makeIndex("BYLOAN", {1});
    loans.indexCount = 1;
    for (Design* d : {&members, &books, &loans}) d->fieldCount = int16_t(d->fields.size());
    writeDesign(members, dir.str(m));
    writeDesign(books, dir.str(b));
    writeDesign(loans, dir.str(l));
    if (!withRules) {
        for (const std::string& base : {m, b, l}) std::remove(dir.str(base + ".ZKR").c_str());
        return;
    }
    zkttest::writeText(dir.str(m + ".ZKR"), "unique BYNO\nrefer SPONSOR " + m + " BYNO\n");
    zkttest::writeText(dir.str(b + ".ZKR"), "unique BYCODE\nunique BYISBN\n");
    zkttest::writeText(dir.str(l + ".ZKR"), "# loans of the library\nunique BYLOAN\n"
                                            "refer MEMBER " +
                                                m + " BYNO show NAME\nrefer BOOKCODE " + b +
                                                " BYCODE show TITLE\n");
}

const char kMembers[] = "NO,NAME,SPONSOR\n1,Ann,0\n2,Bob,1\n";
const char kBooks[] = "CODE,TITLE,ISBN\nB0001,Dune,111\nB0002,Emma,222\n";

// A test on one store with the three designs in a directory of its own; on
// a server, its tables are dropped before and after.
class DataRules : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!GetParam().available()) GTEST_SKIP() << "no test server";
        std::string base = "ZR" + testInitials().substr(0, 12);
        m = base + "M", b = base + "B", l = base + "L";
        writeLibrary(dir, m, b, l);
        dropAll();
    }
    void TearDown() override {
        if (GetParam().available()) dropAll();
    }
    void dropAll() const {
        for (const std::string& t : {m, b, l}) GetParam().drop(t);
    }
    RunResult zkdata(const std::string& arguments) const {
        return zkttest::runIn(dir.path, "ZKT_DATABASE=" + quote(GetParam().database()) + " " +
                                            quote(zkttest::bin("zkdata")) + " " + arguments);
    }
    // Imports `text` into the data file `table`, which must take it.
    void load(const std::string& table, const std::string& text) const {
        zkttest::writeText(dir.str(table + ".csv"), text);
        RunResult r = zkdata("import " + table + " " + table + ".csv");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The records of `table` as zkdata exports them, without the header.
    std::string records(const std::string& table) const {
        std::string out = zkdata("export " + table).out;
        out.erase(0, out.find('\n') + 1);
        std::string plain;
        for (char c : out)
            if (c != '\r') plain += c;
        return plain;
    }
    void write(const std::string& file, const std::string& text) const {
        zkttest::writeText(dir.str(file), text);
    }
    // Runs zkdata, which must end with status 1, these messages and no output.
    void refused(const std::string& arguments, const std::string& messages) const {
        RunResult r = zkdata(arguments);
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_EQ(r.err, messages) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
    }

    TempDir dir;
    std::string m, b, l;
};

// Duplicates of a unique key, within the file and against the store, with a
// dry run as with the real import: the same messages, and nothing imported.
TEST_P(DataRules, DuplicateKeysAreBadRows) {
    load(b, kBooks);
    write("more.csv", "CODE,TITLE,ISBN\n"
                      "B0003,Ulysses,333\n"
                      "b0001,Dune again,444\n" // the field makes it B0001
                      "B0004,Kim,333\n"
                      "B0003,Ulysses,555\n"
                      "B0005,Emma,222\n");
    const std::string expected =
        "more.csv:3: CODE: another record has B0001 (unique index BYCODE)\n"
        "more.csv:4: ISBN: another record has 333 (unique index BYISBN), line 2\n"
        "more.csv:5: CODE: another record has B0003 (unique index BYCODE), line 2\n"
        "more.csv:6: ISBN: another record has 222 (unique index BYISBN)\n"
        "more.csv: 4 bad rows; nothing was imported into " +
        b + "\n";
    for (const char* dry : {" --dry-run", ""}) refused("import " + b + " more.csv" + dry, expected);
    EXPECT_EQ(records(b), "B0001,Dune,111\nB0002,Emma,222\n");
    // Rows that keep every rule go in; their own keys count from then on.
    write("good.csv", "CODE,TITLE,ISBN\nB0003,Ulysses,333\n");
    EXPECT_EQ(zkdata("import " + b + " good.csv").status, 0);
    refused("import " + b + " good.csv --dry-run",
            "good.csv:2: CODE: another record has B0003 (unique index BYCODE)\n"
            "good.csv:2: ISBN: another record has 333 (unique index BYISBN)\n"
            "good.csv: 1 bad rows; nothing was imported into " +
                b + "\n");
}

// A reference names an existing record of the other data file, or is empty.
TEST_P(DataRules, ReferencesWithoutARecordAreBadRows) {
    load(m, kMembers);
    write("loans.csv", "LOANNO,MEMBER,BOOKCODE,DUE\n"
                       "1,1,,2027-01-05\n"
                       "2,9,,\n"
                       "3,0,,\n");
    // No book was ever imported: that data file has no records, and stays unmade.
    for (const char* dry : {" --dry-run", ""})
        refused("import " + l + " loans.csv" + dry,
                "loans.csv:3: MEMBER: there is no " + m +
                    " record with 9\nloans.csv: 1 bad rows; nothing was imported into " + l + "\n");
    EXPECT_EQ(records(l), "");
    RunResult noBooks = zkdata("check " + b);
    EXPECT_EQ(noBooks.out, "checked 0 records of " + b + ": every value fits the design, " +
                               "every record keeps its rules\n");
    if (!GetParam().server) {
        EXPECT_FALSE(plFileExists(dir.str(b + ".DB")));
    }
    load(b, kBooks);
    write("loans.csv", "LOANNO,MEMBER,BOOKCODE,DUE\n"
                       "1,1,b0002,2027-01-05\n"
                       "2,2,ZZZ,\n"
                       "3,0,,\n"
                       "4,7,NOPE,\n");
    refused("import " + l + " loans.csv",
            "loans.csv:3: BOOKCODE: there is no " + b + " record with ZZZ\n" +
                "loans.csv:5: MEMBER: there is no " + m + " record with 7\n" +
                "loans.csv:5: BOOKCODE: there is no " + b + " record with NOPE\n" +
                "loans.csv: 2 bad rows; nothing was imported into " + l + "\n");
    write("loans.csv", "LOANNO,MEMBER,BOOKCODE,DUE\n1,1,b0002,2027-01-05\n3,0,,\n");
    RunResult good = zkdata("import " + l + " loans.csv");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "imported 2 records into " + l + "\n");
    EXPECT_EQ(records(l), "1,1,B0002,2027-01-05\n3,0,,\n");
}

// A data file that refers to itself: a row may name a record stored or one
// of the rows before it, not one after it.
TEST_P(DataRules, AReferenceToItsOwnDataFile) {
    load(m, "NO,NAME,SPONSOR\n1,Ann,0\n");
    write("more.csv", "NO,NAME,SPONSOR\n2,Bob,1\n3,Cy,2\n4,Di,5\n5,Ed,4\n");
    refused("import " + m + " more.csv",
            "more.csv:4: SPONSOR: there is no " + m +
                " record with 5\nmore.csv: 1 bad rows; nothing was imported into " + m + "\n");
    write("more.csv", "NO,NAME,SPONSOR\n2,Bob,1\n3,Cy,2\n5,Ed,3\n4,Di,5\n");
    EXPECT_EQ(zkdata("import " + m + " more.csv").status, 0);
    EXPECT_EQ(zkdata("check " + m).status, 0);
}

// --replace: a row whose first unique key is stored replaces that record;
// its other unique keys may stay its own, not take another record's.
TEST_P(DataRules, ReplaceWritesOverTheRecordOfItsKey) {
    load(b, kBooks);
    write("new.csv", "CODE,TITLE,ISBN\nB0001,Dune (2nd),111\nB0003,Kim,333\n");
    RunResult dry = zkdata("import " + b + " new.csv --replace --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "checked 2 records: all would be imported into " + b + ": 1 inserted, 1 replaced\n");
    EXPECT_EQ(records(b), "B0001,Dune,111\nB0002,Emma,222\n");
    RunResult r = zkdata("import " + b + " new.csv --replace");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "imported 2 records into " + b + ": 1 inserted, 1 replaced\n");
    EXPECT_EQ(records(b), "B0001,Dune (2nd),111\nB0002,Emma,222\nB0003,Kim,333\n");
    write("bad.csv", "CODE,TITLE,ISBN\nB0001,Dune,222\nB0004,Kim,4\nB0004,Kim,5\n");
    refused("import " + b + " bad.csv --replace",
            "bad.csv:2: ISBN: another record has 222 (unique index BYISBN)\n"
            "bad.csv:4: CODE: another record has B0004 (unique index BYCODE), line "
            "3\nbad.csv: 2 bad rows; nothing was imported into " +
                b + "\n");
    // Without --replace, the counts are not shown; without a unique index it is refused.
    refused("import " + b + " new.csv",
            "new.csv:2: CODE: another record has B0001 (unique index BYCODE)\n"
            "new.csv:2: ISBN: another record has 111 (unique index BYISBN)\n"
            "new.csv:3: CODE: another record has B0003 (unique index BYCODE)\n"
            "new.csv:3: ISBN: another record has 333 (unique index BYISBN)\n"
            "new.csv: 2 bad rows; nothing was imported into " +
                b + "\n");
    write(l + ".ZKR", "");
    write("loans.csv", "LOANNO\n1\n");
    for (const char* dry : {"", " --dry-run"})
        refused("import " + l + " loans.csv --replace" + dry,
                "import --replace replaces records by a unique key, and the rules of " + l +
                    " declare no unique index\n");
    if (!GetParam().server) {
        EXPECT_FALSE(plFileExists(dir.str(l + ".DB")));
    }
}

// Records stored before the rules were written: check lists each one that
// breaks a rule, with the rule.
TEST_P(DataRules, CheckListsRecordsThatBreakARule) {
    writeLibrary(dir, m, b, l, false);
    load(m, "NO,NAME,SPONSOR\n1,Ann,0\n2,Bob,8\n2,Bea,1\n");
    load(b, kBooks);
    load(l, "LOANNO,MEMBER,BOOKCODE,DUE\n1,1,B0001,\n2,5,B0002,\n3,2,XX,\n4,0,,\n1,2,B0002,\n");
    writeLibrary(dir, m, b, l);
    RunResult loans = zkdata("check " + l);
    EXPECT_EQ(loans.status, 1);
    EXPECT_EQ(loans.out,
              l + " record LOANNO=1: LOANNO: another record has 1 (unique index BYLOAN)\n" + l +
                  " record LOANNO=1: LOANNO: another record has 1 (unique index BYLOAN)\n" + l +
                  " record LOANNO=2: MEMBER: there is no " + m + " record with 5\n" + l +
                  " record LOANNO=3: BOOKCODE: there is no " + b +
                  " record with XX\n"
                  "checked 5 records of " +
                  l + ": every value fits the design, 4 records break its rules\n");
    EXPECT_EQ(loans.err, "");
    RunResult members = zkdata("check " + m);
    EXPECT_EQ(members.status, 1);
    EXPECT_EQ(members.out, m + " record NO=2: NO: another record has 2 (unique index BYNO)\n" + m +
                               " record NO=2: SPONSOR: there is no " + m + " record with 8\n" + m +
                               " record NO=2: NO: another record has 2 (unique index BYNO)\n" +
                               "checked 3 records of " + m +
                               ": every value fits the design, 2 records break its rules\n");
    RunResult books = zkdata("check " + b);
    EXPECT_EQ(books.status, 0);
    EXPECT_EQ(books.out, "checked 2 records of " + b +
                             ": every value fits the design, every record keeps its rules\n");
}

// Rules that are wrong stop import and check with their messages; an
// export still takes the records out.
TEST_P(DataRules, WrongRulesStopAllButExport) {
    load(b, kBooks);
    write(b + ".ZKR", "unique BYCODE\nunique NOSUCH\n");
    const std::string why = b + ".ZKR:2: unique NOSUCH: " + b + " has no index NOSUCH\n";
    for (const std::string& args : {"check " + b, "import " + b + " " + b + ".csv --dry-run"}) {
        RunResult r = zkdata(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, why) << args;
    }
    EXPECT_EQ(records(b), "B0001,Dune,111\nB0002,Emma,222\n");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, DataRules, ::testing::ValuesIn(storetest::backends()),
                         backendName);

namespace {

// Related data files copied between SQLite and the test server: a file whose
// references the target lacks is refused, naming the file to copy first.
class DataCopyRules : public ::testing::Test {
protected:
    void SetUp() override {
        server = storetest::serverConninfo();
        if (server.empty()) GTEST_SKIP() << "no test server";
        writeLibrary(here, m, b, l);
        writeLibrary(there, m, b, l);
        dropAll();
    }
    void TearDown() override {
        if (!server.empty()) dropAll();
    }
    void dropAll() const {
        for (const std::string& t : {m, b, l}) Backend{"Postgres", true}.drop(t);
    }
    RunResult run(const TempDir& dir, const std::string& database, const std::string& args) {
        return zkttest::runIn(dir.path, "ZKT_DATABASE=" + quote(database) + " " +
                                            quote(zkttest::bin("zkdata")) + " " + args);
    }
    std::string server, m = "ZRCOPYM", b = "ZRCOPYB", l = "ZRCOPYL";
    TempDir here, there;
};

TEST_F(DataCopyRules, ReferencedFilesGoFirst) {
    zkttest::writeText(here.str("m.csv"), kMembers);
    zkttest::writeText(here.str("b.csv"), kBooks);
    zkttest::writeText(here.str("l.csv"), "LOANNO,MEMBER,BOOKCODE\n1,2,B0002\n2,1,\n");
    for (const std::string& args :
         {"import " + m + " m.csv", "import " + b + " b.csv", "import " + l + " l.csv"})
        ASSERT_EQ(run(here, "", args).status, 0) << args;
    RunResult first = run(here, "", "copy " + l + " " + quote(server));
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.err, l + " record 1: MEMBER: there is no " + m +
                             " record with 2 in the server: copy " + m +
                             " there first; nothing was copied\n");
    ASSERT_EQ(run(here, "", "copy " + m + " " + quote(server)).status, 0);
    RunResult second = run(here, "", "copy " + l + " " + quote(server));
    EXPECT_EQ(second.err, l + " record 1: BOOKCODE: there is no " + b +
                              " record with B0002 in the server: copy " + b +
                              " there first; nothing was copied\n");
    ASSERT_EQ(run(here, "", "copy " + b + " " + quote(server)).status, 0);
    RunResult loans = run(here, "", "copy " + l + " " + quote(server));
    EXPECT_EQ(loans.status, 0) << loans.err;
    EXPECT_EQ(loans.out, "copied 2 records of " + l +
                             " to the server: 2 in the source, 2 in the "
                             "target\n");
    // Appending copies of the same records would repeat their unique keys.
    RunResult twice = run(here, "", "copy " + b + " " + quote(server) + " --append");
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, b + " record 1: CODE: another record has B0001 (unique index BYCODE); "
                             "nothing was copied\n");
    // And back, from the server into SQLite files of another folder: the same order.
    RunResult back = run(there, server, "copy " + l + " sqlite");
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.err, l + " record 1: MEMBER: there is no " + m +
                            " record with 2 in sqlite: copy " + m +
                            " there first; nothing was copied\n");
    for (const std::string& t : {m, b, l}) {
        RunResult r = run(there, server, "copy " + t + " sqlite");
        EXPECT_EQ(r.status, 0) << t << ": " << r.err;
    }
    EXPECT_EQ(run(there, "", "check " + l).status, 0);
    EXPECT_EQ(run(there, "", "export " + l).out, run(here, "", "export " + l).out);
}

} // namespace

namespace {

// Keys of two fields: a unique index of places (ROOM, NO) and items that
// refer to a place by both; a key is no reference only when all of it is empty.
TEST(DataRulesOfSeveralFields, KeysOfTwoFields) {
    TempDir dir;
    Design places;
    places.fields = {makeField("ROOM", "Room", 's', 2, 'u'), makeField("NO", "No", 'i', 2)};
    places.indexes[0] = makeIndex("BYPLACE", {1, 2});
    Design items;
    items.fields = {makeField("ID", "Id", 'i', 2), makeField("ROOM", "Room", 's', 2, 'u'),
                    makeField("SHELF", "Shelf", 'i', 2)};
    items.indexes[0] = makeIndex("BYID", {1});
    for (Design* d : {&places, &items}) {
        d->fieldCount = int16_t(d->fields.size());
        d->indexCount = 1;
    }
    writeDesign(places, dir.str("PLACES"));
    writeDesign(items, dir.str("ITEMS"));
    zkttest::writeText(dir.str("PLACES.ZKR"), "unique BYPLACE\n");
    zkttest::writeText(dir.str("ITEMS.ZKR"), "refer ROOM,SHELF PLACES BYPLACE\n");
    auto zkdata = [&dir](const std::string& args) {
        return zkttest::runIn(dir.path,
                              "ZKT_DATABASE= " + quote(zkttest::bin("zkdata")) + " " + args);
    };
    zkttest::writeText(dir.str("p.csv"), "ROOM,NO\nA,1\nA,2\nB,1\na,1\n");
    RunResult dup = zkdata("import PLACES p.csv");
    EXPECT_EQ(dup.status, 1);
    EXPECT_EQ(dup.err, "p.csv:5: ROOM,NO: another record has A,1 (unique index BYPLACE), line 2\n"
                       "p.csv: 1 bad rows; nothing was imported into PLACES\n");
    zkttest::writeText(dir.str("p.csv"), "ROOM,NO\nA,1\nA,2\nB,1\n");
    ASSERT_EQ(zkdata("import PLACES p.csv").status, 0);
    zkttest::writeText(dir.str("i.csv"), "ID,ROOM,SHELF\n1,a,2\n2,B,2\n3,,0\n4,A,0\n5,,1\n");
    RunResult refs = zkdata("import ITEMS i.csv");
    EXPECT_EQ(refs.status, 1);
    EXPECT_EQ(refs.err, "i.csv:3: ROOM,SHELF: there is no PLACES record with B,2\n"
                        "i.csv:5: ROOM,SHELF: there is no PLACES record with A,0\n"
                        "i.csv:6: ROOM,SHELF: there is no PLACES record with ,1\n"
                        "i.csv: 3 bad rows; nothing was imported into ITEMS\n");
}

} // namespace
