// zkcomp's output on a full file system, and several runs in one directory at once.
#include "harness.h"
#include "tests/support/full_disk.h"
#include "tests/support/run.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

const std::string kOld = "previous output\n";

std::string zkcomp() {
    return zkttest::quote(zkttest::bin("zkcomp"));
}

// Runs a shell command in `dir`; its status.
int shell(const std::string& dir, const std::string& command) {
    return zkttest::runIn(dir, command).status;
}

// A program whose generated C is a few kilobytes long and names it.
std::string program(int number) {
    return "/* program " + std::to_string(number) + " " + std::string(3000, 'x') +
           " */\nint main(void)\n{\n\treturn " + std::to_string(number) + ";\n}\n";
}

TEST(ZkcompOnFullDisk, FailsWithFileWriteErrorAndKeepsThePreviousOutput) {
    FullDisk disk;
    Scratch capture("fulldisk");
    writeFile(disk.path + "/PROG.ZKT", program(1));
    writeFile(disk.path + "/PROG.C", kOld);
    disk.fill();
    std::string err = capture.root + "/err";
    int status = shell(disk.path, disk.limit() + zkcomp() + " PROG 2>" + zkttest::quote(err));
    EXPECT_EQ(status, 1) << (disk.mounted ? "on tmpfs" : "under a size limit");
    EXPECT_EQ(readFile(err), "File write error\n");
    EXPECT_EQ(disk.files(), (Names{"PROG.C", "PROG.ZKT"})) << "no ZKCTMP.TMP is left";
    EXPECT_EQ(readFile(disk.path + "/PROG.C"), kOld);
    EXPECT_EQ(readFile(disk.path + "/PROG.ZKT"), program(1));
}

TEST(ZkcompOnFullDisk, FinalRenameReplacesTheOutputInOneStep) {
    Scratch scratch("rename");
    writeFile(scratch.work + "/PROG.ZKT", program(2));
    writeFile(scratch.work + "/PROG.C", kOld);
    EXPECT_EQ(shell(scratch.work, zkcomp() + " PROG"), 0);
    std::string output = readFile(scratch.work + "/PROG.C");
    EXPECT_NE(output.find("/* program 2 "), std::string::npos);
    EXPECT_FALSE(fileExists(scratch.work + "/ZKCTMP.TMP"));
}

// Eight runs at once in one directory: each gets its own program, whole, the
// same bytes as the run of that source alone.
TEST(ZkcompRunsTogether, RunsInOneDirectoryTakeTurns) {
    Scratch together("together"), alone("alone");
    const int runs = 8;
    std::string command;
    for (int i = 1; i <= runs; ++i) {
        std::string n = std::to_string(i), source = program(i) + std::string(200000, '\n');
        writeFile(together.work + "/P" + n + ".ZKT", source);
        writeFile(alone.work + "/P" + n + ".ZKT", source);
        ASSERT_EQ(shell(alone.work, zkcomp() + " P" + n), 0);
        command += "( " + zkcomp() + " P" + n + " 2>err" + n + "; echo $? >status" + n + " ) & ";
    }
    ASSERT_EQ(shell(together.work, command + "wait"), 0);
    for (int i = 1; i <= runs; ++i) {
        std::string n = std::to_string(i);
        EXPECT_EQ(readFile(together.work + "/status" + n), "0\n") << "run " << n;
        EXPECT_EQ(readFile(together.work + "/err" + n), "") << "run " << n;
        std::string output = readFile(together.work + "/P" + n + ".C");
        EXPECT_TRUE(output == readFile(alone.work + "/P" + n + ".C"))
            << "run " << n << " differs from its run alone (" << output.size() << " bytes)";
    }
    EXPECT_FALSE(fileExists(together.work + "/ZKCTMP.TMP"));
}

} // namespace
