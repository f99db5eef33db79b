// File services on DOS names: open, create, delete, rename, whole-file saves, text reads.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The directory part of a host path, "" for the current directory.
std::string hostDirectory(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
}

// Mode for a new file: the target's mode when it exists, else 0666 less the umask.
mode_t newFileMode(const std::string& targetHost) {
    struct stat st;
    if (stat(targetHost.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

// Only ordinary files are opened. A directory of the same name reads as nothing
// on Linux, where DOS refused to open it; a device such as /dev/zero never ends,
// and the open of a FIFO without a writer would wait for ever: the open does not
// wait, and the kind of file is checked on what was opened.
FILE* plOpenRead(const std::string& dosName) {
    int fd = open(plHostPath(dosName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    bool ordinary = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int flags = ordinary ? fcntl(fd, F_GETFL) : -1;
    FILE* file = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

FILE* plCreate(const std::string& dosName) {
    return fopen(plHostPath(dosName).c_str(), "wb");
}

int plRemove(const std::string& dosName) {
    return unlink(plHostPath(dosName).c_str()) == 0 ? 0 : -1;
}

int plRename(const std::string& fromDos, const std::string& toDos) {
    std::string from = plHostPath(fromDos);
    std::string to = plHostPath(toDos);
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

bool plFileExists(const std::string& dosName) {
    struct stat st;
    return stat(plHostPath(dosName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool plIsSameFile(FILE* open, const std::string& dosName) {
    struct stat opened, named;
    if (!open || fstat(fileno(open), &opened) != 0) return false;
    if (stat(plHostPath(dosName).c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int plCreateTemp(const std::string& dosName, PlTempFile& temp) {
    std::string target = plHostPath(dosName);
    std::string pattern = hostDirectory(target) + ".zkt-save-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) return -1;
    fchmod(fd, newFileMode(target));
    temp.stream = fdopen(fd, "wb");
    temp.hostPath = pattern;
    if (!temp.stream) {
        close(fd);
        plDiscardTemp(temp);
        return -1;
    }
    return 0;
}

int plCommitTemp(PlTempFile& temp, const std::string& dosName) {
    if (!temp.stream) return -1;
    bool failed = ferror(temp.stream) != 0;
    failed = (fclose(temp.stream) != 0) || failed;
    temp.stream = nullptr;
    if (!failed) failed = rename(temp.hostPath.c_str(), plHostPath(dosName).c_str()) != 0;
    if (failed) {
        plDiscardTemp(temp);
        return -1;
    }
    temp.hostPath.clear();
    return 0;
}

void plDiscardTemp(PlTempFile& temp) {
    if (temp.stream) fclose(temp.stream);
    temp.stream = nullptr;
    if (!temp.hostPath.empty()) unlink(temp.hostPath.c_str());
    temp.hostPath.clear();
}

bool plIsTerminal(FILE* stream) {
    return stream && isatty(fileno(stream));
}

int plGetTextChar(FILE* f) {
    int c = getc(f);
    if (c != '\r') return c;
    int next = getc(f);
    if (next == '\n') return '\n';
    if (next != EOF) ungetc(next, f);
    return '\r';
}
