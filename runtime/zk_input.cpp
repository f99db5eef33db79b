// Run-time library: editing one field of the current screen in its box, and lists of inputs.
#include "runtime/zk_internal.h"

#include "fs/fs.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

constexpr int kBackspace = 0x08, kTab = 0x09, kEnter = 0x0D, kEsc = 0x1B;
constexpr int kShiftTab = 0x0F;

// One edit of a field's value as text.
struct Edit {
    const ZKdisp_struct *row;
    const FieldKind *kind;
    int places;
    int max; // characters the text may hold
    std::string text;
    int pos = 0;
    bool insert = false;
    bool fresh = true; // no key yet: a typed character replaces the whole value
};

// How an edit ends: Forward, Back, PageDown, Escape; Stay while keys are read.
enum class Leave { Stay, Forward, Back, PageDown, Escape };

ZKdisp_struct *findRow(const void *field) {
    int count;
    ZKdisp_struct *rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].varptr == field) return &rows[i];
    return nullptr;
}

Edit startEdit(ZKdisp_struct &row) {
    Edit e{&row, &zkKind(row.type), zkPlaces(row.special), row.width > 0 ? row.width : 0,
           zkValueText(row)};
    if (e.kind->isString && zkStringCapacity(row) < e.max) e.max = zkStringCapacity(row);
    if (zkIsDate(*e.kind) && e.max > 10) e.max = 10;
    if (static_cast<int>(e.text.size()) > e.max) e.text.resize(e.max);
    return e;
}

