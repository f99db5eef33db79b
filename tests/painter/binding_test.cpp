// Binding fields to designs, the data-file list, canonical paths and placing design fields.
#include "tests/painter/painter_fixture.h"

namespace {

// Covers how a field finds its design: bindDesigns goes through the screen's data files in list
// order and then the temporary-field design, filling in default title, length and special and
// settling the data-file number. attachDataFile adds a name unless its canonical path is already
// listed, then binds. placeField makes a new field from a design field with widths of its own. The
// tests write small design files and check the fields afterwards.
class BindingTest : public PainterTest {
protected:
    // Leaves the defaults unset, so any title or length found later came from binding. A dataFile
    // of -1 means that no data file is known yet.
    ScreenField unbound(const char* name, int dataFile) {
        ScreenField f;
        f.name = name;
        f.dataFile = static_cast<int16_t>(dataFile);
        return f;
    }
};

// A number within the list restricts the search to that design: A with number 1 gets "Two A"
// although ONE has an A as well. Number 7 is past the two entries, so the field is bound in the
// temporary design and its number becomes 255. A name its design lacks, like NONE, keeps its
// number and has no defaults.
TEST_F(BindingTest, FieldsAreBoundInTheDesignOfTheirDataFile) {
    writeDesignFile("ONE", {designField("A", "One A", 's', 7, 'u')});
    writeDesignFile("TWO", {designField("A", "Two A", 'i', 4), designField("B", "Two B", 'u', 2)});
    writeTempDesignFile("TEST", {designField("A", "Temp A", 'd', 4)});
    listDataFile("ONE");
    listDataFile("TWO");
    add(unbound("A", 1));  // data file TWO
    add(unbound("A", 7));  // past the list: the temporary-field design
    add(unbound("B", -1)); // unbound: the first design in list order that has it
    add(unbound("A", -1));
    add(unbound("NONE", 0));
    ASSERT_EQ(bindDesigns(screen), 0);
    const ScreenField* f = &screen.fields[0];
    EXPECT_EQ(f[0].defaultTitle, "Two A");
    EXPECT_EQ(f[0].defaultLength, 11);
    EXPECT_EQ(f[0].dataFile, 1);
    EXPECT_EQ(f[1].defaultTitle, "Temp A");
    EXPECT_EQ(f[1].defaultLength, 10);
    EXPECT_EQ(f[1].dataFile, 255);
    EXPECT_EQ(f[2].defaultTitle, "Two B");
    EXPECT_EQ(f[2].dataFile, 1);
    EXPECT_EQ(f[3].defaultTitle, "One A");
    EXPECT_EQ(f[3].defaultSpecial, 'u');
    EXPECT_EQ(f[3].dataFile, 0);
    EXPECT_EQ(f[4].defaultTitle, "");
    EXPECT_EQ(f[4].defaultLength, 0);
    EXPECT_EQ(f[4].dataFile, 0);
    // Loading the temporary-field design switches the shared extension; it must be .ZKD again when
    // binding returns.
    EXPECT_STREQ(designExtension, ".ZKD");
}

// ZERO lacks the field, so the search goes on and must stop at ONE. If later designs could
// overwrite a match, the result would be number 2.
TEST_F(BindingTest, AnUnboundFieldInTwoLaterDataFilesGoesToTheFirstOfThem) {
    writeDesignFile("ZERO", {designField("X", "X", 'u', 1)});
    writeDesignFile("ONE", {designField("A", "One", 'u', 1)});
    writeDesignFile("TWO", {designField("A", "Two", 'u', 1)});
    for (const char* name : {"ZERO", "ONE", "TWO"}) listDataFile(name);
    add(unbound("A", -1));
    bindDesigns(screen);
    EXPECT_EQ(screen.fields[0].dataFile, 1);
    EXPECT_EQ(screen.fields[0].defaultTitle, "One");
}

// Within one design the rule is the reverse of that between designs: the last match counts. The
// width of 5 belongs to the second A, whose two bytes reach 65535.
TEST_F(BindingTest, TwoDesignFieldsOfOneNameTheLaterWins) {
    writeDesignFile("ONE", {designField("A", "First", 'u', 1), designField("A", "Second", 'u', 2)});
    listDataFile("ONE");
    add(unbound("A", 0));
    bindDesigns(screen);
    EXPECT_EQ(screen.fields[0].defaultTitle, "Second");
    EXPECT_EQ(screen.fields[0].defaultLength, 5);
}

// On opening there is no editing to go back to, so the display is closed, the message goes to
// stderr and no key is awaited.
TEST_F(BindingTest, AMissingDesignWhenTheScreenOpensClosesTheDisplayAndSaysSo) {
    listDataFile("MISSING");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(bindDesigns(screen, BindOnOpen), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error locating file: MISSING\n");
    EXPECT_TRUE(con.closed());
}

// Binding follows list order, so it stops at GONE before it reaches NEW or the temporary design. B
// stays at -1 although NEW has it, and C keeps 9. NEW is still listed, as attaching adds the name
// before it binds.
TEST_F(BindingTest, ADesignGoneWhileEditingIsShownAndEditingGoesOn) {
    writeDesignFile("GONE", {designField("A", "A", 'u', 1)});
    writeDesignFile("NEW", {designField("B", "New B", 'u', 1)});
    writeTempDesignFile("TEST", {designField("C", "C", 'u', 1)});
    listDataFile("GONE");
    add(unbound("B", -1));
    add(unbound("C", 9));
    ASSERT_EQ(std::remove("GONE.ZKD"), 0);
    size_t message = mark();
    keys(" ");
    attachDataFile(screen, "NEW");
    const ScreenShot& s = con.at(message);
    EXPECT_NE(s.text(11, 9, 62).find("Error locating file: GONE"), std::string::npos);
    EXPECT_EQ(s.attr(9, 8), 0x4F);
    EXPECT_EQ(screen.dataFileCount, 2);
    EXPECT_EQ(screen.fields[0].dataFile, -1); // binding stopped at GONE
    EXPECT_EQ(screen.fields[1].dataFile, 9);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Names are compared by canonical path, without regard to case: ./cust, CUST, the full path and
// sub/../CUST all come to the same one. The first spelling stays in the list.
TEST_F(BindingTest, AttachingANameAlreadyListedChangesNothing) {
    writeDesignFile("CUST", {designField("A", "A", 'u', 1)});
    listDataFile("./cust");
    attachDataFile(screen, "CUST");
    EXPECT_EQ(screen.dataFileCount, 1);
    attachDataFile(screen, dir() + "/Cust");
    EXPECT_EQ(screen.dataFileCount, 1);
    attachDataFile(screen, "sub/../CUST");
    EXPECT_EQ(screen.dataFileCount, 1);
    EXPECT_STREQ(screen.dataFiles[0], "./cust");
}

// Unlike Generate, attachDataFile gives no message at the limit: no key is queued here, so a
// window waiting for one could not be closed.
TEST_F(BindingTest, AFullListTakesNoMoreNames) {
    writeDesignFile("CUST", {designField("A", "A", 'u', 1)});
    for (int i = 0; i < kMaxDataFiles; ++i) listDataFile("X" + std::to_string(i));
    attachDataFile(screen, "CUST");
    EXPECT_EQ(screen.dataFileCount, kMaxDataFiles);
}

struct PathCase {
    const char* what;
    // The directory that relative names start from; passing it in keeps the cases independent of
    // where the test runs.
    const char* here;
    const char* name;
    const char* path;
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

// canonicalPathIn works on the text alone, so the directories in the cases need not exist.
TEST_P(PathTest, CanonicalPath) {
    EXPECT_EQ(canonicalPathIn(GetParam().here, GetParam().name), GetParam().path);
}

// Results are in capitals with forward slashes. From /home/u, ./a/../../x/./cust enters a, leaves
// it, leaves u and enters x, giving /HOME/X/CUST. An empty part, as in a//b, starts over at the
// root, so the a before it is lost.
INSTANTIATE_TEST_SUITE_P(
    Names, PathTest,
    ::testing::Values(
        PathCase{"a plain name", "/home/u", "cust", "/HOME/U/CUST"},
        PathCase{"dot and dot dot", "/home/u", "./a/../../x/./cust", "/HOME/X/CUST"},
        PathCase{"backslashes separate too", "/home/u", "..\\orders", "/HOME/ORDERS"},
        PathCase{"an absolute name", "/home/u", "/data/Cust", "/DATA/CUST"},
        PathCase{"a doubled separator goes to the root", "/home/u", "a//b", "/B"},
        PathCase{"dot dot stops at the root", "/", "../../x", "/X"},
        PathCase{"a drive replaces the directory", "/home/u", "c:\\data\\x", "C:/DATA/X"},
        PathCase{"a name in a directory with a drive", "D:\\WORK", "cust", "D:/WORK/CUST"},
        PathCase{"the same name written whole", "D:\\WORK", "D:\\WORK\\CUST", "D:/WORK/CUST"}),
    CaseName());

TEST_F(BindingTest, CanonicalPathUsesTheCurrentDirectory) {
    EXPECT_EQ(canonicalPath("x"), plUpper(dir()) + "/X");
}

struct PlaceCase {
    const char* what;
    char type;
    // Size in bytes or characters, the design's box length, and the default length expected from
    // placeField.
    int size, box, length;
};

class PlaceTest : public BindingTest, public ::testing::WithParamInterface<PlaceCase> {};

// The design field carries a special code and, for the string, a box of 5, and neither is taken
// over: the special stays 0 and the length is 30. The column comes before the row in the call, so
// 10, 4 means row 4, column 10.
TEST_P(PlaceTest, TheDefaultLengthGoesByTypeAndSizeOnly) {
    const PlaceCase& t = GetParam();
    ASSERT_EQ(placeField(screen, 3, 10, 4, designField("F", "Title", t.type, t.size, 'u', t.box)),
              0);
    const ScreenField& f = screen.fields[0];
    EXPECT_EQ(f.defaultLength, t.length);
    EXPECT_EQ(f.defaultTitle, "Title");
    EXPECT_EQ(f.defaultSpecial, 0);
    EXPECT_EQ(f.row, 4);
    EXPECT_EQ(f.column, 10);
    EXPECT_EQ(f.dataFile, 3);
    EXPECT_STREQ(f.boxChars, "[]");
}

// For 4-byte numbers these lengths, 9 and 8, are smaller than the 11 and 10 that binding gives. A
// signed number of 3 bytes has no width and gets 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlaceTest,
    ::testing::Values(PlaceCase{"string", 's', 30, 5, 30}, PlaceCase{"date", 'd', 4, 0, 10},
                      PlaceCase{"signed 1", 'i', 1, 0, 4}, PlaceCase{"signed 4", 'i', 4, 0, 9},
                      PlaceCase{"signed 3", 'i', 3, 0, 0}, PlaceCase{"unsigned 2", 'u', 2, 0, 5},
                      PlaceCase{"unsigned 4", 'u', 4, 0, 8}),
    CaseName());

// Only the name decides: the second A has another size and place and is refused all the same.
TEST_F(BindingTest, PlacingANameTwiceOrOnAFullScreenIsRefused) {
    ASSERT_EQ(placeField(screen, 0, 5, 2, designField("A", "", 'u', 1)), 0);
    EXPECT_EQ(placeField(screen, 0, 9, 3, designField("A", "", 'u', 2)), -1);
    EXPECT_EQ(screen.fieldCount, 1);
    // Only the count is raised, without filling the array, so the refusal must come from the limit
    // and not from a matching name.
    screen.fieldCount = kMaxScreenFields;
    EXPECT_EQ(placeField(screen, 0, 9, 3, designField("B", "", 'u', 2)), -1);
    EXPECT_EQ(screen.fieldCount, kMaxScreenFields);
}

// Signed numbers get one more position than unsigned ones for the sign, even where the size has no
// digits: 0 + 1 = 1 for 3 bytes. An unknown type gives 0, and the string's box length of 4 is
// ignored.
TEST(LayoutWidth, ByTypeAndSize) {
    EXPECT_EQ(layoutWidth(designField("A", "", 'i', 3)), 1);
    EXPECT_EQ(layoutWidth(designField("A", "", 'u', 3)), 0);
    EXPECT_EQ(layoutWidth(designField("A", "", 'x', 2)), 0);
    EXPECT_EQ(layoutWidth(designField("A", "", 's', 12, 0, 4)), 12);
}

} // namespace
