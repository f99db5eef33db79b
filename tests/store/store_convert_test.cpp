// SQLite store: tables another tool made, converted at their first open with every rule kept.
#include "store/store_impl.h"
#include "tests/store/store_raw.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace storetest;

namespace {

// Records whose row ids have a gap, the user's index, trigger and view.
const char* const kRecords =
    "INSERT INTO CUST(CODE, AGE, BAL, DUE, NAME) VALUES ('C30', 40, 1250, 20240131, 'Carol'),"
    "('A10', 25, -500, 0, 'Alice'), ('X99', 1, 0, 0, 'gone'), ('D40', 33, 0, 19991231, 'Dave'),"
    "('B20', 61, 99999, 20000229, 'Bob');"
    "DELETE FROM CUST WHERE CODE = 'X99';"
    "CREATE INDEX MYAGE ON CUST(AGE DESC);"
    "CREATE VIEW RICH AS SELECT CODE FROM CUST WHERE BAL > 1000;"
    "CREATE TABLE LOG(ADDED TEXT);"
    "CREATE TRIGGER LOGGED AFTER INSERT ON CUST BEGIN INSERT INTO LOG VALUES(new.CODE); END;";

// A table another tool made, what its rebuilt definition keeps, and a record
// its rules refuse (or take).
struct OldTable {
    const char* name;
    const char* create;
    // Looked for as plain text in the new definition. A trailing comma in it, as in "NAME TEXT
    // COLLATE NOCASE,", also proves that something was added after the user's last column.
    const char* kept;   // a part of the rebuilt table's definition
    // The probe must break just the rule under test, or its refusal proves nothing about that
    // rule.
    const char* probe;  // CODE of the record tried: ...
    long long age, bal; // ... with this AGE and BAL, NAME Alice
    int probeRc;
};

// A table has room for one primary key, which the row id takes, so an old key has to live on as a
// UNIQUE. Each refused probe is aimed at one rule: in IntegerPrimaryKey the code Q1 is new but AGE
// 25 is already A10's, and in Check AGE 2 passes while BAL 200000 is not below 100000. The
// two-column cases repeat both the code A10 and the name Alice, since either alone would be
// allowed.
const OldTable kOldTables[] = {
    {"ColumnUnique",
     "CREATE TABLE CUST(CODE TEXT NOT NULL UNIQUE, AGE INTEGER, BAL INTEGER, DUE INTEGER, "
     "NAME TEXT)",
     "CODE TEXT NOT NULL UNIQUE", "A10", 2, 0, kStoreError},
    {"ColumnPrimaryKey",
     "CREATE TABLE CUST(CODE VARCHAR(6) PRIMARY KEY DESC ON CONFLICT ABORT, AGE INT, "
     "BAL BIGINT, DUE INTEGER, NAME CHARACTER(20))",
     "CODE VARCHAR(6) UNIQUE ON CONFLICT ABORT", "A10", 2, 0, kStoreError},
    {"IntegerPrimaryKey",
     "CREATE TABLE CUST(CODE TEXT, \"AGE\" INTEGER PRIMARY KEY AUTOINCREMENT, BAL INTEGER, "
     "DUE INTEGER, NAME TEXT)",
     "\"AGE\" INTEGER UNIQUE,", "Q1", 25, 0, kStoreError},
    {"TableUnique",
     "CREATE TABLE CUST(CODE TEXT, AGE INTEGER, BAL INTEGER, DUE INTEGER, NAME TEXT, "
     "UNIQUE (CODE, NAME))",
     "UNIQUE (CODE, NAME)", "A10", 2, 0, kStoreError},
    {"TablePrimaryKey",
     "CREATE TABLE CUST(CODE TEXT, AGE INTEGER, BAL INTEGER, DUE INTEGER, NAME TEXT, "
     "CONSTRAINT k PRIMARY KEY (NAME COLLATE NOCASE, CODE))",
     "CONSTRAINT k UNIQUE (NAME COLLATE NOCASE, CODE)", "A10", 2, 0, kStoreError},
    {"Check",
     "CREATE TABLE CUST(CODE TEXT, AGE INTEGER CHECK (AGE > 0), BAL INTEGER, DUE INTEGER, "
     "NAME TEXT, CONSTRAINT \"not rich\" CHECK (BAL < 100000))",
     "CHECK (BAL < 100000)", "Q1", 2, 200000, kStoreError},
    {"Untyped", "CREATE TABLE CUST(CODE, AGE, BAL, DUE, NAME)", "(CODE, AGE, BAL, DUE, NAME,", "Q1",
     2, 0, kStoreOk},
    {"Reals", "CREATE TABLE CUST(CODE TEXT, AGE REAL, BAL DOUBLE PRECISION, DUE FLOAT, NAME TEXT)",
     "AGE INTEGER, BAL INTEGER, DUE INTEGER,", "Q1", 2, 0, kStoreOk},
    {"Written by hand",
     "CREATE TABLE IF NOT EXISTS main.[CUST] ( -- customers, (one a row)\n"
     "  \"CODE\" TEXT DEFAULT 'a,b)' /* the code, ( */, `AGE` INTEGER, BAL INTEGER,\n"
     "  DUE INTEGER, NAME TEXT COLLATE NOCASE)",
     "NAME TEXT COLLATE NOCASE,", "Q1", 2, 0, kStoreOk},
};

// GoogleTest finds this through the type's namespace, so it has to stay beside OldTable; without
// it a failure would print the parameter as raw bytes.
void PrintTo(const OldTable& t, std::ostream* os) {
    *os << t.name;
}

// Looks at one database file from two sides: raw SQL makes the old table and reads the file, while
// the store opens the same file and converts it on the way. What is compared across the conversion
// must therefore be read before open() is called.
class OldTables : public InTempDir, public ::testing::WithParamInterface<OldTable> {
protected:
    std::string file() { return dir() + "/CUST.DB"; }
    // Returns null with the reason in `error`, whether the configuration or the opening failed.
    std::unique_ptr<Store> open(std::string& error) {
        if (storeConfigure(nullptr, error)) return nullptr;
        return storeOpen(dir() + "/CUST", customers("CUST"), error);
    }
    // What the user made beside the table, by type and name.
    std::vector<std::string> objects() {
        // Comparing the first five characters drops the store's own objects and SQLite's, such as
        // the sqlite_autoindex entries behind a UNIQUE, which may differ once the table is
        // rebuilt. Sorting makes the list independent of the order in which objects were made
        // again.
        return rawColumn(file(), "SELECT type || ' ' || name FROM sqlite_master WHERE "
                                 "substr(name, 1, 5) NOT IN ('_zkt_', 'sqlit') ORDER BY 1");
    }
    std::vector<std::string> codes(Store& s) {
        std::vector<std::string> out;
        StoreRow row;
        // Index -1 steps in row id order, which is what the test compares with ORDER BY rowid. The
        // limit of ten, twice the five records expected at most, ends a scan that goes round in a
        // circle.
        s.useIndex(-1);
        while (out.size() < 10 && s.next(row) == kStoreOk) out.push_back(row[0].text);
        return out;
    }
};

TEST_P(OldTables, ConvertedWithEveryRuleRecordAndObject) {
    const OldTable& t = GetParam();
    // kRecords ends with a semicolon, so one more statement can follow it. Its trigger is created
    // after its inserts, which leaves LOG empty at this point.
    ASSERT_TRUE(rawExec(file(), std::string(t.create) + ";" + kRecords +
                                    "UPDATE CUST SET DUE = NULL WHERE CODE = 'D40'"));
    SqliteView v(file(), "CUST");
    auto before = v.rows("CODE");
    // A REAL column gives 40 as "40.0", which is cut to "40" to match the converted column. The
    // size test comes first because size() - 2 would wrap round for a shorter string.
    if (std::string(t.name) == "Reals") // whole numbers become integers
        for (auto& r : before)
            for (std::string& value : r)
                if (value.size() > 2 && value.compare(value.size() - 2, 2, ".0") == 0)
                    value.resize(value.size() - 2);
    // Usually C30, A10, D40, B20, as inserted. In IntegerPrimaryKey the row id is AGE itself, so
    // the order is A10 (25), D40 (33), C30 (40), B20 (61), and the conversion has to keep that
    // too.
    auto order = rawColumn(file(), "SELECT CODE FROM CUST ORDER BY rowid");
    auto made = objects();
    std::string error;
    // The conversion happens in this call; the snapshots above show the old table, the reads below
    // the new one.
    auto s = open(error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(v.rows("CODE"), before);
    EXPECT_EQ(codes(*s), order);
    EXPECT_EQ(objects(), made);
    // One row under the old name shows that the rebuilt table took that name over.
    auto definition = rawColumn(file(), "SELECT sql FROM sqlite_master WHERE name = 'CUST'");
    ASSERT_EQ(definition.size(), 1u);
    EXPECT_NE(definition[0].find(t.kept), std::string::npos) << definition[0];
    EXPECT_TRUE(v.sound());

    // The NULL reads as no value, which an amend leaves as it is.
    StoreRow row;
    s->useIndex(0);
    ASSERT_EQ(s->find({StoreValue{0, "D40"}}, row), kStoreOk);
    EXPECT_EQ(row[3], (StoreValue{0, "", StoreKind::Null}));
    EXPECT_EQ(row[1], (StoreValue{33, ""})); // a REAL column now holds whole numbers as such
    // Just the name changes, so the update has to write the NULL in row[3] back as NULL and not as
    // its number 0. quote() below tells the two apart.
    row[4].text = "David";
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    EXPECT_EQ(rawColumn(file(), "SELECT quote(DUE) FROM CUST WHERE CODE = 'D40'"),
              std::vector<std::string>{"NULL"});

    // The probe goes through the store, so a refusal comes from a rule that survived in the
    // rebuilt table.
    EXPECT_EQ(s->insert(customer(t.probe, t.age, t.bal, 0, "Alice")), t.probeRc) << s->lastError();
    EXPECT_EQ(v.rows("CODE").size(), t.probeRc == kStoreOk ? 5u : 4u);
    // LOGGED writes one line per insert. A taken probe gives 1, which proves the trigger still
    // works; a refused one gives 0, which also proves that copying the four old records did not
    // fire it.
    EXPECT_EQ(rawColumn(file(), "SELECT count(*) FROM LOG"),
              std::vector<std::string>{t.probeRc == kStoreOk ? "1" : "0"});
    // Closed first, because the assignment alone would open the file a second time before letting
    // go of the first store.
    s.reset();
    s = open(error); // converted once: opens as it is
    ASSERT_TRUE(s) << error;
    // A new record gets a row id above the existing ones, so it comes last.
    if (t.probeRc == kStoreOk) order.push_back(t.probe);
    EXPECT_EQ(codes(*s), order);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OldTables, ::testing::ValuesIn(kOldTables),
                         [](const ::testing::TestParamInfo<OldTable>& i) {
                             std::string name = i.param.name;
                             // GoogleTest allows no spaces in a test name: "Written by hand"
                             // becomes "Writtenbyhand".
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// A table that cannot be converted is refused by name and why, and left as it was.
struct Refused {
    const char* name;
    const char* create;
    // Empty when the table is refused not by the conversion but because a field's type differs
    // from the design, which has a message of its own.
    const char* why;
};

// In the second table CODE is an INTEGER column, yet kRecords still loads: SQLite keeps a text
// such as 'C30' as text when it cannot be turned into a number.
const Refused kRefused[] = {
    {"WithoutRowId",
     "CREATE TABLE CUST(CODE TEXT PRIMARY KEY, AGE INTEGER, BAL INTEGER, DUE INTEGER, "
     "NAME TEXT) WITHOUT ROWID",
     "it is a WITHOUT ROWID table, which has no row numbers to keep"},
    {"TextFieldInANumberColumn",
     "CREATE TABLE CUST(CODE INTEGER, AGE INTEGER, BAL INTEGER, DUE INTEGER, NAME TEXT)", ""},
};

class RefusedTables : public InTempDir {};

TEST_F(RefusedTables, RefusedByNameAndWhyAndLeftUnchanged) {
    for (const Refused& r : kRefused) {
        SCOPED_TRACE(r.name);
        std::string base = dir() + "/" + r.name;
        // Both cases use a file named CUST.DB, so each needs its own directory.
        ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
        base += "/CUST";
        std::string path = base + ".DB";
        ASSERT_TRUE(rawExec(path, std::string(r.create) + ";" + kRecords));
        SqliteView v(path, "CUST");
        auto before = v.rows("CODE");
        // The text of the whole schema, so a helper table or a dropped index left behind by a
        // refused conversion would show.
        auto master = rawColumn(path, "SELECT sql FROM sqlite_master ORDER BY name");
        std::string error;
        ASSERT_EQ(storeConfigure(nullptr, error), 0);
        EXPECT_FALSE(storeOpen(base, customers("CUST"), error));
        // The + binds tighter than the ?:, so each branch is one complete message.
        std::string expected = *r.why ? "data file CUST (" + path + "): the table CUST cannot be " +
                                            "converted: " + r.why + "; it was left unchanged"
                                      : "data file CUST (" + path + "): the field CODE changed " +
                                            "its type in the design; the data file was left " +
                                            "unchanged";
        EXPECT_EQ(error, expected);
        EXPECT_EQ(v.rows("CODE"), before);
        EXPECT_EQ(rawColumn(path, "SELECT sql FROM sqlite_master ORDER BY name"), master);
    }
}

// The definition of a rebuilt table, made from the old one's text: each
// rule kept (a key as a UNIQUE), the row id after the columns.
struct Rebuilt {
    const char* name;
    const char* created;
    // Columns whose type is to become INTEGER, given without SQL quoting and matched in any case:
    // a"b finds "a""b", and C finds c.
    std::vector<std::string> integers;
    const char* out; // or, after "!", why it cannot be rebuilt
};

// ASC and AUTOINCREMENT go because SQL allows them only beside PRIMARY KEY, while a conflict
// clause or constraint name is valid on a UNIQUE and stays. R stands before the table rules, since
// SQL wants columns first.
const Rebuilt kRebuilt[] = {
    {"ColumnKeyWithOrderAndAutoincrement",
     "CREATE TABLE t(a INTEGER PRIMARY KEY ASC AUTOINCREMENT, b)",
     {},
     "CREATE TABLE \"N\"(a INTEGER UNIQUE, b, R)"},
    {"NamedColumnKey",
     "CREATE TABLE t(a INTEGER CONSTRAINT k PRIMARY KEY ON CONFLICT FAIL, b)",
     {},
     "CREATE TABLE \"N\"(a INTEGER CONSTRAINT k UNIQUE ON CONFLICT FAIL, b, R)"},
    {"TypesMadeInteger",
     "CREATE TABLE t(\"a\"\"b\" REAL NOT NULL, c FLOAT(10, 2) DEFAULT 1.5)",
     {"a\"b", "C"},
     "CREATE TABLE \"N\"(\"a\"\"b\" INTEGER NOT NULL, c INTEGER DEFAULT 1.5, R)"},
    {"TableRulesAfterTheRowId",
     "CREATE TABLE t(a, PRIMARY KEY(a) ON CONFLICT REPLACE, FOREIGN KEY(a) REFERENCES u(x))",
     {},
     "CREATE TABLE \"N\"(a, R, UNIQUE(a) ON CONFLICT REPLACE, FOREIGN KEY(a) REFERENCES u(x))"},
    {"QuotedWordsAreNames",
     "CREATE TABLE t(\"primary\" TEXT, [key] TEXT, `check`)",
     {},
     "CREATE TABLE \"N\"(\"primary\" TEXT, [key] TEXT, `check`, R)"},
    {"Strict",
     "CREATE TABLE t(a INT, b ANY) STRICT",
     {"a"},
     "CREATE TABLE \"N\"(a INTEGER, b ANY, R) STRICT"},
    {"WithoutRowId",
     "CREATE TABLE t(a PRIMARY KEY, b) WITHOUT ROWID",
     {},
     "!it is a WITHOUT ROWID table, which has no row numbers to keep"},
    {"Virtual", "CREATE VIRTUAL TABLE t USING fts5(a)", {}, "!it is a virtual table"},
    {"OpenQuote", "CREATE TABLE t(a TEXT DEFAULT 'x)", {}, "!its definition could not be read"},
    {"NoColumns", "CREATE TABLE t(UNIQUE(a))", {}, "!its definition could not be read"},
};

void PrintTo(const Rebuilt& r, std::ostream* os) {
    *os << r.name;
}

class RebuiltTable : public ::testing::TestWithParam<Rebuilt> {};

TEST_P(RebuiltTable, KeepsEveryRule) {
    const Rebuilt& r = GetParam();
    std::string out, why;
    // The new name is passed already quoted, and "R" stands in for the row id's column definition;
    // both appear in the result as given.
    int rc = storeRebuiltTable(r.created, "\"N\"", "R", r.integers, out, why);
    // A leading '!' marks a refusal; out + 1 skips it to reach the expected reason.
    if (r.out[0] == '!') {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(why, r.out + 1);
    } else {
        EXPECT_EQ(rc, 0) << why;
        EXPECT_EQ(out, r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, RebuiltTable, ::testing::ValuesIn(kRebuilt),
                         [](const ::testing::TestParamInfo<Rebuilt>& i) { return i.param.name; });

} // namespace
