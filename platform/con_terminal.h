// The terminal console: the cell memory shown on a terminal through ncursesw.
#pragma once

#include "platform/platform.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <string>

class TerminalConsole : public Console {
  public:
    TerminalConsole();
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

    bool isOpen() const { return open_; }

  private:
    // con_terminal.cpp: taking over the terminal, drawing, giving it back.
    void open();
    void setUpColours();
    void drawCell(int row, int col);
    void placeCursor();
    void redrawAll();
    void setMouseReporting(bool on);
    void holdStderr();
    void releaseStderr();
    // con_input.cpp: keys and mouse reports.
    bool fillInput(int timeoutMs);
    void decodePending();
    void takeEvent(const PlInput& in);
    void takeMouse(const PlInput& in);
    void handleResize();

    uint8_t cells_[kCellBytes];
    uint8_t shown_[kCellBytes];
    int row_ = 0, col_ = 0, start_ = 6, end_ = 7;
    bool open_ = false;
    void* screen_ = nullptr; // SCREEN*
    int colours_ = 0;        // 0 monochrome, 8 or 16
    bool utf8_ = true;
    int escDelay_ = 25;
    int heldStderr_ = -1; // the real standard error while the display is up
    std::FILE* held_ = nullptr;
    std::string pending_;
    std::deque<int> keys_;
    int idlePolls_ = 0;
    bool mouseWanted_ = false, mouseOn_ = false;
    MouseState mouse_;
    int presses_[2] = {0, 0};
    int pressX_[2] = {0, 0}, pressY_[2] = {0, 0};
};

// Set by the SIGWINCH handler; the input loop redraws on it.
extern volatile std::sig_atomic_t plResizePending;

// What the terminal description says, read without taking over the terminal
// (con_detect.cpp).
struct PlTerminfo {
    bool found = false; // a description for TERM exists
    int colours = 0;
    bool mouse = false; // the terminal reports mouse events
};
PlTerminfo plReadTerminfo();
