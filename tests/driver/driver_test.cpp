// Tests of the driver zkt: the mode argument, translating (n), compiling (c) and running (r).
#include "launcher/launcher.h"
#include "tests/support/designs.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zkttest;

namespace {

// The smallest source the tests need: it prints nothing and returns 0, so any output or other
// status comes from the driver or a tool.
const char* const kHello = "main()\n{\n\treturn 0;\n}\n";
// One text for all the refused mode arguments, whatever is wrong with them.
const char* const kNotStarted = "zkt: this program is started through zkc, zkr or zkn\n";

// The letter and the marker form one word without a space. Tests add the file names after a blank,
// so the driver receives the mode as its first argument.
std::string mode(char letter) {
    return std::string(1, letter) + kLauncherMarker;
}

// Runs the built tools through a shell in a scratch folder. Stubs live in a second folder, so that
// tests can check that the working folder stayed empty or holds just what the driver made.
class DriverTest : public ::testing::Test {
protected:
    TempDir work;  // the current directory of each run
    TempDir tools; // stubs and copies of programs

    // Runs `driver` with the arguments; `env` is a list of shell assignments to export first.
    RunResult drive(const std::string& args, const std::string& env = "",
                    const std::string& driver = bin("zkt")) {
        // The text goes to the shell as it is. env may therefore hold several assignments or a
        // further command, as in PATH=...; unset CC, and callers must quote values with special
        // characters themselves. args is not quoted either, so one string can carry several words.
        std::string exports = env.empty() ? "" : "export " + env + "; ";
        return runIn(work.str(), exports + quote(driver) + " " + args);
    }

    // A C compiler that writes its arguments, one a line, to `args` and ends with 5.
    std::string recordingCompiler() {
        std::string path = tools.str("cc-stub");
        // The status 5 is unlike those of the driver's own errors, so seeing it proves that it was
        // passed on. One argument a line lets a test compare the whole command exactly, including
        // its order.
        writeScript(path, "printf '%s\\n' \"$@\" >" + quote(work.str("cc.args")) + "\nexit 5");
        return path;
    }
};

TEST_F(DriverTest, RefusesAnythingButAModeArgument) {
    // Near misses of a valid mode: nothing, an empty word, the letter alone, a marker that does
    // not match, one character too many, an unknown letter, a capital, a blank for the letter, and
    // the letter as a separate word. The comparison has to be exact.
    const std::string cases[] = {"",
                                 "''",
                                 "c",
                                 "cZKTLAUNCHE",
                                 quote(mode('c') + "X"),
                                 "x" + std::string(kLauncherMarker),
                                 "C" + std::string(kLauncherMarker),
                                 quote(" " + std::string(kLauncherMarker)),
                                 quote(std::string(kLauncherMarker)) + " c"};
    for (const std::string& args : cases) {
        RunResult run = drive(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.err, kNotStarted) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

TEST_F(DriverTest, RunModeNamesTheMissingProgram) {
    // A program of that name on PATH is never run.
    writeScript(tools.str("CUST"), "echo from PATH; exit 3");
    const std::string cases[] = {"CUST", "sub/CUST"};
    for (const std::string& name : cases) {
        // The shell expands $PATH, so the tools folder comes first and the decoy CUST would be
        // found if the driver searched PATH.
        RunResult run = drive(mode('r') + " " + name, "PATH=" + quote(tools.str()) + ":$PATH");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err, "zkt: no program " + name + " here; build it with zkc " + name + "\n");
        EXPECT_EQ(run.out, "") << name;
    }
    RunResult run = drive(mode('r'));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zkt: name the program, for example: zkr CUST\n");
    // The refused runs must leave nothing behind in the working folder.
    EXPECT_TRUE(stdfs::is_empty(work.path));
}

TEST_F(DriverTest, RunModeRunsTheProgramHereWithItsArgumentsAndStatus) {
    // The shell's printf repeats its format for each argument, so each one appears in its own
    // brackets and a split of 'two words' would show. The first is the path the program was
    // started by.
    writeScript(work.str("CUST"), "printf '[%s]' \"$0\" \"$@\"; exit 7");
    writeScript(work.str("sub/PROG"), "printf 'sub:%s' \"$1\"; exit 0");
    RunResult run = drive(mode('r') + " CUST -r 'two words'");
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, "[./CUST][-r][two words]");
    run = drive(mode('r') + " cust"); // DOS names: case does not matter
    EXPECT_EQ(run.status, 7);
    run = drive(mode('r') + " sub/prog x");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "sub:x");
}

