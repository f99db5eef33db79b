// Run-time library: the tostring/stringto routines, typed numbers and dates, code page 437, field
// texts.
#include "tests/runtime/runtime_fixture.h"

#include <climits>
#include <cstring>

namespace {

// The conversion routines take a mutable unsigned char pointer, so the cast drops const too; the
// result may only be read, because writing to a string literal is undefined.
unsigned char* text(const char* s) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(s));
}

std::string str(const unsigned char* s) {
    return reinterpret_cast<const char*>(s);
}

TEST(ZkConvert, NumbersToTextsFitTheConversionBuffer) {
    // The longest text a 32-bit value gives is "-2147483648", 11 characters and the terminating
    // zero, which fills the buffer exactly. Each call reuses it, which works because str copies
    // the text before the next call.
    unsigned char b[12];
    EXPECT_EQ(str(ctostring(-128, b)), "-128");
    EXPECT_EQ(str(itostring(-32768, b)), "-32768");
    EXPECT_EQ(str(ltostring(-2147483648L, b)), "-2147483648");
    EXPECT_EQ(str(uctostring(255, b)), "255");
    EXPECT_EQ(str(uitostring(65535, b)), "65535");
    EXPECT_EQ(str(ultostring(4294967295UL, b)), "4294967295");
    // Values no field of a design can hold do not overrun the 12 bytes.
    EXPECT_EQ(str(ltostring(LONG_MIN, b)), "?");
    EXPECT_EQ(str(ultostring(ULONG_MAX, b)), "?");
}

TEST(ZkConvert, TextsToNumbersSaturateToTheirType) {
    EXPECT_EQ(stringtoc(text("-5")), -5);
    EXPECT_EQ(stringtoc(text("300")), 127);
    EXPECT_EQ(stringtouc(text("300")), 255);
    EXPECT_EQ(stringtouc(text("-1")), 0);
    // 70000 is past both 16-bit ranges and still comes back whole, while 300 above is held to 127
    // or 255.
    EXPECT_EQ(stringtoi(text("70000")), 70000);
    EXPECT_EQ(stringtoui(text("65535")), 65535u);
    EXPECT_EQ(stringtol(text("20240229")), 20240229L);
    EXPECT_EQ(stringtoul(text("4294967295")), 4294967295UL);
    EXPECT_EQ(stringtoi(text("")), 0);
    EXPECT_EQ(stringtoi(nullptr), 0);
}

TEST(ZkConvert, SafstrcpyCopiesAndTakesNullAsEmpty) {
    char buffer[8] = "old";
    // Both sides are char pointers, so this compares addresses: the routine must return its
    // destination. The text itself is checked by the next line.
    EXPECT_EQ(safstrcpy(buffer, "new"), buffer);
    EXPECT_STREQ(buffer, "new");
    safstrcpy(buffer, nullptr);
    EXPECT_STREQ(buffer, "");
}

// A row with result 0 has its value checked and its why ignored; a failing row has only its why
// checked, so its value of 0 is a filler. Values are whole numbers scaled by the decimal places:
// "12.5" with 2 places is 1250.
struct NumberCase {
    const char* name;
    const char* typed;
    int places;
    int result;
    long long value;
    const char* why;
};

const NumberCase kNumbers[] = {
    {"plain", "42", 0, 0, 42, ""},
    {"negative", "-42", 0, 0, -42, ""},
    {"empty is zero", "", 0, 0, 0, ""},
    {"two places", "12.50", 2, 0, 1250, ""},
    {"fewer places typed", "12.5", 2, 0, 1250, ""},
    {"no point with places", "12", 2, 0, 1200, ""},
    {"leading point", ".5", 2, 0, 50, ""},
    {"negative fraction", "-0.05", 2, 0, -5, ""},
    {"too many places", "1.234", 2, -1, 0, "at most 2 decimal places"},
    {"point without places", "1.5", 0, -1, 0, "1.5 is not a number"},
    {"sign alone", "-", 0, -1, 0, "- is not a number"},
    {"letters", "1a", 0, -1, 0, "1a is not a number"},
    {"absurdly long", "99999999999999999999", 0, -1, 0, "99999999999999999999 is too large"},
};

TEST(ZkConvert, TypedNumbers) {
    for (const NumberCase& c : kNumbers) {
        long long value = 0;
        std::string why;
        // The row's name is added to the failure message, and EXPECT lets the loop go on, so one
        // run reports each row that fails.
        EXPECT_EQ(valueParseNumber(c.typed, c.places, value, why), c.result) << c.name;
        if (c.result == 0)
            EXPECT_EQ(value, c.value) << c.name;
        else
            EXPECT_EQ(why, c.why) << c.name;
    }
}

