// Screen painter: Temp Fields, Add Fields and Generate.
#include "painter/painter.h"

#include <cstring>

#include "designedit/designedit.h"
#include "fs/fs.h"
#include "platform/files.h"

namespace formdraw {

namespace {

constexpr int kFirstLayoutRow = 2, kLayoutCol = 1;

void redraw(Screen& screen) {
    FSscroll(0, 0, 24, 79, 0);
    drawScreen(screen);
}

// The width a field's box has once it is bound to its design: its box
// length, else the width of its kind. Laid out by placeField's narrower
// widths, the boxes of 4-byte numbers and of fields with a box length would
// run into the next field as soon as the screen is bound again.
int boundWidth(const FieldDef& field) {
    if (field.boxLength != 0 || findFieldKind(field)) return fieldInputWidth(field);
    return layoutWidth(field);
}

// Lays the design's fields out from row 2, column 1; -1 when one does not fit.
int layOut(Screen& screen, const Design& design, int dataFile) {
    int row = kFirstLayoutRow, col = kLayoutCol;
    for (int k = 0; k < design.fieldCount; ++k) {
        const FieldDef& field = design.fields[k];
        int title = static_cast<int>(std::strlen(field.title));
        int need = title + boundWidth(field) + 3;
        if (need > 78) return -1;
        if (col + need > 79) {
            ++row;
            col = kLayoutCol;
        }
        if (row == 24) return -1;
        placeField(screen, dataFile, col + title + 2, row, field);
        col += need + 1;
    }
    return 0;
}

// Reads the design a typed name names: 0, or -1 after a window naming the
// file looked for.
int loadNamed(Design& design, const std::string& name) {
    if (design.load(name, "") == 0) return 0;
    std::string file = name + designExtension;
    painterMessage((plFileExists(file) ? "Cannot read " : "Cannot find ") + file, "");
    return -1;
}

// Whether the data-file list holds the name or has room for it; a window
// says so when not.
bool listHasRoom(const Screen& screen, const std::string& name) {
    if (findDataFileByPath(screen, name) >= 0 || screen.dataFileCount < kMaxDataFiles) return true;
    painterMessage("A screen can use at most 32 data files", "");
    return false;
}

// Asks before Generate replaces the screen's fields; true on a screen without
// fields and after Yes.
bool replaceAgreed(const Screen& screen) {
    if (screen.fieldCount == 0) return true;
    std::string count = std::to_string(screen.fieldCount);
    return askYesNo("Replace the " + count + (screen.fieldCount == 1 ? " field" : " fields") +
                    " on the screen (Yes/No)?");
}

// Add Fields with an empty name: the screen's temporary fields alone.
void addTempFields(Screen& screen, const Design* temp) {
    if (temp)
        placeSingleFields(screen, nullptr, -1, temp);
    else
        painterMessage("The screen has no temporary fields", "");
}

} // namespace

int tempFields(Screen& screen, const std::string& base) {
    EditableDesign& design = painterState().tempDesign;
    int edited = 0;
    {
        ScopedDesignExtension temporary(kTempDesignExtension);
        clearDesign(design); // no other screen's temporary fields
        design.load(base, "");
        edited = editDesign(design, base);
    }
    if (edited == kEditInterrupted) return kEditInterrupted;
    if (edited != 0) painterState().saveFailed = true;
    redraw(screen);
    return 0;
}

void addFields(Screen& screen) {
    const char* typed = askDataFileName();
    if (!typed) return;
    std::string name = typed;
    Design temp;
    const Design* tempFields = loadTempDesign(temp, screen) == 0 ? &temp : nullptr;
    if (name.empty()) {
        addTempFields(screen, tempFields);
        return;
    }
    Design design;
    if (loadNamed(design, name) != 0 || !listHasRoom(screen, name)) return;
    attachDataFile(screen, name);
    placeSingleFields(screen, &design, findDataFileByPath(screen, name), tempFields);
}

int generateScreen(Screen& screen) {
    Design design;
    const char* typed = askDataFileName();
    if (!typed) return -1;
    std::string name = typed;
    if (loadNamed(design, name) != 0 || !listHasRoom(screen, name)) return -1;
    if (!replaceAgreed(screen)) return -1;
    screen.fieldCount = 0;
    attachDataFile(screen, name);
    int laidOut = layOut(screen, design, findDataFileByPath(screen, name));
    bindDesigns(screen, BindWhileEditing); // the placed fields take their design's widths now
    if (laidOut != 0) return -1;
    redraw(screen);
    return 0;
}

} // namespace formdraw