TEST_F(DriverTest, RunModeTakesASourcesNameForItsProgram) {
    writeScript(work.str("CUST"), "printf '[%s]' \"$0\" \"$@\"; exit 7");
    writeText(work.str("CUST.ZKT"), kHello);
    writeScript(work.str("sub/PROG"), "printf 'sub:%s' \"$1\"; exit 0");
    const struct {
        std::string args;
        int status;
        std::string out, err;
    } cases[] = {
        {"CUST.ZKT -r", 7, "[./CUST][-r]", ""},
        {"cust.zkt", 7, "[./CUST]", ""},
        {"sub/prog.ZKT x", 0, "sub:x", ""},
        {"NONE.ZKT", 1, "", "zkt: no program NONE here; build it with zkc NONE.ZKT\n"},
        {"CUST.C", 1, "", "zkt: no program CUST.C here; build it with zkc CUST.C\n"},
    };
    for (const auto& c : cases) {
        RunResult run = drive(mode('r') + " " + c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
}

TEST_F(DriverTest, HelpGoesToStandardOutputWithStatusZero) {
    // This array hides the fixture's folder of the same name within this test.
    const struct {
        const char* tool;
        const char* start; // of the help text
    } tools[] = {{"zkc", "Usage: zkc NAME [...]\nTranslates"},
                 {"zkn", "Usage: zkn NAME [...]\nTranslates"},
                 {"zkr", "Usage: zkr NAME [ARGUMENT ...]\nRuns"},
                 {"zkcomp", "zkcomp - Quorvane Compiler Version: 01.00 (Release)\nUsage: "},
                 {"zkmaint", "zkmaint - ZKT Program Generation Tool Version: 01.00"}};
    for (const auto& t : tools) {
        RunResult run = drive("--help", "", bin(t.tool));
        EXPECT_EQ(run.status, 0) << t.tool;
        // rfind from position 0 can match at the very start only, so this checks a prefix and
        // leaves the rest of the help text free to change.
        EXPECT_EQ(run.out.rfind(t.start, 0), 0u) << t.tool << ": " << run.out;
        EXPECT_EQ(run.err, "") << t.tool;
    }
    // A wrong use keeps its status.
    EXPECT_EQ(drive("", "", bin("zkcomp")).status, 1);
    // A wrong option before --help is still an error; the later word does not turn it into a
    // request for help.
    EXPECT_EQ(drive("-x --help", "", bin("zkcomp")).status, 1);
    EXPECT_EQ(drive("", "", bin("zkmaint")).status, 1);
    EXPECT_EQ(drive("", "", bin("zkr")).status, 1);
    EXPECT_TRUE(stdfs::is_empty(work.path));
}

TEST_F(DriverTest, TranslateAndCompileNeedNames) {
    // The example names the launcher that was typed.
    for (char letter : {'c', 'n'}) {
        RunResult run = drive(mode(letter));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  std::string("zkt: name the sources, for example: zk") + letter + " CUST\n");
    }
}

TEST_F(DriverTest, TranslateModeRunsOnlyZkcomp) {
    writeText(work.str("HELLO.ZKT"), kHello);
    // The stub would leave cc.args behind if it were started, so the missing file below proves
    // that no compiler ran.
    RunResult run = drive(mode('n') + " HELLO", "CC=" + quote(recordingCompiler()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(stdfs::exists(work.str("HELLO.C")));
    EXPECT_FALSE(stdfs::exists(work.str("HELLO.o")));
    EXPECT_FALSE(stdfs::exists(work.str("cc.args")));
}

TEST_F(DriverTest, CompileModeLinksTheProgramBesideTheC) {
    writeText(work.str("HELLO.ZKT"), "main()\n{\n\tprintf(\"hello\\n\");\n\treturn 4;\n}\n");
    writeText(work.str("sub/TWO.ZKT"), kHello);
    // The second name is typed in lower case with its ending. The results still follow the name on
    // disk: sub/TWO.o and sub/TWO.
    RunResult run = drive(mode('c') + " HELLO sub/two.zkt");
    EXPECT_EQ(run.status, 0) << run.err;
    // The literal is split because E is a hex digit: written as one string, the escape would take
    // it in and no longer mean the single byte 0x7f.
    EXPECT_EQ(readText(work.str("HELLO.o")).substr(0, 4), "\x7f"
                                                          "ELF");
    EXPECT_EQ(readText(work.str("sub/TWO.o")).substr(0, 4), "\x7f"
                                                            "ELF");
    EXPECT_TRUE(plIsProgram(work.str("sub/TWO")));
    run = drive(mode('r') + " HELLO");
    // Status 4 comes from the program itself and shows that the run mode passes it through.
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.out, "hello\n");
}

TEST_F(DriverTest, ALinkFailurePassesItsMessageAndStatus) {
    writeText(work.str("HELLO.ZKT"), kHello);
    // Compiles with the real compiler, fails when asked to link with libzkt.
    std::string cc = tools.str("cc-link-fails");
    // The case pattern looks for -lzkt in the joined arguments. The compile step does not match
    // and goes on to the real cc; the link step matches and ends with 6. That gives an object file
    // without a program, which the last two checks expect.
    writeScript(cc,
                "case \"$*\" in *-lzkt*) echo 'ld: no room' >&2; exit 6;; esac\nexec cc \"$@\"");
    RunResult run = drive(mode('c') + " HELLO", "CC=" + quote(cc));
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.err, "ld: no room\n");
    EXPECT_TRUE(stdfs::exists(work.str("HELLO.o")));
    EXPECT_FALSE(stdfs::exists(work.str("HELLO")));
}

TEST_F(DriverTest, TheDefaultCompilerLinksWithGoldWhereItIsInstalled) {
    // Without gold there is nothing to compare, so the test is skipped rather than failed.
    if (zkttest::runIn(work.str(), "command -v ld.gold").status != 0)
        GTEST_SKIP() << "no ld.gold on this machine";
    writeText(work.str("HELLO.ZKT"), kHello);
    // An ld.gold first on PATH that notes each run and links as the real one does.
    writeScript(tools.str("ld.gold"),
                "echo linked >>" + quote(work.str("gold.log")) +
                    "\nexec \"$(PATH=${PATH#*:} command -v ld.gold)\" \"$@\"");
    // The wrapper strips the first PATH entry before it looks for ld.gold; otherwise it would find
    // itself and loop. CC is unset because the choice of gold belongs to the default compiler, and
    // a CC from the tester's environment would turn it off.
    RunResult run = drive(mode('c') + " HELLO", "PATH=" + quote(tools.str()) + ":$PATH; unset CC");
    ASSERT_EQ(run.status, 0) << run.err;
    // The wrapper appends, so one line means exactly one link.
    EXPECT_EQ(readText(work.str("gold.log")), "linked\n");
    EXPECT_EQ(zkttest::runIn(work.str(), "./HELLO").status, 0);
    // A compiler named in CC links with its own linker.
    stdfs::remove(work.str("gold.log"));
    // The same build with CC=cc. The log was removed just before, so it exists afterwards only if
    // gold was used again.
    run = drive(mode('c') + " HELLO", "PATH=" + quote(tools.str()) + ":$PATH CC=cc");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(stdfs::exists(work.str("gold.log")));
}

TEST_F(DriverTest, CompileModeUsesTheWordsOfCcAndReturnsItsStatus) {
    writeText(work.str("HELLO.ZKT"), kHello);
    // CC holds a program and an option separated by a blank. The driver must split it, run the
    // first word and put the others ahead of its own arguments.
    RunResult run = drive(mode('c') + " HELLO", "CC=" + quote(recordingCompiler() + " -DEXTRA"));
    EXPECT_EQ(run.status, 5);
    // The -x c before the file matters: GCC takes a capital .C ending for C++. The header folder
    // is the build's own here, as no include folder stands beside the tested driver.
    EXPECT_EQ(readText(work.str("cc.args")), "-DEXTRA\n-std=gnu89\n-I\n" +
                                                 std::string(ZKT_HEADER_DIR) +
                                                 "\n-c\n-o\nHELLO.o\n-x\nc\nHELLO.C\n");
}

TEST_F(DriverTest, StopsAtTheFirstFailureWithItsStatus) {
    writeText(work.str("LAST.ZKT"), kHello);
    // MISSING has no source, so translation fails first. LAST is valid but must not be reached,
    // neither translated nor compiled.
    RunResult run = drive(mode('c') + " MISSING LAST");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("MISSING.ZKT"), std::string::npos) << run.err;
    EXPECT_FALSE(stdfs::exists(work.str("LAST.C")));
    EXPECT_FALSE(stdfs::exists(work.str("LAST.o")));
}

