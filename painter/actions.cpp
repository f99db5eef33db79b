// Screen painter: Temp Fields, Add Fields and Generate.
#include "painter/painter.h"

#include <cstring>

#include "designedit/designedit.h"
#include "fs/fs.h"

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

} // namespace

int tempFields(Screen& screen, const std::string& base) {
    EditableDesign& design = painterState().tempDesign;
    designExtension[3] = 'V';
    clearDesign(design); // no other screen's temporary fields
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
    int laidOut = layOut(screen, design, findDataFile(screen, name));
    bindDesigns(screen, BindWhileEditing); // the placed fields take their design's widths now
    if (laidOut != 0) return -1;
    redraw(screen);
    return 0;
}
