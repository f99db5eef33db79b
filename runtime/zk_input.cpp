// Run-time library: editing one field of the current screen in its box, and lists of inputs.
#include "runtime/zk_internal.h"

#include "fs/fs.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// F4 leaves the editing core for the list window.
constexpr int kBrowse = FS_LEAVE_OWN;
const char kBrowseHint[] = "F4: choose from a list";
// Ours: a character typed right after a refused value; the edit starts again
// with it, so that it replaces the value as when the field is entered.
constexpr int kRetype = FS_LEAVE_OWN + 1;

// One edit of a field's value as text.
struct Edit {
    const ZKdisp_struct* row;
    const FieldKind* kind;
    int places;
    int max; // characters the text may hold
    std::vector<char> text;
    int browseFile = -1; // the data file of the list window, when the field is a key field
    int cells = 0;       // cells of the box that can be edited
    // The reference, when the field is a referencing field.
    ZkReferAt refer = {};
};

ZKdisp_struct* findRow(const void* field) {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].varptr == field) return &rows[i];
    return nullptr;
}

// An edit of at most `capacity` characters (strings) within the box.
Edit startEdit(ZKdisp_struct& row, int capacity) {
    Edit e{&row,
           &valueKindOfCode(row.type),
           valuePlaces(row.special),
           row.width > 0 ? row.width : 0,
           {}};
    if (e.kind->isString && capacity < e.max) e.max = capacity;
    if (valueIsDate(*e.kind) && e.max > 10) e.max = 10;
    std::string value = zkValueText(row);
    if (static_cast<int>(value.size()) > e.max) value.resize(e.max);
    e.text.assign(value.begin(), value.end());
    e.text.resize(e.max + 1, 0);
    return e;
}

// A date takes any separator as it is typed, so that a refusal shows the text
// the user typed; only letters are not typed into it.
bool allowedByKind(const Edit& e, int ch, const char* text, int pos) {
    if (e.kind->isString) return ch >= 0x20 && ch != 0x7F;
    if (ch >= '0' && ch <= '9') return true;
    if (valueIsDate(*e.kind)) return ch == ' ' || (ch < 0x7F && std::ispunct(ch));
    if (ch == '-') return valueIsSigned(*e.kind) && pos == 0 && !std::strchr(text, '-');
    return ch == '.' && e.places > 0 && !std::strchr(text, '.');
}

bool titled(const ZKdisp_struct& row) {
    return row.title && *row.title && std::strcmp(row.title, " ") != 0;
}

std::string fieldLabel(const ZKdisp_struct& row) {
    return titled(row) ? std::string(row.title) + ": " : "";
}

// A character typed at the last cell while it holds one would take that
// character's place unseen: refused with a beep and a note instead.
bool overFullBox(const Edit& e, const char* text, int pos) {
    if (e.cells <= 0 || pos != e.cells - 1 || text[pos] == 0) return false;
    FSbeep();
    std::string n = std::to_string(e.cells);
    zkShowNote((titled(*e.row) ? std::string(e.row->title) : std::string("The field")) +
               " holds at most " + n + (e.cells == 1 ? " character" : " characters"));
    return true;
}

// The editing core's filter: the field's case, then what its kind may hold,
// then room for it.
int filterChar(int ch, const char* text, int pos, const void* context) {
    const Edit& e = *static_cast<const Edit*>(context);
    ch = valueForceCase(ch, e.row->special);
    if (!allowedByKind(e, ch, text, pos)) return -1;
    return overFullBox(e, text, pos) ? -1 : ch;
}

// The edited text as the field's value; 0, or -1 with `why` set.
int parse(const Edit& e, const std::string& text, long long& value, std::string& why) {
    if (valueIsDate(*e.kind)) return valueParseDate(text, value, why);
    if (valueParseNumber(text, e.places, value, why) != 0) return -1;
    long long low = valueMinimum(*e.kind), high = valueMaximum(*e.kind);
    if (value >= low && value <= high) return 0;
    why = text + " is out of range (" + valueNumberText(low, e.places) + " to " +
          valueNumberText(high, e.places) + ")";
    return -1;
}