// The driver is copied to a folder of its own, so its search beside itself fails and it has to
// turn to PATH.
TEST_F(DriverTest, FindsZkcompOnPathWhenItIsNotBesideTheDriver) {
    stdfs::create_directories(tools.str("alone"));
    stdfs::copy_file(bin("zkt"), tools.str("alone/zkt"));
    writeScript(tools.str("path/zkcomp"),
                "printf '%s\\n' \"$@\" >" + quote(work.str("zkcomp.args")) + "\nexit 9");
    RunResult run =
        drive(mode('n') + " HELLO", "PATH=" + quote(tools.str("path")), tools.str("alone/zkt"));
    // Status 9 and the recorded argument show that the stub was run and that its status was
    // returned unchanged.
    EXPECT_EQ(run.status, 9);
    EXPECT_EQ(readText(work.str("zkcomp.args")), "HELLO\n");

    // PATH holds this one folder, so once the stub is gone no zkcomp installed elsewhere can be
    // picked up.
    stdfs::remove(tools.str("path/zkcomp"));
    run = drive(mode('n') + " HELLO", "PATH=" + quote(tools.str("path")), tools.str("alone/zkt"));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "zkt: cannot find zkcomp beside zkt or on PATH\n");
}

TEST_F(DriverTest, PrefersTheInstalledHeaderBesideTheDriver) {
    // The temporary folder may be reached through a symbolic link. canonical gives the path
    // without links, which is the form the -I argument is compared in.
    std::string prefix = stdfs::canonical(tools.path).string() + "/prefix";
    stdfs::create_directories(prefix + "/bin");
    stdfs::copy_file(bin("zkt"), prefix + "/bin/zkt");
    writeScript(prefix + "/bin/zkcomp", ": >HELLO.C");
    writeText(prefix + "/include/zkt.h", "/* installed */\n");
    RunResult run =
        drive(mode('c') + " HELLO", "CC=" + quote(recordingCompiler()), prefix + "/bin/zkt");
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(readText(work.str("cc.args")).find("-I\n" + prefix + "/include\n"),
              std::string::npos);
}

