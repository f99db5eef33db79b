// Saves of designs and screens on a file system with no room left: nothing lost, failure reported.
#include "formats/design.h"
#include "formats/screen.h"
#include "tests/support/designs.h"
#include "tests/support/files.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using Names = std::vector<std::string>;

// The explicit length of 4 is needed because the bytes contain zeros, at which a plain literal
// would be cut. The whole content is 66 bytes long.
const std::string kOldDesign = std::string("\x01\x00\x00\x00", 4) + std::string(62, 'o');
const std::string kOlderBackup = "older backup";

using zkttest::readText;

void writeBytes(const std::string& path, const std::string& bytes) {
    zkttest::writeText(path, bytes);
}

Design sampleDesign() {
    Design design;
    design.fields = {testdesign::makeField("CODE", "Code", 'u', 2),
                     testdesign::makeField("NAME", "Name", 's', 30)};
    // The count is kept beside the vector and has to be set to match it by hand.
    design.fieldCount = 2;
    design.fileName = "CUST";
    return design;
}

// In a child process: saves CUST on the full disk, ends with 0 when the save failed.
void saveDesignOn(const FullDisk& disk, const char* extension) {
    // Code 3 marks a failed setup, so it can't be mistaken for a failed save (0) or for a save
    // that went through against expectation (2).
    if (chdir(disk.path.c_str()) != 0) _exit(3);
    disk.limitThisProcess(100); // the design has 128 bytes
    Design design = sampleDesign();
    ScopedDesignExtension chosen(extension);
    // _exit ends the child at once, without running exit handlers or the destructors of local
    // objects.
    _exit(writeDesign(design, "CUST") == -1 ? 0 : 2);
}

// Each test gets its own FullDisk. Files that must survive are written before fill(), as there is
// no room for them afterwards.
class FullDiskSave : public testing::Test {
protected:
    FullDisk disk;
    std::string at(const std::string& name) const { return disk.path + "/" + name; }
};

TEST_F(FullDiskSave, DesignAndItsBakStayByteForByte) {
    ASSERT_FALSE(disk.path.empty());
    writeBytes(at("CUST.ZKD"), kOldDesign);
    writeBytes(at("CUST.BAK"), kOlderBackup);
    disk.fill();
    // The second attempt shows that a failed save leaves nothing behind that changes the next one.
    // The pattern is anchored at both ends, so the message has to be the whole error output of the
    // child.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EXIT(saveDesignOn(disk, ".ZKD"), testing::ExitedWithCode(0),
                    "^Error writing to file: CUST\n$")
            << "attempt " << attempt << (disk.mounted ? " on tmpfs" : " under a size limit");
    // The listing must match exactly, so a temporary file left by the failed save would fail the
    // test too.
    EXPECT_EQ(disk.files(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readText(at("CUST.ZKD")), kOldDesign);
    EXPECT_EQ(readText(at("CUST.BAK")), kOlderBackup);
}

TEST_F(FullDiskSave, TemporaryFieldDesignStaysByteForByte) {
    writeBytes(at("CUST.ZKV"), kOldDesign);
    disk.fill();
    EXPECT_EXIT(saveDesignOn(disk, ".ZKV"), testing::ExitedWithCode(0),
                "^Error writing to file: CUST\n$");
    // Just the old file may be there: the failed save must add neither a backup nor a temporary
    // file.
    EXPECT_EQ(disk.files(), (Names{"CUST.ZKV"}));
    EXPECT_EQ(readText(at("CUST.ZKV")), kOldDesign);
}

// In a child process: saves a painted screen over CUST.SCR, 0 when the save failed.
void saveScreenOn(const FullDisk& disk) {
    if (chdir(disk.path.c_str()) != 0) _exit(3);
    disk.limitThisProcess(10);
    PaintedScreen screen;
    screen.fileName = "CUST.SCR";
    screen.fieldCount = 1;
    screen.fields[0].name = "CODE"; // 24 bytes
    _exit(saveScreen(screen) == -1 ? 0 : 2);
}

TEST_F(FullDiskSave, ScreenStaysByteForByte) {
    const std::string old = "NAME,,3,20,,0,,0,[],0\r\n\r\nCUST\r\n";
    writeBytes(at("CUST.SCR"), old);
    disk.fill();
    // The pattern accepts empty error output alone. A failed screen save reports through its
    // result of -1 and prints nothing, unlike the design save above.
    EXPECT_EXIT(saveScreenOn(disk), testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(disk.files(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readText(at("CUST.SCR")), old);
}

} // namespace
