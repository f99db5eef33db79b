// zkdata on both stores: export, import, round trips, bad rows, all or nothing, dry runs.
#include "tests/datatool/data_testing.h"

#include <sys/stat.h>

using namespace datatest;

namespace {

// Three parts of every field kind, inserted out of key order: code page
// texts, decimals below one, the empty date, the ends of every range.
std::vector<StoreRow> threeParts() {
    // Numbers are held without their decimal point: 1250 is the price 12.50 and 20240229 the date
    // 2024-02-29.
    StoreRow a =
        part("A10", 5, 1250, 20240229, "M\xC3\xBCller \xC2\xBD \xE2\x96\x91\xE2\x96\x92", 1);
    // Fields 6 to 9 are TINY, COUNT, TOTAL and SERIAL, set to ends of the signed 8-bit, unsigned
    // 16-bit, unsigned 32-bit and signed 32-bit ranges. TOTAL has one decimal, so 4294967295 is
    // exported as 429496729.5.
    a[6].number = -128;
    a[7].number = 65535;
    a[8].number = 4294967295LL;
    a[9].number = -2147483648LL;
    // A price of -5 must come out as -0.05, with its sign and leading zero kept, and a date of 0
    // as empty. The name holds a comma, quotes and a line break, so CSV has to quote it.
    StoreRow b = part("B20", -32768, -5, 0, "a, \"quoted\"\nline", 255);
    b[6].number = 127;
    b[9].number = 2147483647;
    // C30 goes in first, so an export in order of insertion would not match the expected texts,
    // which begin with A10.
    return {part("C30", 32767, 0, 19991231, ""), a, b};
}

// Rows end in CR LF, but the line break inside the quoted name stays the bare LF that was stored.
// Quotes within a value are doubled.
const char kPartsCsv[] =
    "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n"
    "A10,5,12.50,2024-02-29,M\xC3\xBCller \xC2\xBD \xE2\x96\x91\xE2\x96\x92,1,-128,65535,"
    "429496729.5,-2147483648\r\n"
    "B20,-32768,-0.05,,\"a, \"\"quoted\"\"\nline\",255,127,0,0.0,2147483647\r\n"
    "C30,32767,0.00,1999-12-31,,0,0,0,0.0,0\r\n";

// One object a line, ended by LF alone. Numbers keep their fixed decimals and stand without
// quotes; dates are strings, and the empty date is the empty string.
const char kPartsJson[] =
    "{\"CODE\":\"A10\",\"QTY\":5,\"PRICE\":12.50,\"DUE\":\"2024-02-29\",\"NAME\":\"M\xC3\xBCller "
    "\xC2\xBD \xE2\x96\x91\xE2\x96\x92\",\"FLAGS\":1,\"TINY\":-128,\"COUNT\":65535,"
    "\"TOTAL\":429496729.5,\"SERIAL\":-2147483648}\n"
    "{\"CODE\":\"B20\",\"QTY\":-32768,\"PRICE\":-0.05,\"DUE\":\"\",\"NAME\":\"a, "
    "\\\"quoted\\\"\\nline\","
    "\"FLAGS\":255,\"TINY\":127,\"COUNT\":0,\"TOTAL\":0.0,\"SERIAL\":2147483647}\n"
    "{\"CODE\":\"C30\",\"QTY\":32767,\"PRICE\":0.00,\"DUE\":\"1999-12-31\",\"NAME\":\"\","
    "\"FLAGS\":0,\"TINY\":0,\"COUNT\":0,\"TOTAL\":0.0,\"SERIAL\":0}\n";

TEST_P(DataStoreTest, ExportWritesEveryFieldKindInKeyOrder) {
    insert(threeParts());
    RunResult csv = zkdata("export " + name);
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, kPartsCsv);
    RunResult json = zkdata("export " + name + " --format json");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, kPartsJson);
    // The file's extension chooses the format; the file is written whole.
    RunResult file = zkdata("export " + name + " -o parts.jsonl");
    EXPECT_EQ(file.status, 0) << file.err;
    // With -o the records go to the file, and standard output stays empty.
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(read("parts.jsonl"), kPartsJson);
}

