// zkdata's inputs: strict UTF-8, control characters, forced case, store failures, CSV faults,
// streams as inputs, bounded messages.
#include "tests/datatool/data_testing.h"

#include <sys/stat.h>

using namespace datatest;

namespace {

// Feeds zkdata flawed or unusual input and checks what it says and what it stores. The tests on
// both kinds of store import a small file, take the status and the first message, and then read
// the stored codes to see that a refused file left nothing behind. Messages begin with the file
// and the line, counted from 1 with the header included. The tests of the messages themselves use
// dry runs on a lone design, as their subject is the text and its size.
class DataInputs : public DataStoreTest {
protected:
    // The import of `text` as p.csv (or p.jsonl): its status and its first message line.
    std::pair<int, std::string> import(const std::string& text, const char* file = "p.csv") {
        write(file, text);
        RunResult r = zkdata("import " + name + " " + file);
        // Cuts off the lines after the first, such as the closing summary. Without a newline, find
        // gives npos and the whole text is kept.
        return {r.status, r.err.substr(0, r.err.find('\n'))};
    }
};

struct BadText {
    const char* bytes;
    const char* why;
};

TEST_P(DataInputs, TextsMustBeStrictUtf8OfTypableCharacters) {
    // The first four have well-formed lead and continuation bytes, so a decoder that looks at bit
    // patterns alone would take them: two overlong forms (of NUL and of the slash), the surrogate
    // U+D800, and U+110000, one past the last code point. The others are ASCII control characters,
    // which are valid UTF-8 but refused all the same.
    const BadText kBad[] = {
        {"\xC0\x80", "the text is not UTF-8"},
        {"\xE0\x80\xAF", "the text is not UTF-8"},
        {"\xED\xA0\x80", "the text is not UTF-8"},
        {"\xF4\x90\x80\x80", "the text is not UTF-8"},
        {"a\x1b[2Jb", "the text holds the control character \\x1b"},
        {"bell\x07", "the text holds the control character \\x07"},
        {"tab\there", "the text holds the control character \\x09"},
        {"end\x1a", "the text holds the control character \\x1a"},
        {"del\x7f", "the text holds the control character \\x7f"},
    };
    for (const BadText& bad : kBad) {
        auto [status, message] = import(std::string("CODE,NAME\nA,") + bad.bytes + "\n");
        EXPECT_EQ(status, 1) << bad.why;
        EXPECT_EQ(message, std::string("p.csv:2: NAME: ") + bad.why);
    }
    // After nine refused files the store is still empty.
    EXPECT_TRUE(codes().empty());
}

// A field of forced case gets its letters in that case, as the input makes
// them, code page letters beyond ASCII too.
TEST_P(DataInputs, AForcedCaseIsApplied) {
    // Only CODE has a forced case; NAME keeps its mixed letters. The a umlaut (C3 A4) must become
    // C3 84, which an ASCII conversion would miss.
    auto [status, message] = import("CODE,NAME\nab\xC3\xA4z,Mixed\n");
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(codes(), std::vector<std::string>{"AB\xC3\x84Z"});
    auto store = open(name);
    StoreRow row, key(1);
    store->useIndex(0);
    // Finding the record by the converted text shows that the index holds that form too. The key
    // has one field because the first index is on CODE.
    key[0].text = "AB\xC3\x84Z";
    EXPECT_EQ(store->find(key, row), kStoreOk);
    EXPECT_EQ(row[4].text, "Mixed");
}

// A failure of the store is no fault of the file: the import stops with the store's message.
TEST_P(DataInputs, AStoreFailureStopsTheImport) {
    // Makes the table that the trigger is attached to, and is the record that must outlive the
    // failed import.
    insert({part("OLD", 0, 0, 0, "")});
    auto view = GetParam().view(dir.path, name);
    // The trigger lets the database itself refuse one code, so the row is faultless for zkdata and
    // fails on insertion. PostgreSQL needs a function for the trigger to call; SQLite takes the
    // statement in the trigger.
    if (GetParam().server) {
        ASSERT_TRUE(view->exec("CREATE FUNCTION " + name +
                               "_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF NEW.\"CODE\" = 'BOOM' THEN RAISE EXCEPTION 'no room left'; "
                               "END IF; RETURN NEW; END $$"));
        ASSERT_TRUE(view->exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + name +
                               "\" FOR EACH ROW EXECUTE FUNCTION " + name + "_refuse()"));
    } else {
        ASSERT_TRUE(view->exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + name +
                               "\" WHEN NEW.\"CODE\" = 'BOOM' BEGIN "
                               "SELECT RAISE(ABORT, 'no room left'); END"));
    }
    write("p.csv", "CODE\nA\nBOOM\nC\n");
    RunResult r = zkdata("import " + name + " p.csv");
    EXPECT_EQ(r.status, 1);
    // The summary of bad rows would put the blame on the file.
    EXPECT_EQ(r.err.find("bad rows"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("p.csv:3: data file " + name + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("no room left"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("p.csv: the import stopped; nothing was imported into " + name + "\n"),
              std::string::npos)
        << r.err;
    // A is gone again and C was not added.
    EXPECT_EQ(codes(), std::vector<std::string>{"OLD"});
    // The function does not belong to the table and would outlast it; CASCADE drops the trigger
    // along with it.
    if (GetParam().server) view->exec("DROP FUNCTION " + name + "_refuse() CASCADE");
}

// check finds in stored records what an import refuses.
TEST_P(DataInputs, CheckReportsControlCharactersAndTheWrongCase) {
    // Inserted through the library and not by an import, which would have refused the escape
    // character and made ok upper case.
    insert({part("ok", 0, 0, 0, "x"), part("OK2", 0, 0, 0, "a\x1b[31mred")});
    RunResult r = zkdata("check " + name);
    EXPECT_EQ(r.status, 1);
    // OK2 comes before ok because capital letters sort first by byte value.
    EXPECT_EQ(r.out, name + " record CODE=OK2: NAME: the text holds the control character \\x1b\n" +
                         name +
                         " record CODE=ok: CODE: ok is not in the upper case of the field\n" +
                         "checked 2 records of " + name +
                         ": 2 values in 2 records do not fit the design\n");
}

// `message` is the start of the expected text, compared as a prefix.
struct CsvFault {
    const char* text;
    const char* message;
};

TEST_P(DataInputs, CsvFaultsAreToldNotDropped) {
    // A carriage return counts as part of a line end just when a newline follows it directly. In
    // the first text the first of the two has another one after it and is a fault. The broken mark
    // lacks its third byte, BF; its literal is split because the C of CODE would otherwise be read
    // as a further hex digit.
    const CsvFault kFaults[] = {
        {"CODE,NAME\r\nA,one\r\r\n", "p.csv:2: a carriage return alone"},
        {"CODE,NAME\r\n\r\r\nA,one\r\n", "p.csv:2: a carriage return alone"},
        {"CODE,NAME\n\rA,one\n", "p.csv:2: a carriage return alone"},
        {"\xEF\xBB"
         "CODE,NAME\nA,one\n",
         "p.csv:1: the file begins with a broken byte order mark"},
        {"WHAT,EVER\n", "p.csv:1: WHAT: there is no such field in "},
    };
    for (const CsvFault& fault : kFaults) {
        auto [status, message] = import(fault.text);
        EXPECT_EQ(status, 1) << fault.text;
        EXPECT_EQ(message.rfind(fault.message, 0), 0u) << message;
    }
    EXPECT_TRUE(codes().empty());
    // The complete mark is skipped and does not become part of the first field name.
    auto [status, message] = import("\xEF\xBB\xBF"
                                    "CODE\nA\n");
    EXPECT_EQ(status, 0) << message;
}

// Any readable stream is an input: a FIFO, /dev/stdin.
TEST_P(DataInputs, StreamsAreInputs) {
    // Opening a FIFO blocks until the other end is opened, so the import runs in the background,
    // and waiting for it makes its status that of the whole command. The format is given because
    // the names rows and /dev/stdin have no ending that tells it.
    ASSERT_EQ(mkfifo(dir.str("rows").c_str(), 0600), 0);
    // The writer gives up when no reader comes.
    RunResult fifo = zkdata("import " + name + " rows --format csv & " +
                            "timeout 20 sh -c \"printf 'CODE\\nF1\\n' >rows\"; wait $!");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    write("more.csv", "CODE\nF2\n");
    RunResult in = zkdata("import " + name + " /dev/stdin --format csv <more.csv");
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "F2"}));
    // A directory is no stream of rows and gets the message of a file that can't be opened.
    RunResult directory = zkdata("import " + name + " .");
    EXPECT_EQ(directory.err, "Can't open .\n");
}