// A bare compiler name that PATH does not have gets this message. A path that cannot be started
// gets another one, tested next.
TEST_F(DriverTest, ReportsAMissingCCompiler) {
    writeText(work.str("HELLO.ZKT"), kHello);
    RunResult run = drive(mode('c') + " HELLO", "CC=no-such-compiler-here");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zkt: cannot find the C compiler no-such-compiler-here\n");
}

TEST_F(DriverTest, ACCompilerThatCannotBeRunIsNamedAndEndsWithOne) {
    writeText(work.str("HELLO.ZKT"), kHello);
    writeText(tools.str("not-a-program"), "cc\n");
    // Two ways a start can fail: the file does not exist, or it exists without permission to
    // execute, since writeText makes a plain file.
    const struct {
        std::string cc;
        std::string reason;
    } cases[] = {{"/nonexistent/cc", "No such file or directory"},
                 {tools.str("not-a-program"), "Permission denied"}};
    for (const auto& c : cases) {
        std::string start = "zkt: cannot run the C compiler " + c.cc + ": " + c.reason;
        RunResult run = drive("HELLO", "CC=" + quote(c.cc), bin("zkc"));
        EXPECT_EQ(run.status, 1) << c.cc;
        EXPECT_EQ(run.err, start + "; HELLO is not built\n");
        // No program was there before, so the message has no remark about an earlier build. This
        // holds for the second case because the loop removes HELLO at its end.
        EXPECT_FALSE(stdfs::exists(work.str("HELLO")));
        // A program from an earlier build stays as it was, and is said to be that one.
        writeScript(work.str("HELLO"), "echo earlier");
        run = drive(mode('c') + " HELLO", "CC=" + quote(c.cc));
        EXPECT_EQ(run.status, 1) << c.cc;
        EXPECT_EQ(run.err,
                  start + "; HELLO is not built (the HELLO there is from an earlier build)\n");
        // The expected bytes include the first line that writeScript puts before the body. An
        // equal text means the failed build neither deleted nor rewrote the old program.
        EXPECT_EQ(readText(work.str("HELLO")), "#!/bin/sh\necho earlier\n");
        stdfs::remove(work.str("HELLO"));
    }
}

