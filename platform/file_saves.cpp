// Whole-file saves: the owning stream, self-removing temporary files, the one save path, directory
// locks.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isDirectory(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

// Writes the content and closes the temporary file; false when anything failed.
bool writeTemp(PlTempFile& temp, const PlWriter& write) {
    bool failed = write(temp.stream) != 0;
    failed = fflush(temp.stream) != 0 || failed;
    failed = ferror(temp.stream) != 0 || failed;
    failed = fclose(temp.stream) != 0 || failed;
    temp.stream = nullptr;
    return !failed;
}

// The host paths of one save with a backup. Names are resolved when they are
// used, so that a file made anew gets the name as given.
struct Rotation {
    std::string target;      // the previous file
    std::string olderBackup; // the backup before the save
    std::string parked;      // where it waits meanwhile; empty when there was none
    std::string backup;      // the previous file's new name
};

// Moves an older backup aside (beside the temporary file), so that it can be put back.
bool park(Rotation& r, const std::string& tempPath) {
    if (!exists(r.olderBackup)) return true;
    std::string parked = tempPath + "-bak";
    if (rename(r.olderBackup.c_str(), parked.c_str()) != 0) return false;
    r.parked = parked;
    return true;
}

void unpark(const Rotation& r) {
    if (!r.parked.empty()) rename(r.parked.c_str(), r.olderBackup.c_str());
}

// Old file to the backup, the temporary file into place; everything put back on failure.
bool rotate(PlTempFile& temp, const std::string& dosName, const std::string& backupDos,
            Rotation& r) {
    if (!park(r, temp.hostPath)) return false;
    r.backup = plHostPath(backupDos);
    bool hadTarget = exists(r.target);
    if (hadTarget && rename(r.target.c_str(), r.backup.c_str()) != 0) {
        unpark(r);
        return false;
    }
    std::string placed = plHostPath(dosName); // a new file gets the name as given
    if (rename(temp.hostPath.c_str(), placed.c_str()) != 0) {
        if (hadTarget) rename(r.backup.c_str(), r.target.c_str());
        unpark(r);
        return false;
    }
    temp.hostPath.clear();
    if (!r.parked.empty()) unlink(r.parked.c_str());
    return true;
}

} // namespace

PlFile& PlFile::operator=(PlFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = other.release();
    }
    return *this;
}

FILE* PlFile::release() {
    FILE* file = file_;
    file_ = nullptr;
    return file;
}

int PlFile::close() {
    FILE* file = release();
    return file && fclose(file) != 0 ? -1 : 0;
}

PlTempFile::~PlTempFile() {
    plDiscardTemp(*this);
}

PlSaveResult plSaveFile(const std::string& dosName, const PlWriter& write) {
    if (isDirectory(plHostPath(dosName))) return PL_SAVE_CANT_CREATE;
    PlTempFile temp;
    if (plCreateTemp(dosName, temp) != 0) return PL_SAVE_CANT_CREATE;
    if (write(temp.stream) != 0 || fflush(temp.stream) != 0) return PL_SAVE_FAILED;
    return plCommitTemp(temp, dosName) == 0 ? PL_SAVED : PL_SAVE_FAILED;
}

PlSaveResult plSaveFileWithBackup(const std::string& dosName, const std::string& backupDos,
                                  const PlWriter& write) {
    Rotation r{plHostPath(dosName), plHostPath(backupDos), "", ""};
    if (isDirectory(r.target) || isDirectory(r.olderBackup)) return PL_SAVE_CANT_CREATE;
    PlTempFile temp;
    if (plCreateTemp(dosName, temp) != 0) return PL_SAVE_CANT_CREATE;
    if (!writeTemp(temp, write)) return PL_SAVE_FAILED;
    return rotate(temp, dosName, backupDos, r) ? PL_SAVED : PL_SAVE_FAILED;
}

int plReplaceFile(const std::string& fromDos, const std::string& toDos) {
    std::string matched = plHostPath(toDos);
    size_t slash = matched.rfind('/');
    std::string exact = matched.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                        plLastComponent(toDos);
    if (rename(plHostPath(fromDos).c_str(), exact.c_str()) != 0) return -1;
    struct stat st;
    if (matched != exact && stat(matched.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(matched.c_str());
    return 0;
}

PlDirectoryLock::~PlDirectoryLock() {
    if (fd >= 0) close(fd); // closing the last descriptor releases the lock
}

int plLockDirectory(const std::string& dosDir, PlDirectoryLock& lock) {
    int fd = open(plHostPath(dosDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        close(fd);
        return -1;
    }
    if (lock.fd >= 0) close(lock.fd);
    lock.fd = fd;
    return 0;
}
