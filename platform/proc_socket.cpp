// Waiting on a socket with a time limit, for the network clients of the library.
#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

int plWaitSocket(int fd, bool forWrite, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        struct pollfd p = {fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        int n = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (n > 0) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}