// Stores the text into the variable; false (with a beep and a message) when it is refused.
bool accept(const Edit& e, const char* text) {
    if (e.kind->isString) {
        std::memcpy(e.row->varptr, text, std::strlen(text) + 1);
        return true;
    }
    long long value = 0;
    std::string why;
    if (parse(e, text, value, why) == 0) {
        zkStoreNumber(*e.row, value);
        return true;
    }
    FSbeep();
    zkShowMessage(fieldLabel(*e.row) + why);
    zk().inputRefused = true;
    return false;
}

// The editing core's ways out: Backspace at the start and PgUp are none; a
// value that is refused keeps the field; Esc always leaves.
bool leaves(int result, const char* text, const void* context) {
    if (result == FS_LEAVE_BACK || result == FS_LEAVE_PGUP) return false;
    const Edit& e = *static_cast<const Edit*>(context);
    if (result == kBrowse) return e.browseFile >= 0 || e.refer.file >= 0;
    if (result == FS_LEAVE_ESC || result == kRetype) return true;
    return accept(e, text) && (e.refer.file < 0 || zkReferLeaves(e.refer, result == FS_LEAVE_UP));
}

// Shift-Tab goes back as Up does.
int leaveKey(int scan) {
    if (scan == FS_F4) return kBrowse;
    return scan == FS_SHIFT_TAB ? FS_LEAVE_UP : 0;
}

// A character right after a refused value is given again to a new edit.
int leavePlainKey(int key) {
    if (!zk().keyAfterRefusal || key < 0x20 || key == 0x7F) return 0;
    zk().pushedKey = key;
    return kRetype;
}

// Keys of an input: Tab goes on as Enter does; a refusal's message goes at the next key.
int readKey() {
    int key = zk().pushedKey;
    zk().pushedKey = 0;
    if (key == 0) key = FSgetkey();
    zkDropNote();
    zk().keyAfterRefusal = zk().inputRefused;
    if (zk().inputRefused) zkClearMessage();
    zk().inputRefused = false;
    return key == FS_TAB ? FS_ENTER : key;
}

// The variable's value as it was when the edit began.
struct Saved {
    std::vector<char> bytes;
    long long number = 0;
    int capacity = 0; // of a string: the characters kept at most
};

Saved save(const ZKdisp_struct& row, int capacity) {
    Saved s;
    s.capacity = capacity;
    if (!valueKindOfCode(row.type).isString)
        s.number = zkLoadNumber(row);
    else {
        const char* text = static_cast<const char*>(row.varptr);
        s.bytes.assign(text, text + strnlen(text, capacity));
        s.bytes.push_back(0);
    }
    return s;
}

void restore(const ZKdisp_struct& row, const Saved& s) {
    if (valueKindOfCode(row.type).isString)
        std::memcpy(row.varptr, s.bytes.data(), s.bytes.size());
    else
        zkStoreNumber(row, s.number);
}

// True when a string holds the saved text still: the text kept, and no more
// unless the text was longer than what was kept (a string whose size is not
// known keeps to its box).
bool sameString(const ZKdisp_struct& row, const Saved& s) {
    const char* now = static_cast<const char*>(row.varptr);
    size_t n = s.bytes.size() - 1;
    bool cut = static_cast<int>(n) == s.capacity;
    return std::memcmp(now, s.bytes.data(), n) == 0 && (cut || now[n] == 0);
}

// Edits the field in its box with the screen library's editing core until it
// is left with a value that is accepted; the core's result, or -1 when the box
// lies off the screen. The whole box shows in the editing colour; the text
// keeps to the cells on the screen.
int edit(Edit& e) {
    FSFieldPlace p = zkPlaceRow(*e.row);
    zkDrawValue(*e.row, e.text.data(), false, kZkEditAttr);
    int width = p.col + e.max > 79 ? 79 - p.col : e.max;
    if (width < 0 || p.row < 0 || p.row > 24) return -1;
    e.cells = width;
    FSLineOptions options;
    options.firstCharReplaces = true;
    options.filterChar = filterChar;
    options.leaves = leaves;
    options.leaveKey = leaveKey;
    options.leavePlainKey = leavePlainKey;
    options.getKey = readKey;
    options.context = &e;
    return FSinputwith(p.row, p.col, static_cast<int16_t>(width), kZkEditAttr, 0, e.row->allowed,
                       e.text.data(), options);
}