TEST_P(DataStoreTest, ExportFollowsTheIndexAskedFor) {
    // By name the order is X2, X3, X1, which is neither the order of the codes nor that of
    // insertion, so only a walk by the name index passes.
    insert(
        {part("X1", 2, 0, 0, "Carol"), part("X2", 1, 0, 0, "Alice"), part("X3", 3, 0, 0, "Bob")});
    RunResult byName = zkdata("export " + name + " --index byname");
    EXPECT_EQ(byName.status, 0) << byName.err;
    EXPECT_NE(byName.out.find("X2,1,0.00,,Alice"), std::string::npos);
    EXPECT_LT(byName.out.find("Alice"), byName.out.find("Bob"));
    EXPECT_LT(byName.out.find("Bob"), byName.out.find("Carol"));
    // The design is named as zkmaint takes it: a DOS name, in any case.
    std::string lower = name;
    for (char& c : lower) c = plLowerChar(c);
    EXPECT_EQ(zkdata("export " + lower + " --index BYNAME").out, byName.out);
    RunResult none = zkdata("export " + name + " --index NOSUCH");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "There is no index NOSUCH in " + name + "\n");
}

TEST_P(DataStoreTest, RoundTripGivesTheSameBytes) {
    // A line break is a control character no import takes: the text keeps its comma and quotes.
    std::vector<StoreRow> parts = threeParts();
    // threeParts returns C30, A10, B20, so parts[2] is B20, the one with the line break.
    parts[2][4].text = "a, \"quoted\" line";
    insert(parts);
    for (const char* format : {"csv", "json"}) {
        // Each format gets a data file of its own, such as one ending in CSV. It is dropped before
        // the import, so that records left by an earlier run are not counted or exported, and
        // again afterwards.
        std::string copy = name.substr(0, 20) + format;
        for (char& c : copy) c = plUpperChar(c);
        writePartsDesign(dir.str(copy));
        GetParam().drop(copy);
        std::string file = std::string("out.") + format;
        ASSERT_EQ(zkdata("export " + name + " -o " + file).status, 0);
        RunResult in = zkdata("import " + copy + " " + file);
        EXPECT_EQ(in.status, 0) << in.err;
        EXPECT_EQ(in.out, "imported 3 records into " + copy + "\n");
        RunResult again = zkdata("export " + copy + " --format " + format);
        // The second export is compared with the file the first one wrote, so a value changed on
        // the way in or out shows up as different bytes.
        EXPECT_EQ(again.out, read(file)) << format;
        GetParam().drop(copy);
    }
}

// One import that must fail. The extension of the file name matters, as it chooses between the CSV
// and the JSON reader.
struct BadRow {
    const char* file;
    const char* text;
    const char* report; // the report lines, before the closing line
};

// Only five of the ten fields, so an import with this header also prints the note that headNote
// builds.
const char kHead[] = "CODE,QTY,PRICE,DUE,NAME\n";
// The note of a file with the columns of kHead.
std::string headNote(const std::string& file) {
    // The note is written after the messages of the rows and before the closing line; tests that
    // join the three must keep that order.
    return "note: " + file +
           ": no value for FLAGS, TINY, COUNT, TOTAL, SERIAL in some records; "
           "they get 0 or the empty text\n";
}

