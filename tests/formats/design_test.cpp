// Tests of design files: byte layout, round trip, messages, damaged files, backups, input widths.
#include "formats/design.h"
#include "tests/support/designs.h"
#include "tests/support/temp_dir.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

namespace {

using Names = std::vector<std::string>;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// --- Building expected bytes by hand from the layout -------------------------

std::string le16(int value) {
    // Going through uint16_t gives negative values their two's complement bytes: -2 becomes 0xFFFE
    // and is written as FE FF.
    unsigned bits = static_cast<uint16_t>(value);
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

std::string padded(const std::string& text, size_t size) {
    // resize also cuts, so a text longer than size loses its end and the record keeps its length.
    std::string out = text;
    out.resize(size, '\0');
    return out;
}

std::string fieldRecord(const std::string& name, const std::string& title, char type, int size,
                        char special, int boxLength, const std::string& allowed) {
    // The parts add up to 62 bytes: 25 + 25 + 1 + 2 + 1 + 2 + 6. That puts the type at offset 50
    // of a record.
    return padded(name, 25) + padded(title, 25) + std::string(1, type) + le16(size) +
           std::string(1, special) + le16(boxLength) + padded(allowed, 6);
}

std::string indexRecord(const std::string& name, std::vector<int> numbers) {
    // Missing numbers become zeros, so a record is 23 + 10 * 2 = 43 bytes whatever the caller
    // gives.
    numbers.resize(10, 0);
    std::string out = padded(name, 23);
    for (int n : numbers) out += le16(n);
    return out;
}

// --- Building designs -------------------------------------------------------

using testdesign::makeField;

// Fills the row only; the caller has to set indexCount, or the row is not written.
void setIndex(Design& d, int row, const char* name, std::vector<int> numbers) {
    d.indexes[row] = testdesign::makeIndex(name, numbers);
}

// CUST: every type, both indexes, values that show the byte order.
Design sampleDesign() {
    // Both bytes of 0x0105 and 0x0203 differ, so swapped bytes would show, and -2 checks a
    // negative box length. sampleBytes() spells out the same values and must be changed together
    // with this.
    Design d;
    d.fileName = "CUST";
    d.fields = {
        makeField("NAME", "Customer name", 's', 30),
        makeField("CUSTNO", "Number", 'u', 2, 'u', 0x0105, "0123"),
        makeField("BALANCE", "Balance", 'i', 4, '2', -2, "-.0"),
        makeField("JOINED", "", 'd', 4),
    };
    // The count is separate from the size of the vector and has to be set by hand.
    d.fieldCount = 4;
    setIndex(d, 0, "BYNO", {2});
    setIndex(d, 1, "BYNAME", {1, 2, 0x0203});
    d.indexCount = 2;
    return d;
}

std::string sampleBytes() {
    return le16(4) + le16(2) + fieldRecord("NAME", "Customer name", 's', 30, 0, 0, "") +
           fieldRecord("CUSTNO", "Number", 'u', 2, 'u', 0x0105, "0123") +
           fieldRecord("BALANCE", "Balance", 'i', 4, '2', -2, "-.0") +
           fieldRecord("JOINED", "", 'd', 4, 0, 0, "") + indexRecord("BYNO", {2}) +
           indexRecord("BYNAME", {1, 2, 0x0203});
}

// Texts are compared up to their terminator, so differing bytes behind it do not count.
void expectSameField(const FieldDef& a, const FieldDef& b, int row) {
    SCOPED_TRACE("field row " + std::to_string(row));
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.title, b.title);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.special, b.special);
    EXPECT_EQ(a.boxLength, b.boxLength);
    EXPECT_STREQ(a.allowed, b.allowed);
}

