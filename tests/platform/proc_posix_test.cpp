// Tests of the program-start services: PATH search, own directory, run-and-wait, exec.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace stdfs = std::filesystem;

namespace {

// Checks how programs are found and started, using real files in a temporary directory and real
// /bin/sh processes. The search tests build small directory trees, point PATH at them and compare
// the path found. The run tests let a shell script judge its own arguments and environment and
// report through its exit status. TempDir and PathGuard undo their changes when they go out of
// scope, so a test leaves neither files nor a changed PATH to the next.
struct TempDir {
    stdfs::path path;
    TempDir() {
        std::string pattern = (stdfs::temp_directory_path() / "zktprocXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        path = mkdtemp(&pattern[0]);
    }
    ~TempDir() { stdfs::remove_all(path); }
    std::string str(const std::string& sub = "") const { return (path / sub).string(); }
};

// Sets PATH for one test and puts the old value back afterwards.
struct PathGuard {
    std::string saved;
    explicit PathGuard(const std::string& value) {
        const char* old = std::getenv("PATH");
        // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
        // gave.
        saved = old ? old : "";
        setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", saved.c_str(), 1); }
};

void makeFile(const std::string& path, bool executable) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before its permissions are set.
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    stdfs::permissions(path, executable ? stdfs::perms(0755) : stdfs::perms(0644));
}

TEST(FindOnPath, TakesTheFirstDirectoryInPathOrder) {
    TempDir t;
    makeFile(t.str("a/zkc"), true);
    makeFile(t.str("b/zkc"), true);
    PathGuard guard(t.str("a") + ":" + t.str("b"));
    EXPECT_EQ(plFindOnPath({"zkc"}, false), t.str("a/zkc"));
}

TEST(FindOnPath, SkipsFilesThatCannotRunAndDirectories) {
    TempDir t;
    makeFile(t.str("a/zkc"), false);
    // A directory normally has execute bits too, so checking permissions alone would wrongly
    // accept this one.
    stdfs::create_directories(t.str("b/zkc"));
    makeFile(t.str("c/zkc"), true);
    PathGuard guard(t.str("a") + ":" + t.str("b") + ":" + t.str("c"));
    EXPECT_EQ(plFindOnPath({"zkc"}, false), t.str("c/zkc"));
}

TEST(FindOnPath, NeverLooksInTheCurrentDirectory) {
    TempDir t;
    makeFile(t.str("zkc"), true);
    stdfs::path before = stdfs::current_path();
    stdfs::current_path(t.path);
    std::string found;
    {
        // An empty PATH entry traditionally means the current directory. This value has two in
        // front and one at the end, and a runnable zkc is waiting there, yet nothing may be found.
        PathGuard guard("::" + t.str("missing") + ":");
        found = plFindOnPath({"zkc"}, false);
    }
    // Leave the directory before TempDir removes it.
    stdfs::current_path(before);
    EXPECT_EQ(found, "");
}

TEST(FindOnPath, TriesEveryNameInOneDirectoryBeforeTheNext) {
    TempDir t;
    makeFile(t.str("a/ZKT.EXE"), true);
    makeFile(t.str("b/zkt"), true);
    PathGuard guard(t.str("a") + ":" + t.str("b"));
    // The second name in the first directory beats the first name in the second directory.
    EXPECT_EQ(plFindOnPath({"zkt", "ZKT.EXE"}, false), t.str("a/ZKT.EXE"));
}

TEST(FindOnPath, MatchesAnyCaseOnlyWhenAsked) {
    TempDir t;
    makeFile(t.str("a/Zkt.exe"), true);
    PathGuard guard(t.str("a"));
    EXPECT_EQ(plFindOnPath({"ZKT.EXE"}, false), "");
    // The result carries the spelling on disk, not the one asked for.
    EXPECT_EQ(plFindOnPath({"ZKT.EXE"}, true), t.str("a/Zkt.exe"));
}

TEST(FindOnPath, PrefersTheExactSpellingThenByteOrder) {
    TempDir t;
    makeFile(t.str("a/zkt.exe"), true);
    makeFile(t.str("a/ZKT.exe"), true);
    makeFile(t.str("b/zKt.exe"), true);
    makeFile(t.str("b/ZkT.exe"), true);
    PathGuard guard(t.str("a") + ":" + t.str("b"));
    // In byte order ZKT.exe would come first, so this shows that the exact spelling takes
    // precedence.
    EXPECT_EQ(plFindOnPath({"zkt.exe"}, true), t.str("a/zkt.exe"));
    stdfs::remove(t.str("a/zkt.exe"));
    stdfs::remove(t.str("a/ZKT.exe"));
    // With directory a empty, b has no exact match; "Z" (0x5A) sorts before "z" (0x7A), so ZkT.exe
    // wins.
    EXPECT_EQ(plFindOnPath({"zkt.exe"}, true), t.str("b/ZkT.exe"));
}

TEST(FindOnPath, EmptyWhenPathIsEmpty) {
    PathGuard guard("");
    // sh is a name that a built-in default path would find, so an empty result shows there is no
    // such fallback.
    EXPECT_EQ(plFindOnPath({"sh"}, true), "");
}

TEST(SelfDir, IsTheDirectoryOfThisTestProgram) {
    std::string dir = plSelfDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::path(dir) / "platform_test"));
}