const BadRow kBadRows[] = {
    {"p.csv", "CODE,QTY\nA,99999\n", "p.csv:2: QTY: 99999 is out of range (-32768 to 32767)\n"},
    {"p.csv", "CODE,QTY\nA,-1\nB,x1\n", "p.csv:3: QTY: x1 is not a number\n"},
    {"p.csv", "CODE,PRICE\nA,1.234\n", "p.csv:2: PRICE: at most 2 decimal places\n"},
    {"p.csv", "CODE,PRICE\nA,-21474836.49\n",
     "p.csv:2: PRICE: -21474836.49 is out of range (-21474836.48 to 21474836.47)\n"},
    {"p.csv", "CODE,DUE\nA,2023-02-29\n", "p.csv:2: DUE: 2023-02-29 is not a date (YYYY-MM-DD)\n"},
    {"p.csv", "CODE,DUE\nA,29.02.2024\n", "p.csv:2: DUE: 29.02.2024 is not a date (YYYY-MM-DD)\n"},
    {"p.csv", "CODE,NAME\nABCDEFG,x\n", "p.csv:2: CODE: the text has 7 characters, more than 6\n"},
    {"p.csv",
     "CODE,NAME\nA,price \xE2\x82\xAC"
     "5\n",
     "p.csv:2: NAME: the character \xE2\x82\xAC is not in code page 437\n"},
    {"p.csv", "CODE,NAME\nA,\xFF\n", "p.csv:2: NAME: the text is not UTF-8\n"},
    {"p.csv", "CODE,NAME\nA,b,c\n", "p.csv:2: 3 values for 2 columns\n"},
    {"p.csv", "CODE,NAME\nA,b\"c\n",
     "p.csv:2: a quote inside a value that does not start with one\n"},
    {"p.csv", "CODE,NAME\nA,\"b\"c\n", "p.csv:2: a quoted value is followed by more text\n"},
    {"p.csv", "CODE,NAME\nA,b\n\nC,\"open\nstill\n",
     "p.csv:4: a quoted value that starts on line 4 is not closed\n"},
    {"p.csv", "CODE,WEIGHT,QTY\nA,1,2\n", "p.csv:1: WEIGHT: there is no such field in ZDBR\n"},
    {"p.csv", "CODE,code\nA,B\n", "p.csv:1: code: a second column for CODE\n"},
    {"p.csv", "", "p.csv:1: no header row of field names\n"},
    {"p.json", "{\"CODE\":\"A\",\"QTY\":\"5\"}\n", "p.json:1: QTY: a JSON number is expected\n"},
    {"p.json", "{\"CODE\":5}\n", "p.json:1: CODE: a JSON string is expected\n"},
    {"p.json", "{\"CODE\":\"A\",\"QTY\":null}\n",
     "p.json:1: QTY: null is not a value of this field\n"},
    {"p.json", "\n{\"CODE\":\"A\",\"QTY\":1e3}\n", "p.json:2: QTY: 1e3 is not a number\n"},
    {"p.json", "[1]\n", "p.json:1: not a JSON object\n"},
    {"p.json", "{\"CODE\":{\"A\":1}}\n", "p.json:1: a value that is not flat\n"},
    {"p.json", "{\"CODE\":\"A\",\"CODE\":\"B\"}\n", "p.json:1: the key CODE is given twice\n"},
    {"p.json", "{\"CODE\":\"A\"\n", "p.json:1: not JSON (at column 12)\n"},
    {"p.json", "{\"CODE\":\"A\",\"SIZE\":1}\n", "p.json:1: SIZE: there is no such field in ZDBR\n"},
};

TEST_P(DataStoreTest, BadRows) {
    insert({part("OLD", 1, 0, 0, "kept")});
    for (const BadRow& c : kBadRows) {
        write(c.file, c.text);
        RunResult r = zkdata(std::string("import ") + name + " " + c.file);
        EXPECT_EQ(r.status, 1) << c.text;
        // Entries that leave out columns also get a note, which is cut off here; without a note,
        // find gives npos and the whole text stays.
        std::string err = r.err.substr(0, r.err.find("note: "));
        std::string closing =
            std::string(c.file) + ": 1 bad rows; nothing was imported into " + name + "\n";
        // Cutting at the note takes the closing line with it, so it is put back to let both kinds
        // of entry compare with the same expected text.
        if (err.find(closing) == std::string::npos) err += closing;
        EXPECT_EQ(err, c.report + closing) << c.text;
        EXPECT_EQ(r.out, "");
    }
    // One look after the loop covers every import above: a row let in by any of them would appear
    // beside OLD.
    EXPECT_EQ(codes(), std::vector<std::string>{"OLD"});
}

