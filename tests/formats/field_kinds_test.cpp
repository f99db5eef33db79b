// Tests of the field-kind table and the index check shared by every tool.
#include "formats/design.h"
#include "tests/support/designs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using testdesign::makeField;
using testdesign::makeIndex;

// One expected row of the field-kind table. The type and size are the lookup key, and the members
// after them are compared with the FieldKind that the lookup returns.
struct KindCase {
    const char* name;
    char type;
    int size;
    int width; // fieldKindWidth
    // An empty string here also stands for a null declaration, because the test turns null into ""
    // before comparing.
    const char* declaration;
    const char* suffix;
    int typeCode;
    long long lowest, highest;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of KindCase. Without it a failing case would be printed as raw bytes instead of a name such as
// i4.
void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class FieldKinds : public testing::TestWithParam<KindCase> {};

TEST_P(FieldKinds, RowGivesWidthDeclarationSuffixCodeAndRange) {
    const KindCase& c = GetParam();
    const FieldKind* kind = findFieldKind(c.type, c.size);
    // Stops the test when there is no row, since the lines below dereference the pointer.
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(fieldKindWidth(*kind, c.size), c.width);
    // EXPECT_STREQ treats null and "" as different, so a row without a declaration is mapped to ""
    // first.
    EXPECT_STREQ(kind->declaration ? kind->declaration : "", c.declaration);
    EXPECT_STREQ(kind->suffix, c.suffix);
    EXPECT_EQ(kind->typeCode, c.typeCode);
    EXPECT_EQ(kind->lowest, c.lowest);
    EXPECT_EQ(kind->highest, c.highest);
    EXPECT_EQ(kind->isString, c.type == 's');
}

// The integer widths hold the longest value of the range with its sign: -128 takes 4 characters,
// -32768 takes 6, -2147483648 takes 11 and 4294967295 takes 10. The string case has its own size
// as width. The case name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldKinds,
    testing::Values(KindCase{"i1", 'i', 1, 4, "signed char ", "c", 0, -128, 127},
                    KindCase{"i2", 'i', 2, 6, "signed int ", "i", 1, -32768, 32767},
                    KindCase{"i4", 'i', 4, 11, "signed long ", "l", 2, -2147483648LL, 2147483647LL},
                    KindCase{"u1", 'u', 1, 3, "unsigned char ", "uc", 6, 0, 255},
                    KindCase{"u2", 'u', 2, 5, "unsigned int ", "ui", 7, 0, 65535},
                    KindCase{"u4", 'u', 4, 10, "unsigned long ", "ul", 8, 0, 4294967295LL},
                    KindCase{"d4", 'd', 4, 10, "signed long ", "l", 3, -2147483648LL, 2147483647LL},
                    KindCase{"d7", 'd', 7, 10, "", "", 3, 0, 0},
                    KindCase{"s30", 's', 30, 30, "char ", "", 5, 0, 0}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(FieldKindTable, IntegersOfOtherSizesAndOtherTypesHaveNoRow) {
    EXPECT_EQ(findFieldKind('i', 3), nullptr);
    EXPECT_EQ(findFieldKind('u', 8), nullptr);
    EXPECT_EQ(findFieldKind('x', 4), nullptr);
    EXPECT_EQ(findFieldKind(0, 0), nullptr);
}

// Of the kinds that also appear in the cases above, the four-byte integers alone get another width
// here: 9 instead of 11 when signed and 8 instead of 10 when unsigned.
TEST(FieldKindTable, LayoutWidthsByTypeAndSize) {
    const struct {
        char type;
        int size, width;
    } cases[] = {{'i', 1, 4}, {'i', 2, 6},  {'i', 4, 9},  {'u', 1, 3},  {'u', 2, 5},
                 {'u', 4, 8}, {'d', 1, 10}, {'d', 4, 10}, {'d', 7, 10}, {'s', 76, 76}};
    for (const auto& c : cases) {
        const FieldKind* kind = findFieldKind(c.type, c.size);
        ASSERT_NE(kind, nullptr) << c.type << c.size;
        EXPECT_EQ(fieldKindLayoutWidth(*kind, c.size), c.width) << c.type << c.size;
    }
}

// Both date cases above carry code 3, so a lookup by code has to settle on one of them, and it is
// the four-byte one. Codes 4 and 9 belong to no row.
TEST(FieldKindTable, DisplayCodesGiveTheirRowDatesTheLongOne) {
    for (int code : {0, 1, 2, 5, 6, 7, 8}) {
        const FieldKind* kind = findFieldKindByCode(code);
        ASSERT_NE(kind, nullptr) << code;
        EXPECT_EQ(kind->typeCode, code);
    }
    const FieldKind* date = findFieldKindByCode(3);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->type, 'd');
    EXPECT_EQ(date->size, 4);
    EXPECT_EQ(findFieldKindByCode(4), nullptr);
    EXPECT_EQ(findFieldKindByCode(9), nullptr);
}

TEST(FieldKindTable, SpecialCodesAreDigitsCaseLettersBlankAndNone) {
    for (char c : std::string("123456789ul ")) EXPECT_TRUE(validSpecialCode(c)) << c;
    // The zero character means no code. It is checked apart from the loop because a string built
    // from a literal ends at its first zero.
    EXPECT_TRUE(validSpecialCode(0));
    for (char c : std::string("0UxL,")) EXPECT_FALSE(validSpecialCode(c)) << c;
}

// Field numbers count from 1, and the result is the offending number itself, not its position.
// With two fields, {1, 3, 7} gives 3 and {-1} gives -1. A zero ends the list, so {1, 0, 9} gives 0
// and the 9 is not reported.
TEST(IndexCheck, GivesTheFirstNumberOutsideTheFieldTable) {
    Design design;
    design.fields = {makeField("A", "", 's', 2), makeField("B", "", 'u', 2)};
    design.fieldCount = 2;
    design.indexes[0] = makeIndex("OK", {2, 1});
    design.indexes[1] = makeIndex("HIGH", {1, 3, 7});
    design.indexes[2] = makeIndex("LOW", {-1});
    design.indexes[3] = makeIndex("AFTERZERO", {1, 0, 9});
    EXPECT_EQ(badIndexField(design, 0), 0);
    EXPECT_EQ(badIndexField(design, 1), 3);
    EXPECT_EQ(badIndexField(design, 2), -1);
    EXPECT_EQ(badIndexField(design, 3), 0);
}

TEST(IndexCheck, CountsOnlyTheRowsTheDesignHolds) {
    Design design;
    design.fields = {makeField("A", "", 's', 2)};
    design.fieldCount = 3; // promised more rows than were read
    design.indexes[0] = makeIndex("X", {1, 2});
    // The one row held sets the limit, not the promised count of 3, so field 2 is already outside.
    EXPECT_EQ(badIndexField(design, 0), 2);
}

} // namespace
