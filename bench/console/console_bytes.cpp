// Counts the bytes the terminal console sends to a pseudo-terminal: the
// first full frame, a change of one cell, and a cursor move alone.
#include "fs/fs.h"
#include "console/console.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kSteps[] = {"first full frame", "one-cell change, 0x4F", "one-cell change, 0x07",
                              "cursor move alone"};
constexpr int kStepCount = 4;

void drawFrame() {
    static const char* const items[] = {"^Edit Screen", "^Temp Fields", "^Add Fields",
                                        "^Generate",    "E^xit",        nullptr};
    FSdetect();
    FSscroll(0, 0, 24, 79, 0);
    FSsetattr(0x17, 0, 0, 80);
    for (int i = 0, column = 11; items[i]; ++i) {
        FSmenuitem(items[i], 0, static_cast<int16_t>(column), 0x17, 0x1E);
        column += static_cast<int>(std::strlen(items[i])) - 1 + 3;
    }
    FSopenwin(5, 10, 15, 69, 1, 0x1F);
    for (int r = 6; r < 15; ++r) FSprint("Some text inside the window, row by row.", 0x07, r, 12);
    FSprint("A status line at the bottom of the screen", 0x70, 24, 0);
    FScursor(20, 10);
}

// The program on the pseudo-terminal: one step, then a byte to `done`, then
// wait for a byte on `go`.
[[noreturn]] void child(int done, int go) {
    void (*steps[kStepCount])() = {
        [] { drawFrame(); },
        [] { FSprint("X", 0x4F, 12, 40); },
        [] { FSprint("Y", 0x07, 18, 50); },
        [] { FScursor(21, 15); },
    };
    for (auto step : steps) {
        step();
        conConsole().show();
        char c = 's';
        if (write(done, &c, 1) != 1 || read(go, &c, 1) != 1) _exit(2);
    }
    FSend();
    _exit(0);
}

bool dumping = false;

// Shows the bytes sent, escapes and controls made visible.
void dump(const char* bytes, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B)
            std::fputs("\\e", stderr);
        else if (c < 0x20 || c == 0x7F)
            std::fprintf(stderr, "\\x%02x", c);
        else
            std::fputc(c, stderr);
    }
}

// Reads what the terminal has been sent until it has been quiet for a while.
long drain(int master, int quietMs) {
    long total = 0;
    char buffer[8192];
    struct pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, quietMs) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (dumping) dump(buffer, n);
        total += n;
    }
    return total;
}

// Counts the bytes of each step until the program says it is done with it.
bool measure(int master, int done, int go, long* bytes) {
    for (int step = 0; step < kStepCount; ++step) {
        struct pollfd p[2] = {{master, POLLIN, 0}, {done, POLLIN, 0}};
        for (;;) {
            if (poll(p, 2, -1) < 0) return false;
            if (p[0].revents & POLLIN) bytes[step] += drain(master, 0);
            if (p[1].revents & POLLIN) break;
        }
        char c;
        if (read(done, &c, 1) != 1) return false;
        bytes[step] += drain(master, 100);
        if (dumping) std::fprintf(stderr, "\n-- end of %s\n", kSteps[step]);
        if (write(go, &c, 1) != 1) return false;
    }
    return true;
}

} // namespace

// With --dump, the bytes of each step are written to the standard error stream.
int main(int argc, char** argv) {
    dumping = argc > 1 && std::strcmp(argv[1], "--dump") == 0;
    int done[2], go[2];
    if (pipe(done) != 0 || pipe(go) != 0) return 1;
    setenv("TERM", std::getenv("BENCH_TERM") ? std::getenv("BENCH_TERM") : "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    int master = -1;
    struct winsize ws = {25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return 1;
    if (pid == 0) child(done[1], go[0]);
    long bytes[kStepCount] = {};
    if (!measure(master, done[0], go[1], bytes)) return 1;
    drain(master, 100);
    waitpid(pid, nullptr, 0);
    std::printf("terminal %s, 80 x 25\n", std::getenv("TERM"));
    for (int step = 0; step < kStepCount; ++step) {
        std::printf("%-22s %6ld bytes\n", kSteps[step], bytes[step]);
    }
    for (int step = 1; step <= 2; ++step) {
        std::printf("goal for %s, at most 24 bytes: %s\n", kSteps[step],
                    bytes[step] <= 24 ? "met" : "missed");
    }
    return 0;
}
