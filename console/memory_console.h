// The memory console (library zkt_memory_console): the console of the tests, scripted and
// inspectable.
#pragma once

#include "console/console.h"

#include <cstdint>
#include <string>
#include <vector>

// A console in memory, for tests: cells, cursor and shape readable, keys and
// mouse events fed from a script, beeps counted. When the key script has run
// out, readKey writes "memory console: out of keys" to the standard error
// stream and aborts, so that a test never hangs.
class MemoryConsole : public Console {
public:
    explicit MemoryConsole(int adapterKind = 1);
    uint8_t* cells() override;
    void setCursor(int row, int col) override;
    void getCursor(int& row, int& col) override;
    void setShape(int start, int end) override;
    void getShape(int& start, int& end) override;
    void scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) override;
    int adapterKind() override;
    int readKey() override;
    bool keyWaiting() override;
    int mouseReset() override;
    MouseState mouseStatus() override;
    void mouseSetPosition(int x, int y) override;
    int mousePresses(int button, int& x, int& y) override;
    void beep() override;
    void show() override;
    void close() override;

    // Script: raw codes as readKey returns them (an extended key is 0 then
    // its scan code), or text typed one character at a time.
    void pushCodes(const std::vector<int>& codes);
    void pushText(const std::string& text);
    void pushExtended(int scanCode); // 0, scanCode
    // The mouse: with a mouse present, each event is taken by the next
    // mouseStatus or mousePresses call after the keys pushed before it.
    // A pushed event is where the real mouse is and which buttons are down;
    // it replaces the pointer set by mouseSetPosition only when the mouse is
    // at another cell than in the event before it (as on a terminal).
    void setMousePresent(bool present);
    void pushMouse(int row, int col, int buttons);
    // Steps of the wheel (below 0 up), taken as a mouse event is.
    void pushWheel(int steps);
    // For programs that poll keyWaiting between mouse readings: each event is
    // taken by a keyWaiting call that finds no key, and the readings only
    // look. A poll that finds neither a key nor an event writes "memory
    // console: out of keys" to the standard error stream and aborts.
    void setMouseTakenByPolls(bool on);
    size_t keysLeft() const;

    // Inspection.
    uint8_t charAt(int row, int col) const;
    uint8_t attrAt(int row, int col) const;
    std::string rowText(int row) const; // the 80 characters of a row
    std::string text(int row, int col, int count) const;
    int cursorRow() const;
    int cursorCol() const;
    int shapeStart() const;
    int shapeEnd() const;
    int beeps() const;
    int shows() const;
    bool closed() const;

private:
    void takeMouseEvent();
    uint8_t cells_[kCellBytes];
    int kind_;
    int row_ = 0, col_ = 0, start_ = 6, end_ = 7;
    std::vector<int> keys_;
    size_t next_ = 0;
    struct MouseEvent {
        size_t afterKeys;
        int row, col, buttons;
        int wheel = 0;
    };
    std::vector<MouseEvent> mouse_;
    bool mousePresent_ = false, mouseByPolls_ = false;
    MouseState mouseNow_;
    int realX_ = -1, realY_ = -1; // the cell of the last event, in pixel units
    int leftPresses_ = 0, rightPresses_ = 0;
    int beeps_ = 0, shows_ = 0;
    bool closed_ = false;
};
