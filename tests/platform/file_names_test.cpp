// Tests of the DOS name helpers: separators, upper case, base names, matching, lookup.
#include "platform/files.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <utility>

namespace {

using Pair = std::pair<std::string, std::string>;

// Checks the helpers that handle DOS-style names on a case-sensitive host. The first groups are
// pure string work: splitting, ASCII case, blanks, extensions and wildcard matching. The HostPath
// tests then use real files, because finding the host spelling of a name depends on what each
// directory holds.
TEST(DosNames, SeparatorsAreBothSlashes) {
    EXPECT_TRUE(plIsSeparator('\\'));
    EXPECT_TRUE(plIsSeparator('/'));
    EXPECT_FALSE(plIsSeparator(':'));
    EXPECT_FALSE(plIsSeparator('.'));
}

TEST(DosNames, LastComponent) {
    // A drive colon does not separate, so "C:CUST" stays whole, and a name that ends in a
    // separator has an empty last component.
    const Pair cases[] = {
        {"CUST", "CUST"},          {"C:\\DATA\\CUST", "CUST"},
        {"a/b\\c.zkd", "c.zkd"},   {"dir\\", ""},
        {"C:CUST", "C:CUST"},      {"", ""},
        {"\\DATA/sub/x.y", "x.y"},
    };
    for (const Pair& c : cases) EXPECT_EQ(plLastComponent(c.first), c.second) << "name " << c.first;
}

TEST(DosNames, UpperTouchesOnlyAsciiLetters) {
    EXPECT_EQ(plUpper("cust_01.zkd"), "CUST_01.ZKD");
    EXPECT_EQ(plUpper("..\\prog\\x"), "..\\PROG\\X");
    // Bytes above ASCII pass through unchanged, whatever letter a code page gives them.
    EXPECT_EQ(plUpper("\x81\xe9z"), "\x81\xe9Z");
}

TEST(TextHelpers, CaseOfOneCharacterTouchesOnlyAsciiLetters) {
    EXPECT_EQ(plUpperChar('a'), 'A');
    EXPECT_EQ(plUpperChar('z'), 'Z');
    EXPECT_EQ(plUpperChar('A'), 'A');
    EXPECT_EQ(plUpperChar('_'), '_');
    EXPECT_EQ(plLowerChar('A'), 'a');
    EXPECT_EQ(plLowerChar('Z'), 'z');
    // '[' directly follows 'Z', so a range that runs one too far would change it.
    EXPECT_EQ(plLowerChar('['), '[');
    EXPECT_EQ(plUpperChar('\xe9'), '\xe9');
    EXPECT_EQ(plLowerChar('\xc9'), '\xc9');
}

TEST(TextHelpers, SameNoCaseComparesAsciiLettersOnly) {
    EXPECT_TRUE(plSameNoCase("Cust.ZKD", "cUST.zkd"));
    EXPECT_FALSE(plSameNoCase("CUST", "CUST1"));
    // These two bytes are the same letter in Latin-1 but must differ here, since no locale takes
    // part.
    EXPECT_FALSE(plSameNoCase("\xe9", "\xc9"));
    EXPECT_TRUE(plSameNoCase("", ""));
}

TEST(TextHelpers, BlanksAreTheSixWhiteSpaceCharacters) {
    for (char c : std::string(" \t\r\n\v\f")) EXPECT_TRUE(plIsBlank(c)) << int(c);
    for (char c : std::string("x0_\x01\xa0")) EXPECT_FALSE(plIsBlank(c)) << int(c);
    // Zero is tested apart because a string built from a literal ends at its first zero byte.
    EXPECT_FALSE(plIsBlank(0));
}

TEST(DosNames, StripExtension) {
    // Upper case comes with the removal: "cust.zkd" gives "CUST", while "cust" has nothing to
    // remove and keeps its case. The dots of "." and ".." components are no extension, and neither
    // is the double dot in "a..b". A lone final dot counts as an empty extension.
    const Pair cases[] = {
        {"cust.zkd", "CUST"},
        {"..\\orders", "..\\orders"},
        {".\\x", ".\\x"},
        {"./x", "./x"},
        {"../orders", "../orders"},
        {"a/b.c", "A/B"},
        {"cust", "cust"},
        {"Cust.", "CUST"},
        {"c:\\data\\cust.zkd", "C:\\DATA\\CUST"},
        {"sub.d/prog.zkt", "SUB.D/PROG"},
        {"a..b", "a..b"},
        {".profile", ""},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(stripExtension(c.first), c.second) << "argument " << c.first;
}

TEST(DosNames, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A name without a dot still matches a pattern ending in ".*", as in DOS, so "*.*" takes
    // README. '?' needs exactly one character, and '*' may stand for none. The whole name has to
    // match: "cust" does not take "cust.zkd".
    const Case cases[] = {
        {"*.ZKD", "cust.zkd", true},
        {"*.zkd", "CUST.ZKD", true},
        {"*.zkd", "cust.zkv", false},
        {"C?ST.*", "cust.zkd", true},
        {"C?ST.*", "cst.zkd", false},
        {"*", "anything", true},
        {"*.*", "README", true},
        {"CUST.*", "CUST", true},
        {"*.*", "a.b.c", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"???", "ab", false},
        {"*x", "x", true},
        {"", "", true},
        {"cust", "cust.zkd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plWildcardMatch(c.pattern, c.name), c.match)
            << "pattern " << c.pattern << " name " << c.name;
}

class HostPath : public InTempDir {
protected:
    void SetUp() override {
        // The base class goes first so that the relative names below land in the test's own
        // directory.
        InTempDir::SetUp();
        ASSERT_EQ(mkdir("Data", 0755), 0);
        writeFile("Data/Cust.Zkd", "x");
    }
};

TEST_F(HostPath, ResolvesEachComponentWithoutRegardToCase) {
    // Each component takes the spelling found on disk. From the first one that is missing, the
    // rest stays as typed apart from the slashes: "DATA\NEW.ZKD" gives "Data/NEW.ZKD", ready for
    // creating the file. A drive prefix is not interpreted.
    const Pair cases[] = {
        {"DATA\\CUST.ZKD", "Data/Cust.Zkd"},
        {"data/cust.zkd", "Data/Cust.Zkd"},
        {"Data/Cust.Zkd", "Data/Cust.Zkd"},
        {".\\DATA\\..\\data\\CUST.zkd", "./Data/../Data/Cust.Zkd"},
        {"DATA\\NEW.ZKD", "Data/NEW.ZKD"},
        {"NODIR\\sub\\X", "NODIR/sub/X"},
        {"C:CUST.ZKD", "C:CUST.ZKD"},
    };
    for (const Pair& c : cases) EXPECT_EQ(plHostPath(c.first), c.second) << "name " << c.first;
}

TEST_F(HostPath, AbsolutePaths) {
    EXPECT_EQ(plHostPath(dir() + "\\DATA\\CUST.ZKD"), dir() + "/Data/Cust.Zkd");
    EXPECT_EQ(plHostPath(dir() + "/data/"), dir() + "/Data/");
}

TEST_F(HostPath, ExactNameWinsThenFirstInByteOrder) {
    // Three names that differ just in case need a case-sensitive file system; elsewhere they would
    // be one file.
    writeFile("mixed", "1");
    writeFile("MIXED", "2");
    writeFile("Mixed", "3");
    EXPECT_EQ(plHostPath("mixed"), "mixed");
    EXPECT_EQ(plHostPath("Mixed"), "Mixed");
    // "MIXED" < "Mixed" < "mixed" in byte order.
    EXPECT_EQ(plHostPath("mIxEd"), "MIXED");
}

} // namespace
