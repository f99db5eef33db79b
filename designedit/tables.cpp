// The field and index table loops: moving, scrolling, inserting and deleting rows.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cassert>
#include <cstdio>

#include "fs/fs.h"

namespace designedit {

namespace {

// Runs the field and index tables: each pass of a loop edits one row, settles a changed name with
// the rules, then acts on how the row was left. gPosition holds the field row being edited and the
// first row on the window; it outlives a call of editFieldTable, so editing goes on where it
// stopped until resetFieldTablePosition. The index table is drawn whole and starts at its first
// row on every call. Counts are recomputed from the rows, since typing, inserting and deleting
// alter which rows are in use.
FieldTablePosition gPosition;

constexpr int kLastField = kMaxFields - 1;
constexpr int kLastIndex = kMaxIndexes - 1;

// A field row with its mark.
void drawField(const Design& design, int screenRow, int row) {
    drawFieldRow(screenRow, design.fields[row]);
    if (marksShown()) drawRuleMark(screenRow, fieldMark(design, design.fields[row]));
}

void redrawFieldWindow(const Design& design, int top) {
    for (int i = 0; i < kVisibleFields; ++i) drawField(design, kFirstFieldRow + i, top + i);
}

void redrawIndexRows(const Design& design) {
    for (int a = 0; a < kMaxIndexes; ++a) {
        drawIndexRow(kFirstIndexRow + a, design.indexes[a]);
        if (marksShown()) drawRuleMark(kFirstIndexRow + a, indexMark(design, design.indexes[a]));
    }
}

// A field or index row was left with another name than it had: when rules
// name the old one, they follow it or the name comes back (askRename).
template <size_t N>
void followRename(Design& design, RuleTarget target, char (&name)[N], const std::string& before) {
    // A row that was blank before also ends here, as no rule names it. Otherwise the table is
    // redrawn after either answer, since the name or the marks may have changed.
    if (rowName(name) == before || rulesNaming(design, target, before).empty()) return;
    askRename(design, target, name, N, before);
    if (target == RuleTarget::Field)
        redrawFieldWindow(design, gPosition.top);
    else
        redrawIndexRows(design);
}

// Alt-I empties the last index row: an index there that rules name goes only after a Yes.
bool mayPushOutLastIndex(Design& design) {
    std::string name = rowName(design.indexes[kLastIndex].name);
    std::string why = "A new row pushes out the index " + name + ". Rules name it:";
    return askDelete(design, RuleTarget::Index, name, why.c_str());
}

// Alt-U on index row a: the mark, or on the message row why not. True when refused.
bool toggleUniqueRow(Design& design, int a) {
    if (const char* why = toggleUnique(design, rowName(design.indexes[a].name))) {
        showRefusal(why);
        FSbeep();
        return true;
    }
    redrawIndexRows(design);
    return false;
}

void insertFieldRow(EditableDesign& design, int at) {
    recountFields(design);
    // A used last row would be pushed off the end, so a full table takes no new row. The copy
    // below starts at the end, or it would overwrite rows not yet copied.
    if (fieldRowInUse(design.fields[kLastField])) return;
    for (int i = kLastField - 1; i >= at; --i) design.fields[i + 1] = design.fields[i];
    clearField(design.fields[at]);
    redrawFieldWindow(design, gPosition.top);
}

void deleteFieldRow(EditableDesign& design, int at) {
    recountFields(design);
    for (int i = at + 1; i <= kLastField; ++i) design.fields[i - 1] = design.fields[i];
    clearField(design.fields[kLastField]);
    redrawFieldWindow(design, gPosition.top);
}

// The window's contents move up one line (the top row goes up by one), or down.
void windowUp(const Design& design) {
    // The scroll needs top as it was before the move, so the position changes only afterwards.
    scrollFieldWindow(+1, gPosition.top, design);
    ++gPosition.top;
}

void windowDown(const Design& design) {
    scrollFieldWindow(-1, gPosition.top, design);
    --gPosition.top;
}

void insertIndexRow(Design& design, int at) {
    for (int i = kLastIndex - 1; i >= at; --i) design.indexes[i + 1] = design.indexes[i];
    clearIndex(design.indexes[at]);
    redrawIndexRows(design);
}

void deleteIndexRow(Design& design, int at) {
    for (int i = at + 1; i <= kLastIndex; ++i) design.indexes[i - 1] = design.indexes[i];
    clearIndex(design.indexes[kLastIndex]);
    redrawIndexRows(design);
}

// The row being edited is a row of the table and on the window.
void checkPosition(const FieldTablePosition& p) {
    assert(p.top >= 0 && p.top <= p.current);
    assert(p.current <= kLastField && p.current < p.top + kVisibleFields);
    (void)p;
}

void fieldRowDown(EditableDesign& design) {
    FieldTablePosition& p = gPosition;
    ++p.current;
    recountFields(design);
    // The row may go one past the last used one, so that a field can be added there. With rows 0
    // to 2 in use the count is 3 and row 3 is the limit; in a full table the next line keeps it on
    // the last row.
    if (p.current > design.fieldCount) p.current = design.fieldCount;
    if (p.current > kLastField) p.current = kLastField;
    if (p.current - p.top == kVisibleFields) windowUp(design);
    checkPosition(p);
}

void fieldRowUp(EditableDesign& design) {
    FieldTablePosition& p = gPosition;
    if (p.current > 0) --p.current;
    if (p.current < p.top) windowDown(design);
    checkPosition(p);
}

void fieldPageUp(EditableDesign& design) {
    FieldTablePosition& p = gPosition;
    // Row and window both go back by kVisibleFields or stop at 0, so the row stays on the window.
    // Where this gives 0, top was at most kVisibleFields too, and the loop brings it to 0 as well.
    p.current = p.current > kVisibleFields ? p.current - kVisibleFields : 0;
    for (int i = 0; i < kVisibleFields && p.top > 0; ++i) windowDown(design);
    checkPosition(p);
}

void fieldPageDown(EditableDesign& design) {
    FieldTablePosition& p = gPosition;
    recountFields(design);
    if (p.current < design.fieldCount - kVisibleFields)
        p.current += kVisibleFields;
    else
        p.current = design.fieldCount;
    if (p.current > kLastField) p.current = kLastField;
    // Scrolls a line at a time to keep top and the screen in step; the first limit on top keeps
    // the row that windowUp uncovers inside the table.
    for (int i = 0;
         i < kVisibleFields && p.top < kMaxFields - kVisibleFields && p.top < design.fieldCount - 8;
         ++i)
        windowUp(design);
    checkPosition(p);
}

} // namespace

FieldTablePosition& fieldTablePosition() {
    return gPosition;
}

void resetFieldTablePosition() {
    gPosition = FieldTablePosition();
}

void recountFields(Design& design) {
    // Blank rows are dropped only from the end: with rows 0 and 2 in use the count is 3, so
    // validateFields still meets the blank row between them.
    int count = static_cast<int>(design.fields.size());
    while (count > 0 && !fieldRowInUse(design.fields[count - 1])) --count;
    design.fieldCount = static_cast<int16_t>(count);
}

void recountIndexes(Design& design) {
    int count = kMaxIndexes;
    while (count > 0 && !indexRowInUse(design.indexes[count - 1])) --count;
    design.indexCount = static_cast<int16_t>(count);
}

int scrollFieldWindow(int direction, int top, const Design& design) {
    if (direction != 1 && direction != -1) {
        FSend();
        std::fputs("Call Tobrin\n\n", stderr);
        return -1;
    }
    FSscroll(kFirstFieldRow, 0, kFirstFieldRow + kVisibleFields - 1, 79,
             static_cast<int16_t>(direction));
    // Contents moving up uncover the bottom line, moving down the top line. With top 5 and
    // direction -1 that is row 4, shown as number 5.
    int screenRow = direction > 0 ? kFirstFieldRow + kVisibleFields - 1 : kFirstFieldRow;
    int row = direction > 0 ? top + kVisibleFields : top - 1;
    drawRowNumber(screenRow, row + 1);
    drawField(design, screenRow, row);
    return 0;
}

int editFieldTable(EditableDesign& design, bool rules) {
    FieldTablePosition& p = gPosition;
    showKeyHint(rules ? HintKeys::FieldRules : HintKeys::Table);
    int resume = 0; // the cell Alt-R left, to go on in after the window
    for (;;) {
        recountFields(design);
        FieldDef& field = design.fields[p.current];
        std::string before = rowName(field.name);
        int result = editFieldRow(p.current - p.top + kFirstFieldRow, field, rules, &resume);
        // Settled before the switch moves rows, because field refers to a place in the table and
        // would then show another row. An interrupt leaves without a question.
        if (rules && result != CellInterrupt)
            followRename(design, RuleTarget::Field, field.name, before);
        switch (result) {
        case kRowNext: fieldRowDown(design); break;
        case kRowPrevious: fieldRowUp(design); break;
        case CellPageUp: fieldPageUp(design); break;
        case CellPageDown: fieldPageDown(design); break;
        case CellInsertRow: insertFieldRow(design, p.current); break;
        case CellDeleteRow:
            if (!rules || askDelete(design, RuleTarget::Field, rowName(field.name)))
                deleteFieldRow(design, p.current);
            break;
        case CellReference:
            recountFields(design); // with the row just typed
            if (editReference(design, p.current) == kEditInterrupted) return kEditInterrupted;
            redrawFieldWindow(design, p.top);
            break;
        case CellQuit: return 0;
        case CellInterrupt: return kEditInterrupted;
        }
    }
}

int editIndexTable(EditableDesign& design, bool rules) {
    int a = 0;
    HintKeys keys = rules ? HintKeys::IndexRules : HintKeys::Table;
    showKeyHint(keys);
    bool refused = false; // a refused Alt-U is on the message row
    int resume = 0;       // the cell Alt-U left, to go on in
    for (;;) {
        IndexDef& index = design.indexes[a];
        std::string before = rowName(index.name);
        int result = editIndexRow(kFirstIndexRow + a, index, rules, &resume);
        // A refusal stays readable while the next row edit runs, then gives way to the usual hint.
        if (refused) showKeyHint(keys);
        refused = false;
        if (rules && result != CellInterrupt)
            followRename(design, RuleTarget::Index, index.name, before);
        // Must come before the switch: CellPageDown uses the count, and both returns leave it up
        // to date.
        recountIndexes(design);
        switch (result) {
        case CellQuit: return 0;
        case CellInterrupt: return kEditInterrupted;
        case CellInsertRow:
            // The insertion overwrites the last row even when it is in use, so any question comes
            // first.
            if (!rules || mayPushOutLastIndex(design)) insertIndexRow(design, a);
            break;
        case CellDeleteRow:
            if (!rules || askDelete(design, RuleTarget::Index, rowName(index.name)))
                deleteIndexRow(design, a);
            break;
        case CellUnique: refused = toggleUniqueRow(design, a); break;
        case CellPageUp: a = 0; break;
        case CellPageDown: a = design.indexCount; break;
        case kRowNext: ++a; break;
        case kRowPrevious: --a; break;
        }
        // Stops moves at both ends: up from row 0 gives -1 and stays at 0, and page down in a full
        // table gives kMaxIndexes, which becomes kLastIndex.
        a = a < 0 ? 0 : a > kLastIndex ? kLastIndex : a;
    }
}

} // namespace designedit
