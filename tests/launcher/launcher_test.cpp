// Tests of zkc, zkr and zkn: the argument list, the PATH search, exec in place, the missing driver.
#include "launcher/launcher.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zkttest;

namespace {

// What the stand-in wrote: its process id, its file, the probe variable, its arguments.
struct Record {
    // Stays false when no driver ran, which tells that apart from a driver that ran with no
    // arguments.
    bool present = false;
    std::string pid, self, value;
    std::vector<std::string> args;
};

Record readRecord(const std::string& path) {
    Record record;
    if (!stdfs::exists(path)) return record;
    std::istringstream in(readText(path));
    record.present = true;
    std::getline(in, record.pid);
    std::getline(in, record.self);
    std::getline(in, record.value);
    for (std::string line; std::getline(in, line);) record.args.push_back(line);
    return record;
}

// The driver's second argument: a letter for the launcher that started it (r for zkr), with the
// marker right behind it.
std::string mode(char letter) {
    return std::string(1, letter) + kLauncherMarker;
}

class LauncherTest : public ::testing::Test {
protected:
    TempDir work;    // the current directory of each run
    TempDir drivers; // private PATH folders, each holding stand-ins

    // The folder may be nested, as in "1/2". copy_file throws when the target exists, so a test
    // can place a given name only once in a folder unless it clears the folder first.
    std::string standIn(const std::string& folder, const std::string& name) {
        std::string dir = drivers.str(folder);
        stdfs::create_directories(dir);
        std::string target = dir + "/" + name;
        stdfs::copy_file(ZKT_PROBE, target);
        stdfs::permissions(target, stdfs::perms(0755));
        return target;
    }

    // Starts the launcher by exec from a shell that first notes its own process id.
    RunResult launch(const std::string& launcher, const std::string& args,
                     const std::string& path) {
        // Without this, a run that starts no driver would be judged by the record of the run
        // before.
        stdfs::remove(work.str("record"));
        // The path is quoted but args goes in as raw shell text, so callers quote their own words
        // and can pass an empty one as ''. exec keeps the shell's process id, which
        // ReplacesItselfAndPassesTheEnvironment relies on.
        std::string command = "export PATH=" + quote(path) +
                              " ZKT_PROBE_OUT=" + quote(work.str("record")) +
                              " ZKT_PROBE_VALUE='passed on'; echo $$ >shell.pid; exec " +
                              quote(aloneCopy(launcher)) + " " + args;
        return runIn(work.str(), command);
    }