void expectSameDesign(const Design& a, const Design& b) {
    // The counts come first because the loops below use those of a to index both designs. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.fieldCount, b.fieldCount);
    ASSERT_EQ(a.indexCount, b.indexCount);
    for (int row = 0; row < a.fieldCount; ++row) expectSameField(a.fields[row], b.fields[row], row);
    for (int row = 0; row < a.indexCount; ++row) {
        EXPECT_STREQ(a.indexes[row].name, b.indexes[row].name) << "index row " << row;
        for (int i = 0; i < kIndexFields; ++i)
            EXPECT_EQ(a.indexes[row].fields[i], b.indexes[row].fields[i]) << "index row " << row;
    }
}

class DesignFile : public InTempDir {};

// --- Writer -------------------------------------------------------------------

TEST_F(DesignFile, WritesTheKnownLayout) {
    ASSERT_EQ(writeDesign(sampleDesign(), "CUST"), 0);
    std::string bytes = readFile("CUST.ZKD");
    // A 4-byte header, four field records and two index records make 338 bytes.
    ASSERT_EQ(bytes.size(), 4u + 62 * 4 + 43 * 2);
    EXPECT_EQ(bytes, sampleBytes());
    // The `s` field of size 30 with no special code and no box length.
    EXPECT_EQ(bytes.substr(4 + 50, 6), std::string("\x73\x1e\x00\x00\x00\x00", 6));
}

TEST_F(DesignFile, WriterZeroesAfterTerminatorsAndCutsUnterminatedTexts) {
    Design d;
    d.fileName = "Z";
    FieldDef f = makeField("AB", "T", 's', 3);
    // "AB" ends at index 2, so this writes from index 3 on and leaves the terminator in place.
    // None of it may reach the file.
    strcpy(f.name + 3, "garbage");        // bytes after the terminator
    memset(f.title, 'T', sizeof f.title); // no terminator at all
    memset(f.allowed, 'a', sizeof f.allowed);
    d.fields = {f};
    d.fieldCount = 1;
    memset(d.indexes[0].name, 'I', sizeof d.indexes[0].name);
    d.indexCount = 1;
    ASSERT_EQ(writeDesign(d, "Z"), 0);
    // Unterminated texts lose their last byte to a terminator: 25 bytes of title give 24
    // characters, 6 of allowed give 5, and 23 of index name give 22.
    EXPECT_EQ(readFile("Z.ZKD"),
              le16(1) + le16(1) + fieldRecord("AB", std::string(24, 'T'), 's', 3, 0, 0, "aaaaa") +
                  indexRecord(std::string(22, 'I'), {}));
}

TEST_F(DesignFile, RoundTripThroughBothKinds) {
    Design written = sampleDesign();
    ASSERT_EQ(writeDesign(written, "CUST"), 0);

    Design plain;
    // The two kinds differ in what load keeps: Design stores the data name and sizes its table to
    // the 4 fields read, while EditableDesign leaves the data name empty and keeps all 256 rows.
    ASSERT_EQ(plain.load("CUST", "CUSTOMERS"), 0);
    EXPECT_EQ(plain.dataName, "CUSTOMERS");
    EXPECT_EQ(plain.fileName, "CUST");
    EXPECT_EQ(plain.fields.size(), 4u);
    expectSameDesign(written, plain);

    EditableDesign editable;
    // The lower-case name finds CUST.ZKD, yet fileName keeps the spelling it was given.
    ASSERT_EQ(editable.load("cust", "ignored"), 0);
    EXPECT_EQ(editable.dataName, "");
    EXPECT_EQ(editable.fileName, "cust");
    EXPECT_EQ(editable.fields.size(), 256u);
    expectSameDesign(written, editable);
}

