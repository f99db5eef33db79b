// Tests of screen files: the field-record text, the data-file list, loading and safe saving.
#include "formats/screen.h"
#include "tests/support/temp_dir.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

namespace {

using Names = std::vector<std::string>;

// Sets the name, position and data-file index and leaves the other members at their defaults. The
// index becomes 0 here unless given, whereas a fresh field has -1.
ScreenField placement(const std::string& name, int row, int column, int dataFile = 0) {
    ScreenField f;
    f.name = name;
    f.row = static_cast<int16_t>(row);
    f.column = static_cast<int16_t>(column);
    f.dataFile = static_cast<int16_t>(dataFile);
    return f;
}

// Fills the next free slot and counts it. Neither the slot number nor the length is checked, so
// callers must stay within 32 names that fit their slots.
void addDataFile(Screen& s, const std::string& name) {
    strcpy(s.dataFiles[s.dataFileCount++], name.c_str());
}

class ScreenFile : public InTempDir {
protected:
    // Saves `s` as NAME.SCR and returns the bytes written.
    std::string saved(PaintedScreen& s, const std::string& name = "T") {
        s.fileName = name + ".SCR";
        // EXPECT is used because the ASSERT macros return without a value and so don't compile in
        // a function that returns one.
        EXPECT_EQ(saveScreen(s), 0);
        return readFile(name + ".SCR");
    }
    // Loads NAME.SCR holding `bytes`.
    static Screen loaded(const std::string& bytes, const std::string& name = "T") {
        writeFile(name + ".SCR", bytes);
        Screen s;
        EXPECT_EQ(loadScreen(s, name, "LABEL"), 0);
        return s;
    }
};

// --- Writer -------------------------------------------------------------------

TEST_F(ScreenFile, WritesRecordsSeparatorAndListWithCrLf) {
    // The expected text fixes the column order: name, title, row, column, special code, box
    // length, allowed characters, scroll count, box characters and data-file index. Field 0 shows
    // the defaults, where an unset text leaves nothing between its commas and an unset number is
    // written as 0. Field 1 sets all ten columns.
    PaintedScreen s;
    s.fields[0] = placement("CUSTNAME", 3, 20);
    ScreenField& full = s.fields[1];
    full = placement("BALANCE", 12, 40, 1);
    full.title = "Balance due";
    full.special = '2';
    full.boxLength = 9;
    full.allowed = "0-9";
    full.scrollCount = 4;
    strcpy(full.boxChars, "<>");
    // Row -1 and index 255 are written as plain decimal numbers, although the screen lists just
    // two data files.
    s.fields[2] = placement("TOTAL", -1, 0, 255);
    s.fieldCount = 3;
    addDataFile(s, "CUST");
    addDataFile(s, "C:\\DATA\\orders");
    EXPECT_EQ(saved(s), "CUSTNAME,,3,20,,0,,0,[],0\r\n"
                        "BALANCE,Balance due,12,40,2,9,0-9,4,<>,1\r\n"
                        "TOTAL,,-1,0,,0,,0,[],255\r\n"
                        "\r\n"
                        "CUST\r\n"
                        "C:\\DATA\\orders\r\n");
}

// The separator line is written even when there are no records, and no further empty line follows
// for the empty list of data files.
TEST_F(ScreenFile, EmptyScreenIsOneEmptyLine) {
    PaintedScreen s;
    EXPECT_EQ(saved(s), "\r\n");
    Screen back = loaded("\r\n");
    EXPECT_EQ(back.fieldCount, 0);
    EXPECT_EQ(back.dataFileCount, 0);
}

// The save must find the existing file whatever the case of its name. The file keeps its spelling
// cust.scr, and no second CUST.SCR appears beside it.
TEST_F(ScreenFile, SaveReplacesFileOfOtherCase) {
    writeFile("cust.scr", "old");
    PaintedScreen s;
    s.fileName = "CUST.SCR";
    ASSERT_EQ(saveScreen(s), 0);
    EXPECT_EQ(listDir(), (Names{"cust.scr"}));
    EXPECT_EQ(readFile("cust.scr"), "\r\n");
}

// The base class can't write the data-file list, so the whole save fails with -1. The empty
// directory shows that the part written before the refusal is removed as well.
TEST(ScreenFileRefusal, BaseScreenRefusesToWriteListAndLeavesNoFile) {
    TempDir dir;
    Screen s;
    s.fileName = dir.path + "/T.SCR";
    testing::internal::CaptureStderr();
    EXPECT_EQ(saveScreen(s), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not to be used from this program\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "neither the screen nor a temporary file";
}

// The refusal must come before the old file is replaced. Its bytes are compared, and the directory
// must still hold a single entry.
TEST(ScreenFileRefusal, BaseScreenLeavesAnOldFileAsItWas) {
    TempDir dir;
    std::string path = dir.path + "/T.SCR";
    FILE* old = fopen(path.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    fputs("A,,1,2,,0,,0,[],0\r\n\r\n", old);
    fclose(old);
    Screen s;
    s.fileName = path;
    testing::internal::CaptureStderr();
    EXPECT_EQ(saveScreen(s), -1);
    // Ends the capture and drops the text, since the message is checked in the test above.
    testing::internal::GetCapturedStderr();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "A,,1,2,,0,,0,[],0\r\n\r\n");
    size_t entries = std::distance(std::filesystem::directory_iterator(dir.path),
                                   std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1u);
}

// --- Round trips --------------------------------------------------------------

TEST_F(ScreenFile, RoundTripKeepsEveryValue) {
    PaintedScreen s;
    // The values differ from those of a fresh field, so a column that is lost or swapped on the
    // way shows up in the comparison.
    ScreenField& f = s.fields[0];
    f = placement("CODE", 24, 79, 1);
    f.title = "Code";
    f.special = 'u';
    f.boxLength = 78;
    f.allowed = "A-Z";
    f.scrollCount = 3;
    strcpy(f.boxChars, "||");
    s.fieldCount = 1;
    addDataFile(s, "ONE");
    addDataFile(s, "TWO");
    saved(s);
    // The argument is read before loaded() writes the same bytes back to T.SCR, so the file just
    // saved is what gets loaded.
    Screen back = loaded(readFile("T.SCR"));
    ASSERT_EQ(back.fieldCount, 1);
    const ScreenField& b = back.fields[0];
    EXPECT_EQ(b.name, "CODE");
    EXPECT_EQ(b.title, "Code");
    EXPECT_EQ(b.row, 24);
    EXPECT_EQ(b.column, 79);
    EXPECT_EQ(b.special, 'u');
    EXPECT_EQ(b.boxLength, 78);
    EXPECT_EQ(b.allowed, "A-Z");
    EXPECT_EQ(b.scrollCount, 3);
    EXPECT_STREQ(b.boxChars, "||");
    EXPECT_EQ(b.dataFile, 1);
    // Loading fills in the stored values and doesn't mark the field as bound.
    EXPECT_FALSE(b.bound);
    EXPECT_EQ(back.dataFileCount, 2);
    EXPECT_STREQ(back.dataFiles[1], "TWO");
}

// A special code of zero must add no character at all, not even a zero byte, and the empty column
// must be read back as zero.
TEST_F(ScreenFile, EmptySpecialIsNothingBetweenCommas) {
    PaintedScreen s;
    s.fields[0] = placement("A", 1, 2);
    s.fieldCount = 1;
    EXPECT_EQ(saved(s), "A,,1,2,,0,,0,[],0\r\n\r\n");
    EXPECT_EQ(loaded("A,,1,2,,0,,0,[],0\r\n\r\n").fields[0].special, 0);
}

// A single space is a value of its own, kept through saving and loading. It makes effectiveTitle()
// return the space, which titleIsNone() recognises, whereas an empty title would give way to the
// default title.
TEST_F(ScreenFile, OneSpaceTitleMeansNoTitle) {
    PaintedScreen s;
    s.fields[0] = placement("A", 1, 2);
    s.fields[0].title = " ";
    s.fieldCount = 1;
    EXPECT_EQ(saved(s), "A, ,1,2,,0,,0,[],0\r\n\r\n");
    Screen back = loaded(readFile("T.SCR"));
    EXPECT_EQ(back.fields[0].title, " ");
    EXPECT_TRUE(titleIsNone(effectiveTitle(back.fields[0])));
}

// The index isn't checked against the list on loading: 255 survives although the screen has no
// data files.
TEST_F(ScreenFile, TemporaryFieldKeeps255WithoutDataFiles) {
    PaintedScreen s;
    s.fields[0] = placement("TOTAL", 5, 5, kTempDataFile);
    s.fieldCount = 1;
    Screen back = loaded(saved(s));
    EXPECT_EQ(back.dataFileCount, 0);
    EXPECT_EQ(back.fields[0].dataFile, 255);
}

// 255 records is the most a screen file can hold. The last one is at index 254, with column 254 %
// 80 = 14 and data file 254 % 2 = 0, so both the end of the table and the switch to the name list
// are covered.
TEST_F(ScreenFile, FullScreenWith255FieldsAndTwoDataFiles) {
    PaintedScreen s;
    for (int i = 0; i < 255; ++i)
        s.fields[i] = placement("F" + std::to_string(i), i % 25, i % 80, i % 2);
    s.fieldCount = 255;
    addDataFile(s, "FIRST");
    addDataFile(s, "SECOND");
    Screen back = loaded(saved(s));
    ASSERT_EQ(back.fieldCount, 255);
    EXPECT_EQ(back.fields[254].name, "F254");
    EXPECT_EQ(back.fields[254].column, 254 % 80);
    EXPECT_EQ(back.fields[254].dataFile, 0);
    ASSERT_EQ(back.dataFileCount, 2);
    EXPECT_STREQ(back.dataFiles[0], "FIRST");
    EXPECT_STREQ(back.dataFiles[1], "SECOND");
}

// --- Reader -------------------------------------------------------------------

TEST_F(ScreenFile, LoadUpperCasesNameAndFindsFileOfAnyCase) {
    // The file is in lower case while the loader turns the name into CUST.SCR, so opening it
    // depends on a search that ignores case.
    writeFile("cust.scr", "A,,1,2,,0,,0,[],0\r\n\r\nCUST\r\n");
    Screen s;
    EXPECT_EQ(loadScreen(s, "cust", "MAINSCR"), 0);
    EXPECT_EQ(s.fileName, "CUST.SCR");
    EXPECT_EQ(s.label, "MAINSCR");
    EXPECT_EQ(s.fieldCount, 1);
    EXPECT_EQ(s.dataFileCount, 1);
}

// The file name and label are set even when the file can't be found, and the result is -1. The
// fields and the count the screen had before stay untouched, so a caller that wants an empty
// screen must clear it itself.
TEST_F(ScreenFile, MissingFileSetsNamesOnly) {
    Screen s;
    s.fieldCount = 2;
    s.fields[0].name = "KEPT";
    EXPECT_EQ(loadScreen(s, "sub\\new", "NEW"), -1);
    EXPECT_EQ(s.fileName, "SUB\\NEW.SCR");
    EXPECT_EQ(s.label, "NEW");
    EXPECT_EQ(s.fieldCount, 2);
    EXPECT_EQ(s.fields[0].name, "KEPT");
}

// Longer values lose what follows the second character. Shorter ones are taken as they are, so an
// empty column gives empty box characters and doesn't fall back to the default "[]".
TEST_F(ScreenFile, BoxCharactersCutToTwo) {
    struct Case {
        const char* value;
        const char* box;
    };
    const Case cases[] = {{"<>x", "<>"}, {"[]", "[]"}, {"|", "|"}, {"", ""}};
    for (const Case& c : cases) {
        Screen s = loaded(std::string("A,,1,1,,0,,0,") + c.value + ",0\r\n\r\n");
        ASSERT_EQ(s.fieldCount, 1) << c.value;
        EXPECT_STREQ(s.fields[0].boxChars, c.box) << "value " << c.value;
    }
}

// Leading blanks, tabs and a sign are accepted, and conversion stops at the first character that
// is no digit: "12x" gives 12. Text without a leading number gives 0 and doesn't make the record
// malformed.
TEST_F(ScreenFile, NumbersConvertLikeDecimalText) {
    Screen s = loaded("A,,+7, -3,,12x,,junk,[],\t255\r\n\r\n");
    EXPECT_EQ(s.fields[0].row, 7);
    EXPECT_EQ(s.fields[0].column, -3);
    EXPECT_EQ(s.fields[0].boxLength, 12);
    EXPECT_EQ(s.fields[0].scrollCount, 0);
    EXPECT_EQ(s.fields[0].dataFile, 255);
}

// The third line has six values instead of ten. It isn't counted as a record but takes the place
// of the empty separator, so it is used up and the next line, DATA1, is the first data file. Both
// line ends must give the same result.
TEST_F(ScreenFile, MalformedThirdLineEndsRecords) {
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(std::string("line end ") + (end[0] == '\r' ? "CR LF" : "LF"));
        std::string e = end;
        Screen s = loaded("A,,1,1,,0,,0,[],0" + e + "B,Bee,2,2,u,0,,0,[],1" + e + "C,,3,3,,0" + e +
                          "DATA1" + e + "DATA2" + e);
        EXPECT_EQ(s.fieldCount, 2);
        EXPECT_EQ(s.fields[1].title, "Bee");
        ASSERT_EQ(s.dataFileCount, 2);
        EXPECT_STREQ(s.dataFiles[0], "DATA1");
        EXPECT_STREQ(s.dataFiles[1], "DATA2");
    }
}

// The last column of a record ends at the line end, so its number must be read alike before LF and
// CR LF. The separator and the names may also use either.
TEST_F(ScreenFile, LfOnlyAndMixedLineEnds) {
    Screen s = loaded("A,,1,1,,0,,0,[],0\nB,,2,2,,0,,0,[],0\r\n\nCUST\r\nORDERS\n");
    EXPECT_EQ(s.fieldCount, 2);
    EXPECT_EQ(s.fields[0].dataFile, 0);
    ASSERT_EQ(s.dataFileCount, 2);
    EXPECT_STREQ(s.dataFiles[0], "CUST");
    EXPECT_STREQ(s.dataFiles[1], "ORDERS");
}

// A record counts once its last column has been read. The first text stops after the box length,
// and the second has all its commas but nothing after the last one, so both keep field A alone.
// The third is complete and merely lacks the separator, which is no error. The empty text gives no
// fields.
TEST_F(ScreenFile, EndOfFileInsideRecordsDropsThePartialRecord) {
    const char* files[] = {"A,,1,1,,0,,0,[],0\r\nB,,2,2,,0,",
                           "A,,1,1,,0,,0,[],0\r\nB,,2,2,,0,,0,[],", "A,,1,1,,0,,0,[],0\r\n", ""};
    for (const char* text : files) {
        Screen s = loaded(text);
        EXPECT_EQ(s.fieldCount, *text ? 1 : 0) << text;
        EXPECT_EQ(s.dataFileCount, 0) << text;
    }
}

// The table has 32 slots, so FILE31 is the last name kept and the 33rd is left out without an
// error.
TEST_F(ScreenFile, ThirtyThreeNamesReadAsThirtyTwo) {
    std::string text = "\r\n";
    for (int i = 0; i < 33; ++i) text += "FILE" + std::to_string(i) + "\r\n";
    Screen s = loaded(text);
    ASSERT_EQ(s.dataFileCount, 32);
    EXPECT_STREQ(s.dataFiles[31], "FILE31");
}

// The first empty line is the separator and the second one ends the list, so B isn't read.
TEST_F(ScreenFile, DataFileListEndsAtEmptyLine) {
    Screen s = loaded("\r\nA\r\n\r\nB\r\n");
    EXPECT_EQ(s.dataFileCount, 1);
}

// The line end must be removed only where there is one; cutting a fixed number of characters would
// shorten ORDERS.
TEST_F(ScreenFile, LastNameWithoutLineEndIsKeptWhole) {
    Screen s = loaded("\r\nCUST\r\nORDERS");
    ASSERT_EQ(s.dataFileCount, 2);
    EXPECT_STREQ(s.dataFiles[1], "ORDERS");
}

TEST_F(ScreenFile, LongDataFileNamesReadInPieces) {
    // 97 is the longest length here that comes back whole. The other two show what happens beyond
    // it: 98 loses a character, and 150 is split into two names. The change from c to d shows
    // where the split falls.
    const std::string n97(97, 'a'), n98(98, 'b'),
        n150 = std::string(100, 'c') + std::string(50, 'd');
    Screen whole = loaded("\r\n" + n97 + "\r\nNEXT\r\n");
    ASSERT_EQ(whole.dataFileCount, 2);
    EXPECT_EQ(std::string(whole.dataFiles[0]), n97);

    // 98 characters: the piece loses its last one and the rest, only the line end, ends the list.
    Screen cut = loaded("\r\n" + n98 + "\r\nNEXT\r\n");
    ASSERT_EQ(cut.dataFileCount, 1);
    EXPECT_EQ(std::string(cut.dataFiles[0]), std::string(97, 'b'));

    // 150 characters: a first piece of 98 (less its last) and a second name of the other 52.
    Screen pieces = loaded("\r\n" + n150 + "\r\nNEXT\r\n");
    ASSERT_EQ(pieces.dataFileCount, 3);
    EXPECT_EQ(std::string(pieces.dataFiles[0]), std::string(97, 'c'));
    // The first 98 characters are used up, so 100 - 98 = 2 of the c remain and come before the 50
    // d.
    EXPECT_EQ(std::string(pieces.dataFiles[1]), std::string(2, 'c') + std::string(50, 'd'));
    EXPECT_STREQ(pieces.dataFiles[2], "NEXT");
}

// The character that ended a value stays in the buffer, which lets the caller tell a comma from
// the end of a line. CR LF arrives as a single "\n".
TEST_F(ScreenFile, ReadValueKeepsItsEndAndCutsLongValues) {
    writeFile("v.txt", "ab,cd\r\n" + std::string(250, 'x') + ",");
    FILE* f = fopen("v.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[200];
    EXPECT_STREQ(readValue(f, 200, buffer), "ab,");
    EXPECT_STREQ(readValue(f, 200, buffer), "cd\n");
    // A buffer of 200 holds 199 characters and the closing zero. The rest isn't lost: the next
    // call returns the other 250 - 199 = 51 with their comma. A piece without a comma or line end
    // is therefore an unfinished value.
    EXPECT_EQ(std::string(readValue(f, 200, buffer)), std::string(199, 'x'));
    EXPECT_EQ(std::string(readValue(f, 200, buffer)), std::string(51, 'x') + ",");
    // Null marks the end of the file, with nothing left to return.
    EXPECT_EQ(readValue(f, 200, buffer), nullptr);
    fclose(f);
}

TEST_F(ScreenFile, FieldsAfter255AreNotRecords) {
    std::string text;
    for (int i = 0; i < 256; ++i) text += "F" + std::to_string(i) + ",,1,1,,0,,0,[],0\r\n";
    // Since the 256th record has taken the separator's place, this empty line is read as the end
    // of the data-file list, and CUST is not reached.
    text += "\r\nCUST\r\n";
    Screen s = loaded(text);
    EXPECT_EQ(s.fieldCount, 255);
    // The 256th record stands where the separator is expected and is skipped.
    ASSERT_EQ(s.dataFileCount, 0);
}

// Whatever follows the 255th record counts as the separator and must be skipped up to its line
// end. The lengths lie around the 199 characters that a 200-byte buffer holds, and 450 needs
// several such pieces. If the skip stopped after one piece, the rest of the line would be taken
// for a data-file name.
TEST_F(ScreenFile, LineAfter255RecordsIsSkippedWhole) {
    std::string text;
    for (int i = 0; i < 255; ++i) text += "F" + std::to_string(i) + ",,1,1,,0,,0,[],0\r\n";
    for (int length : {0, 199, 200, 450}) {
        SCOPED_TRACE("line of " + std::to_string(length));
        Screen s = loaded(text + std::string(length, 'x') + "\r\nCUST\r\n");
        EXPECT_EQ(s.fieldCount, 255);
        ASSERT_EQ(s.dataFileCount, 1);
        EXPECT_STREQ(s.dataFiles[0], "CUST");
    }
}

// --- Failing saves ------------------------------------------------------------

// A painter screen whose list writer breaks its stream.
class BrokenScreen : public PaintedScreen {
public:
    void writeDataFiles(FILE* file) override {
        // The list is written in full first, so the text is complete and the stream's error flag
        // is the one sign of failure. The save has to check that flag before it replaces the old
        // file.
        PaintedScreen::writeDataFiles(file);
        getc(file); // reading a write-only stream sets its error flag
    }
};

TEST_F(ScreenFile, FailedWriteKeepsOldFile) {
    writeFile("CUST.SCR", "old screen\r\n");
    BrokenScreen s;
    s.fileName = "CUST.SCR";
    s.fields[0] = placement("A", 1, 1);
    s.fieldCount = 1;
    EXPECT_EQ(saveScreen(s), -1);
    // The old name alone may remain, so the temporary file of the failed save must be gone.
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readFile("CUST.SCR"), "old screen\r\n");
}

// Runs in a child process with a 64-byte file size limit: the new text does not fit.
void saveWithSmallFileLimit() {
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error instead, and that is the case under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    PaintedScreen s;
    s.fileName = "CUST.SCR";
    // Each record takes 24 bytes, for example "FIELD0,,0,1,,0,,0,[],0" and CR LF. Ten of them and
    // the separator make 242 bytes, well over the limit of 64.
    for (int i = 0; i < 10; ++i) s.fields[i] = placement("FIELD" + std::to_string(i), i, 1);
    s.fieldCount = 10;
    // Code 0 means that the save failed as expected, and 2 that it claimed success.
    exit(saveScreen(s) == -1 ? 0 : 2);
}

// The limit is set in the child that EXPECT_EXIT starts, so it doesn't hinder this process or
// later tests. The empty pattern accepts any error output.
TEST_F(ScreenFile, FullDeviceKeepsOldFile) {
    writeFile("CUST.SCR", "old screen\r\n");
    EXPECT_EXIT(saveWithSmallFileLimit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readFile("CUST.SCR"), "old screen\r\n");
}

// A save doesn't create the missing directory, and it must not leave a file under some other name
// in the current one.
TEST_F(ScreenFile, MissingDirectoryFails) {
    PaintedScreen s;
    s.fileName = "NODIR\\CUST.SCR";
    EXPECT_EQ(saveScreen(s), -1);
    EXPECT_EQ(listDir(), Names{});
}

// --- Model --------------------------------------------------------------------

TEST(ScreenModel, ConstructionGives256FreshFields) {
    Screen s;
    EXPECT_EQ(s.fieldCount, 0);
    EXPECT_EQ(s.dataFileCount, 0);
    EXPECT_TRUE(s.label.empty());
    EXPECT_TRUE(s.fileName.empty());
    // The table has one row more than the 255 records a file can hold. The size is asserted first
    // because the lines below use index 255.
    ASSERT_EQ(s.fields.size(), 256u);
    EXPECT_STREQ(s.fields[255].boxChars, "[]");
    EXPECT_EQ(s.fields[255].dataFile, -1);
    EXPECT_FALSE(s.fields[255].bound);
    EXPECT_EQ(s.dataFiles[31][0], 0);
}

// The defaults apply while the field's own value is empty or zero, and an own value takes
// precedence as soon as it is set. A zero length or an empty title therefore can't override a
// default.
TEST(ScreenModel, EffectiveValuesPreferTheFieldsOwn) {
    ScreenField f;
    f.defaultTitle = "Design title";
    f.defaultSpecial = 'u';
    f.defaultLength = 12;
    f.defaultAllowed = "0-9";
    EXPECT_EQ(effectiveTitle(f), "Design title");
    EXPECT_EQ(effectiveSpecial(f), 'u');
    EXPECT_EQ(effectiveLength(f), 12);
    EXPECT_EQ(effectiveAllowed(f), "0-9");
    f.title = "Own";
    f.special = '2';
    f.boxLength = 5;
    f.allowed = "AB";
    EXPECT_EQ(effectiveTitle(f), "Own");
    EXPECT_EQ(effectiveSpecial(f), '2');
    EXPECT_EQ(effectiveLength(f), 5);
    EXPECT_EQ(effectiveAllowed(f), "AB");
}

// The match is exact: an empty title, two spaces or a space before text don't count as no title.
TEST(ScreenModel, TitleIsNoneOnlyForOneSpace) {
    EXPECT_TRUE(titleIsNone(" "));
    EXPECT_FALSE(titleIsNone(""));
    EXPECT_FALSE(titleIsNone("  "));
    EXPECT_FALSE(titleIsNone(" x"));
}

} // namespace