// A compiler can end with 255 on its own account. The driver must then pass on the status and add
// no message about being unable to run it, so the error output holds the compiler's line alone.
TEST_F(DriverTest, ACCompilerThatEndsWith255IsNotTakenForOneThatCannotRun) {
    writeText(work.str("HELLO.ZKT"), kHello);
    std::string cc = tools.str("cc-255");
    writeScript(cc, "echo 'cc: gave up' >&2; exit 255");
    RunResult run = drive(mode('c') + " HELLO", "CC=" + quote(cc));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "cc: gave up\n");
}

// A source whose line `bad` (from 3 on) holds `text`, after a comment and a directive.
std::string sourceWithLine(int bad, const std::string& text) {
    std::string source = "/* lines */\n!define UNUSED\n";
    for (int line = 3; line < bad; ++line) source += "int filler" + std::to_string(line) + ";\n";
    return source + text + "\nint main(void)\n{\n\treturn 0;\n}\n";
}

TEST_F(DriverTest, CCompilerMessagesNameTheSourcesOwnLines) {
    writeText(work.str("HELLO.ZKT"), sourceWithLine(24, "int broken = undeclared_name;"));
    RunResult run = drive("HELLO", "", bin("zkc")); // through the launcher, as typed
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("HELLO.ZKT:24:"), std::string::npos) << run.err;
    // The C file must not be named at all, or the user would be sent to lines they did not write.
    EXPECT_EQ(run.err.find("HELLO.C:"), std::string::npos) << run.err;

    // The same through an included file, named as the source includes it.
    writeText(work.str("defs.h"), "int one;\nint two;\nint three = nowhere;\n");
    writeText(work.str("TWO.ZKT"),
              sourceWithLine(10, "!include defs.h\nint after = also_nowhere;"));
    run = drive(mode('c') + " TWO");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("defs.h:3:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("TWO.ZKT:11:"), std::string::npos) << run.err;
}

TEST_F(DriverTest, CCompilerMessagesAboutGeneratedCodeNameTheCFile) {
    // The user's macro breaks the generated record structure.
    writeText(work.str("HELLO.ZKT"), sourceWithLine(5, "#define fileno 7\n!file CUST CUST"));
    RunResult run = drive(mode('c') + " HELLO");
    EXPECT_NE(run.status, 0);
    size_t at = run.err.find("HELLO.C:");
    // This has to be an assertion: with npos the sum at + 8 would wrap round to 7 and the number
    // would be read from the wrong place.
    ASSERT_NE(at, std::string::npos) << run.err;
    // HELLO.C: has 8 characters, so the number starts at at + 8, and stoi stops at the colon after
    // it.
    int line = std::stoi(run.err.substr(at + 8));
    std::istringstream c(readText(work.str("HELLO.C")));
    std::string text;
    // Reading line times leaves that very line in text. Comparing it with the member proves that
    // the number reported fits the C file as it is on disk.
    for (int i = 0; i < line; ++i) std::getline(c, text);
    EXPECT_EQ(text, "\tint fileno;") << "line " << line;
    EXPECT_NE(run.err.find("HELLO.ZKT:5:"), std::string::npos) << "the macro's line: " << run.err;
}

