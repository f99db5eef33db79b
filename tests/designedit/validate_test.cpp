// Table checks: each message with the lines it names, and the DATA ERROR box.
#include "tests/designedit/editor_fixture.h"

namespace {

// One row of the field table. The test copies fields into the design from slot 0 up and expects
// the check to stop at message. That text also decides whether the test looks for a hint on row
// 24.
struct Fault {
    const char* what;
    std::vector<FieldDef> fields;
    const char* message;
    const char* lineRow; // row 12 of the box from column 32, as it must read
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fault.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Fault& c, std::ostream* out) {
    *out << c.what;
}

FieldDef good(const char* name) {
    return makeField(name, 'u', 2);
}

const Fault kFieldFaults[] = {
    {"empty name between two fields",
     {good("A"), makeField("", 0, 0), good("C")},
     "No Field Name",
     "    Line 2"},
    {"no type", {good("A"), makeField("B", 0, 2)}, "Invalid Data Type", "    Line 2"},
    {"unknown type", {makeField("A", 'x', 2)}, "Invalid Data Type", "    Line 1"},
    {"d of size 2", {makeField("A", 'd', 2)}, "Invalid Data Size", "    Line 1"},
    {"i of size 3", {makeField("A", 'i', 3)}, "Invalid Data Size", "    Line 1"},
    {"upper-case U special", {makeField("A", 's', 5, "", 'U')}, "Bad Special Field", "    Line 1"},
    {"upper-case L special", {makeField("A", 's', 5, "", 'L')}, "Bad Special Field", "    Line 1"},
    {"digit 0 special", {makeField("A", 's', 5, "", '0')}, "Bad Special Field", "    Line 1"},
    {"u size 2 box 6", {makeField("A", 'u', 2, "", 0, 6)}, "Box Length Too Long", "    Line 1"},
    {"s box past its size",
     {makeField("A", 's', 5, "", 0, 6)},
     "Box Length Too Long",
     "    Line 1"},
    {"d with a box length",
     {makeField("A", 'd', 4, "", 0, 1)},
     "Box Length Too Long",
     "    Line 1"},
    {"duplicate names on 2 and 5",
     {good("A"), good("B"), good("C"), good("D"), good("B")},
     "Duplicate Field Name",
     "Lines 2 and 5"},
    {"first duplicate on 12 and 15",
     {good("A"), good("B"), good("C"), good("D"), good("E"), good("F"), good("G"), good("H"),
      good("I"), good("J"), good("K"), good("L"), good("M"), good("N"), good("L")},
     "Duplicate Field Name",
     "Lines 12 and 15"},
    {"the first fault of a row wins", {makeField("", 'x', 3, "t")}, "No Field Name", "    Line 1"},
};

class FieldFaults : public EditorTest, public ::testing::WithParamInterface<Fault> {};

// Fills the design from the table row, lets one key close the box, then compares the screen as it
// was while the box stood open.
TEST_P(FieldFaults, ShowTheMessageAndTheLines) {
    EditableDesign design;
    for (size_t i = 0; i < GetParam().fields.size(); ++i) design.fields[i] = GetParam().fields[i];
    // The percent signs and attribute 0x07 make an untouched message row recognisable, so a stray
    // write by the check would show.
    FSprint(std::string(80, '%').c_str(), 0x07, 24, 0); // the message row before the check
    keys(" ");
    EXPECT_EQ(validateFields(design), -1);
    const ScreenShot& box = con.at(0);
    std::string message = GetParam().message;
    // The message is centred on column 40 with integer division: No Field Name has 13 characters,
    // so it starts at 40 - 6 = 34.
    int col = 40 - static_cast<int>(message.size()) / 2;
    EXPECT_EQ(box.text(11, col, message.size()), message);
    EXPECT_EQ(box.attr(11, col), 0x0B);
    // Five blanks after column 27 bring lineRow to column 32. Padding to 26 also proves that the
    // rest of the row inside the frame is blank.
    EXPECT_EQ(box.text(12, 27, 26), pad("     " + std::string(GetParam().lineRow), 26));
    EXPECT_EQ(box.beeps, 1);
    // The count is set even when the check fails, and a nameless row between two fields is
    // counted: A, empty, C gives 3.
    EXPECT_EQ(design.fieldCount, static_cast<int>(GetParam().fields.size()));
    // A bad type or size: the message row says what is valid, in white on red;
    // other faults leave it alone.
    std::string valid = message == "Invalid Data Type" ? " Type: i, u, d or s"
                        : message == "Invalid Data Size"
                            ? " Size: i and u 1, 2 or 4; d 4; s 1 to 999"
                            : "";
    // The hint is compared over all 80 columns, so it must blank out the percent signs behind it.
    // The attribute is read at column 79 because the colour has to reach the end of the row too.
    EXPECT_EQ(box.text(24, 0, 80), valid.empty() ? std::string(80, '%') : pad(valid, 80));
    EXPECT_EQ(box.attr(24, 79), valid.empty() ? 0x07 : 0x4F);
}

INSTANTIATE_TEST_SUITE_P(Faults, FieldFaults, ::testing::ValuesIn(kFieldFaults), CaseName());

TEST_F(EditorTest, TheDataErrorBox) {
    // Row 10 crosses the box, which covers rows 7 to 16 and columns 26 to 53. The pattern shows
    // later whether closing the box puts back both characters and attributes.
    for (int col = 0; col < 80; ++col) FSprint("%", 0x1E, 10, col);
    // A known cursor shape to return to: the box changes it while open and must restore 6 and 7.
    FSsetshape(6, 7);
    // An extended key. The zero keysLeft at the end proves it was taken whole, leaving nothing for
    // the next read.
    keys("{Down}");
    showDataError("Index Error", 3, 0);
    const ScreenShot& box = con.at(0);
    EXPECT_EQ(box.text(7, 26, 28), "\xDA" + std::string(26, '\xC4') + "\xBF");
    EXPECT_EQ(box.attr(7, 26), 0x40);
    EXPECT_EQ(box.text(16, 26, 1), "\xC0");
    EXPECT_EQ(box.text(10, 26, 28), "\xB3" + std::string(26, ' ') + "\xB3");
    EXPECT_EQ(box.text(9, 35, 10), "DATA ERROR");
    EXPECT_EQ(box.attr(9, 35), 0x84);
    EXPECT_EQ(box.text(11, 35, 11), "Index Error");
    EXPECT_EQ(box.text(12, 36, 6), "Line 3");
    EXPECT_EQ(box.attr(12, 41), 0x0B);
    EXPECT_EQ(box.text(14, 34, 11), "Press A Key");
    EXPECT_EQ(box.attr(14, 34), 0x85);
    EXPECT_EQ(box.shapeStart, 0x22);
    // box holds the screen with the box open, con the screen after the return, so these last
    // checks are about what closing restores.
    EXPECT_EQ(con.text(10, 0, 80), std::string(80, '%'));
    EXPECT_EQ(con.attrAt(10, 30), 0x1E);
    EXPECT_EQ(con.shapeStart(), 6);
    EXPECT_EQ(con.shapeEnd(), 7);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// The interrupt has its own return value, but the box must still be closed first, as the restored
// percent sign shows.
TEST_F(EditorTest, CtrlCClosesTheDataErrorBoxAndGivesTheEditUp) {
    FSprint("%", 0x1E, 10, 30);
    keys("{CtrlC}");
    EXPECT_EQ(showDataError("Index Error", 3, 0), kEditInterrupted);
    EXPECT_EQ(con.text(10, 30, 1), "%") << "the box is closed";
    keys("{F1}");
    EXPECT_EQ(showDataError("Index Error", 3, 0), 0) << "any other key, extended ones whole";
    EXPECT_EQ(con.keysLeft(), 0u);
    EXPECT_FALSE(con.closed());
}

// Each check meets one fault and uses one of the two queued keys. An ordinary key would give -1
// here; Ctrl-C has to come through as kEditInterrupted so that a caller can tell the two apart.
// Two beeps mean one box for each check.
TEST_F(EditorTest, CtrlCOnAFaultGivesTheCheckUp) {
    EditableDesign design;
    design.fields[0] = makeField("A", 'x', 2);
    design.indexes[0] = makeIndex("", {1});
    keys("{CtrlC}{CtrlC}");
    EXPECT_EQ(validateFields(design), kEditInterrupted);
    EXPECT_EQ(validateIndexes(design), kEditInterrupted);
    EXPECT_EQ(con.beeps(), 2);
}

TEST_F(EditorTest, FieldsThatPass) {
    EditableDesign design;
    // A design with no rows filled in passes both checks, with no key queued.
    EXPECT_EQ(validateFields(design), 0);
    EXPECT_EQ(validateIndexes(design), 0);
    design.fields[0] = makeField("Code", 'u', 2, "", 0, 5);
    // Code and CODE are different names, since case counts. Box 11 is the longest an i of size 4
    // needs: -2147483648 has 11 characters.
    design.fields[1] = makeField("CODE", 'i', 4, "", '2', 11);
    design.fields[2] = makeField("when", 'd', 4, "", 'u');
    design.fields[3] = makeField("text", 's', 300, "", ' ', 300);
    design.fields[4] = makeField("n", 'i', 1, "", 'l', 0, "xyz");
    EXPECT_EQ(validateFields(design), 0);
    EXPECT_EQ(design.fieldCount, 5);
    EXPECT_EQ(con.beeps(), 0);
}

// The index counterpart of Fault, with a null message added for tables that must pass.
struct IndexFault {
    const char* what;
    std::vector<IndexDef> indexes;
    const char* message; // null: the table passes
    const char* lineRow;
};

void PrintTo(const IndexFault& c, std::ostream* out) {
    *out << c.what;
}

// Index Error covers a gap in the numbers and a row where name or numbers are missing. Duplicates
// go by name alone, as the two A rows differ in their field numbers, and A and a do not clash.
// Field numbers are not checked against the table: 40 passes with ten fields filled.
const IndexFault kIndexFaults[] = {
    {"a gap in the numbers", {makeIndex("A", {3, 0, 5})}, "Index Error", "    Line 1"},
    {"a name without numbers",
     {makeIndex("A", {1}), makeIndex("B", {})},
     "Index Error",
     "    Line 2"},
    {"numbers without a name", {makeIndex("", {1})}, "Index Error", "    Line 1"},
    {"an empty row between two",
     {makeIndex("A", {1}), makeIndex("", {}), makeIndex("C", {1})},
     "Index Error",
     "    Line 2"},
    {"duplicate names",
     {makeIndex("A", {1}), makeIndex("B", {2}), makeIndex("A", {3})},
     "Duplicate Index Name",
     "Lines 1 and 3"},
    {"a field past the table passes", {makeIndex("A", {40})}, nullptr, ""},
    {"one field twice passes", {makeIndex("A", {2, 2}), makeIndex("a", {1})}, nullptr, ""},
    {"ten numbers pass", {makeIndex("A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}, nullptr, ""},
};

class IndexFaults : public EditorTest, public ::testing::WithParamInterface<IndexFault> {};

TEST_P(IndexFaults, ShowTheMessageAndTheLines) {
    EditableDesign design;
    fillFields(design, 10);
    for (size_t i = 0; i < GetParam().indexes.size(); ++i)
        design.indexes[i] = GetParam().indexes[i];
    // Passing rows leave early: no key is queued for them, and no box exists to look at.
    if (!GetParam().message) {
        EXPECT_EQ(validateIndexes(design), 0);
        EXPECT_EQ(con.beeps(), 0);
        return;
    }
    keys(" ");
    EXPECT_EQ(validateIndexes(design), -1);
    std::string message = GetParam().message;
    const ScreenShot& box = con.at(0);
    EXPECT_EQ(box.text(11, 40 - static_cast<int>(message.size()) / 2, message.size()), message);
    EXPECT_EQ(box.text(12, 27, 26), pad("     " + std::string(GetParam().lineRow), 26));
    // As with fields, an empty row between two others counts: A, empty, C gives 3.
    EXPECT_EQ(design.indexCount, static_cast<int>(GetParam().indexes.size()));
}

INSTANTIATE_TEST_SUITE_P(Faults, IndexFaults, ::testing::ValuesIn(kIndexFaults), CaseName());

} // namespace
