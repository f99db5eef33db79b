// Run-time library tests: the test program's record, its design on disk, a memory console.
#pragma once

#include "fs/fs.h"
#include "console/console.h"
#include "console/memory_console.h"
#include "platform/files.h"
#include "runtime/zk_internal.h"
#include "tests/runtime/fake_store.h"
#include "tests/support/designs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The record and screens of the tests' program (program/PROGRAM.ZKT, translated by zkcomp).
extern "C" {
struct CustRecord {
    int fileno;
    unsigned int CUSTNO;
    char NAME[31];
    long BALANCE;
    long JOINED;
    unsigned char AGE;
    char CODE[7];
    signed char RATING;
    int VISITS;
    unsigned long POINTS;
};
extern CustRecord CUST;
extern unsigned int TOTAL;
struct NoteTemps {
    char NOTE[6];
    char CANARY[8];
};
extern NoteTemps TEMPS;
void ZKinit_CUSTSCR(void);
void ZKinit_SMALLSCR(void);
void ZKinit_NOTESCR(void);
int input_note(void);
int input_note_through_pointer(void);
int open_cust(void);
int field_text(int which, char* out, size_t size);
}

constexpr int kBs = 0x08, kTabKey = 0x09, kCr = 0x0D, kEscKey = 0x1B;

inline std::vector<int> ext(int scan) {
    return {0, scan};
}
inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::vector<int> keys(const std::string& text) {
    std::vector<int> k;
    for (unsigned char c : text) k.push_back(c);
    return k;
}

// The design CUST of program.c: every field type, two indexes.
inline Design custDesign() {
    using testdesign::makeField;
    Design d;
    d.fields = {makeField("CUSTNO", "Customer no", 'u', 2),
                makeField("NAME", "Customer name", 's', 30, 'u'),
                makeField("BALANCE", "Balance", 'i', 4, '2'),
                makeField("JOINED", "Joined", 'd', 4),
                makeField("AGE", "Age", 'u', 1),
                makeField("CODE", "Code", 's', 6, 'u'),
                makeField("RATING", "Rating", 'i', 1),
                makeField("VISITS", "Visits", 'i', 2),
                makeField("POINTS", "Points", 'u', 4)};
    d.fieldCount = 9;
    d.indexes[0] = testdesign::makeIndex("BYNO", {1});
    d.indexes[1] = testdesign::makeIndex("BYNAME", {2, 1});
    d.indexCount = 2;
    return d;
}

// A memory console that notes the message row each time a key is read, so
// that a test sees the messages that were up while the program waited.
class RecordingConsole : public MemoryConsole {
public:
    int readKey() override {
        std::string row = rowText(24);
        size_t end = row.find_last_not_of(' ');
        seen.push_back(end == std::string::npos ? "" : row.substr(0, end + 1));
        if (watchRow >= 0) {
            Look look{rowText(watchRow), {}, cursorCol()};
            for (int c = 0; c < 80; ++c) look.attrs.push_back(attrAt(watchRow, c));
            looks.push_back(look);
        }
        return MemoryConsole::readKey();
    }
    void close() override {
        if (reportClose) std::fprintf(stderr, "console closed\n");
        MemoryConsole::close();
    }
    // True when some key was read while the message row began with `text`.
    bool saw(const std::string& text) const {
        for (const std::string& s : seen)
            if (s.compare(0, text.size(), text) == 0) return true;
        return false;
    }
    std::vector<std::string> seen;
    // The watched row, its attributes and the cursor column at each key.
    struct Look {
        std::string text;
        std::vector<uint8_t> attrs;
        int cursorCol;
    };
    int watchRow = -1;
    bool reportClose = false;
    std::vector<Look> looks;
};

// A program started the way the generated main starts it, on a memory
// console, in a fresh directory with CUST.ZKD.
class RuntimeTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        zkReset();
        FSreset();
        fakeTables().clear();
        conSetConsole(&con);
        writeDesign(custDesign(), "CUST");
        FSinit();
        ZKinit();
        ZKinit_CUSTSCR();
        ZKinit_SMALLSCR();
        CUST.fileno = 0;
        ZKfile[0].path = const_cast<char*>("CUST");
        ZKfile[0].mainidx = const_cast<char*>("BYNO");
    }
    void TearDown() override {
        zkReset();
        conSetConsole(nullptr);
        FSreset();
        InTempDir::TearDown();
    }
    // Opens CUST as a program does (its record checked against the design) and clears it.
    void open() {
        ASSERT_EQ(open_cust(), 0);
        ZKclearfbuf(0);
    }
    FakeTable& table() { return fakeTables()["CUST"]; }
    // Inserts a record with number, name and balance.
    void insert(unsigned no, const char* name, long balance = 0) {
        ZKclearfbuf(0);
        CUST.CUSTNO = no;
        std::snprintf(CUST.NAME, sizeof CUST.NAME, "%s", name);
        CUST.BALANCE = balance;
        ASSERT_EQ(ZKinsert(0), 0);
    }
    std::string row(int r) { return con.rowText(r); }
    RecordingConsole con;
};
