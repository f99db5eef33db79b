// The checks of a whole field or index table and the DATA ERROR box.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstdio>
#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

const char kInvalidType[] = "Invalid Data Type";
const char kInvalidSize[] = "Invalid Data Size";

// The first fault of field row n, or null; `twin` gets an earlier row of the same name.
const char* fieldFault(const Design& design, int n, int& twin) {
    const FieldDef& f = design.fields[n];
    if (f.name[0] == 0) return "No Field Name";
    if (!validType(f.type)) return kInvalidType;
    if ((f.type == 'i' || f.type == 'u' || f.type == 'd') && !validSize(f)) return kInvalidSize;
    if (!validSpecialCode(f.special)) return "Bad Special Field";
    if (boxTooLong(f)) return "Box Length Too Long";
    for (twin = 0; twin < n; ++twin)
        if (std::strncmp(design.fields[twin].name, f.name, sizeof f.name) == 0)
            return "Duplicate Field Name";
    twin = -1;
    return nullptr;
}

bool indexListBroken(const IndexDef& x) {
    if (x.name[0] == 0 || x.fields[0] == 0) return true;
    for (int k = 1; k < kIndexFields; ++k)
        if (x.fields[k - 1] == 0 && x.fields[k] != 0) return true;
    return false;
}

const char* indexFault(const Design& design, int n, int& twin) {
    const IndexDef& x = design.indexes[n];
    if (indexListBroken(x)) return "Index Error";
    for (twin = 0; twin < n; ++twin)
        if (std::strncmp(design.indexes[twin].name, x.name, sizeof x.name) == 0)
            return "Duplicate Index Name";
    twin = -1;
    return nullptr;
}

// A bad type or size: the message row says what is valid while the box is up.
void tellValid(const char* message) {
    if (message == kInvalidType) showRefusal(kTypeHint);
    if (message == kInvalidSize) showRefusal(kSizeHint);
}

// Shows a fault of row n (one line, or the earlier twin and n): -1, or
// kEditInterrupted when the box was closed with Ctrl-C.
int reportFault(const char* message, int twin, int n) {
    tellValid(message);
    int shown =
        twin >= 0 ? showDataError(message, twin + 1, n + 1) : showDataError(message, n + 1, 0);
    return shown == kEditInterrupted ? kEditInterrupted : -1;
}

void printNumberAt(int value, int row, int col) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", value);
    FSprint(buf, 0x0B, row, col);
}

// Row 12 of the box: "Line" and one number, or "Lines", two numbers and "and".
void printLines(int first, int second) {
    if (second == 0) {
        FSprint("Line", 0x0B, 12, 36);
        printNumberAt(first, 12, 41);
    } else {
        char digits[8];
        int andCol = 39 + std::snprintf(digits, sizeof digits, "%d", first);
        FSprint("Lines", 0x0B, 12, 32);
        printNumberAt(first, 12, 38);
        FSprint("and", 0x0B, 12, andCol);
        printNumberAt(second, 12, andCol + 4);
    }
}

} // namespace

int validateFields(Design& design) {
    recountFields(design);
    for (int n = 0; n < design.fieldCount; ++n) {
        int twin = -1;
        if (const char* message = fieldFault(design, n, twin)) return reportFault(message, twin, n);
    }
    return 0;
}

int validateIndexes(Design& design) {
    recountIndexes(design);
    for (int n = 0; n < design.indexCount; ++n) {
        int twin = -1;
        if (const char* message = indexFault(design, n, twin)) return reportFault(message, twin, n);
    }
    return 0;
}

int showDataError(const char* message, int first, int second) {
    int16_t start = 0, end = 0;
    FSgetshape(&start, &end);
    FSsetshape(0x22, 0x22);
    FSopenwin(7, 26, 16, 53, 0, 0x40);
    FSprint("DATA ERROR", 0x84, 9, 35);
    FSprint(message, 0x0B, 11, 40 - static_cast<int>(std::strlen(message)) / 2);
    printLines(first, second);
    FSprint("Press A Key", 0x85, 14, 34);
    FSbeep();
    int key = waitForKey();
    FSclosewin();
    FSsetshape(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
    return key;
}

} // namespace designedit
