// Tests of the field-kind table and the index check shared by every tool.
#include "formats/design.h"
#include "tests/support/designs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace {

using testdesign::makeField;
using testdesign::makeIndex;

// The range of an integer of `bytes` bytes, two's complement when signed.
std::pair<long long, long long> integerRange(bool isSigned, int bytes) {
    // For one byte span is 256, which gives -128..127 signed and 0..255 unsigned. The 1LL matters:
    // a 4-byte field shifts by 32, which a plain int can't hold. Sizes must stay below 8, since a
    // shift by 64 is undefined.
    const long long span = 1LL << (8 * bytes);
    return isSigned ? std::make_pair(-span / 2, span / 2 - 1) : std::make_pair(0LL, span - 1);
}

// The range of the C type a declaration names, on this machine (a top beyond
// long long's counts as long long's top: no field range reaches it).
template <typename T> std::pair<long long, long long> limits() {
    // The top is held as unsigned long long so that the largest unsigned long survives until it is
    // capped. Where long has 64 bits, a direct cast to long long would give -1 and make the type
    // look smaller than any field.
    const unsigned long long top = std::numeric_limits<T>::max();
    return {static_cast<long long>(std::numeric_limits<T>::min()),
            static_cast<long long>(std::min<unsigned long long>(top, LLONG_MAX))};
}
// The match is exact, including the blank that ends each declaration. An unknown spelling records
// a failure and still returns a range, because ASSERT can't be used in a function that returns a
// value.
std::pair<long long, long long> declaredRange(const std::string& declaration) {
    if (declaration == "signed char ") return limits<signed char>();
    if (declaration == "unsigned char ") return limits<unsigned char>();
    if (declaration == "signed int ") return limits<int>();
    if (declaration == "unsigned int ") return limits<unsigned int>();
    if (declaration == "signed long ") return limits<long>();
    if (declaration == "unsigned long ") return limits<unsigned long>();
    ADD_FAILURE() << "unknown C type '" << declaration << "'";
    return {0, 0};
}

// A minus sign counts as a character: -128 gives 4 while 127 gives 3.
size_t printedLength(long long value) {
    return std::to_string(value).size();
}

// The expected ranges are computed from the size, not copied from the table, so a wrong row can't
// agree with itself. The C type only has to contain the field's range, because long is wider than
// 4 bytes on some machines.
TEST(FieldKindTable, IntegersHoldTheRangeOfTheirBytesInTheirCType) {
    for (char type : {'i', 'u'})
        for (int size : {1, 2, 4}) {
            const FieldKind* kind = findFieldKind(type, size);
            ASSERT_NE(kind, nullptr) << type << size;
            const auto range = integerRange(type == 'i', size);
            EXPECT_EQ(kind->lowest, range.first) << type << size;
            EXPECT_EQ(kind->highest, range.second) << type << size;
            ASSERT_NE(kind->declaration, nullptr) << type << size;
            const auto c = declaredRange(kind->declaration);
            EXPECT_LE(c.first, kind->lowest) << kind->declaration;
            EXPECT_GE(c.second, kind->highest) << kind->declaration;
            // Searching backwards from position 0 can match only at the start, so this is a
            // "begins with" test.
            EXPECT_EQ(
                std::string(kind->declaration).rfind(type == 'i' ? "signed " : "unsigned ", 0), 0u)
                << kind->declaration;
            // The input box takes the longest value of the range as it is printed.
            const size_t widest = std::max(printedLength(range.first), printedLength(range.second));
            // For i4 the lowest value, -2147483648, takes 11 characters and the highest 10, so the
            // box must be 11 wide. For u4 it is the 10 digits of 4294967295.
            EXPECT_EQ(static_cast<size_t>(fieldKindWidth(*kind, size)), widest) << type << size;
            EXPECT_FALSE(kind->isString);
        }
}

TEST(FieldKindTable, DatesAreLongDaysTypedAsYearMonthDay) {
    const FieldKind* date = findFieldKind('d', 4);
    ASSERT_NE(date, nullptr);
    ASSERT_NE(date->declaration, nullptr);
    EXPECT_EQ(date->lowest, integerRange(true, 4).first);
    EXPECT_EQ(date->highest, integerRange(true, 4).second);
    const auto c = declaredRange(date->declaration);
    EXPECT_LE(c.first, date->lowest);
    EXPECT_GE(c.second, date->highest);
    // The width comes from the typed form, 10 characters, and not from the day number, whose
    // longest value would need 11.
    EXPECT_EQ(fieldKindWidth(*date, 4), static_cast<int>(std::string("YYYY-MM-DD").size()));
    // A date of another size has a row, so that it can be shown, but no C type.
    const FieldKind* odd = findFieldKind('d', 7);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->declaration, nullptr);
    // The shared code makes dates of all tested sizes display alike. Callers must check
    // declaration for null before they use it.
    EXPECT_EQ(odd->typeCode, date->typeCode);
}

