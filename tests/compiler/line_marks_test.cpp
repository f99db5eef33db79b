// zkcomp with ZKT_LINES=1: `#line` marks for the source's own lines and the generated parts.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kHead = "#include <zkt.h>\n\n";

// The output up to the conversion routines, which follow the source after an empty line.
std::string sourcePart(const std::string& output) {
    // The newline that ends the source's last line stays, and the one that makes the empty line is
    // cut. Without a conversion routine find gives npos and the whole output is returned.
    return output.substr(0, output.find("\nvoid cvt_from_array"));
}

struct MarkCase {
    const char* what;
    std::string source;
    std::string expected; // after the include line and its empty line
};

TEST(compilerLineMarks, MarksStandWhereTheSourcesLinesAndTheOutputsPart) {
    const MarkCase cases[] = {
        {"plain text", "main()\n{\n}\n", "#line 1 \"P.ZKT\"\nZKin()\n{\n}\n#line 8 \"P.C\"\n"},
        {"a dropped directive line", "!define X\nmain()\n{}\n",
         "#line 2 \"P.ZKT\"\nZKin()\n{}\n#line 7 \"P.C\"\n"},
        {"a directive line inside a comment: the mark waits for its end",
         "/* a\n!define X\nb */\nmain(){}\n",
         "#line 1 \"P.ZKT\"\n/* a\nb */\n#line 4 \"P.ZKT\"\nZKin(){}\n#line 9 \"P.C\"\n"},
        {"a comment opener in a string is no comment", "char *s = \"/*\";\n!define X\nmain(){}\n",
         "#line 1 \"P.ZKT\"\nchar *s = \"/*\";\n#line 3 \"P.ZKT\"\nZKin(){}\n#line 8 \"P.C\"\n"},
        {"no mark after a line spliced by a backslash", "#define M \\\n!define X\n 1\nmain(){}\n",
         "#line 1 \"P.ZKT\"\n#define M \\\n 1\n#line 4 \"P.ZKT\"\nZKin(){}\n#line 9 \"P.C\"\n"},
        {"a directive after a semicolon: no line to stand on", "int a;!define X\nmain(){}\n",
         "#line 1 \"P.ZKT\"\nint a;ZKin(){}\n#line 6 \"P.C\"\n"},
        {"lines end with CR LF", "!define X\r\nmain()\r\n{}\r\n",
         "#line 2 \"P.ZKT\"\nZKin()\n{}\n#line 7 \"P.C\"\n"},
        {"a declaration is generated text of the output", "int a;\n!file A A\nmain(){}\n",
         "#line 1 \"P.ZKT\"\nint a;\n#line 6 \"P.C\"\nstruct _A {\n\tint fileno;\n\t} A;\n\n"
         "#line 3 \"P.ZKT\"\nZKin(){}\n#line 13 \"P.C\"\n"},
        {"an included file is named as it is found", "!include D.H\nmain(){}\n",
         "#line 1 \"d.h\"\nint d;\n#line 2 \"P.ZKT\"\nZKin(){}\n#line 8 \"P.C\"\n"},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch("marks");
        writeFile(scratch.work + "/P.ZKT", c.source);
        // Written in lower case while the source asks for D.H, so the mark has to carry the name
        // found on disk.
        writeFile(scratch.work + "/d.h", "int d;\n");
        RunResult run = runZkcomp(scratch, scratch.work, {"P"}, "ZKT_LINES=1");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sourcePart(readFile(scratch.work + "/P.C")), kHead + c.expected);
    }
}

TEST(compilerLineMarks, NamesTheFilesAsTheCCompilerFindsThem) {
    Scratch scratch("marknames");
    writeFile(scratch.work + "/sub/prog.zkt", "!include sub\\inc.h\nmain(){}\n");
    writeFile(scratch.work + "/sub/inc.h", "int i;\n");
    // The argument differs from the disk in case and separator. The marks use the spelling found
    // for `sub/prog.zkt`, while the new output gets an upper-case name in the existing folder.
    RunResult run = runZkcomp(scratch, scratch.work, {"SUB\\Prog.zkt"}, "ZKT_LINES=1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sourcePart(readFile(scratch.work + "/sub/PROG.C")),
              kHead + "#line 1 \"sub/inc.h\"\nint i;\n#line 2 \"sub/prog.zkt\"\nZKin(){}\n"
                      "#line 8 \"sub/PROG.C\"\n");
}

TEST(compilerLineMarks, OnlyTheSettingOneAsksForThem) {
    const std::string source = "!define X\nmain()\n{}\n";
    // The empty entry leaves ZKT_LINES out of the environment altogether; the others set it to
    // something that is not exactly 1.
    const char* settings[] = {"", "ZKT_LINES=0", "ZKT_LINES=", "ZKT_LINES=yes"};
    for (const char* setting : settings) {
        Scratch scratch("nomarks");
        writeFile(scratch.work + "/P.ZKT", source);
        RunResult run = runZkcomp(scratch, scratch.work, {"P"}, setting);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sourcePart(readFile(scratch.work + "/P.C")), kHead + "ZKin()\n{}\n") << setting;
    }
}

TEST(compilerLineMarks, TheMarkedOutputStillCompiles) {
    Scratch scratch("markcheck");
    // Puts directives where a misplaced mark would break the C: inside a comment, after a
    // semicolon and right after a spliced macro. main uses a, b, d and M, so each of them has to
    // survive.
    writeFile(scratch.work + "/P.ZKT", "/* x;\n!define X\n*/\nint a;!define Y\nint b;\n"
                                       "#define M(v) \\\n  (v + 1)\n!include D.H\n"
                                       "int main(void)\n{\n\treturn M(a) + b + d;\n}\n");
    writeFile(scratch.work + "/D.H", "int d;\n");
    RunResult run = runZkcomp(scratch, scratch.work, {"P"}, "ZKT_LINES=1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(syntaxCheck(scratch, scratch.work + "/P.C"), "");
}

} // namespace