TEST_P(DataStoreTest, ABadLastRowLeavesTheDataFileAsItWas) {
    insert({part("OLD", 1, 0, 0, "kept")});
    std::string text = kHead;
    for (int k = 0; k < 500; ++k) text += "P" + std::to_string(k) + ",1,2.00,2024-01-01,n\n";
    write("p.csv", text + "LAST,1,2.00,2024-02-30,n\n");
    RunResult r = zkdata("import " + name + " p.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "p.csv:502: DUE: 2024-02-30 is not a date (YYYY-MM-DD)\n" + headNote("p.csv") +
                         "p.csv: 1 bad rows; nothing was imported into " + name + "\n");
    EXPECT_EQ(codes(), std::vector<std::string>{"OLD"});
}

TEST_P(DataStoreTest, EveryBadRowIsToldUpToAHundredThenACount) {
    std::string text = "CODE,QTY\n";
    for (int k = 0; k < 130; ++k) text += "P,x" + std::to_string(k) + "\n";
    write("p.csv", text);
    RunResult r = zkdata("import " + name + " p.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("p.csv:101: QTY: x99 is not a number\n... and 30 more bad rows\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\np.csv: 130 bad rows; nothing was imported"), std::string::npos);
    // x100 is the first row past the limit, and must not be listed.
    EXPECT_EQ(r.err.find("x100"), std::string::npos);
}

TEST_P(DataStoreTest, DryRunChecksAndWritesNothing) {
    write("good.csv", std::string(kHead) + "A,1,2.50,,x\nB,2,0.01,2024-12-31,y\n");
    RunResult good = zkdata("import " + name + " good.csv --dry-run");
    EXPECT_EQ(good.status, 0) << good.err;
    // The note goes to standard error even when the run succeeds, so an empty error text is no
    // test of success here.
    EXPECT_EQ(good.err, headNote("good.csv"));
    EXPECT_EQ(good.out, "checked 2 records: all would be imported into " + name + "\n");
    write("bad.csv", std::string(kHead) + "A,1,2.50,,x\nB,2,0.011,,y\n");
    RunResult bad = zkdata("import " + name + " bad.csv --dry-run");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "bad.csv:3: PRICE: at most 2 decimal places\n" + headNote("bad.csv") +
                           "bad.csv: 1 bad rows; nothing was imported into " + name + "\n");
    // Neither dry run may leave a record, the one that found every row good included.
    EXPECT_TRUE(codes().empty());
}

TEST_P(DataStoreTest, MissingColumnsGetZeroOrEmptyWithOneNote) {
    // Header names match in any case and order. The note lists the missing fields in the order of
    // the design.
    write("p.csv", "name,Code\r\nWidget,W1\r\n\"Gadget, large\",G2\r\n");
    RunResult r = zkdata("import " + name + " p.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "note: p.csv: no value for QTY, PRICE, DUE, FLAGS, TINY, COUNT, TOTAL, SERIAL "
                     "in some records; they get 0 or the empty text\n");
    EXPECT_EQ(r.out, "imported 2 records into " + name + "\n");
    RunResult out = zkdata("export " + name);
    // G2 comes before W1 although it was imported second, as the export follows the key.
    EXPECT_EQ(out.out, "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n"
                       "G2,0,0.00,,\"Gadget, large\",0,0,0,0.0,0\r\n"
                       "W1,0,0.00,,Widget,0,0,0,0.0,0\r\n");
}

