// Screen painter: Temp Fields, Add Fields and Generate.
#include "painter/painter.h"

#include <cstring>

#include "designedit/designedit.h"
#include "fs/fs.h"

namespace {

constexpr int kFirstLayoutRow = 2, kLayoutCol = 1;

// Empties the temporary-field design, so that a screen without a
// temporary-field design file does not get another screen's fields.
void emptyDesign(EditableDesign& design) {
    design.fieldCount = 0;
    design.indexCount = 0;
    for (FieldDef& f : design.fields) clearField(f);
    for (IndexDef& x : design.indexes) clearIndex(x);
}

void redraw(Screen& screen) {
    FSscroll(0, 0, 24, 79, 0);
    drawScreen(screen);
}

// Lays the design's fields out from row 2, column 1; -1 when one does not fit.
int layOut(Screen& screen, const Design& design, int dataFile) {
    int row = kFirstLayoutRow, col = kLayoutCol;
    for (int k = 0; k < design.fieldCount; ++k) {
        const FieldDef& field = design.fields[k];
        int title = static_cast<int>(std::strlen(field.title));
        int need = title + layoutWidth(field) + 3;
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

} // namespace

int tempFields(Screen& screen, const std::string& base) {
    EditableDesign& design = painterState().tempDesign;
    designExtension[3] = 'V';
    emptyDesign(design);
    design.load(base, "");
    int edited = editDesign(design, base);
    designExtension[3] = 'D';
    if (edited == kEditInterrupted) return kEditInterrupted;
    if (edited != 0) painterState().saveFailed = true;
    redraw(screen);
    return 0;
}

void addFields(Screen& screen) {
    Design design;
    const char* name = askDataFileName();
    if (!name || design.load(name, "") != 0) return;
    attachDataFile(screen, name);
}

int generateScreen(Screen& screen) {
    Design design;
    const char* typed = askDataFileName();
    if (!typed) return -1;
    std::string name = typed;
    if (design.load(name, "") != 0) return -1;
    if (findDataFile(screen, name) < 0 && screen.dataFileCount >= kMaxDataFiles) {
        painterMessage("A screen can use at most 32 data files", "");
        return -1;
    }
    screen.fieldCount = 0;
    attachDataFile(screen, name);
    if (layOut(screen, design, findDataFile(screen, name)) != 0) return -1;
    redraw(screen);
    return 0;
}