    Record record() { return readRecord(work.str("record")); }
};

TEST_F(LauncherTest, ZkrAloneGivesTwoArguments) {
    standIn("a", "zkt");
    RunResult run = launch("zkr", "", drivers.str("a"));
    EXPECT_EQ(run.status, 42);
    EXPECT_EQ(record().args, (std::vector<std::string>{"ZKT.EXE", mode('r')}));
}

TEST_F(LauncherTest, ZkcPassesItsArgumentsUnchanged) {
    standIn("a", "zkt");
    launch("zkc", "PROG", drivers.str("a"));
    EXPECT_EQ(record().args, (std::vector<std::string>{"ZKT.EXE", mode('c'), "PROG"}));
    // The shell takes the quotes away, so the launcher receives three arguments: one with a blank
    // inside, one empty, and one that looks like an option. None may be split, dropped or
    // interpreted.
    launch("zkc", "'two words' '' -x", drivers.str("a"));
    EXPECT_EQ(record().args,
              (std::vector<std::string>{"ZKT.EXE", mode('c'), "two words", "", "-x"}));
}

// The cases sit on both sides of the limit: 97 all arrive, while of 98 the last is dropped without
// an error. With the name and the mode in front, the driver gets at most 99.
TEST_F(LauncherTest, PassesAtMostNinetySevenArguments) {
    standIn("a", "zkt");
    struct Case {
        int given, passed;
    };
    for (Case c : {Case{96, 96}, Case{97, 97}, Case{98, 97}, Case{150, 97}}) {
        std::string args;
        for (int i = 1; i <= c.given; ++i) args += " a" + std::to_string(i);
        launch("zkn", args, drivers.str("a"));
        Record r = record();
        // This has to be an ASSERT, since the lines below index into the list.
        ASSERT_EQ(r.args.size(), static_cast<size_t>(c.passed + 2)) << c.given;
        EXPECT_EQ(r.args[1], mode('n'));
        EXPECT_EQ(r.args[2], "a1");
        EXPECT_EQ(r.args.back(), "a" + std::to_string(c.passed));
    }
}

TEST_F(LauncherTest, SameMarkerInAllThree) {
    std::string marker = kLauncherMarker;
    ASSERT_EQ(marker.size(), 11u);
    // Blanks and control characters are ruled out, so the marker stays one word wherever it is
    // passed.
    for (char c : marker) EXPECT_TRUE(c > ' ' && c < 127) << marker;
    standIn("a", "zkt");
    for (char letter : {'c', 'r', 'n'}) {
        launch(std::string("zk") + letter, "X", drivers.str("a"));
        Record r = record();
        ASSERT_EQ(r.args.size(), 3u) << letter;
        EXPECT_EQ(r.args[1], std::string(1, letter) + marker);
    }
}

TEST_F(LauncherTest, ReplacesItselfAndPassesTheEnvironment) {
    standIn("a", "zkt");
    launch("zkc", "PROG", drivers.str("a"));
    Record r = record();
    ASSERT_TRUE(r.present);
    std::string shellPid = readText(work.str("shell.pid"));
    // Equal ids show that shell, launcher and driver are one process; a launcher that started a
    // child would give another id. The newline is the one echo wrote to the file.
    EXPECT_EQ(r.pid + "\n", shellPid);
    EXPECT_EQ(r.value, "passed on");
}

// The first case shows that folder order beats the name: ZKT.EXE in folder 1 wins over zkt in
// folder 2. Within one folder plain zkt beats ZKT.EXE. After that any mix of case will do, with or
// without .exe.
TEST_F(LauncherTest, FindsTheDriverOnPathOnly) {
    struct Case {
        std::vector<std::string> first, second; // files in the two PATH folders
        std::string chosen;                     // folder/name expected to run
    };
    const Case cases[] = {
        {{"ZKT.EXE"}, {"zkt"}, "1/ZKT.EXE"},
        {{"ZKT.EXE", "zkt"}, {}, "1/zkt"},
        {{"zkt.exe"}, {}, "1/zkt.exe"},
        {{}, {"Zkt.Exe"}, "2/Zkt.Exe"},
        {{}, {"ZKT"}, "2/ZKT"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The two names are initialised from left to right, so the second uses the n already
        // raised by the first. Each case gets folders of its own.
        std::string one = std::to_string(++n) + "/1", two = std::to_string(n) + "/2";
        stdfs::create_directories(drivers.str(one));
        stdfs::create_directories(drivers.str(two));
        for (const std::string& name : c.first) standIn(one, name);
        for (const std::string& name : c.second) standIn(two, name);
        // The doubled colons make empty PATH entries, which must not stop the search from reaching
        // the real folders.
        RunResult run = launch("zkr", "", "::" + drivers.str(one) + "::" + drivers.str(two));
        Record r = record();
        EXPECT_EQ(run.status, 42);
        EXPECT_EQ(r.self, drivers.str(std::to_string(n) + "/" + c.chosen));
        ASSERT_FALSE(r.args.empty());
        // The driver is told the same name whatever the file it was found under is called.
        EXPECT_EQ(r.args[0], "ZKT.EXE");
    }
}

// From a build or install folder that is not on PATH, the driver beside the
// launcher is found first; one of another name there does not count.
TEST_F(LauncherTest, FindsTheDriverBesideItselfFirst) {
    struct Case {
        std::string beside; // the stand-in beside the launcher, if any
        std::string chosen; // what runs
    };
    const Case cases[] = {{"zkt", "self/zkt"}, {"Zkt.Exe", "self/Zkt.Exe"}, {"zkcomp", "path/zkt"}};
    standIn("path", "zkt");
    for (const Case& c : cases) {
        stdfs::remove_all(drivers.str("self"));
        standIn("self", c.beside);
        // The launcher is copied in by hand because the test is about what lies next to it. In the
        // third case that is zkcomp, which must be passed over for path/zkt.
        std::string launcher = drivers.str("self/zkc");
        stdfs::copy_file(bin("zkc"), launcher);
        RunResult run = runIn(work.str(), "export PATH=" + quote(drivers.str("path")) +
                                              " ZKT_PROBE_OUT=" + quote(work.str("record")) +
                                              "; exec " + quote(launcher) + " PROG");
        EXPECT_EQ(run.status, 42) << c.beside;
        EXPECT_EQ(record().self, drivers.str(c.chosen)) << c.beside;
        EXPECT_EQ(record().args, (std::vector<std::string>{"ZKT.EXE", mode('c'), "PROG"}));
    }
}

TEST_F(LauncherTest, WithoutTheDriverEndsAtOnceWith255AndNoMessage) {
    // Stand-ins in the current directory and a folder of the wrong name do not count.
    standIn("here", "zkt");
    // Both names would be accepted in a PATH folder, so finding nothing shows that the current
    // directory is not searched.
    stdfs::copy_file(drivers.str("here/zkt"), work.str("zkt"));
    stdfs::copy_file(drivers.str("here/zkt"), work.str("ZKT.EXE"));
    // A directory named zkt must not be taken for the driver either.
    stdfs::create_directories(drivers.str("empty/zkt"));
    for (char letter : {'c', 'r', 'n'}) {
        auto start = std::chrono::steady_clock::now();
        RunResult run = launch(std::string("zk") + letter, "PROG", drivers.str("empty"));
        auto took = std::chrono::steady_clock::now() - start;
        // A shell that couldn't start the launcher would end with 126 or 127, so 255 comes from
        // the launcher itself.
        EXPECT_EQ(run.status, 255) << letter;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(record().present);
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

} // namespace
