// zkmaint on a full file system: the previous source stays, the failure is reported, zkc never
// runs.
#include "tests/maintgen/fixtures.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zkttest;

namespace {

using Names = std::vector<std::string>;

// Checks that a source which cannot be saved leaves the folder as it was and gives status 1 with
// one message. One test runs out of room, on a small file system or under a size limit, and the
// other finds a directory where the source should go. Designs, old source and stub are all written
// before the disk is filled, since nothing more fits afterwards.
const std::string kOldSource = "/* the previous source */\n";

TEST(ZkmaintOnFullDisk, ReportsTheNameKeepsTheOldSourceAndRunsNoZkc) {
    FullDisk disk;
    TempDir tools;
    writeFixture(custDesign(), disk.path + "/CUST", "CUST");
    writeText(disk.path + "/CUST.ZKT", kOldSource);
    // The stub's notes go to the tools folder, off the full disk, where there is still room for
    // them.
    writeStubZkc(tools.str(), tools.str(), "exit 0");
    disk.fill();
    // The text from limit() comes first in the same shell, so that it applies to the zkmaint
    // started after it.
    RunResult result = runIn(disk.path, disk.limit() + "export PATH=" + quote(tools.str()) + "; " +
                                            quote(bin("zkmaint")) + " CUST");
    EXPECT_EQ(result.status, 1) << (disk.mounted ? "on tmpfs" : "under a size limit");
    EXPECT_EQ(result.err, "Error writing file CUST.ZKT\n");
    EXPECT_EQ(readText(disk.path + "/CUST.ZKT"), kOldSource);
    EXPECT_EQ(disk.files(), (Names{"CUST.SCR", "CUST.ZKD", "CUST.ZKT"})) << "no temporary file";
    EXPECT_FALSE(stdfs::exists(tools.str("zkc.args")))
        << "zkc ran on a source that was not written";
}

TEST(ZkmaintSaves, ADirectoryInThePlaceOfTheSourceCannotBeCreated) {
    TempDir work, tools;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    stdfs::create_directory(work.str("CUST.ZKT"));
    writeStubZkc(tools.str(), tools.str(), "exit 0");
    RunResult result = runZkmaint(work.str(), tools.str(), "CUST");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error creating file CUST.ZKT\n");
    // The directory must survive too: a save that replaced it would remove whatever it holds.
    EXPECT_TRUE(stdfs::is_directory(work.str("CUST.ZKT")));
    EXPECT_FALSE(stdfs::exists(tools.str("zkc.args")));
}

} // namespace