TEST_F(DriverTest, TranslateModeWritesTheCWithoutLineMarks) {
    writeText(work.str("HELLO.ZKT"), sourceWithLine(5, "int five;"));
    RunResult run = drive(mode('n') + " HELLO");
    EXPECT_EQ(run.status, 0) << run.err;
    // In this mode the C file is the result itself, so it must hold none of the marks that lead
    // compiler messages back to the source.
    EXPECT_EQ(readText(work.str("HELLO.C")).find("#line"), std::string::npos);
}

// A design of four fields and two indexes, for programs built with a data file.
Design ledgerDesign() {
    using testdesign::makeField;
    // Field numbers in an index count from 1, while the arrays count from 0. BYNAME with {3, 1} is
    // therefore NAME, then ID. The two i fields of size 4 at the start can be swapped without
    // moving a byte of the record.
    Design d;
    d.fields = {makeField("ID", "Id", 'i', 4), makeField("N", "Count", 'i', 4),
                makeField("NAME", "Name", 's', 10), makeField("AMOUNT", "Amount", 'i', 4, '2')};
    d.fieldCount = 4;
    d.indexes[0] = testdesign::makeIndex("BYID", {1});
    d.indexes[1] = testdesign::makeIndex("BYNAME", {3, 1});
    d.indexCount = 2;
    return d;
}

// One edit applied to a fresh ledgerDesign. A plain function pointer is enough, as the lambdas in
// the table capture nothing.
struct DesignChange {
    const char* name;
    void (*change)(Design&);
};

// Every change of the design after the build stops the program at the open
// of its data file, also those that keep the record's layout; built again, it runs.
TEST_F(DriverTest, AProgramStopsWhenItsDesignChangedSinceTheBuild) {
    // Several changes leave the record's size and offsets alone, such as the swap, the renames and
    // i4 to d4, so comparing record lengths would miss them. In the index changes, BYNAME goes
    // from {3, 1} to {3, 2}, and with 0 in the second place the list ends after NAME.
    const DesignChange changes[] = {
        {"two fields of one type and size swapped",
         [](Design& d) { std::swap(d.fields[0], d.fields[1]); }},
        {"a field renamed", [](Design& d) { testdesign::copyText(d.fields[1].name, "M"); }},
        {"an index renamed", [](Design& d) { testdesign::copyText(d.indexes[0].name, "BYKEY"); }},
        {"the indexes in another order", [](Design& d) { std::swap(d.indexes[0], d.indexes[1]); }},
        {"an index on other fields", [](Design& d) { d.indexes[1].fields[1] = 2; }},
        {"an index with a field less", [](Design& d) { d.indexes[1].fields[1] = 0; }},
        {"i4 to d4", [](Design& d) { d.fields[1].type = 'd'; }},
        {"s10 to s8", [](Design& d) { d.fields[2].size = 8; }},
        {"s10 to s14", [](Design& d) { d.fields[2].size = 14; }},
        {"other decimal places", [](Design& d) { d.fields[3].special = '1'; }},
        {"no decimal places", [](Design& d) { d.fields[3].special = 0; }},
    };
    writeText(work.str("PROG.ZKT"),
              "!file LEDGER LEDGER\nmain()\n{\n\tprintf(\"ran\\n\");\n\treturn 0;\n}\n");
    ASSERT_EQ(writeDesign(ledgerDesign(), work.str("LEDGER")), 0);
    RunResult run = drive(mode('c') + " PROG");
    ASSERT_EQ(run.status, 0) << run.err;
    // The build makes a temporary C file for the designs, and neither it nor its object may
    // remain.
    EXPECT_FALSE(stdfs::exists(work.str("PROG-designs.c")));
    EXPECT_FALSE(stdfs::exists(work.str("PROG-designs.o")));
    // The loop builds PROG anew on each pass. BUILT keeps the program made with the first design,
    // so each change is tried against that same build.
    stdfs::copy_file(work.str("PROG"), work.str("BUILT"));
    // A run before any change shows that the check lets an unchanged design through; without it, a
    // check that refuses everything would pass the first half of the loop.
    run = drive(mode('r') + " BUILT");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ran\n");
    for (const DesignChange& c : changes) {
        SCOPED_TRACE(c.name);
        // A data file left by the run before may not fit the next design. Removing it leaves the
        // design as the sole cause of the stop; remove does not mind if the file is missing.
        stdfs::remove(work.str("LEDGER.DB"));
        // Starting from the original each time keeps the changes from adding up, so each one has
        // to be noticed by itself.
        Design d = ledgerDesign();
        c.change(d);
        ASSERT_EQ(writeDesign(d, work.str("LEDGER")), 0);
        run = drive(mode('r') + " BUILT");
        EXPECT_EQ(run.status, 1);
        // Nothing is printed, so the program stops before it reaches its own printf.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "data file LEDGER: the design LEDGER.ZKD has changed since the program "
                           "was built; build it again with zkc\n");
        run = drive(mode('c') + " PROG");
        ASSERT_EQ(run.status, 0) << run.err;
        run = drive(mode('r') + " PROG");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "ran\n");
    }
}

