// Golden tests of the maintenance source: the exact text, then zkcomp and the C compiler on it.
#include "maintgen/maintgen.h"
#include "tests/maintgen/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace zkttest;

namespace {

// A file that cannot be read gives an empty text, which then fails the comparison with the
// generated source.
std::string expected(const std::string& name) {
    return readText(std::string(ZKT_TEST_DIR) + "/expected/" + name);
}

// The expected text with whole lines replaced; each line to replace must occur once.
std::string withLines(std::string text,
                      const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& [from, to] : lines) {
        // The newlines on both sides make this match whole lines, so "!file cust cust" is not
        // found inside a longer line. A first line with no newline before it cannot be replaced.
        size_t at = text.find("\n" + from + "\n");
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(text.find("\n" + from + "\n", at + 1), std::string::npos) << from;
        // Starting one past the match leaves the newline before the line alone, and the length
        // covers the old line without the newline after it.
        if (at != std::string::npos) text.replace(at + 1, from.size(), to);
    }
    return text;
}

// The one line of the example that depends on the index; cases with other keys replace it.
const char* const kFindCust = "\t\t\t\tif (ZKfnlist(1, input_custno) != -1)";

struct GoldenCase {
    const char* label;
    // Also decides the title and the directives in the source, so "Cust" needs an expected text of
    // its own although it opens the same design.
    const char* argument; // as typed to zkmaint
    const char* fixture;  // host base path of the design and screen, in the work folder
    Design design;
    std::string text; // the expected source
};

std::vector<GoldenCase> goldenCases() {
    Design noIndex = custDesign({});
    Design twoIndexes = custDesign({1});
    // The second index has valid keys, yet the expected text is that of the example: the source is
    // built from the first index alone.
    twoIndexes.indexCount = 2;
    std::strcpy(twoIndexes.indexes[1].name, "byname");
    twoIndexes.indexes[1].fields[0] = 2;
    twoIndexes.indexes[1].fields[1] = 3;
    // With no fields set, writeFixture stores four zero bytes instead of calling writeDesign.
    Design noFields;
    // In the case "index 2, 1, 0, 3" the 0 ends the key list, so the 3 after it is ignored and
    // ZKfnlist gets a count of 2 with name before custno. An index-free design gives ZKfnlist(0).
    return {
        {"example", "cust", "CUST", custDesign(), expected("cust.ZKT")},
        {"slash directory", "data/cust", "data/CUST", custDesign(),
         withLines(expected("cust.ZKT"), {{"!file cust cust", "!file cust data/cust"},
                                          {"!screen custscr cust", "!screen custscr data/cust"}})},
        {"backslash directory", "data\\cust", "data/CUST", custDesign(),
         withLines(expected("cust.ZKT"), {{"!file cust cust", "!file cust data\\cust"},
                                          {"!screen custscr cust", "!screen custscr data\\cust"}})},
        {"title as typed", "Cust", "CUST", custDesign(), expected("cust-titled.ZKT")},
        {"no indexes", "cust", "CUST", noIndex,
         withLines(expected("cust.ZKT"), {{kFindCust, "\t\t\t\tif (ZKfnlist(0) != -1)"}})},
        {"index 2, 1, 0, 3", "cust", "CUST", custDesign({2, 1, 0, 3}),
         withLines(expected("cust.ZKT"),
                   {{kFindCust, "\t\t\t\tif (ZKfnlist(2, input_name, input_custno) != -1)"}})},
        {"only the first index", "cust", "CUST", twoIndexes, expected("cust.ZKT")},
        {"no fields", "cust", "CUST", noFields, expected("nofields.ZKT")},
    };
}

TEST(MaintGolden, WritesTheSourceAndHandsItToZkc) {
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.label);
        TempDir work, tools;
        // The screen lists the data file just as it is typed to zkmaint, and stderr has to stay
        // empty, so no field may be reported as off the screen.
        writeFixture(c.design, work.str(c.fixture), c.argument);
        writeStubZkc(tools.str(), work.str(), "exit 0");
        // Without the quotes the shell would take the backslash out of data\cust.
        RunResult run = runZkmaint(work.str(), tools.str(), quote(c.argument));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readText(work.str("CUST.ZKT")), c.text);
        EXPECT_EQ(readText(work.str("zkc.args")), "CUST.ZKT\n");
        // The stub copied the source while it ran, so equal text here shows that the file was
        // complete before zkc started, not merely after zkmaint ended.
        EXPECT_EQ(readText(work.str("zkc.seen")), c.text);
    }
}

