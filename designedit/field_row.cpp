// The editor of one field row and the per-field checks.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cassert>
#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

// Edits one field row cell by cell and judges what was typed. editFieldRow takes a cell's text
// from the field, lets cellEditor change it and stores it back before checking it, so a refused
// value already stands in the field while its cell is edited again. checkCell then turns a bad
// value into CellInvalid, tellRefusal keeps the message row in step, and nextCell picks the next
// cell or the code with which the row is left.
const char kNameChars[] = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm1234567890_";
const char kNumberChars[] = "1234567890 ";
const CellRuleKey kReferenceKey{CellReference, kReferenceKeyLine};

// How each cell is typed; its place is kFieldColumns.
struct CellLayout {
    int caseMode;
    const char* allowed;
    HelpTopic help;
};

// Indexed by cell number, as kFieldColumns is, so the entries must stay in the order of the cell
// constants.
const CellLayout kFieldCells[kFieldCellCount] = {
    {0, kNameChars, HelpFieldName}, {0, "^", HelpScreenTitle},       {2, "siud", HelpType},
    {0, kNumberChars, HelpSize},    {2, kSpecialCodes, HelpSpecial}, {0, kNumberChars, HelpLength},
    {0, kNameChars, HelpAllowed},
};

char* oneChar(char ch, char* scratch) {
    scratch[0] = ch;
    scratch[1] = 0;
    return scratch;
}

// The text a cell edits: the member itself, or a copy in `scratch`.
char* cellText(FieldDef& f, int cell, char* scratch, size_t size) {
    switch (cell) {
    case NameCell: return f.name;
    case TitleCell: return f.title;
    case TypeCell: return oneChar(f.type, scratch);
    case SizeCell: numberText(f.size, scratch, size); return scratch;
    case SpecialCell: return oneChar(f.special, scratch);
    case BoxCell: numberText(f.boxLength, scratch, size); return scratch;
    default: return f.allowed;
    }
}

// Only the cells that cellText copied to scratch need storing; the others were edited in the
// member itself. A blank number becomes 0, which numberText shows as blank again, and a blank type
// becomes the character 0, which validType refuses.
void storeCell(FieldDef& f, int cell, const char* text) {
    if (cell == TypeCell) f.type = text[0];
    if (cell == SizeCell) f.size = static_cast<int16_t>(parseNumber(text));
    if (cell == SpecialCell) f.special = text[0];
    if (cell == BoxCell) f.boxLength = static_cast<int16_t>(parseNumber(text));
}

// What the message row says when a cell's value is refused, or null.
const char* refusalText(int cell) {
    if (cell == TypeCell) return kTypeHint;
    if (cell == SizeCell) return kSizeHint;
    return nullptr;
}

// Moving back is not refused, so the user can leave a bad value to change an earlier cell it
// depends on, such as the type behind a size.
int checkCell(const FieldDef& f, int cell, int result) {
    bool forwards = result == CellNext || result == CellDown;
    if (cell == TypeCell && result == CellNext && !validType(f.type)) return CellInvalid;
    if (cell == SizeCell && forwards && !validSize(f)) return CellInvalid;
    if (cell == BoxCell && forwards && boxTooLong(f)) return CellInvalid;
    return result;
}

} // namespace

bool validType(char type) {
    // strchr also matches the terminating 0, so without the first test an empty type would count
    // as valid.
    return type != 0 && std::strchr("iuds", type) != nullptr;
}

bool validSize(const FieldDef& f) {
    if (f.size == 0) return false;
    if (f.type == 'i' || f.type == 'u') return f.size == 1 || f.size == 2 || f.size == 4;
    return f.type != 'd' || f.size == 4;
}

// A length of 0 means a blank cell and passes for a string of any valid size. A string of size 10
// takes a box of up to 10, so 12 is too long; a date takes no length of its own.
bool boxTooLong(const FieldDef& f) {
    if (f.type == 's') return f.boxLength > f.size;
    if (f.type == 'd') return f.boxLength != 0;
    if (f.type != 'u' && f.type != 'i') return false;
    const FieldKind* kind = findFieldKind(f);
    return kind && f.boxLength > kind->width;
}

// True keeps the editing in this row, at the cell now in `cell`; false ends it with the reason in
// `leave`, which is set only then. Results without a case of their own pass through as the reason.
bool nextCell(int result, int lastCell, int& cell, int& leave) {
    switch (result) {
    case CellInvalid: FSbeep(); return true;
    case CellUp:
    case CellBack:
        if (cell > 0) {
            --cell;
            return true;
        }
        leave = kRowPrevious;
        return false;
    case CellNext:
        if (cell < lastCell) {
            ++cell;
            return true;
        }
        leave = kRowNext;
        return false;
    case CellDown: leave = kRowNext; return false;
    default: leave = result; return false;
    }
}

// Keeps the message row: what the cell refused while it is edited again, the
// keys once it is left. `refused` says whether a refusal is on the row.
void tellRefusal(int cell, int result, bool& refused, HintKeys keys) {
    const char* text = refusalText(cell);
    // A refused box length has no text here, so the row stays as it is and only nextCell's beep
    // tells of it.
    if (result == CellInvalid && text) {
        showRefusal(text);
        refused = true;
    } else if (result != CellInvalid && refused) {
        showKeyHint(keys);
        refused = false;
    }
}

int editFieldRow(int screenRow, FieldDef& field, bool rules, int* resume) {
    HintKeys keys = rules ? HintKeys::FieldRules : HintKeys::Table;
    int cell = resume && *resume > 0 && *resume < kFieldCellCount ? *resume : NameCell, leave = 0;
    // The position is used once: only leaving by CellReference writes it again, so that the next
    // call can return to the same cell.
    if (resume) *resume = NameCell;
    bool refused = false;
    for (;;) {
        assert(cell >= 0 && cell < kFieldCellCount); // the column within the row
        char scratch[8];
        char* text = cellText(field, cell, scratch, sizeof scratch);
        const CellLayout& s = kFieldCells[cell];
        const CellColumn& place = kFieldColumns[cell];
        CellRefusal refusal{kTypeHint};
        int result = cellEditor(screenRow, place.col, place.width, kCellAttr, s.caseMode, s.allowed,
                                text, &kHelpTexts[s.help], cell == TypeCell ? &refusal : nullptr,
                                rules ? &kReferenceKey : nullptr);
        refused = refused || refusal.shown;
        storeCell(field, cell, text);
        if (result == CellReference) {
            if (resume) *resume = cell;
            return result;
        }
        result = checkCell(field, cell, result);
        tellRefusal(cell, result, refused, keys);
        // A date has just one valid size, so it is filled in and the Size cell is skipped. That
        // cell is not edited, hence its new text is printed here.
        if (cell == TypeCell && result == CellNext && field.type == 'd') {
            field.size = 4;
            FSprint("4  ", kCellAttr, screenRow, kFieldColumns[SizeCell].col);
            cell = SpecialCell;
            continue;
        }
        if (!nextCell(result, AllowedCell, cell, leave)) return leave;
    }
}

} // namespace designedit
