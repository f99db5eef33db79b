// Screen library: the one-line field input editor, and its core with the options of the layers
// above.
#include "fs/fs.h"

#include "console/codepage.h"
#include "platform/files.h"

#include <cstring>
#include <string>

namespace {

constexpr int kBackspace = FS_BACKSPACE, kEnter = FS_ENTER, kEsc = FS_ESC;
constexpr int kNoResult = 0; // the key does not end the edit

struct Field {
    int16_t row, col, width;
    uint8_t attr;
    char* text;
    const FSLineOptions& options;
    int pos = 0;
    bool insert = false;
    bool redraw = true;
    bool firstKey = true;
};

int length(const Field& f) {
    return static_cast<int>(std::strlen(f.text));
}

// The text's end, but at most the last cell; a field of no width keeps 0.
int endPosition(const Field& f) {
    int last = f.width > 0 ? f.width - 1 : 0;
    return length(f) < last ? length(f) : last;
}

void draw(const Field& f) {
    FSprint(f.text, f.attr, f.row, f.col);
    for (int c = f.col + length(f); c < f.col + f.width; ++c) FSprint(" ", f.attr, f.row, c);
}

void deleteAt(Field& f, int pos) {
    std::memmove(f.text + pos, f.text + pos + 1, std::strlen(f.text + pos + 1) + 1);
    f.redraw = true;
}

bool allowed(int ch, const char* charset) {
    if (!charset) return true;
    if (charset[0] == '^') return std::strchr(charset + 1, ch) == nullptr;
    return std::strchr(charset, ch) != nullptr;
}

// The tools' fields take names: their case modes turn the ASCII letters only.
int applyCase(int ch, int casemode) {
    return conForceCase(ch, casemode, false);
}

// The character to type after case mode, filter and character set, or -1.
int typedChar(const Field& f, int ch, int casemode, const char* charset) {
    ch = applyCase(ch, casemode);
    if (f.options.filterChar) ch = f.options.filterChar(ch, f.text, f.pos, f.options.context);
    return ch >= 0 && f.width >= 1 && allowed(ch, charset) ? ch : -1;
}

// Types a character; false when it may not be typed (nothing changes).
bool type(Field& f, int ch, int casemode, const char* charset) {
    ch = typedChar(f, ch, casemode, charset);
    if (ch < 0) return false;
    f.redraw = true;
    char c = static_cast<char>(ch);
    if (f.pos == f.width - 1) {
        if (f.text[f.pos] == 0) f.text[f.pos + 1] = 0;
        f.text[f.pos] = c;
        return true;
    }
    if (f.text[f.pos] == 0) f.text[f.pos + 1] = 0;
    if (f.insert) {
        if (length(f) == f.width) f.text[f.width - 1] = 0;
        std::memmove(f.text + f.pos + 1, f.text + f.pos, std::strlen(f.text + f.pos) + 1);
    }
    f.text[f.pos++] = c;
    return true;
}

// The extended keys that end the edit in every field.
int leavingResult(int scan) {
    switch (scan) {
    case FS_UP: return FS_LEAVE_UP;
    case FS_DOWN: return FS_LEAVE_DOWN;
    case FS_PGUP: return FS_LEAVE_PGUP;
    case FS_PGDN: return FS_LEAVE_PGDN;
    default: return kNoResult;
    }
}

// Acts on an extended key; returns the result that ends the edit, or kNoResult.
int extendedKey(Field& f, int scan, const FSLineOptions& options) {
    int result = options.leaveKey ? options.leaveKey(scan) : kNoResult;
    if (result == kNoResult) result = leavingResult(scan);
    if (result != kNoResult) return result;
    switch (scan) {
    case FS_F1:
        if (options.help) options.help(options.helpContext);
        break;
    case FS_HOME: f.pos = 0; break;
    case FS_END: f.pos = endPosition(f); break;
    case FS_LEFT:
        if (f.pos > 0) --f.pos;
        break;
    case FS_RIGHT:
        if (f.pos < length(f) && f.pos < f.width - 1) ++f.pos;
        break;
    case FS_INS: f.insert = !f.insert; break;
    case FS_DEL:
        if (f.text[f.pos] != 0) deleteAt(f, f.pos);
        break;
    default: break;
    }
    return kNoResult;
}

// Types a key; the first key of the call replaces the text when the options say so.
bool typeKey(Field& f, int key, int casemode, const char* charset) {
    if (!f.firstKey || !f.options.firstCharReplaces) return type(f, key, casemode, charset);
    std::string before = f.text;
    f.text[0] = 0;
    if (type(f, key, casemode, charset)) return true;
    std::memcpy(f.text, before.c_str(), before.size() + 1);
    return false;
}

// Acts on a plain key; returns the result that ends the edit, or kNoResult.
int plainKey(Field& f, int key, int16_t casemode, const char* charset,
             const FSLineOptions& options) {
    int leave = options.leavePlainKey ? options.leavePlainKey(key) : kNoResult;
    if (leave != kNoResult) return leave;
    if (key == kEnter) return FS_LEAVE_ENTER;
    if (key == kEsc) return FS_LEAVE_ESC;
    if (key == kBackspace) {
        if (f.pos == 0) return FS_LEAVE_BACK;
        deleteAt(f, --f.pos);
    } else if (key >= 0x20 && typeKey(f, key, casemode, charset) && options.advanceOnOneChar &&
               f.width == 1) {
        draw(f); // the change shows before the field is left
        return FS_LEAVE_ENTER;
    }
    return kNoResult;
}

bool leaves(const Field& f, int result) {
    return !f.options.leaves || f.options.leaves(result, f.text, f.options.context);
}

int readFirstCode(const FSLineOptions& options) {
    return options.getKey ? options.getKey() : FSgetkey();
}

} // namespace

int FSinputwith(int16_t row, int16_t col, int16_t width, uint8_t attr, int16_t casemode,
                const char* charset, char* buffer, const FSLineOptions& options) {
    if (row > 24 || row < 0 || col < 0 || col + width > 79) return -1;
    if (width >= 0) buffer[width] = 0;
    Field f{row, col, width, attr, buffer, options};
    for (;;) {
        FScursor(row, static_cast<int16_t>(col + f.pos));
        if (f.redraw) {
            f.redraw = false;
            draw(f);
        }
        int key = readFirstCode(options);
        int result = key == 0 ? extendedKey(f, FSgetkey(), options)
                              : plainKey(f, key, casemode, charset, options);
        f.firstKey = false;
        if (result != kNoResult && leaves(f, result)) return result;
    }
}

int FSinput(int16_t row, int16_t col, int16_t width, uint8_t attr, int16_t casemode,
            const char* charset, char* buffer) {
    return FSinputwith(row, col, width, attr, casemode, charset, buffer, FSLineOptions());
}
