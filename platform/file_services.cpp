// File services on DOS names: open, create, delete, rename, text reads.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