// Every run-time function the generated program calls must be declared by
// zkt.h. (Implicit int stays a warning: the program's own main, which becomes
// ZKin, is written without a return type.)
const char* const kStrictC = " -Werror=implicit-function-declaration";

TEST(MaintGolden, TheSourceCompilesThroughZkcompAndTheCCompiler) {
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.label);
        TempDir work, tools;
        writeFixture(c.design, work.str(c.fixture), c.argument);
        // The stub does nothing with the source, which leaves zkcomp and the C compiler to be run
        // one by one below, each with its own check.
        writeStubZkc(tools.str(), work.str(), "exit 0");
        ASSERT_EQ(runZkmaint(work.str(), tools.str(), quote(c.argument)).status, 0);
        RunResult zkcomp = runIn(work.str(), quote(bin("zkcomp")) + " CUST.ZKT");
        ASSERT_EQ(zkcomp.status, 0) << zkcomp.err;
        for (const char* standard : {"gnu89", "c99"}) {
            // "-x c" is needed because GCC takes the extension .C in capitals for C++. With
            // -fsyntax-only the compiler checks the text and writes no object file.
            RunResult cc =
                runIn(work.str(), quote(ZKT_C_COMPILER) + " -std=" + standard + " -fsyntax-only" +
                                      kStrictC + " -I " + quote(ZKT_HEADER_DIR) + " -x c CUST.C");
            EXPECT_EQ(cc.status, 0) << standard << ": " << cc.err;
        }
    }
}

TEST(MaintSource, TakesTheAddressOfEveryFieldButLowerCaseStrings) {
    Design design;
    design.dataName = "stock";
    design.fileName = "STOCK";
    // The kinds s and S differ in case alone: code is passed as it is, while memo gets an & like
    // the date and the number.
    design.fields = {makeField("code", "", 's', 6), makeField("due", "", 'd', 4),
                     makeField("memo", "", 'S', 6), makeField("qty", "", 'u', 1)};
    design.fieldCount = 4;
    std::string text = maintSource(design);
    // With no index in the design, the call with all four fields is still there, and so is the
    // search call with an empty list.
    const char* const lines[] = {"\tif (ZKinput(stock.code) & ZK_BACK)\n",
                                 "\tif (ZKinput(&stock.due) & ZK_BACK)\n",
                                 "\tif (ZKinput(&stock.memo) & ZK_BACK)\n",
                                 "\tif (ZKinput(&stock.qty) & ZK_BACK)\n",
                                 "\t\t\t\tif (ZKfnlist(4, input_code, input_due, input_memo, "
                                 "input_qty) != -1)\n",
                                 "\t\t\t\tif (ZKfnlist(0) != -1)\n"};
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(MaintSource, ListsAllTenKeyFields) {
    Design design;
    design.dataName = "wide";
    design.fileName = "WIDE";
    std::string list = "\t\t\t\tif (ZKfnlist(10";
    for (int i = 0; i < 10; ++i) {
        std::string name = "f" + std::to_string(i);
        design.fields.push_back(makeField(name.c_str(), "", 'i', 2));
        // The keys run backwards to show that index order counts, not design order. Numbers start
        // at 1, so for i = 0 the key is 10, which is field f9.
        design.indexes[0].fields[i] = static_cast<int16_t>(10 - i);
        list += ", input_f" + std::to_string(9 - i);
    }
    design.fieldCount = 10;
    design.indexCount = 1;
    // An empty text means that all keys name existing fields; 10 equals the field count and is
    // still valid.
    EXPECT_EQ(maintKeyFieldProblem(design), "");
    EXPECT_NE(maintSource(design).find(list + ") != -1)\n"), std::string::npos);
}

TEST(MaintNames, NamePartAndSourceName) {
    struct Case {
        const char* argument;
        const char* namePart;
        const char* sourceName;
    };
    // Both kinds of slash end a folder, even mixed in one argument, but a colon does not: c:cust
    // stays whole and gives C:CUST.ZKT. The name part keeps its case and the source name is put in
    // capitals.
    const Case cases[] = {
        {"cust", "cust", "CUST.ZKT"},
        {"Cust", "Cust", "CUST.ZKT"},
        {"c:\\data\\cust", "cust", "CUST.ZKT"},
        {"data/orders", "orders", "ORDERS.ZKT"},
        {"..\\a/b\\mixed", "mixed", "MIXED.ZKT"},
        {"c:cust", "c:cust", "C:CUST.ZKT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maintNamePart(c.argument), c.namePart) << c.argument;
        EXPECT_EQ(maintSourceName(c.argument), c.sourceName) << c.argument;
    }
}

} // namespace
