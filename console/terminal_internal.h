// The terminal console: the cell memory shown on a terminal described by terminfo (ncursesw).
#pragma once

#include "console/draw.h"
#include "console/terminal.h"

#include <termios.h>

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
    // Gives the terminal back at once, without drawing what changed since
    // the last update.
    void restore();
    // The signal handlers' part: only calls that are safe in a handler. A
    // fatal signal also gives back standard error with the messages held;
    // a stop keeps them held for the continued program.
    void leaveFromSignal(bool fatal);
    // After a stop: the program's terminal modes again; the input loop then
    // redraws the whole screen.
    void reenterFromSignal();

private:
    // terminal.cpp: taking over the terminal, drawing, giving it back.
    void open();
    void enterRawMode();
    void prepareLeaving();
    const ConTermFrame& frame();
    void redrawAll();
    void send(const std::string& bytes);
    void writeHeldStderr();
    void setMouseReporting(bool on);
    void holdStderr();
    void releaseStderr();
    // input.cpp: keys and mouse reports.
    bool fillInput(int timeoutMs);
    void decodePending();
    void takeEvent(const ConInput& in);
    void takeMouse(const ConInput& in);
    void handleResize();

    uint8_t cells_[kCellBytes];
    int row_ = 0, col_ = 0, start_ = 6, end_ = 7;
    bool open_ = false;
    ConTermCaps caps_;
    ConTermState shown_; // what the terminal shows
    ConTermFrame frame_; // the cells as they are to be shown
    struct termios saved_ = {};
    struct termios raw_ = {};
    std::string leave_; // what gives the terminal back
    std::string enter_; // what takes it over again after a stop
    int colours_ = 0;   // 0 monochrome, 8 or 16
    bool utf8_ = true;
    int escDelay_ = 25;
    int heldStderr_ = -1; // the real standard error while the display is up
    std::FILE* held_ = nullptr;
    int heldFd_ = -1; // held_'s descriptor, for the signal handlers
    std::string pending_;
    std::deque<int> keys_;
    int idlePolls_ = 0;
    bool mouseWanted_ = false, mouseOn_ = false;
    MouseState mouse_;                // the pointer the program reads (it may set it)
    int reportX_ = -1, reportY_ = -1; // where the real mouse was last reported
    int presses_[2] = {0, 0};
    int pressX_[2] = {0, 0}, pressY_[2] = {0, 0};
};

// Set by the SIGWINCH handler; the input loop redraws on it.
extern volatile std::sig_atomic_t conResizePending;
// Set by the SIGCONT handler: the terminal's state is not known, and the
// input loop redraws everything.
extern volatile std::sig_atomic_t conContinued;

// What the terminal description says, read without taking over the terminal
// (detect.cpp).
struct ConTerminfo {
    bool found = false; // a description for TERM exists
    int colours = 0;
    bool mouse = false; // the terminal reports mouse events
};
ConTerminfo conReadTerminfo();

// The terminal description for drawing (terminfo.cpp). conLoadTerminfo
// loads the one for TERM and keeps it; false when there is none, or when it
// cannot place the cursor or clear the screen.
bool conLoadTerminfo();
// What output processing does to control characters on the terminal.
struct ConOutputModes {
    bool lfToCrLf = false; // a line feed is sent as CR LF
    bool crToLf = false;   // a carriage return is sent as a line feed
};
ConTermCaps conTerminfoCaps(const ConOutputModes& modes);
// A capability without parameters as sent; empty when the terminal lacks it.
std::string conTerminfoString(const char* name);
// A number of the description (-1 or -2 when it has none).
int conTerminfoNumber(const char* name);
// 16, 8, or 0 when the terminal cannot set the colours of ANSI numbers.
int conTerminfoColours();
