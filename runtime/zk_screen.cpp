// Run-time library: drawing the current screen, its values, the title and the bar menu.
#include "runtime/zk_internal.h"

#include "fs/fs.h"
#include "console/console.h"

#include <cstring>

namespace {

const char* orEmpty(const char* text) {
    return text ? text : "";
}

// The console the screen library draws on, passed through, except that the
// first key read from it first takes the note off the message row. Installed
// around the bar menu, whose keys the library does not read itself.
class NoteAtKeyConsole : public Console {
public:
    // The member initialiser reads the installed console before the body replaces it, so the
    // destructor can put back exactly that one. The object must therefore live as long as the call
    // whose keys it watches.
    explicit NoteAtKeyConsole(Console& inner) : in_(inner), was_(conInstalledConsole()) {
        conSetConsole(this);
    }
    ~NoteAtKeyConsole() override { conSetConsole(was_); }
    int readKey() override {
        // The wait for the key comes first, so the note stays readable until the user presses
        // something.
        int key = in_.readKey();
        zkDropNote();
        return key;
    }
    uint8_t* cells() override { return in_.cells(); }
    void setCursor(int row, int col) override { in_.setCursor(row, col); }
    void getCursor(int& row, int& col) override { in_.getCursor(row, col); }
    void setShape(int start, int end) override { in_.setShape(start, end); }
    void getShape(int& start, int& end) override { in_.getShape(start, end); }
    void scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) override {
        in_.scroll(top, left, bottom, right, lines, attr);
    }
    int adapterKind() override { return in_.adapterKind(); }
    bool keyWaiting() override { return in_.keyWaiting(); }
    int mouseReset() override { return in_.mouseReset(); }
    MouseState mouseStatus() override { return in_.mouseStatus(); }
    void mouseSetPosition(int x, int y) override { in_.mouseSetPosition(x, y); }
    int mousePresses(int button, int& x, int& y) override { return in_.mousePresses(button, x, y); }
    void beep() override { in_.beep(); }
    void show() override { in_.show(); }
    void close() override { in_.close(); }

private:
    Console& in_;
    Console* was_;
};

} // namespace

// Clips on both sides: "ABCDE" at column -3 prints "DE" at column 0, and at column 78 it prints
// "AB". A row off the screen prints nothing.
void zkPrintClipped(const std::string& text, uint8_t attr, int row, int col) {
    if (row < 0 || row > 24) return;
    std::string shown = text;
    if (col < 0) {
        if (static_cast<int>(shown.size()) <= -col) return;
        shown.erase(0, -col);
        col = 0;
    }
    if (col > 79) return;
    if (col + static_cast<int>(shown.size()) > 80) shown.resize(80 - col);
    if (!shown.empty()) FSprint(shown.c_str(), attr, static_cast<int16_t>(row), col);
}

FSFieldPlace zkPlaceRow(const ZKdisp_struct& row) {
    return FSplacefield(static_cast<int16_t>(row.row), static_cast<int16_t>(row.col),
                        orEmpty(row.title), static_cast<int16_t>(row.width),
                        static_cast<int16_t>(row.scroll));
}

// A number too wide for its box becomes asterisks, since cut digits would read as another value:
// in width 4, 12345 shows as "****", while the text "ABCDEF" shows as "ABCD".
void zkDrawValue(const ZKdisp_struct& row, const std::string& text, bool right, uint8_t attr) {
    FSFieldPlace p = zkPlaceRow(row);
    int width = row.width > 0 ? row.width : 0;
    std::string shown = text;
    if (static_cast<int>(shown.size()) > width)
        shown = right ? std::string(width, '*') : shown.substr(0, width);
    // The text is no longer than the width by now, so this unsigned subtraction cannot wrap.
    std::string pad(width - shown.size(), ' ');
    zkPrintClipped(right ? pad + shown : shown + pad, attr, p.row, p.col);
}

// The count is 0 when the screen has no table, so callers can loop over the rows without testing
// the pointer.
ZKdisp_struct* zkScreenRows(int& count) {
    int n = zk().screen;
    count = ZKscreen[n] ? ZKnelems[n] : 0;
    return ZKscreen[n];
}

extern "C" {

void FSclrscr(void) {
    zkDisplay();
    FSscroll(0, 0, 24, 79, 0);
    FScursor(0, 0);
}

// Only selects the table; nothing is drawn here. On -1 the screen selected before stays current.
int ZKusescr(int screen) {
    if (screen < 0 || screen >= ZK_MAXSCREENS || !ZKscreen[screen]) return -1;
    zk().screen = screen;
    return 0;
}

void ZKpntscr(void) {
    zkDisplay();
    // Row 0 is left alone, as ZKtitle writes there.
    FSscroll(1, 0, 24, 79, 0);
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i) {
        FSFieldPlace p = zkPlaceRow(rows[i]);
        FSdrawfield(p.row, p.col, orEmpty(rows[i].title), orEmpty(rows[i].boxchars),
                    static_cast<int16_t>(rows[i].width), p.scroll, kZkTitleAttr, kZkTitleAttr);
    }
}

void ZKtitle(char* text, int attr) {
    zkDisplay();
    std::string title = text ? text : "";
    if (title.size() > 80) title.resize(80);
    FSscroll(0, 0, 0, 79, 0);
    // The cut to 80 characters above keeps this from going negative; a title of 11 characters
    // starts at column 34.
    int col = (80 - static_cast<int>(title.size())) / 2;
    zkPrintClipped(title, attr ? static_cast<uint8_t>(attr) : kZkTitleAttr, 0, col);
}

void ZKdisplayall(void) {
    zkDisplay();
    // Must precede the drawing: it can change record variables whose values the loop below shows.
    zkReferFollowAll();
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i) {
        if (!rows[i].varptr) continue;
        bool right = !valueKindOfCode(rows[i].type).isString;
        zkDrawValue(rows[i], zkValueText(rows[i]), right, kZkValueAttr);
    }
    std::string note;
    // Swapping empties the stored note before it is told, so the next call does not tell it again.
    note.swap(zk().note);
    if (!note.empty()) zkTell(zk().noteFile, note);
}

int ZKbarmenu(int row, int col, int gap, char** items) {
    if (!items) return -1;
    zkDisplay();
    if (row >= 0 && row <= 24) FSscroll(row, 0, row, 79, 0);
    if (!zk().noteUntilKey)
        return FSbarmenu(row, col, gap, items, kZkMenuAttr, kZkMenuSelAttr, kZkMenuHotAttr);
    // The wrapper stays installed until FSbarmenu has returned, then its destructor restores the
    // earlier console.
    NoteAtKeyConsole console(conConsole());
    return FSbarmenu(row, col, gap, items, kZkMenuAttr, kZkMenuSelAttr, kZkMenuHotAttr);
}

} // extern "C"
