// Screen library: the one-line field input editor.
#include "fs/fs.h"

#include <cstring>

namespace {

constexpr int kBackspace = FS_BACKSPACE, kEnter = FS_ENTER, kEsc = FS_ESC;

struct Field {
    int16_t row, col, width;
    uint8_t attr;
    char* text;
    int pos = 0;
    bool insert = false;
    bool redraw = true;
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

int applyCase(int ch, int casemode) {
    if (casemode == 1) return static_cast<unsigned char>(plUpperChar(static_cast<char>(ch)));
    if (casemode == 2) return static_cast<unsigned char>(plLowerChar(static_cast<char>(ch)));
    return ch;
}

void type(Field& f, int ch, int casemode, const char* charset) {
    ch = applyCase(ch, casemode);
    if (f.width < 1 || !allowed(ch, charset)) return;
    f.redraw = true;
    char c = static_cast<char>(ch);
    if (f.pos == f.width - 1) {
        if (f.text[f.pos] == 0) f.text[f.pos + 1] = 0;
        f.text[f.pos] = c;
        return;
    }
    if (f.text[f.pos] == 0) f.text[f.pos + 1] = 0;
    if (f.insert) {
        if (length(f) == f.width) f.text[f.width - 1] = 0;
        std::memmove(f.text + f.pos + 1, f.text + f.pos, std::strlen(f.text + f.pos) + 1);
    }
    f.text[f.pos++] = c;
}

// Acts on an extended key; returns the result that ends the edit, or 0.
int extendedKey(Field& f, int scan) {
    switch (scan) {
    case FS_UP: return 1;
    case FS_DOWN: return 2;
    case FS_PGUP: return 6;
    case FS_PGDN: return 7;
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
    return 0;
}

} // namespace

int FSinput(int16_t row, int16_t col, int16_t width, uint8_t attr, int16_t casemode,
            const char* charset, char* buffer) {
    if (row > 24 || row < 0 || col < 0 || col + width > 79) return -1;
    if (width >= 0) buffer[width] = 0;
    Field f{row, col, width, attr, buffer};
    for (;;) {
        FScursor(row, static_cast<int16_t>(col + f.pos));
        if (f.redraw) {
            f.redraw = false;
            draw(f);
        }
        int key = FSgetkey();
        if (key == kEnter) return 4;
        if (key == kEsc) return 5;
        if (key == kBackspace) {
            if (f.pos == 0) return 3;
            deleteAt(f, --f.pos);
        } else if (key == 0) {
            int result = extendedKey(f, FSgetkey());
            if (result) return result;
        } else if (key >= 0x20) {
            type(f, key, casemode, charset);
        }
    }
}