TEST(ZkConvert, NumberTextsWithDecimalPlaces) {
    EXPECT_EQ(valueNumberText(0, 0), "0");
    EXPECT_EQ(valueNumberText(1250, 2), "12.50");
    EXPECT_EQ(valueNumberText(5, 2), "0.05");
    EXPECT_EQ(valueNumberText(-5, 2), "-0.05");
    EXPECT_EQ(valueNumberText(0, 1), "0.0");
    EXPECT_EQ(valueNumberText(-2147483648LL, 0), "-2147483648");
    // LLONG_MIN has no positive counterpart in long long, so a routine that simply negated the
    // value before writing digits would overflow here.
    EXPECT_EQ(valueNumberText(LLONG_MIN, 0), "-9223372036854775808");
    EXPECT_EQ(valueNumberText(LLONG_MIN, 2), "-92233720368547758.08");
    EXPECT_EQ(valueNumberText(LLONG_MAX, 0), "9223372036854775807");
}

TEST(ZkConvert, DatesAreShownAndTypedAsYearMonthDay) {
    EXPECT_EQ(valueDateText(20240229), "2024-02-29");
    EXPECT_EQ(valueDateText(0), "");
    // Year needs four digits, month and day take one or two, and both separators must be the same,
    // either - or /. Leap years follow the century rule: 2000-02-29 passes and 1900-02-29 does
    // not. An empty text is accepted as 0.
    const struct {
        const char* typed;
        int result;
        long long value;
    } cases[] = {{"2024-02-29", 0, 20240229}, {"", 0, 0},
                 {"2023-02-29", -1, 0},       {"2000-02-29", 0, 20000229},
                 {"1900-02-29", -1, 0},       {"2024-13-01", -1, 0},
                 {"2024-04-31", -1, 0},       {"2024-4-1", 0, 20240401},
                 {"2024-2-5", 0, 20240205},   {"2024/02/05", 0, 20240205},
                 {"2024/2/29", 0, 20240229},  {"2024-02/05", -1, 0},
                 {"2024/02-05", -1, 0},       {"2024--5", -1, 0},
                 {"2024-123-1", -1, 0},       {"2024-1-123", -1, 0},
                 {"24-02-05", -1, 0},         {"2024-02-", -1, 0},
                 {"2024.02.05", -1, 0},       {"2024-2-5-", -1, 0},
                 {"20240401", -1, 0},         {"0000-01-01", -1, 0},
                 {"2024-00-10", -1, 0},       {"2024-01-00", -1, 0}};
    for (const auto& c : cases) {
        // Starting at -1 makes the empty text prove something: the 0 expected for it must have
        // been written by the parser.
        long long value = -1;
        std::string why;
        EXPECT_EQ(valueParseDate(c.typed, value, why), c.result) << c.typed;
        if (c.result == 0)
            EXPECT_EQ(value, c.value) << c.typed;
        else
            EXPECT_EQ(why, std::string(c.typed) + " is not a date (YYYY-MM-DD)");
    }
}

// A stored YYYYMMDD number is a real day exactly when its text reads back as one.
TEST(ZkConvert, RealDatesAreThoseThatReadBack) {
    // Besides impossible days, the list holds numbers whose year does not fit: 101 is year 0,
    // 100000101 is year 10000, and one is negative.
    for (long long n : {20240229LL, 20230229LL, 19000229LL, 20000229LL, 20241301LL, 20240431LL,
                        20240100LL, 101LL, 99991231LL, 100000101LL, -20240101LL, 10000LL}) {
        long long value = 0;
        std::string why;
        // Parsing alone is not enough: the value must equal n, so a text that reads as some other
        // day does not count. The && also ensures value is read after the call has set it.
        bool readsBack = valueParseDate(valueDateText(n), value, why) == 0 && value == n;
        EXPECT_EQ(valueRealDate(n), readsBack) << n;
    }
    // Fixed answers, since the loop above would also pass if both routines were wrong in the same
    // way.
    EXPECT_TRUE(valueRealDate(20240229));
    EXPECT_FALSE(valueRealDate(20230229));
}

