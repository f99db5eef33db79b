// Screen library: bar menus with hot keys and the yes/no prompt.
#include "fs/fs.h"
#include "fs/fs_internal.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMaxItems = 20;
constexpr int kEnter = FS_ENTER, kEsc = FS_ESC;

// The list of the previous bar menu and the item highlighted in it.
const char* const* lastList = nullptr;
int highlighted = 0;

int upper(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// Number of items, or -1 when the list cannot be shown; `width` gets the bar's width.
int measureBar(const char* const* items, int gap, int& width) {
    int count = 0;
    width = 0;
    for (; items[count]; ++count) {
        if (!std::strchr(items[count], '^')) return -1;
        width += static_cast<int>(std::strlen(items[count])) - 1;
    }
    if (count == 0 || count > kMaxItems) return -1;
    width += gap * (count - 1);
    return width > 80 ? -1 : count;
}

constexpr int kKeepReading = -2;

struct Bar {
    const char* const* items;
    int count, row, start, gap;
    uint8_t attr, selattr, hotattr;
    int hotKeys[kMaxItems];
};

void drawBar(Bar& bar) {
    int column = bar.start;
    for (int i = 0; i < bar.count; ++i) {
        int length = static_cast<int>(std::strlen(bar.items[i])) - 1;
        uint8_t hot = FSmenuitem(bar.items[i], bar.row, column, bar.attr, bar.hotattr);
        bar.hotKeys[i] = hot == 0xFF ? -1 : upper(hot);
        if (i == highlighted) FSsetattr(bar.selattr, bar.row, column, length);
        column += length + bar.gap;
    }
}

// Highlights every item with the hot key, so the last of them wins; true
// when there was one.
bool chooseByHotKey(const Bar& bar, int key) {
    bool found = false;
    for (int i = 0; i < bar.count; ++i) {
        if (bar.hotKeys[i] == key) {
            highlighted = i;
            found = true;
        }
    }
    return found;
}

// Acts on one key: the index chosen, -1 for Esc, or kKeepReading. `hot` is
// set when a hot key chose the item (the bar is drawn once more first).
int barKey(const Bar& bar, int key, bool& hot) {
    if (key == 0) {
        int scan = FSgetkey();
        if (scan == FS_RIGHT) highlighted = (highlighted + 1) % bar.count;
        if (scan == FS_LEFT) highlighted = (highlighted + bar.count - 1) % bar.count;
        return kKeepReading;
    }
    if (key == kEnter) return highlighted;
    if (key == kEsc) return -1;
    hot = chooseByHotKey(bar, key);
    return kKeepReading;
}

} // namespace

void fsResetMenuMemory() {
    lastList = nullptr;
    highlighted = 0;
}

uint8_t FSmenuitem(const char* text, int16_t row, int16_t col, uint8_t attr, uint8_t hotattr) {
    size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy) return 0xFF;
    std::memcpy(copy.get(), text, length + 1);
    char* caret = std::strchr(copy.get(), '^');
    if (!caret) {
        FSprint(copy.get(), attr, row, col);
        return 0;
    }
    int k = static_cast<int>(caret - copy.get());
    std::memmove(caret, caret + 1, length - k);
    FSprint(copy.get(), attr, row, col);
    FSsetattr(hotattr, row, col + k, 1);
    return static_cast<uint8_t>(text[k + 1]);
}

int FSbarmenu(int16_t row, int16_t col, int16_t gap, const char* const* items, uint8_t attr,
              uint8_t selattr, uint8_t hotattr) {
    int width = 0;
    int count = measureBar(items, gap, width);
    if (count < 0) return -1;
    int16_t shapeStart, shapeEnd;
    FSgetshape(&shapeStart, &shapeEnd);
    FSsetshape(0x22, 0x22);
    if (items != lastList || highlighted >= count) highlighted = 0;
    lastList = items;
    Bar bar{items, count, row, col == -1 ? 39 - width / 2 : col, gap, attr, selattr, hotattr, {}};
    FSsetattr(attr, row, static_cast<int16_t>(bar.start), static_cast<int16_t>(width));
    int result = kKeepReading;
    for (bool hot = false; result == kKeepReading;) {
        drawBar(bar);
        result = hot ? highlighted : barKey(bar, upper(FSgetkey()), hot);
    }
    FSsetshape(static_cast<uint8_t>(shapeStart), static_cast<uint8_t>(shapeEnd));
    return result;
}

int FSyesno(uint8_t attr, int16_t row, int16_t col) {
    FScursor(row, col);
    for (;;) {
        int key = upper(FSgetkey());
        if (key == 0) {
            FSgetkey(); // the scan code of an extended key
        } else if (key == 'Y') {
            FSprint("Yes", attr, row, col);
            return 1;
        } else if (key == 'N') {
            FSprint("No", attr, row, col);
            return 0;
        }
    }
}