TEST_F(DesignFile, ReaderCutsTextsWithoutTerminator) {
    // Each text fills its whole width with no zero byte. The size and special code between them
    // are checked too, to show that cutting the texts does not shift the values that follow.
    writeFile("CUST.ZKD", le16(1) + le16(1) + std::string(25, 'N') + std::string(25, 'T') + "s" +
                              le16(5) + "u" + le16(0) + std::string(6, 'A') + std::string(23, 'I') +
                              std::string(20, '\0'));
    Design d;
    ASSERT_EQ(readDesign(d, true, "CUST"), 0);
    EXPECT_EQ(std::string(d.fields[0].name), std::string(24, 'N'));
    EXPECT_EQ(std::string(d.fields[0].title), std::string(24, 'T'));
    EXPECT_EQ(std::string(d.fields[0].allowed), std::string(5, 'A'));
    EXPECT_EQ(std::string(d.indexes[0].name), std::string(22, 'I'));
    EXPECT_EQ(d.fields[0].special, 'u');
    EXPECT_EQ(d.fields[0].size, 5);
}

// A design without fields counts as saved: the result is 0, but the file there is neither replaced
// nor renamed to .BAK, even though indexCount is 1.
TEST_F(DesignFile, ZeroFieldsWritesNothing) {
    writeFile("CUST.ZKD", "previous");
    Design d;
    d.fileName = "CUST";
    d.indexCount = 1;
    EXPECT_EQ(writeDesign(d, "CUST"), 0);
    EXPECT_EQ(listDir(), (Names{"CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "previous");
}

TEST_F(DesignFile, SaveKeepsPreviousVersionAsBak) {
    // Neither text is a valid design. Saving moves the old file without reading it, so its content
    // does not matter.
    writeFile("CUST.ZKD", "old design");
    writeFile("CUST.BAK", "older backup");
    ASSERT_EQ(writeDesign(sampleDesign(), "CUST"), 0);
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.BAK"), "old design");
    EXPECT_EQ(readFile("CUST.ZKD"), sampleBytes());
}

TEST_F(DesignFile, BakHandlingMatchesNamesOfOtherCase) {
    writeFile("cust.zkd", "old design");
    writeFile("Cust.Bak", "older backup");
    ASSERT_EQ(writeDesign(sampleDesign(), "CUST"), 0);
    // The old backup is gone; the old design was renamed to the new backup's
    // name, so both files now carry the names as the tool built them.
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.BAK"), "old design");
    EXPECT_EQ(readFile("CUST.ZKD"), sampleBytes());
}

TEST_F(DesignFile, FirstSaveMakesNoBak) {
    ASSERT_EQ(writeDesign(sampleDesign(), "CUST"), 0);
    EXPECT_EQ(listDir(), (Names{"CUST.ZKD"}));
}

TEST_F(DesignFile, CantCreateNamesTheDesignFileName) {
    // The directory NODIR does not exist, so the file cannot be created. The message gives the
    // name with its backslash and without an extension.
    Design d = sampleDesign();
    d.fileName = "NODIR\\CUST";
    CaptureStderr();
    EXPECT_EQ(writeDesign(d, "NODIR\\CUST"), -1);
    EXPECT_EQ(GetCapturedStderr(), "Can't create file: NODIR\\CUST\n");
}

// Runs in a child process that may open no further file: the temporary file
// cannot be created.
void writeWithoutFreeFiles() {
    Design design = sampleDesign();
    fieldInputWidth(design, 0); // any sanitizer type checks done before the limit
    // dup returns the lowest free descriptor number. As a limit it forbids that number and all
    // above it, while the descriptors already open below it go on working, so the message can
    // still be printed.
    int lowest = dup(0);
    close(lowest);
    struct rlimit limit = {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    setrlimit(RLIMIT_NOFILE, &limit);
    // The parent sees only the exit status: 0 stands for the expected -1 from writeDesign, 2 for
    // any other result.
    _exit(writeDesign(design, "CUST") == -1 ? 0 : 2); // no clean-up that needs files
}

TEST_F(DesignFile, CantCreateLeavesDesignAndBakAsTheyWere) {
    writeFile("CUST.ZKD", "old design");
    writeFile("CUST.BAK", "older backup");
    // The anchors make the pattern cover all of stderr, so a second message would fail the test.
    EXPECT_EXIT(writeWithoutFreeFiles(), testing::ExitedWithCode(0), "^Can't create file: CUST\n$");
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "old design");
    EXPECT_EQ(readFile("CUST.BAK"), "older backup");
}

// Runs in a child process with a 100-byte file size limit: the write comes up short.
void writeWithSmallFileLimit() {
    // By default this signal kills a process that passes its file size limit. When it is ignored,
    // the write fails instead and writeDesign can report it.
    signal(SIGXFSZ, SIG_IGN);
    // The sample design needs 338 bytes, so 100 is certain to cut it short.
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    exit(writeDesign(sampleDesign(), "CUST") == -1 ? 0 : 2);
}

TEST_F(DesignFile, ShortWriteReportsAndLeavesDesignAndBakAsTheyWere) {
    writeFile("CUST.ZKD", "old design");
    writeFile("CUST.BAK", "older backup");
    EXPECT_EXIT(writeWithSmallFileLimit(), testing::ExitedWithCode(0),
                "^Error writing to file: CUST\n$");
    // The list also shows that the partly written temporary file was removed. The old files
    // survive because they are renamed only after the new one is complete.
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "old design");
    EXPECT_EQ(readFile("CUST.BAK"), "older backup");
}

TEST_F(DesignFile, SecondFailedSaveStillKeepsTheGoodDesign) {
    writeFile("CUST.ZKD", "old design");
    // If a failed save still moved the design to .BAK, the first attempt would displace it and the
    // second could lose it for good, so one attempt alone would not show the damage.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EXIT(writeWithSmallFileLimit(), testing::ExitedWithCode(0),
                    "^Error writing to file: CUST\n$");
    EXPECT_EQ(listDir(), (Names{"CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "old design");
}

TEST_F(DesignFile, DirectoryInThePlaceOfDesignOrBakIsRefused) {
    // A directory cannot be replaced by a backup file. The save has to be refused before CUST.ZKD
    // is renamed, or the design would be left without its name.
    ASSERT_EQ(mkdir("CUST.BAK", 0755), 0);
    writeFile("CUST.ZKD", "old design");
    CaptureStderr();
    EXPECT_EQ(writeDesign(sampleDesign(), "CUST"), -1);
    EXPECT_EQ(GetCapturedStderr(), "Can't create file: CUST\n");
    ASSERT_EQ(mkdir("ORD.ZKD", 0755), 0);
    Design d = sampleDesign();
    d.fileName = "ORD";
    CaptureStderr();
    EXPECT_EQ(writeDesign(d, "ORD"), -1);
    EXPECT_EQ(GetCapturedStderr(), "Can't create file: ORD\n");
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD", "ORD.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "old design");
}

TEST_F(DesignFile, ExtensionFollowsDesignExtension) {
    Design d = sampleDesign();
    {
        // The guard changes the global designExtension until its block ends, so the braces here
        // decide which extension each call sees.
        ScopedDesignExtension temporary(kTempDesignExtension);
        ASSERT_EQ(writeDesign(d, "MAINSCR"), 0);
    }
    EXPECT_STREQ(designExtension, ".ZKD"); // the guard put it back
    Design temporary;
    // Only MAINSCR.ZKV exists and the extension is .ZKD again, so the load fails; the same call
    // succeeds inside the next block.
    EXPECT_EQ(temporary.load("MAINSCR", "MAINSCR"), -1);
    {
        ScopedDesignExtension extension(kTempDesignExtension);
        Design constructed; // construction leaves the extension alone
        EXPECT_STREQ(designExtension, ".ZKV");
        EXPECT_EQ(temporary.load("MAINSCR", "MAINSCR"), 0);
        // Guards nest: this one is destroyed first and puts back .ZKV, then the outer one puts
        // back .ZKD.
        ScopedDesignExtension inner(kDesignExtension);
        EXPECT_STREQ(designExtension, ".ZKD");
    }
    EXPECT_STREQ(designExtension, ".ZKD");
    EXPECT_EQ(listDir(), (Names{"MAINSCR.ZKV"}));
}

TEST_F(DesignFile, ReaderUsesFirst120CharactersOfBase) {
    std::string base(120, 'b');
    writeFile(base + ".ZKD", le16(0) + le16(0));
    Design d;
    // The base is 127 characters long; the last seven are dropped before the extension is added,
    // which leads to the file made above.
    EXPECT_EQ(readDesign(d, true, base + "ignored"), 0);
}

// --- Reader failures ----------------------------------------------------------

TEST_F(DesignFile, MissingFileFailsSilently) {
    Design d;
    // A missing file gives -1 without a message, unlike a damaged one, so a caller who needs a
    // message has to print it.
    CaptureStderr();
    EXPECT_EQ(readDesign(d, true, "CUST"), -1);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(DesignFile, EmptyDesignLoads) {
    writeFile("CUST.ZKD", le16(0) + le16(0));
    EditableDesign d;
    // Stale counts, to show that load overwrites them with the zeros of the file.
    d.fieldCount = 3;
    d.indexCount = 1;
    EXPECT_EQ(d.load("CUST", ""), 0);
    EXPECT_EQ(d.fieldCount, 0);
    EXPECT_EQ(d.indexCount, 0);
}

TEST_F(DesignFile, ShortHeaderIsNotADesign) {
    // The header is two 16-bit counts, 4 bytes in all, so each of these lengths ends inside it.
    for (size_t length = 0; length <= 3; ++length) {
        SCOPED_TRACE("file of " + std::to_string(length) + " bytes");
        writeFile("CUST.ZKD", std::string("\x01\x00\x00", length));
        Design d;
        CaptureStderr();
        EXPECT_EQ(readDesign(d, true, "CUST"), -1);
        EXPECT_EQ(GetCapturedStderr(), "Not a dbdesign file: CUST.ZKD\n");
        // The field count is stored as soon as its two bytes are read: from length 2 on it is 1,
        // although the call fails. No rows are allocated for it.
        EXPECT_EQ(d.fieldCount, length >= 2 ? 1 : 0);
        EXPECT_TRUE(d.fields.empty());
    }
}

TEST_F(DesignFile, HostileCountsAreRejectedBeforeAnythingChanges) {
    struct Case {
        int fields, indexes;
    };
    // The limits are 256 fields and 5 indexes. 257 and 6 are one past them, and the negative
    // counts show that the values are read as signed.
    const Case cases[] = {{-1, 0}, {257, 0}, {-32768, 0}, {1, -1}, {1, 6}, {0, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE("counts " + std::to_string(c.fields) + ", " + std::to_string(c.indexes));
        // Data follows the header, so the file is not refused for a short header. For the counts 1
        // and 6 it would even be enough: 62 + 6 * 43 is 320 bytes.
        writeFile("CUST.ZKD", le16(c.fields) + le16(c.indexes) + std::string(1000, 'x'));
        Design d = sampleDesign();
        CaptureStderr();
        EXPECT_EQ(readDesign(d, true, "CUST"), -1);
        EXPECT_EQ(GetCapturedStderr(), "Not a dbdesign file: CUST.ZKD\n");
        // The design held good values before the call, and a refused file must leave every one of
        // them in place.
        expectSameDesign(d, sampleDesign());
        EXPECT_EQ(d.fields.size(), 4u);

        EditableDesign e;
        CaptureStderr();
        EXPECT_EQ(e.load("CUST", ""), -1);
        // Ends the capture and drops the text, which was already checked for the plain design.
        GetCapturedStderr();
        EXPECT_EQ(e.fieldCount, 0);
        EXPECT_EQ(e.indexCount, 0);
        EXPECT_EQ(e.fields.size(), 256u);
    }
}

TEST_F(DesignFile, LargestCountsAreAccepted) {
    // 256 is stored as the bytes 00 01, so a reader that used only the low byte would see no
    // fields.
    std::string bytes = le16(256) + le16(5);
    for (int i = 0; i < 256; ++i)
        bytes += fieldRecord("F" + std::to_string(i), "", 'u', 1, 0, 0, "");
    for (int i = 0; i < 5; ++i) bytes += indexRecord("X" + std::to_string(i), {i + 1});
    writeFile("BIG.ZKD", bytes);
    EditableDesign d;
    ASSERT_EQ(d.load("BIG", ""), 0);
    EXPECT_EQ(d.fieldCount, 256);
    EXPECT_STREQ(d.fields[255].name, "F255");
    EXPECT_EQ(d.indexes[4].fields[0], 5);
    // Writing under another name keeps the input file apart, so the bytes can be compared with
    // those built by hand.
    ASSERT_EQ(writeDesign(d, "BIG2"), 0);
    EXPECT_EQ(readFile("BIG2.ZKD"), bytes);
}

TEST_F(DesignFile, TruncatedRecordsKeepEarlierRows) {
    const std::string full = sampleBytes();
    struct Case {
        size_t length;
        int fieldsRead, indexesRead;
    };
    // Cut inside field row 2; at the start of the index records; inside index row 1.
    const Case cases[] = {{4 + 62 * 2 + 10, 2, 0}, {4 + 62 * 4, 4, 0}, {full.size() - 1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("file cut to " + std::to_string(c.length) + " bytes");
        writeFile("CUST.ZKD", full.substr(0, c.length));
        Design d;
        CaptureStderr();
        EXPECT_EQ(d.load("CUST", "CUST"), -1);
        EXPECT_EQ(GetCapturedStderr(), "Error reading file: CUST.ZKD\n");
        // The counts keep the values of the header even though the load failed. Rows up to those
        // counts must therefore exist and be empty where nothing was read, as the loops below
        // check.
        EXPECT_EQ(d.fieldCount, 4);
        EXPECT_EQ(d.indexCount, 2);
        ASSERT_EQ(d.fields.size(), 4u);
        Design expected = sampleDesign();
        for (int row = 0; row < c.fieldsRead; ++row)
            expectSameField(d.fields[row], expected.fields[row], row);
        for (int row = c.fieldsRead; row < 4; ++row) EXPECT_FALSE(fieldRowInUse(d.fields[row]));
        for (int row = 0; row < c.indexesRead; ++row)
            EXPECT_STREQ(d.indexes[row].name, expected.indexes[row].name);
        for (int row = c.indexesRead; row < 2; ++row) EXPECT_FALSE(indexRowInUse(d.indexes[row]));
    }
}

// --- Model helpers ------------------------------------------------------------

TEST(DesignModel, ConstructionClearsEverything) {
    EditableDesign d;
    EXPECT_EQ(d.fieldCount, 0);
    EXPECT_EQ(d.indexCount, 0);
    ASSERT_EQ(d.fields.size(), 256u);
    for (const FieldDef& f : d.fields) ASSERT_FALSE(fieldRowInUse(f));
    for (const IndexDef& x : d.indexes) EXPECT_FALSE(indexRowInUse(x));
    EXPECT_TRUE(Design().fields.empty());
}

TEST(DesignModel, RowInUse) {
    struct Case {
        FieldDef field;
        bool inUse;
    };
    // A name, a title, a type or a size is enough to put a row in use. The special code, box
    // length and allowed characters do not count, even all three together.
    const Case cases[] = {
        {makeField("N", "", 0, 0), true},
        {makeField("", "T", 0, 0), true},
        {makeField("", "", 's', 0), true},
        {makeField("", "", 0, 4), true},
        {makeField("", "", 0, 0, 'u', 7, "ab"), false},
        {makeField("", "", 0, 0), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(fieldRowInUse(cases[i].field), cases[i].inUse) << "case " << i;

    IndexDef index;
    clearIndex(index);
    EXPECT_FALSE(indexRowInUse(index));
    // Only the last of the ten places is set, so a test that looked at the first number alone
    // would miss it.
    index.fields[9] = 1;
    EXPECT_TRUE(indexRowInUse(index));
    // Cleared again so that the name is the only thing left to put the row in use.
    clearIndex(index);
    strcpy(index.name, "BYNO");
    EXPECT_TRUE(indexRowInUse(index));
}

TEST(DesignModel, ClearDesignEmptiesEveryRowAndKeepsTheTableSize) {
    EditableDesign d;
    d.fields[0] = makeField("NO", "Number", 'u', 2);
    // The first and last rows are filled, so clearing that stops early or starts late would show.
    // The table must keep its 256 rows, since the editor's design is indexed without growing it.
    d.fields[255] = makeField("LAST", "", 's', 8);
    d.fieldCount = 256;
    d.indexes[0] = testdesign::makeIndex("BYNO", {1});
    d.indexes[kMaxIndexes - 1] = testdesign::makeIndex("BYLAST", {256});
    d.indexCount = kMaxIndexes;
    clearDesign(d);
    EXPECT_EQ(d.fieldCount, 0);
    EXPECT_EQ(d.indexCount, 0);
    ASSERT_EQ(d.fields.size(), 256u);
    for (const FieldDef& f : d.fields) EXPECT_FALSE(fieldRowInUse(f));
    for (const IndexDef& x : d.indexes) EXPECT_FALSE(indexRowInUse(x));
}

TEST(DesignModel, FieldInputWidth) {
    struct Case {
        char type;
        int size, boxLength, width;
    };
    // Without a box length the width fits the longest value: 255 takes 3, 65535 takes 5 and
    // 4294967295 takes 10, and i adds one for the sign where the digits allow. A d is 10 wide
    // whatever its size, an s as wide as its size. A box length wins over all of these, even for a
    // size or type that is otherwise refused.
    const Case cases[] = {
        {'u', 1, 0, 3},  {'u', 2, 0, 5},  {'u', 4, 0, 10}, {'i', 1, 0, 4},   {'i', 2, 0, 6},
        {'i', 4, 0, 11}, {'d', 4, 0, 10}, {'d', 2, 0, 10}, {'s', 30, 0, 30}, {'s', 1, 0, 1},
        {'s', 30, 7, 7}, {'u', 3, 7, 7},  {'x', 0, 7, 7},
    };
    Design d;
    for (const Case& c : cases) {
        // fieldCount stays 0; the width is looked up by row number alone.
        d.fields = {makeField("F", "", c.type, c.size, 0, c.boxLength)};
        EXPECT_EQ(fieldInputWidth(d, 0), c.width)
            << "type " << c.type << " size " << c.size << " box " << c.boxLength;
    }
}

TEST(DesignModel, FieldInputWidthStopsWithItsMessage) {
    struct Case {
        char type;
        int size;
        const char* message;
    };
    // A known type with a size other than 1, 2 or 4 gives the first message, an unknown type the
    // second. Upper-case S is unknown. No case has a box length, since that would return before
    // the type is looked at.
    const Case cases[] = {
        {'u', 3, "Ouch!!\n"},     {'i', 0, "Ouch!!\n"},   {'i', 8, "Ouch!!\n"},
        {'x', 4, "Ouch Too!!\n"}, {0, 0, "Ouch Too!!\n"}, {'S', 30, "Ouch Too!!\n"},
    };
    for (const Case& c : cases) {
        FieldDef f = makeField("F", "", c.type, c.size);
        CaptureStderr();
        // This form takes the field itself instead of a design and a row. The result is -1, so a
        // caller has to test for it before using it as a width.
        EXPECT_EQ(fieldInputWidth(f), -1)
            << "type " << static_cast<int>(c.type) << " size " << c.size;
        EXPECT_EQ(GetCapturedStderr(), c.message)
            << "type " << static_cast<int>(c.type) << " size " << c.size;
    }
}

} // namespace