// Each TEST_P above runs once per store.
INSTANTIATE_TEST_SUITE_P(Stores, DataInputs, ::testing::ValuesIn(storetest::backends()),
                         backendName);

// The messages of bad input show values short and harmless, and few per row.
class DataMessages : public ::testing::Test {
protected:
    void SetUp() override { writePartsDesign(dir.str("P")); }
    // The assignment in front of the command overrides a ZKT_DATABASE inherited from the
    // environment, so the tests do not depend on it.
    RunResult dryRun(const std::string& file, const std::string& text) {
        zkttest::writeText(dir.str(file), text);
        return zkttest::runIn(dir.path, "ZKT_DATABASE= " + quote(zkttest::bin("zkdata")) +
                                            " import P " + file + " --dry-run");
    }
    TempDir dir;
};

TEST_F(DataMessages, ValuesAreShownShortAndEscaped) {
    // Of a million nines the message shows the first 40 and three dots.
    RunResult big = dryRun("big.csv", "CODE,QTY\nA," + std::string(1000000, '9') + "x\n");
    EXPECT_EQ(big.err.substr(0, big.err.find('\n')),
              "big.csv:2: QTY: " + std::string(40, '9') + "... is not a number");
    // The limit covers the whole error output, so no later line may repeat the long value either.
    EXPECT_LT(big.err.size(), 1000u);
    // The length is given because the text holds a NUL, at which a plain C string would end. The
    // 19 bytes reach through the digit 1 and leave out the last newline, so the row ends with the
    // file. The literal is split to keep the 1 out of the octal escape.
    RunResult esc = dryRun("esc.csv", std::string("CODE,QTY\nA,\x1b]0;x\x07\0"
                                                  "1\n",
                                                  19));
    EXPECT_EQ(esc.err.substr(0, esc.err.find('\n')),
              "esc.csv:2: QTY: \\x1b]0;x\\x07\\x001 is not a number");
}

