// The memory console: a display, keyboard and mouse held in memory for tests.
#include "console/memory_console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps a blank screen in an array and plays back scripted input. The push methods queue keys and
// mouse events, and readKey, keyWaiting and the mouse readings use them up. The two queues are
// kept in step by next_, the count of keys read: each event records how many keys were pushed
// before it and waits until that many are read. mouseByPolls_ decides whether keyWaiting or the
// mouse readings take events.
MemoryConsole::MemoryConsole(int adapterKind) : kind_(adapterKind) {
    for (int i = 0; i < kCellBytes; i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 0x07;
    }
}

uint8_t* MemoryConsole::cells() {
    return cells_;
}

void MemoryConsole::setCursor(int row, int col) {
    row_ = row;
    col_ = col;
}

void MemoryConsole::getCursor(int& row, int& col) {
    row = row_;
    col = col_;
}

void MemoryConsole::setShape(int start, int end) {
    start_ = start;
    end_ = end;
}

void MemoryConsole::getShape(int& start, int& end) {
    start = start_;
    end = end_;
}

void MemoryConsole::scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    conScrollCells(cells_, top, left, bottom, right, lines, attr);
}

int MemoryConsole::adapterKind() {
    return kind_;
}

[[noreturn]] static void outOfKeys() {
    std::fputs("memory console: out of keys\n", stderr);
    std::abort();
}

int MemoryConsole::readKey() {
    if (next_ >= keys_.size()) outOfKeys();
    // Read keys stay in the vector, so next_ remains comparable with the afterKeys of each event.
    return keys_[next_++];
}

// With mouse events taken by polls, an event pushed before the next key
// comes first: the poll takes it and finds no key.
bool MemoryConsole::keyWaiting() {
    if (mouseByPolls_ && mousePresent_) {
        if (!mouse_.empty() && mouse_.front().afterKeys <= next_) {
            takeMouseEvent();
            return false;
        }
        // Once all keys are read every queued event is due, so reaching this with no key left
        // means both scripts are empty.
        if (next_ >= keys_.size()) outOfKeys();
    }
    return next_ < keys_.size();
}

int MemoryConsole::mouseReset() {
    // Events still queued and the pointer position are left alone.
    leftPresses_ = rightPresses_ = 0;
    return mousePresent_ ? 2 : 0;
}

// Takes the oldest mouse event whose preceding keys have all been read.
void MemoryConsole::takeMouseEvent() {
    // An event pushed after two keys has afterKeys 2 and is held back while next_ is 0 or 1.
    if (!mousePresent_ || mouse_.empty() || mouse_.front().afterKeys > next_) return;
    MouseEvent e = mouse_.front();
    mouse_.erase(mouse_.begin());
    // Must return early: a wheel event carries zeros for buttons and cell, which would read as a
    // release at the top left corner.
    if (e.wheel != 0) {
        mouseNow_.wheel += e.wheel;
        return;
    }
    // Only buttons newly down count: going from 1 to 3 leaves 2, a right press, and the held left
    // button is not counted again.
    int pressed = e.buttons & ~mouseNow_.buttons;
    if (pressed & 1) ++leftPresses_;
    if (pressed & 2) ++rightPresses_;
    mouseNow_.buttons = e.buttons;
    // Compared with the last event's cell, not the pointer, so a position set by the program
    // survives a click in the same cell. Column 10 becomes x 80.
    if (e.col * 8 != realX_ || e.row * 8 != realY_) {
        realX_ = mouseNow_.x = e.col * 8;
        realY_ = mouseNow_.y = e.row * 8;
    }
}

MouseState MemoryConsole::mouseStatus() {
    if (!mouseByPolls_) takeMouseEvent();
    MouseState now = mouseNow_;
    // Wheel steps add up until read, and each is reported once.
    mouseNow_.wheel = 0;
    return now;
}

void MemoryConsole::mouseSetPosition(int x, int y) {
    mouseNow_.x = x;
    mouseNow_.y = y;
}

int MemoryConsole::mousePresses(int button, int& x, int& y) {
    if (!mouseByPolls_) takeMouseEvent();
    int& count = button == 0 ? leftPresses_ : rightPresses_;
    int n = count;
    // Reading a count clears it, so the next call reports only later presses.
    count = 0;
    x = mouseNow_.x;
    y = mouseNow_.y;
    return n;
}

void MemoryConsole::beep() {
    ++beeps_;
}
void MemoryConsole::show() {
    ++shows_;
}
void MemoryConsole::close() {
    closed_ = true;
}

void MemoryConsole::pushCodes(const std::vector<int>& codes) {
    keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void MemoryConsole::pushText(const std::string& text) {
    // The unsigned type keeps characters above 0x7F as codes 128 to 255 instead of negative
    // numbers.
    for (unsigned char c : text) keys_.push_back(c);
}

void MemoryConsole::pushExtended(int scanCode) {
    pushCodes({0, scanCode});
}

void MemoryConsole::setMousePresent(bool present) {
    mousePresent_ = present;
}

void MemoryConsole::setMouseTakenByPolls(bool on) {
    mouseByPolls_ = on;
}

void MemoryConsole::pushMouse(int row, int col, int buttons) {
    // The size includes keys already read, so the order of the push calls alone sets when the
    // event is due.
    mouse_.push_back({keys_.size(), row, col, buttons});
}

void MemoryConsole::pushWheel(int steps) {
    mouse_.push_back({keys_.size(), 0, 0, 0, steps});
}

size_t MemoryConsole::keysLeft() const {
    return keys_.size() - next_;
}

uint8_t MemoryConsole::charAt(int row, int col) const {
    // A row is 160 bytes, character then attribute: row 2, column 5 is at 330 and its attribute at
    // 331.
    return cells_[row * 160 + col * 2];
}
uint8_t MemoryConsole::attrAt(int row, int col) const {
    return cells_[row * 160 + col * 2 + 1];
}

std::string MemoryConsole::rowText(int row) const {
    return text(row, 0, kScreenCols);
}

std::string MemoryConsole::text(int row, int col, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) {
        int offset = row * 160 + (col + i) * 2;
        // Stops at the ends of the screen, not of the row: four characters from row 0, column 78
        // include the first two of row 1.
        if (offset < 0 || offset >= kCellBytes) break;
        s += static_cast<char>(cells_[offset]);
    }
    return s;
}

int MemoryConsole::cursorRow() const {
    return row_;
}
int MemoryConsole::cursorCol() const {
    return col_;
}
int MemoryConsole::shapeStart() const {
    return start_;
}
int MemoryConsole::shapeEnd() const {
    return end_;
}
int MemoryConsole::beeps() const {
    return beeps_;
}
int MemoryConsole::shows() const {
    return shows_;
}
bool MemoryConsole::closed() const {
    return closed_;
}