TEST(ZkConvert, RangesFollowTypeAndSize) {
    const struct {
        int typeCode;
        long long low, high;
    } cases[] = {{0, -128, 127},  {1, -32768, 32767}, {2, -2147483648LL, 2147483647LL},
                 {6, 0, 255},     {7, 0, 65535},      {8, 0, 4294967295LL},
                 {3, 0, 99991231}};
    for (const auto& c : cases) {
        EXPECT_EQ(valueMinimum(valueKindOfCode(c.typeCode)), c.low) << c.typeCode;
        EXPECT_EQ(valueMaximum(valueKindOfCode(c.typeCode)), c.high) << c.typeCode;
    }
}

TEST(ZkConvert, CodePage437RoundTripsThroughUtf8) {
    // The literal is split before the 5 because a hex escape takes every hex digit that follows
    // it, so "\x9c5" would be one escape.
    std::string cp437 = "M\x81ller \x9c"
                        "5 \xe1\xb0";
    std::string utf8 = valueCp437ToUtf8(cp437.c_str(), cp437.size());
    EXPECT_EQ(utf8, "M\xc3\xbcller \xc2\xa3"
                    "5 \xc3\x9f\xe2\x96\x91"); // Müller £5 ß░
    EXPECT_EQ(valueUtf8ToCp437(utf8), cp437);
    EXPECT_EQ(valueCp437ToUtf8("abcdef", 3), "abc");
    // Characters code page 437 lacks, and broken UTF-8, become '?'.
    EXPECT_EQ(valueUtf8ToCp437("\xe2\x82\xac x \xff"), "? x ?");
}

} // namespace

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FieldTextTest : public RuntimeTest {};

TEST_F(FieldTextTest, GivesAFieldsTextInUtf8AsTheScreenShowsIt) {
    ASSERT_EQ(open_cust(), 0);
    ZKclearfbuf(0);
    std::strcpy(CUST.NAME, "M\x81LLER \x9c");
    CUST.BALANCE = -1250;
    CUST.JOINED = 20240229;
    CUST.RATING = -7;
    TOTAL = 42;
    std::strcpy(TEMPS.NOTE, "n\x84");
    ZKinit_NOTESCR();
    const struct {
        int which;
        int screen; // the current screen
        const char* text;
    } cases[] = {
        {0, 0, "M\xc3\xbcLLER \xc2\xa3"},
        {1, 0, "-12.50"},
        {2, 0, "2024-02-29"},
        {3, 0, "-7"},
        {4, 2, "n\xc3\xa4"},
        {5, 1, "42"},
    };
    for (const auto& c : cases) {
        ZKusescr(c.screen);
        // The "x" and the -99 are marks that a successful call must replace, both in the buffer
        // and in ZKerr.
        char out[64] = "x";
        ZKerr = -99;
        EXPECT_EQ(field_text(c.which, out, sizeof out), 0) << c.which;
        EXPECT_EQ(ZKerr, 0);
        EXPECT_STREQ(out, c.text) << c.which;
    }
    // The data file's fields need no screen.
    ZKusescr(1);
    char out[64];
    EXPECT_EQ(field_text(1, out, sizeof out), 0);
    EXPECT_STREQ(out, "-12.50");
}

TEST_F(FieldTextTest, CutsAtAWholeCharacterAndTellsOfAFieldItDoesNotKnow) {
    ASSERT_EQ(open_cust(), 0);
    ZKclearfbuf(0);
    std::strcpy(CUST.NAME, "AB\x81");
    char out[8] = "x";
    EXPECT_EQ(field_text(0, out, 4), ZK_TOOLARGE); // "AB" and two bytes of the u
    EXPECT_STREQ(out, "AB");
    EXPECT_EQ(ZKerr, ZK_TOOLARGE);
    // The u umlaut takes two bytes in UTF-8, so the text needs 2 + 2 + 1 = 5 bytes with its
    // terminating zero.
    EXPECT_EQ(field_text(0, out, 5), 0);
    EXPECT_STREQ(out, "AB\xc3\xbc");
    // With size 0 there is no room even for the terminating zero, and the result is the same code
    // as for a cut text.
    EXPECT_EQ(field_text(0, out, 0), ZK_TOOLARGE);
    EXPECT_EQ(field_text(99, out, sizeof out), ZK_NOFIELD); // a variable of no field
    // The buffer still held the name from the call with size 5, so an unknown field must clear it.
    EXPECT_STREQ(out, "");
    // TOTAL is on SMALLSCR only.
    ZKusescr(0);
    EXPECT_EQ(field_text(5, out, sizeof out), ZK_NOFIELD);
    EXPECT_EQ(ZKerr, ZK_NOFIELD);
}

} // namespace
