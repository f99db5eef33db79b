// The terminal console: keys, mouse reports and resizes from the terminal's input.
#include "console/terminal_internal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Calls of keyWaiting that found nothing before it starts to wait a little
// on each call, so that a program polling for input does not spin.
constexpr int kBusyPolls = 100;
constexpr int kIdleWaitMs = 10;

} // namespace

// Reads what the terminal has sent within `timeoutMs` (-1: wait for it);
// false when nothing came (or a signal came first). When the terminal has
// gone away (end of input or a read error), the display is closed and the
// program ends with status 1: a key read has no result for "no more keys",
// and every key loop of the layers above (menus, prompts, editors, the
// painter, the run-time library) would need one. It is the process's own
// terminal, so there is no one left to ask.
bool TerminalConsole::fillInput(int timeoutMs) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        pending_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    close();
    std::fprintf(stderr, "%s: the terminal has gone away\n", program_invocation_short_name);
    std::exit(1);
}

// Turns the bytes read into keys and mouse events; a sequence cut short is
// given the Esc delay to complete.
void TerminalConsole::decodePending() {
    while (!pending_.empty()) {
        ConInput in = conDecodeInput(pending_, false);
        if (in.kind == ConInput::Incomplete) {
            if (fillInput(escDelay_)) continue;
            in = conDecodeInput(pending_, true);
        }
        takeEvent(in);
        pending_.erase(0, in.length > 0 ? static_cast<size_t>(in.length) : 1);
    }
}

void TerminalConsole::takeEvent(const ConInput& in) {
    if (in.kind == ConInput::Key) {
        for (int i = 0; i < in.count; ++i) keys_.push_back(in.codes[i]);
    } else if (in.kind == ConInput::Mouse) {
        takeMouse(in);
    }
}

// A terminal cannot move the real pointer, so the program's pointer is a
// virtual one: a report replaces it only when the real mouse has moved to
// another cell since its previous report, so that a click or a release
// where the mouse stands does not undo where the program put the pointer.
void TerminalConsole::takeMouse(const ConInput& in) {
    if (in.wheel != 0) {
        mouse_.wheel += in.wheel;
        return;
    }
    if (in.col * 8 != reportX_ || in.row * 8 != reportY_) {
        reportX_ = in.col * 8;
        reportY_ = in.row * 8;
        mouse_.x = reportX_;
        mouse_.y = reportY_;
    }
    int index = in.button == 0 ? 0 : in.button == 2 ? 1 : -1;
    if (in.press && index >= 0) {
        mouse_.buttons |= 1 << index;
        ++presses_[index];
        pressX_[index] = mouse_.x;
        pressY_[index] = mouse_.y;
    } else if (!in.press && !in.motion) {
        mouse_.buttons &= index >= 0 ? ~(1 << index) : 0;
    }
}

// A resize, or a continue after a stop: the whole screen is drawn again, at the
// terminal's size. After a stop nothing is known of what the terminal shows.
void TerminalConsole::handleResize() {
    conResizePending = 0;
    if (conContinued) {
        conContinued = 0;
        shown_.styleKnown = false;
        shown_.cursorShown = -1;
    }
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        shown_.rows = ws.ws_row;
        shown_.cols = ws.ws_col;
        prepareLeaving();
    }
    redrawAll();
}

int TerminalConsole::readKey() {
    show();
    while (keys_.empty()) {
        if (conResizePending || conContinued) handleResize();
        if (fillInput(-1)) decodePending();
    }
    int code = keys_.front();
    keys_.pop_front();
    return code;
}

bool TerminalConsole::keyWaiting() {
    show();
    if (keys_.empty() && fillInput(idlePolls_ >= kBusyPolls ? kIdleWaitMs : 0)) decodePending();
    if (conResizePending || conContinued) handleResize();
    idlePolls_ = keys_.empty() ? idlePolls_ + 1 : 0;
    return !keys_.empty();
}

int TerminalConsole::mouseReset() {
    presses_[0] = presses_[1] = 0;
    mouse_.buttons = 0;
    mouseWanted_ = isatty(STDIN_FILENO) && conReadTerminfo().mouse;
    if (mouseWanted_ && open_) setMouseReporting(true);
    return mouseWanted_ ? 2 : 0;
}

MouseState TerminalConsole::mouseStatus() {
    open();
    if (fillInput(0)) decodePending();
    MouseState now = mouse_;
    mouse_.wheel = 0;
    return now;
}

void TerminalConsole::mouseSetPosition(int x, int y) {
    mouse_.x = x;
    mouse_.y = y;
}

int TerminalConsole::mousePresses(int button, int& x, int& y) {
    open();
    if (fillInput(0)) decodePending();
    int index = button == 1 ? 1 : 0;
    int count = presses_[index];
    presses_[index] = 0;
    x = pressX_[index];
    y = pressY_[index];
    return count;
}
