// Writes the example application's design CUST.ZKD and screen CUST.SCR.
//
// The customer example
// --------------------
// examples/cust/ holds the hand-written source of a small customer
// application: CUSTAPP.ZKT declares the data file CUST with `!file`, its input
// screen with `!screen` and pulls in report.zki with `!include`. The design
// and the screen it uses are binary or generated files, so they are not kept in
// the source tree: this program builds them with the formats library, the same
// code the tools use, into the directory given as its argument (the build puts
// them in <build>/examples/cust/). `make demo` copies both directories into a
// scratch directory and runs the tools there.
//
// Usage: mkexample OUTPUT-DIRECTORY
#include "formats/design.h"
#include "formats/screen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct FieldEntry {
    const char* name;
    const char* title;
    char type;
    int size;
    char special;
};

// The fields of CUST: every type and every integer size.
const FieldEntry kFields[] = {
    {"CUSTNO", "Customer no", 'u', 2, 0},
    {"NAME", "Customer name", 's', 30, 'u'},
    {"BALANCE", "Balance", 'i', 4, '2'},
    {"JOINED", "Joined", 'd', 4, 0},
    {"AGE", "Age", 'u', 1, 0},
    {"CODE", "Code", 's', 6, 'u'},
    {"RATING", "Rating", 'i', 1, 0},
    {"VISITS", "Visits", 'i', 2, 0},
    {"POINTS", "Points", 'u', 4, 0},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

void setField(FieldDef& field, const FieldEntry& entry) {
    clearField(field);
    strcpy(field.name, entry.name);
    strcpy(field.title, entry.title);
    field.type = entry.type;
    field.size = static_cast<int16_t>(entry.size);
    field.special = entry.special;
}

void setIndex(IndexDef& index, const char* name, int first, int second) {
    clearIndex(index);
    strcpy(index.name, name);
    index.fields[0] = static_cast<int16_t>(first);
    index.fields[1] = static_cast<int16_t>(second);
}

int writeCustDesign(const std::string& base) {
    Design design;
    design.fileName = base;
    design.fields.resize(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i) setField(design.fields[i], kFields[i]);
    design.fieldCount = kFieldCount;
    setIndex(design.indexes[0], "BYNO", 1, 0);
    setIndex(design.indexes[1], "BYNAME", 2, 1);
    design.indexCount = 2;
    plRemove(base + ".ZKD"); // a fresh file each time, no backup in the build
    return writeDesign(design, base);
}

// One placement per field, boxes lined up at column 20 from row 3 on.
int writeCustScreen(const std::string& base) {
    PaintedScreen screen;
    screen.fileName = base + ".SCR";
    for (int i = 0; i < kFieldCount; ++i) {
        ScreenField& field = screen.fields[i];
        field.name = kFields[i].name;
        field.row = static_cast<int16_t>(3 + 2 * i);
        field.column = 20;
        field.dataFile = 0;
    }
    screen.fieldCount = kFieldCount;
    strcpy(screen.dataFiles[0], "CUST");
    screen.dataFileCount = 1;
    return saveScreen(screen);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fputs("Usage: mkexample OUTPUT-DIRECTORY\n", stderr);
        return 1;
    }
    std::string base = std::string(argv[1]) + "/CUST";
    if (writeCustDesign(base) != 0) return 1;
    if (writeCustScreen(base) != 0) {
        fprintf(stderr, "mkexample: cannot write %s.SCR\n", base.c_str());
        return 1;
    }
    return 0;
}
