// The compiler's passes one by one: chunks, main detection, directive words, literals, tables.
#include "compiler/compiler.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zkcomp;

namespace {

// Every chunk readChunk makes of a text.
std::vector<std::string> chunksOf(const std::string& text) {
    // The text goes through a real temporary file because openInput takes a FILE*. The rewind is
    // needed between writing and reading the same stream.
    FILE* file = tmpfile();
    fwrite(text.data(), 1, text.size(), file);
    rewind(file);
    InputFile input;
    openInput(input, file);
    std::vector<std::string> chunks;
    char buffer[kChunkSize];
    // A negative length ends the input. Building each string from the length, not up to a NUL,
    // shows exactly what readChunk counted.
    int length;
    while ((length = readChunk(input, buffer)) >= 0) chunks.emplace_back(buffer, length);
    return chunks;
}

using Chunks = std::vector<std::string>;

// A semicolon closes a chunk and stays in it, so what follows, even a lone newline, begins the
// next one. A chunk that starts with `!` also ends at its newline, while plain text runs over
// newlines until a `!` comes first on a line. The `!` in `a != b` is neither at a chunk's start
// nor after a newline, so it splits nothing.
TEST(compilerPasses, ChunksEndAtSemicolonsAndDirectiveLines) {
    EXPECT_EQ(chunksOf(""), Chunks{});
    EXPECT_EQ(chunksOf("int a; int b;\n"), (Chunks{"int a;", " int b;", "\n"}));
    EXPECT_EQ(chunksOf("!file A B\nx\n"), (Chunks{"!file A B\n", "x\n"}));
    EXPECT_EQ(chunksOf("x\n!y\nz"), (Chunks{"x\n", "!y\n", "z"}));
    EXPECT_EQ(chunksOf("!pragma a; b\n"), (Chunks{"!pragma a;", " b\n"}));
    EXPECT_EQ(chunksOf("for (i = 0;!done; i++)"), (Chunks{"for (i = 0;", "!done;", " i++)"}));
    EXPECT_EQ(chunksOf("a != b\n"), (Chunks{"a != b\n"}));
}

TEST(compilerPasses, ChunksReadCrLfAsOneNewline) {
    EXPECT_EQ(chunksOf("!file A B\r\nx\r\n!y\r\n"), (Chunks{"!file A B\n", "x\n", "!y\n"}));
    EXPECT_EQ(chunksOf("a\rb\r"), (Chunks{"a\rb\r"})); // a lone CR stays
}

// A full chunk ends wherever it happens to be, and the next character then stands at a chunk's
// start. That is why the `!` after 1023 x's opens a directive although no newline precedes it, and
// why `y` comes out separately.
TEST(compilerPasses, ChunksHoldAtMost1023Characters) {
    std::string run(1023, 'x');
    EXPECT_EQ(chunksOf(run + "!dropped\ny"), (Chunks{run, "!dropped\n", "y"}));
    EXPECT_EQ(chunksOf(run + run + "z"), (Chunks{run, run, "z"}));
}

// Chunks that meet the end of the input's 16384-byte buffer read as anywhere else.
TEST(compilerPasses, ChunksReadAcrossBufferRefills) {
    // Chunks ending in `;` that fill the buffer up to its last two bytes.
    std::string lead(kStreamBuffer - 2, 'x');
    // Semicolons at 999, 1999 and so on up to 15999 make sixteen chunks of 1000 characters, below
    // the 1023 limit. The one at the very end closes a seventeenth of 382, so n is 17 and the text
    // added later starts a fresh chunk.
    for (size_t i = 999; i < lead.size(); i += 1000) lead[i] = ';';
    lead.back() = ';';
    size_t n = chunksOf(lead).size();
    // A CR LF pair split by the edge ends the text chunk before a directive.
    Chunks split = chunksOf(lead + "a\r\n!file A B\r\n;y");
    ASSERT_EQ(split.size(), n + 4);
    EXPECT_EQ((Chunks{split.begin() + n, split.end()}), (Chunks{"a\n", "!file A B\n", ";", "y"}));
    // A `;` chunk over the edge, then a `!` that follows a newline.
    Chunks over = chunksOf(lead + "ab\ncd;\n!x\n");
    ASSERT_EQ(over.size(), n + 3);
    EXPECT_EQ((Chunks{over.begin() + n, over.end()}), (Chunks{"ab\ncd;", "\n", "!x\n"}));
}

// The expected number is the offset of the word, or -1. Only the first place where the letters
// occur is judged: in `domain main` that is inside `domain`, so the later whole word does not
// count. Letters, digits and underscores next to it spoil a match, but a byte such as 0xE9 does
// not.
TEST(compilerPasses, MainIsFoundOnlyAsAWholeWordAtItsFirstOccurrence) {
    struct Row {
        std::string chunk;
        int at;
    };
    for (const Row& row : std::vector<Row>{{"int main(void)", 4},
                                           {"main", 0},
                                           {"x=main;", 2},
                                           {"mainly", -1},
                                           {"main_menu", -1},
                                           {"_main", -1},
                                           {"domain main", -1},
                                           {"int main2", -1},
                                           {"\xe9main\xe9", 1}})
        EXPECT_EQ(findMainWord(row.chunk.c_str(), row.chunk.size()), row.at) << row.chunk;
}

// The text is what follows the word main. The count is one more than the commas before the first
// closing parenthesis, so the function pointer's own `)` cuts `(int (*f)(), int b)` short at 1.
// Empty parentheses give 0, and so does anything that begins with void, even `(voidish x, y)`.
// Text without parentheses is counted by its commas too, and empty text gives 1.
TEST(compilerPasses, MainParametersAreCounted) {
    struct Row {
        std::string text;
        int args;
    };
    for (const Row& row : std::vector<Row>{{"()", 0},
                                           {"( )", 0},
                                           {"(void)", 0},
                                           {"(int argc)", 1},
                                           {"(int argc, char *argv[])", 2},
                                           {"(int a, char **b, char **c)", 3},
                                           {"(a, b, c, d)", 4},
                                           {" routine, with a comma", 2},
                                           {"", 1},
                                           {"(voidish x, y)", 0},
                                           {"(int (*f)(), int b)", 1}})
        EXPECT_EQ(classifyMainParams(row.text.c_str(), row.text.size()), row.args) << row.text;
}

// Word 0 is the directive itself. Tabs, vertical tabs and form feeds separate words like spaces
// do, a semicolon stays part of its word, and an index past the last word gives an empty string.
TEST(compilerPasses, DirectiveWordsAreRunsOfNonBlanks) {
    const char* chunk = "!file\tCUST \v\fC:\\DATA\\CUST extra\n";
    EXPECT_EQ(directiveWord(chunk, 0), "!file");
    EXPECT_EQ(directiveWord(chunk, 1), "CUST");
    EXPECT_EQ(directiveWord(chunk, 2), "C:\\DATA\\CUST");
    EXPECT_EQ(directiveWord(chunk, 3), "extra");
    EXPECT_EQ(directiveWord(chunk, 4), "");
    EXPECT_EQ(directiveWord("!include defs.h; x", 1), "defs.h;");
    EXPECT_EQ(directiveWord("!file\n", 1), "");
}

// A pair of backslashes counts as already escaped and is kept, so quoting a quoted path changes
// nothing here. The 70-character path grows to 71 and must not be cut.
TEST(compilerPasses, QuotePathDoublesLoneBackslashes) {
    EXPECT_EQ(quotePath("C:\\DATA\\CUST"), "C:\\\\DATA\\\\CUST");
    EXPECT_EQ(quotePath("C:\\\\DATA\\\\CUST"), "C:\\\\DATA\\\\CUST");
    EXPECT_EQ(quotePath("\\X\\"), "\\\\X\\\\");
    EXPECT_EQ(quotePath("A\"B"), "A\\\"B");
    std::string seventy = "\\" + std::string(69, 'x');
    EXPECT_EQ(quotePath(seventy), "\\" + seventy);
}

// Control bytes become octal escapes of three full digits. C reads at most three, so the digit
// after the tab in `1\0112` stays a character of its own. DEL and high bytes pass unchanged, and
// false as second argument leaves backslashes single.
TEST(compilerPasses, LiteralTextEscapesQuotesBackslashesAndControlBytes) {
    EXPECT_EQ(cStringText("Customer code"), "Customer code");
    EXPECT_EQ(cStringText("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(cStringText("1\t2\x01"), "1\\0112\\001");
    EXPECT_EQ(cStringText("\xe9\x7f"), "\xe9\x7f");
    EXPECT_EQ(cStringText("a\\b", false), "a\\b");
}

// The result is an index into dataFiles. Folder, letter case and extension do not matter:
// `\DATA\CUST` finds `C:\OTHER\cust.zkd`. The whole component must agree, so CUSTOMER does not
// match, and a path ending in a backslash has no last component to compare.
TEST(compilerPasses, DataFilesOfAScreenMatchByLastComponent) {
    Screen screen;
    const char* list[] = {"C:\\OTHER\\cust.zkd", "data/orders", "..\\STOCK"};
    for (const char* name : list)
        snprintf(screen.dataFiles[screen.dataFileCount++], 100, "%s", name);
    EXPECT_EQ(findDataFileByName(screen, "\\DATA\\CUST"), 0);
    EXPECT_EQ(findDataFileByName(screen, "CUST"), 0);
    EXPECT_EQ(findDataFileByName(screen, "X\\ORDERS"), 1);
    EXPECT_EQ(findDataFileByName(screen, "STOCK"), 2);
    EXPECT_EQ(findDataFileByName(screen, "CUSTOMER"), -1);
    EXPECT_EQ(findDataFileByName(screen, "DATA\\CUST\\"), -1);
}

// Output gathered in the 16384-byte buffer reaches the file whole and in order.
TEST(compilerPasses, OutputIsWrittenWholeAcrossFullBuffers) {
    Scratch scratch("output");
    std::string path = scratch.work + "/OUT.TMP";
    std::string expected;
    OutputFile output;
    openOutput(output, fopen(path.c_str(), "wb"));
    // The lengths add up to 16391, 65548, 81920 and 81921. So the second write crosses a buffer
    // edge, the third spans several buffers, the fourth ends exactly on the edge of the fifth
    // buffer, and the last leaves a single byte waiting.
    for (int length : {kStreamBuffer - 3, 10, 3 * kStreamBuffer + 5, kStreamBuffer - 12, 1}) {
        std::string text(length, static_cast<char>('a' + expected.size() % 26));
        text.back() = '.';
        EXPECT_EQ(writeOutput(output, text.data(), text.size()), 0);
        expected += text;
    }
    EXPECT_EQ(output.filled, static_cast<int>(expected.size() % kStreamBuffer));
    // Before the close the file must already hold the five whole buffers, 81920 bytes; the one
    // remaining byte arrives with closeOutput.
    EXPECT_EQ(readFile(path).size(), expected.size() / kStreamBuffer * kStreamBuffer);
    EXPECT_EQ(closeOutput(output), 0);
    EXPECT_EQ(readFile(path), expected);
}

// What declareField writes for a field, and its result.
std::pair<std::string, int> declaration(char type, int size) {
    FieldDef field;
    clearField(field);
    snprintf(field.name, sizeof field.name, "N");
    field.type = type;
    field.size = static_cast<int16_t>(size);
    FILE* file = tmpfile();
    OutputFile output;
    openOutput(output, file);
    int result = declareField(output, field);
    // The declaration is far shorter than the buffer, so it is still in memory and can be read
    // there without closing the output.
    std::string text(output.buffer.get(), output.filled);
    return {text, result};
}

// A failed declaration is not always silent: for an unsigned field of size 3 the text `un` is
// already in the output when -1 comes back, and the suffix is likewise cut to `u`. A string field
// gets one byte more than its size, 256 for 255, which leaves room for the terminating NUL. Type d
// is declared by its size just as type i is.
TEST(compilerPasses, FieldTypesDeclareConvertAndShowByTable) {
    struct Row {
        char type;
        int size;
        std::string text;
        int result;
        std::string suffix;
    };
    for (const Row& row : std::vector<Row>{{'i', 1, "signed char N;\n", 0, "c"},
                                           {'i', 2, "signed int N;\n", 0, "i"},
                                           {'i', 4, "signed long N;\n", 0, "l"},
                                           {'u', 1, "unsigned char N;\n", 0, "uc"},
                                           {'u', 2, "unsigned int N;\n", 0, "ui"},
                                           {'u', 4, "unsigned long N;\n", 0, "ul"},
                                           {'d', 4, "signed long N;\n", 0, "l"},
                                           {'d', 2, "signed int N;\n", 0, "i"},
                                           {'s', 255, "char N[256];\n", 0, ""},
                                           {'u', 3, "un", -1, "u"},
                                           {'i', 8, "", -1, ""},
                                           {'d', 3, "", -1, ""},
                                           {'x', 2, "", -1, ""},
                                           {0, 0, "", -1, ""}}) {
        EXPECT_EQ(declaration(row.type, row.size), std::make_pair(row.text, row.result))
            << row.type << row.size;
        FieldDef field;
        clearField(field);
        field.type = row.type;
        field.size = static_cast<int16_t>(row.size);
        EXPECT_STREQ(conversionSuffix(field), row.suffix.c_str()) << row.type << row.size;
    }
}

// For type d the size plays no part in these rows, 4 and 7 both giving 3, while i and u need an
// exact size. A null result stands for no row and is compared as -1.
TEST(compilerPasses, DisplayCodesFollowTypeAndSize) {
    struct Row {
        char type;
        int size;
        int code; // -1: no row
    };
    for (const Row& row : std::vector<Row>{{'i', 1, 0},
                                           {'i', 2, 1},
                                           {'i', 4, 2},
                                           {'d', 4, 3},
                                           {'d', 7, 3},
                                           {'s', 1, 5},
                                           {'u', 1, 6},
                                           {'u', 2, 7},
                                           {'u', 4, 8},
                                           {'i', 3, -1},
                                           {'u', 0, -1},
                                           {'z', 1, -1}}) {
        FieldDef field;
        clearField(field);
        field.type = row.type;
        field.size = static_cast<int16_t>(row.size);
        const FieldKind* kind = findFieldKind(field);
        EXPECT_EQ(kind ? kind->typeCode : -1, row.code) << row.type << row.size;
    }
}

} // namespace
