// fsdemo's watch on its signal handlers: the stdio calls that are not safe in a
// handler are wrapped, and a call made while SIGTERM is blocked (inside the
// handler for it) is written to the file named by FSDEMO_UNSAFE_LOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void noteIfInHandler(const char* name) {
    sigset_t mask;
    const char* log = std::getenv("FSDEMO_UNSAFE_LOG");
    if (!log || sigprocmask(SIG_BLOCK, nullptr, &mask) != 0 || !sigismember(&mask, SIGTERM)) return;
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    ssize_t n = write(fd, name, std::strlen(name));
    n = write(fd, "\n", 1);
    (void)n;
    close(fd);
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fflush(FILE* f) {
    noteIfInHandler("fflush");
    return real<int (*)(FILE*)>("fflush")(f);
}

extern "C" int fclose(FILE* f) {
    noteIfInHandler("fclose");
    return real<int (*)(FILE*)>("fclose")(f);
}

extern "C" size_t fread(void* buffer, size_t size, size_t count, FILE* f) {
    noteIfInHandler("fread");
    return real<size_t (*)(void*, size_t, size_t, FILE*)>("fread")(buffer, size, count, f);
}

extern "C" void rewind(FILE* f) {
    noteIfInHandler("rewind");
    real<void (*)(FILE*)>("rewind")(f);
}