// F4: the text typed so far goes into the variable when it is a value, so
// that the list opens near it; true when a record was chosen.
bool browse(const Edit& e) {
    long long value = 0;
    std::string why;
    if (e.kind->isString)
        std::memcpy(e.row->varptr, e.text.data(), std::strlen(e.text.data()) + 1);
    else if (parse(e, e.text.data(), value, why) == 0)
        zkStoreNumber(*e.row, value);
    return (e.refer.file >= 0 ? zkReferBrowse(e.refer) : zkBrowseKey(e.browseFile)) == 0;
}

// What the message row shows while the field is edited: a date's form, and
// the list window for a key field.
std::string hintFor(const Edit& e) {
    std::string hint;
    if (valueIsDate(*e.kind)) hint = fieldLabel(*e.row) + "a date as YYYY-MM-DD or YYYY/MM/DD";
    if (e.browseFile >= 0 || e.refer.file >= 0)
        hint += (hint.empty() ? "" : "; ") + std::string(kBrowseHint);
    return hint;
}

// The edit of a field: again after a refusal when a character is typed, the
// list window after F4; the hint on the message row meanwhile.
int editField(Edit& e) {
    zk().hint = hintFor(e);
    if (!zk().hint.empty()) zkShowMessage(zk().hint);
    int result = edit(e);
    while (result == kRetype || result == kBrowse)
        result = result == kRetype ? edit(e) : browse(e) ? FS_LEAVE_ENTER : edit(e);
    if (!zk().hint.empty()) {
        zk().hint.clear();
        zkClearMessage();
    }
    return result;
}

// The values of the current screen's fields, as a list of inputs found them.
struct ScreenValues {
    int screen;
    std::vector<Saved> fields;
};

ScreenValues saveScreen() {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    ScreenValues values{zk().screen, {}};
    for (int i = 0; i < count; ++i) {
        const ZKdisp_struct& row = rows[i];
        bool isString = valueKindOfCode(row.type).isString;
        values.fields.push_back(row.varptr ? save(row, isString ? zkStringCapacity(row, 0) : 0)
                                           : Saved());
    }
    return values;
}

// An abandoned list of inputs leaves the fields as they were before it, and
// the screen shows them again.
void restoreScreen(const ScreenValues& values) {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    if (values.screen != zk().screen || static_cast<int>(values.fields.size()) != count) return;
    for (int i = 0; i < count; ++i) {
        if (!rows[i].varptr) continue;
        bool isString = valueKindOfCode(rows[i].type).isString;
        if (!isString || !sameString(rows[i], values.fields[i])) restore(rows[i], values.fields[i]);
    }
    if (zk().displayUp) ZKdisplayall();
}

} // namespace

extern "C" {

int ZKinput(void* field) {
    return ZKinput_sized(field, 0);
}

int ZKinput_sized(void* field, size_t size) {
    zkDisplay();
    ZKdisp_struct* row = findRow(field);
    if (!row || !field) {
        ZKerr = ZK_NOFIELD;
        return 0;
    }
    int capacity = valueKindOfCode(row->type).isString ? zkStringCapacity(*row, size) : 0;
    Saved before = save(*row, capacity);
    Edit e = startEdit(*row, capacity);
    e.browseFile = zkBrowseFile(*row);
    e.refer = zkReferOfRow(*row);
    int result = editField(e);
    if (result == FS_LEAVE_ESC) restore(*row, before);
    bool right = !e.kind->isString;
    zkDrawValue(*row, zkValueText(*row), right, kZkValueAttr);
    if (e.refer.file >= 0) ZKdisplayall(); // the record it refers to, shown
    ZKerr = result == FS_LEAVE_ESC    ? ZK_ESC
            : result == FS_LEAVE_PGDN ? ZK_PGDN
            : result < 0              ? ZK_NOFIELD
                                      : 0;
    return result == FS_LEAVE_UP ? ZK_BACK : 0;
}

int ZKfnlist(int count, ...) {
    std::vector<int (*)(void)> inputs;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) inputs.push_back(va_arg(list, int (*)(void)));
    va_end(list);
    ScreenValues before = saveScreen();
    for (int i = 0; i < count;) {
        int result = inputs[i]();
        if (result == -999) {
            restoreScreen(before);
            return -1;
        }
        if (result == 999) return count;
        if (result == -1)
            i = i > 0 ? i - 1 : 0;
        else
            ++i;
    }
    return count;
}

} // extern "C"