TEST_F(DataMessages, AFewMessagesARowThenACount) {
    std::string header = "CODE";
    // With X0 to X999 unknown, five are named and the other 995 counted. The header itself counts
    // as the one bad row.
    for (int k = 0; k < 1000; ++k) header += ",X" + std::to_string(k);
    RunResult csv = dryRun("wide.csv", header + "\n");
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, "wide.csv:1: X0: there is no such field in P\n"
                       "wide.csv:1: X1: there is no such field in P\n"
                       "wide.csv:1: X2: there is no such field in P\n"
                       "wide.csv:1: X3: there is no such field in P\n"
                       "wide.csv:1: X4: there is no such field in P\n"
                       "wide.csv:1: ... and 995 more faults in this row\n"
                       "note: wide.csv: no value for QTY, PRICE, DUE, NAME, FLAGS, TINY, COUNT, "
                       "TOTAL, SERIAL in some records; they get 0 or the empty text\n"
                       "wide.csv: 1 bad rows; nothing was imported into P\n");
}

// A JSON line of very many keys is read in time linear in its length: with
// 400,000 keys a quadratic search for repeated keys would take many minutes.
TEST_F(DataMessages, ALineOfManyKeysIsReadInLinearTime) {
    std::string line = "{\"CODE\":\"A\"";
    for (int k = 0; k < 400000; ++k) line += ",\"k" + std::to_string(k) + "\":1";
    // k7 came early in the line and is repeated at its end, so finding it takes a search over the
    // keys read before. The repeated key is told first, ahead of the unknown ones.
    RunResult json = dryRun("many.jsonl", line + ",\"k7\":2}\n");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err.substr(0, json.err.find('\n')), "many.jsonl:1: the key k7 is given twice");
    // Without the repeat, the 400,000 unknown keys are the faults: five named, 399,995 counted.
    RunResult unknown = dryRun("wide.jsonl", line + "}\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("wide.jsonl:1: ... and 399995 more faults in this row\n"),
              std::string::npos);
}

} // namespace