// Letters of code page 437 beyond ASCII that have both cases: lower, upper.
const unsigned char kCasePairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                       {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

int forceCase(int ch, int special) {
    if (special == 'u' && ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    if (special == 'l' && ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
    for (const auto &pair : kCasePairs) {
        if (special == 'u' && ch == pair[0]) return pair[1];
        if (special == 'l' && ch == pair[1]) return pair[0];
    }
    return ch;
}

bool allowedByRow(int ch, const char *allowed) {
    if (!allowed || std::strcmp(allowed, "^") == 0) return true;
    if (allowed[0] == '^') return std::strchr(allowed + 1, ch) == nullptr;
    return std::strchr(allowed, ch) != nullptr;
}

bool allowedByKind(const Edit &e, int ch) {
    if (e.kind->isString) return ch >= 0x20 && ch != 0x7F;
    if (ch >= '0' && ch <= '9') return true;
    if (zkIsDate(*e.kind)) return ch == '-';
    if (ch == '-')
        return zkIsSigned(*e.kind) && e.pos == 0 && e.text.find('-') == std::string::npos;
    return ch == '.' && e.places > 0 && e.text.find('.') == std::string::npos;
}

// Types a character at the cursor; the first key of an edit replaces the whole value.
void type(Edit &e, int ch, bool fresh) {
    ch = forceCase(ch, e.row->special);
    std::string before = e.text;
    if (fresh) e.text.clear();
    if (e.max < 1 || !allowedByKind(e, ch) || !allowedByRow(ch, e.row->allowed)) {
        e.text = before;
        return;
    }
    char c = static_cast<char>(ch);
    int length = static_cast<int>(e.text.size());
    if (e.pos == e.max - 1 || !e.insert) {
        if (e.pos < length)
            e.text[e.pos] = c;
        else
            e.text += c;
        if (e.pos < e.max - 1) ++e.pos;
        return;
    }
    if (length == e.max) e.text.pop_back();
    e.text.insert(e.text.begin() + e.pos, c);
    ++e.pos;
}

void extendedKey(Edit &e, int scan, Leave &leave) {
    int length = static_cast<int>(e.text.size());
    switch (scan) {
    case FS_DOWN: leave = Leave::Forward; break;
    case FS_UP:
    case kShiftTab: leave = Leave::Back; break;
    case FS_PGDN: leave = Leave::PageDown; break;
    case FS_HOME: e.pos = 0; break;
    case FS_END: e.pos = length < e.max - 1 ? length : (e.max > 0 ? e.max - 1 : 0); break;
    case FS_LEFT:
        if (e.pos > 0) --e.pos;
        break;
    case FS_RIGHT:
        if (e.pos < length && e.pos < e.max - 1) ++e.pos;
        break;
    case FS_INS: e.insert = !e.insert; break;
    case FS_DEL:
        if (e.pos < length) e.text.erase(e.pos, 1);
        break;
    }
}

Leave readKey(Edit &e) {
    int key = FSgetkey();
    Leave leave = Leave::Stay;
    bool fresh = e.fresh;
    e.fresh = false;
    if (key == 0)
        extendedKey(e, FSgetkey(), leave);
    else if (key == kEnter || key == kTab)
        leave = Leave::Forward;
    else if (key == kEsc)
        leave = Leave::Escape;
    else if (key == kBackspace && e.pos > 0)
        e.text.erase(--e.pos, 1);
    else if (key >= 0x20)
        type(e, key, fresh);
    return leave;
}

std::string fieldLabel(const ZKdisp_struct &row) {
    bool titled = row.title && *row.title && std::strcmp(row.title, " ") != 0;
    return titled ? std::string(row.title) + ": " : "";
}

// The edited text as the field's value; 0, or -1 with `why` set.
int parse(const Edit &e, long long &value, std::string &why) {
    if (zkIsDate(*e.kind)) return zkParseDate(e.text, value, why);
    if (zkParseNumber(e.text, e.places, value, why) != 0) return -1;
    long long low = zkMinimum(*e.kind), high = zkMaximum(*e.kind);
    if (value >= low && value <= high) return 0;
    why = e.text + " is out of range (" + zkNumberText(low, e.places) + " to " +
          zkNumberText(high, e.places) + ")";
    return -1;
}

// Stores the text into the variable; false (with a beep and a message) when it is refused.
bool accept(const Edit &e) {
    if (e.kind->isString) {
        std::memcpy(e.row->varptr, e.text.c_str(), e.text.size() + 1);
        return true;
    }
    long long value = 0;
    std::string why;
    if (parse(e, value, why) == 0) {
        zkStoreNumber(*e.row, value);
        return true;
    }
    FSbeep();
    zkShowMessage(fieldLabel(*e.row) + why);
    return false;
}

// The variable's value as it was when the edit began.
struct Saved {
    std::vector<char> bytes;
    long long number = 0;
};

Saved save(const ZKdisp_struct &row) {
    Saved s;
    if (!zkKind(row.type).isString)
        s.number = zkLoadNumber(row);
    else {
        const char *text = static_cast<const char *>(row.varptr);
        s.bytes.assign(text, text + strnlen(text, zkStringCapacity(row)));
        s.bytes.push_back(0);
    }
    return s;
}

void restore(const ZKdisp_struct &row, const Saved &s) {
    if (zkKind(row.type).isString)
        std::memcpy(row.varptr, s.bytes.data(), s.bytes.size());
    else
        zkStoreNumber(row, s.number);
}

void drawEdit(const Edit &e) {
    zkDrawValue(*e.row, e.text, false, kZkEditAttr);
    FSFieldPlace p = zkPlaceRow(*e.row);
    int pos = e.pos < e.max ? e.pos : (e.max > 0 ? e.max - 1 : 0);
    int col = p.col + pos > 79 ? 79 : p.col + pos;
    FScursor(static_cast<int16_t>(p.row), static_cast<int16_t>(col));
}

// Reads keys until the field is left with a value that is accepted.
Leave edit(Edit &e, bool &messageShown) {
    for (;;) {
        drawEdit(e);
        Leave leave = readKey(e);
        if (messageShown) zkClearMessage();
        messageShown = false;
        if (leave == Leave::Escape) return leave;
        if (leave == Leave::Stay) continue;
        if (accept(e)) return leave;
        messageShown = true;
    }
}

} // namespace

extern "C" {

int ZKinput(void *field) {
    zkDisplay();
    ZKdisp_struct *row = findRow(field);
    if (!row || !field) {
        ZKerr = ZK_NOFIELD;
        return 0;
    }
    Saved before = save(*row);
    Edit e = startEdit(*row);
    bool messageShown = false;
    Leave leave = edit(e, messageShown);
    if (leave == Leave::Escape) restore(*row, before);
    bool right = !e.kind->isString;
    zkDrawValue(*row, zkValueText(*row), right, kZkValueAttr);
    ZKerr = leave == Leave::Escape ? ZK_ESC : leave == Leave::PageDown ? ZK_PGDN : 0;
    return leave == Leave::Back ? ZK_BACK : 0;
}

int ZKfnlist(int count, ...) {
    std::vector<int (*)(void)> inputs;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) inputs.push_back(va_arg(list, int (*)(void)));
    va_end(list);
    for (int i = 0; i < count;) {
        int result = inputs[i]();
        if (result == -999) return -1;
        if (result == 999) return count;
        if (result == -1)
            i = i > 0 ? i - 1 : 0;
        else
            ++i;
    }
    return count;
}

} // extern "C"