struct RunCase {
    const char* script;
    int status;
};

TEST(RunWait, GivesTheLowEightBitsOrTwoHundredFiftyFive) {
    const RunCase cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 254", 254},
        {"kill -9 $$", 255},
        {"test \"$0\" = zero && test \"$1\" = one", 0},
        {"test \"$1\" = two", 1},
    };
    for (const RunCase& c : cases) {
        // After the script, sh -c takes the next argument as $0 and the one after as $1, here
        // "zero" and "one". The script that kills its own shell gives 255, as a death by signal
        // has no exit status.
        EXPECT_EQ(plRunWait("/bin/sh", {"sh", "-c", c.script, "zero", "one"}), c.status)
            << c.script;
    }
}

TEST(RunWait, TwoHundredFiftyFiveWhenTheProgramCannotStart) {
    TempDir t;
    makeFile(t.str("noexec"), false);
    EXPECT_EQ(plRunWait(t.str("missing"), {"missing"}), 255);
    EXPECT_EQ(plRunWait(t.str("noexec"), {"noexec"}), 255);
    EXPECT_EQ(plRunWait("", {""}), 255);
}

TEST(RunProgram, TellsAProgramThatCannotStartFromOneThatEndsWith255) {
    TempDir t;
    makeFile(t.str("noexec"), false);
    // A missing file and one without execute permission must stay distinguishable through errno.
    const struct {
        std::string program;
        int error;
    } cases[] = {{t.str("missing"), ENOENT}, {t.str("noexec"), EACCES}};
    for (const auto& c : cases) {
        int status = 7;
        // Cleared so that an error left by an earlier call cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(plRunProgram(c.program, {"x"}, {}, status), -1) << c.program;
        EXPECT_EQ(errno, c.error) << c.program;
    }
    int status = 0;
    // Here the return value says that the program started, and status carries its own 255;
    // plRunWait gives 255 in both situations.
    EXPECT_EQ(plRunProgram("/bin/sh", {"sh", "-c", "exit 255"}, {}, status), 0);
    EXPECT_EQ(status, 255);
}

TEST(RunProgram, PutsTheExtraEnvironmentIn) {
    setenv("ZKT_PROC_KEPT", "kept", 1);
    setenv("ZKT_PROC_SET", "inherited", 1);
    // The count guards against a duplicate: an environment can hold the same name twice, so the
    // given value must replace the inherited one, not join it.
    const char* script = "test \"$ZKT_PROC_KEPT\" = kept && test \"$ZKT_PROC_SET\" = given && "
                         "test \"$(env | grep -c ^ZKT_PROC_SET=)\" = 1";
    int status = -1;
    EXPECT_EQ(plRunProgram("/bin/sh", {"sh", "-c", script}, {"ZKT_PROC_SET=given"}, status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(plRunProgram("/bin/sh", {"sh", "-c", script}, {}, status), 0);
    // Without the extra entry the script sees "inherited" again, so its second test fails with
    // status 1.
    EXPECT_EQ(status, 1) << "only the run it is given to sees it";
    unsetenv("ZKT_PROC_KEPT");
    unsetenv("ZKT_PROC_SET");
}

TEST(ExecReplace, ReturnsMinusOneWhenTheProgramCannotStart) {
    TempDir t;
    EXPECT_EQ(plExecReplace(t.str("missing"), {"missing"}), -1);
}

TEST(ExecReplace, ReplacesTheProcessWithArgumentsAndEnvironment) {
    setenv("ZKT_PROC_PROBE", "passed on", 1);
    const char* script = "test \"$0\" = ZKT.EXE && test \"$1\" = x && test \"$ZKT_PROC_PROBE\" = "
                         "\"passed on\" && exit 42";
    // EXPECT_EXIT runs the call in a child process, so the child is replaced and the test program
    // lives on. Status 42 can come only from the script, after its checks of $0, $1 and the
    // inherited variable have passed.
    EXPECT_EXIT(plExecReplace("/bin/sh", {"sh", "-c", script, "ZKT.EXE", "x"}),
                ::testing::ExitedWithCode(42), "");
    unsetenv("ZKT_PROC_PROBE");
}

} // namespace
