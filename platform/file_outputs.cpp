// Outputs a user names: streams written in place, files saved whole, links followed, the
// temporary file removed when the program is interrupted.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int kLongestLinkChain = 40;
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file a signal handler removes: a handler can reach nothing
// but a static, so the one save in progress is kept here.
char gInterruptedTemp[PATH_MAX];
volatile sig_atomic_t gTempArmed = 0;

extern "C" void removeTempAndDie(int signal) {
    if (gTempArmed) unlink(gInterruptedTemp);
    raise(signal); // the handler was reset to the default by SA_RESETHAND
}

// Removes `hostPath` if the program is ended by a signal while the object lives.
class InterruptCleanup {
public:
    explicit InterruptCleanup(const std::string& hostPath) {
        if (hostPath.size() >= sizeof gInterruptedTemp) return;
        std::memcpy(gInterruptedTemp, hostPath.c_str(), hostPath.size() + 1);
        gTempArmed = 1;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeTempAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // A signal the program was started to ignore stays ignored.
        for (size_t k = 0; k < sizeof kCleanupSignals / sizeof kCleanupSignals[0]; ++k)
            armed_[k] = sigaction(kCleanupSignals[k], nullptr, &old_[k]) == 0 &&
                        old_[k].sa_handler != SIG_IGN &&
                        sigaction(kCleanupSignals[k], &action, nullptr) == 0;
    }
    ~InterruptCleanup() {
        for (size_t k = 0; k < sizeof kCleanupSignals / sizeof kCleanupSignals[0]; ++k)
            if (armed_[k]) sigaction(kCleanupSignals[k], &old_[k], nullptr);
        gTempArmed = 0;
    }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    struct sigaction old_[3];
    bool armed_[3] = {false, false, false};
};

std::string directoryOf(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
}

// Writes a stream opened in place: a FIFO or a device, neither created nor truncated.
PlSaveResult writeStream(const std::string& hostPath, const PlWriter& write, int& error) {
    int fd = open(hostPath.c_str(), O_WRONLY | O_CLOEXEC);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        error = errno;
        if (fd >= 0) close(fd);
        return PL_SAVE_CANT_CREATE;
    }
    bool ok = write(out) == 0 && fflush(out) == 0;
    if (!ok) error = errno;
    if (fclose(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    return ok ? PL_SAVED : PL_SAVE_FAILED;
}

// Saves an ordinary file whole through a temporary file beside it.
PlSaveResult writeWhole(const std::string& hostPath, const PlWriter& write, int& error) {
    PlTempFile temp;
    if (plCreateTemp(hostPath, temp) != 0) {
        error = errno;
        return PL_SAVE_CANT_CREATE;
    }
    InterruptCleanup cleanup(temp.hostPath);
    if (write(temp.stream) != 0 || fflush(temp.stream) != 0) {
        error = errno;
        return PL_SAVE_FAILED; // the temporary file goes with `temp`
    }
    errno = 0;
    if (plCommitTemp(temp, hostPath) == 0) return PL_SAVED;
    error = errno;
    return PL_SAVE_FAILED;
}

} // namespace

std::string plOutputPath(const std::string& dosName) {
    std::string path = plHostPath(dosName);
    char target[PATH_MAX];
    for (int hops = 0; hops < kLongestLinkChain; ++hops) {
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0 || n == static_cast<ssize_t>(sizeof target)) break;
        std::string to(target, static_cast<size_t>(n));
        path = to[0] == '/' ? to : directoryOf(path) + to;
    }
    return path;
}

PlOutputKind plOutputKind(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return PlOutputKind::None;
    if (S_ISREG(st.st_mode)) return PlOutputKind::Regular;
    if (S_ISDIR(st.st_mode)) return PlOutputKind::Directory;
    return PlOutputKind::Stream;
}

bool plSameFileAt(const std::string& hostA, const std::string& hostB) {
    struct stat a, b;
    if (stat(hostA.c_str(), &a) != 0 || stat(hostB.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

PlSaveResult plWriteOutput(const std::string& hostPath, const PlWriter& write, int& error) {
    error = 0;
    PlOutputKind kind = plOutputKind(hostPath);
    if (kind == PlOutputKind::Directory) {
        error = EISDIR;
        return PL_SAVE_CANT_CREATE;
    }
    if (kind == PlOutputKind::Stream) return writeStream(hostPath, write, error);
    return writeWhole(hostPath, write, error);
}

void plIgnoreFileSizeLimit() {
    signal(SIGXFSZ, SIG_IGN);
}

std::string plErrorText(int error) {
    return error ? std::strerror(error) : "";
}

FILE* plOpenReadStream(const std::string& dosName) {
    std::string path = plHostPath(dosName);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    if (S_ISREG(st.st_mode)) return plOpenRead(dosName);
    return fopen(path.c_str(), "rbe");
}