// A design in a folder, named with a backslash as DOS names are: the table
// names it as the program does.
TEST_F(DriverTest, ADesignInAFolderIsCheckedAsWell) {
    stdfs::create_directories(work.str("data"));
    // The folder is data on disk and DATA in the source, so the lookup ignores case as well as
    // turning the backslash. The error keeps the program's own spelling, DATA\LEDGER.
    ASSERT_EQ(writeDesign(ledgerDesign(), work.str("data/LEDGER")), 0);
    writeText(work.str("PROG.ZKT"), "!file LEDGER DATA\\LEDGER\nmain()\n{\n\treturn 3;\n}\n");
    ASSERT_EQ(drive(mode('c') + " PROG").status, 0);
    // The unchanged design must run first. If the design were missed under its folder name, this
    // would still pass, and the swap below would go unnoticed.
    ASSERT_EQ(drive(mode('r') + " PROG").status, 3);
    Design d = ledgerDesign();
    // ID and N have the same type and size, so the record keeps its layout and just the comparison
    // of designs can find this.
    std::swap(d.fields[0], d.fields[1]);
    ASSERT_EQ(writeDesign(d, work.str("data/LEDGER")), 0);
    RunResult run = drive(mode('r') + " PROG");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "data file DATA\\LEDGER: the design DATA\\LEDGER.ZKD has changed since the "
                       "program was built; build it again with zkc\n");
}

// A title is not part of what the program was built with: it still runs.
TEST_F(DriverTest, ANewTitleKeepsTheProgramRunning) {
    ASSERT_EQ(writeDesign(ledgerDesign(), work.str("LEDGER")), 0);
    writeText(work.str("PROG.ZKT"), "!file LEDGER LEDGER\nmain()\n{\n\treturn 3;\n}\n");
    ASSERT_EQ(drive(mode('c') + " PROG").status, 0);
    Design d = ledgerDesign();
    // The title of ID changes from Id to Number, and the design is written again without a new
    // build. Status 3 is the program's own, so it got past the check that stops on a changed name
    // or type.
    testdesign::copyText(d.fields[0].title, "Number");
    ASSERT_EQ(writeDesign(d, work.str("LEDGER")), 0);
    RunResult run = drive(mode('r') + " PROG");
    EXPECT_EQ(run.status, 3) << run.err;
}

} // namespace
