// The editor of one index row.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cassert>

namespace designedit {

namespace {

// Edits one index row: cell 0 is the name, and cell k holds the field number kept in
// index.fields[k - 1]. Each number is stored before checkCell looks at it, and nextCell, shared
// with the field rows, does the moving.
const CellRuleKey kUniqueKey{CellUnique, kUniqueKeyLine};

int checkCell(const IndexDef& index, int cell, int result) {
    if (cell == 0 && result == CellNext && index.name[0] == 0) return CellInvalid;
    if (cell == 0 && result == CellDown && index.fields[0] == 0) return CellInvalid;
    // A blank number ends the list: with 2 and 5 entered and the third cell blank, Enter there
    // becomes CellDown and leaves for the next row.
    if (cell > 0 && result == CellNext && index.fields[cell - 1] == 0) return CellDown;
    return result;
}

} // namespace

int editIndexRow(int screenRow, IndexDef& index, bool rules, int* resume) {
    const CellRuleKey* ruleKey = rules ? &kUniqueKey : nullptr;
    // The texts live for the whole call because cellEditor works on them in place; 8 bytes hold
    // any int16_t with its sign and terminator.
    char numbers[kIndexFields][8];
    for (int k = 0; k < kIndexFields; ++k) numberText(index.fields[k], numbers[k], 8);
    // The upper bound is inclusive, since the name comes before the kIndexFields numbers.
    int cell = resume && *resume > 0 && *resume <= kIndexFields ? *resume : 0, leave = 0;
    if (resume) *resume = 0;
    for (;;) {
        assert(cell >= 0 && cell <= kIndexFields); // the name, then the field numbers
        int result;
        if (cell == 0) {
            result = cellEditor(screenRow, kIndexNameColumn.col, kIndexNameColumn.width, kCellAttr,
                                0, "^", index.name, &kHelpTexts[HelpIndexName], nullptr, ruleKey);
        } else {
            CellColumn place = indexNumberColumn(cell - 1);
            result = cellEditor(screenRow, place.col, place.width, kCellAttr, 0, "1234567890 ",
                                numbers[cell - 1], &kHelpTexts[HelpFieldNumbers], nullptr, ruleKey);
            index.fields[cell - 1] = static_cast<int16_t>(parseNumber(numbers[cell - 1]));
        }
        if (result == CellUnique) {
            if (resume) *resume = cell;
            return result;
        }
        result = checkCell(index, cell, result);
        if (!nextCell(result, kIndexFields, cell, leave)) return leave;
    }
}

} // namespace designedit
