// Random bytes from the system's source, for names that must not be guessed or repeated.
#include "platform/files.h"

#include <sys/random.h>

#include <cerrno>

int plRandomBytes(unsigned char* out, size_t count) {
    while (count > 0) {
        ssize_t n = getrandom(out, count, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        out += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}