// A string row serves many sizes, so the width has to come from the size passed in and can't be
// read from the row alone. Both ends of the numeric range stay 0.
TEST(FieldKindTable, StringsAreCharacterArraysAsWideAsTheirSize) {
    for (int size : {1, 30, 255}) {
        const FieldKind* kind = findFieldKind('s', size);
        ASSERT_NE(kind, nullptr) << size;
        EXPECT_TRUE(kind->isString);
        EXPECT_STREQ(kind->declaration, "char ");
        EXPECT_EQ(fieldKindWidth(*kind, size), size);
        EXPECT_EQ(kind->lowest, 0);
        EXPECT_EQ(kind->highest, 0);
    }
}

// insert(...).second is false for a value already in the set, so a suffix or code shared by two of
// the six integer kinds fails on the spot.
TEST(FieldKindTable, EachKindHasItsOwnConversionsAndDisplayCode) {
    std::set<std::string> suffixes;
    std::set<int> codes;
    for (char type : {'i', 'u'})
        for (int size : {1, 2, 4}) {
            const FieldKind* kind = findFieldKind(type, size);
            ASSERT_NE(kind, nullptr);
            EXPECT_TRUE(suffixes.insert(kind->suffix).second) << kind->suffix;
            EXPECT_TRUE(codes.insert(kind->typeCode).second) << kind->typeCode;
        }
    // A date converts as a long but shows as a date.
    EXPECT_STREQ(findFieldKind('d', 4)->suffix, findFieldKind('i', 4)->suffix);
    // The set holds just the integer codes here, so a count of 0 shows that dates, and below them
    // strings, can be told apart from numbers by code alone.
    EXPECT_EQ(codes.count(findFieldKind('d', 4)->typeCode), 0u);
    EXPECT_EQ(codes.count(findFieldKind('s', 9)->typeCode), 0u);
}

// The lookup needs type and size to fit together. An integer of 3 bytes gives null, not the
// nearest row, so callers have to test the result.
TEST(FieldKindTable, IntegersOfOtherSizesAndOtherTypesHaveNoRow) {
    EXPECT_EQ(findFieldKind('i', 3), nullptr);
    EXPECT_EQ(findFieldKind('u', 8), nullptr);
    EXPECT_EQ(findFieldKind('x', 4), nullptr);
    EXPECT_EQ(findFieldKind(0, 0), nullptr);
}

// Layout widths are not the input widths for 4-byte integers: i4 gets 9 here against 11 in the
// input box, and u4 gets 8 against 10. Dates take 10 whatever their size, and strings take their
// size.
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

// Date rows of different sizes share code 3, so a lookup by code alone has to settle on one of
// them, the 4-byte row that has a C type. That is why 3 is checked apart from the codes in the
// loop.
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
    // Wrapping the literal in std::string drops its closing null character. Looping over the bare
    // literal would include it, which would break the refused list below, since 0 is a valid code.
    for (char c : std::string("123456789ul ")) EXPECT_TRUE(validSpecialCode(c)) << c;
    EXPECT_TRUE(validSpecialCode(0));
    for (char c : std::string("0UxL,")) EXPECT_FALSE(validSpecialCode(c)) << c;
}

// Field numbers count from 1, so with two fields 1 and 2 are good. HIGH {1, 3, 7} reports 3, the
// first bad number and not the largest. In AFTERZERO the 9 behind the 0 is not reported.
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

// Number 2 lies within the promised count of 3 but beyond the one row present. Trusting fieldCount
// would let it pass and lead a caller past the end of fields.
TEST(IndexCheck, CountsOnlyTheRowsTheDesignHolds) {
    Design design;
    design.fields = {makeField("A", "", 's', 2)};
    design.fieldCount = 3; // promised more rows than were read
    design.indexes[0] = makeIndex("X", {1, 2});
    EXPECT_EQ(badIndexField(design, 0), 2);
}

} // namespace