TEST_P(DataStoreTest, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
    // A line break inside quotes is read as part of the value, which no import
    // takes (a control character); the quotes end where they close.
    write("p.csv", "CODE,NAME\r\nB,\"two\r\nlines\"\r\n");
    RunResult lines = zkdata("import " + name + " p.csv");
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.err.substr(0, lines.err.find('\n')),
              "p.csv:2: NAME: the text holds the control character \\x0d");
    // Mixes CR LF with LF and ends without a line break. The row of two empty quoted values is a
    // record, not a blank line, and four quotes stand for a value of one quote.
    write("p.csv", "CODE,NAME\r\n\"A,1\",\"say \"\"hi\"\"\"\r\nB,\"two, lines\"\r\n"
                   "\"\",\"\"\nC,\"\"\"\"");
    RunResult r = zkdata("import " + name + " p.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    auto store = open(name);
    StoreRow row;
    // With -1 the records come in the order of the file; by key, the record with the empty code
    // would come first.
    store->useIndex(-1);
    std::vector<std::string> names;
    while (store->next(row) == kStoreOk) names.push_back(row[0].text + "|" + row[4].text);
    store.reset();
    EXPECT_EQ(names, (std::vector<std::string>{"A,1|say \"hi\"", "B|two, lines", "|", "C|\""}));
}

TEST_P(DataStoreTest, JsonColumnsInAnyOrderAndCase) {
    write("p.jsonl", "{\"qty\":-4,\"code\":\"J1\",\"Price\":3.5,\"due\":\"2000-02-29\"}\n"
                     "{\"CODE\":\"J2\",\"NAME\":\"\\u00e9t\\u00e9\",\"TOTAL\":12}\n");
    RunResult r = zkdata("import " + name + " p.jsonl");
    EXPECT_EQ(r.status, 0) << r.err;
    RunResult out = zkdata("export " + name);
    EXPECT_EQ(out.out, "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n"
                       "J1,-4,3.50,2000-02-29,,0,0,0,0.0,0\r\n"
                       "J2,0,0.00,,\xC3\xA9t\xC3\xA9,0,0,0,12.0,0\r\n");
}

TEST_P(DataStoreTest, ImportFromStandardInput) {
    // Standard input has no extension to choose by, so JSON must be asked for; the second import,
    // without --format, is read as CSV. The quoted EOF keeps the shell from expanding anything in
    // the rows.
    RunResult r = zkdata("import " + name + " - --format json <<'EOF'\n{\"CODE\":\"S1\"}\nEOF");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(codes(), std::vector<std::string>{"S1"});
    RunResult bad = zkdata("import " + name + " - <<'EOF'\nCODE,QTY\nS2,x\nEOF");
    EXPECT_EQ(bad.err, "stdin:2: QTY: x is not a number\nnote: stdin: no value for PRICE, DUE, "
                       "NAME, FLAGS, TINY, COUNT, TOTAL, SERIAL in some records; they get 0 or "
                       "the empty text\nstdin: 1 bad rows; nothing was imported into " +
                           name + "\n");
}

TEST_P(DataStoreTest, AKilledImportLeavesNothing) {
    insert({part("OLD", 1, 0, 0, "kept")});
    // The rows come through a pipe that stays open: once 2 MB have gone in,
    // the import has inserted most of them in its open transaction.
    std::string fifo = dir.str("rows");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Descriptor 3 keeps the pipe open after the loop, so the import never meets the end of its
    // input and cannot finish by itself. A full pipe blocks the writer, so when the loop ends the
    // import has read all but what the pipe still holds. Only then is it killed, and wait collects
    // its status.
    RunResult r =
        zkdata("import " + name + " - <rows & pid=$!; exec 3>rows; printf '" + std::string(kHead) +
               "' >&3; i=0; while [ $i -lt 40000 ]; do "
               "echo \"P$i,1,2.00,2024-01-01,a longer name here\"; i=$((i+1)); "
               "done >&3; kill -9 $pid; wait $pid; echo status $?");
    // 137 is 128 + 9, the shell's status for a process ended by signal 9. Any other value means
    // that the import ended before the kill.
    EXPECT_EQ(r.out, "status 137\n") << r.err;
    EXPECT_EQ(codes(), std::vector<std::string>{"OLD"});
}

// Runs each DataStoreTest case of this file once for every store that backends() lists.
INSTANTIATE_TEST_SUITE_P(Stores, DataStoreTest, ::testing::ValuesIn(storetest::backends()),
                         backendName);

} // namespace
