// Whole-file saves: the owning stream, self-removing temporary files, the one save path with its
// syncs, directory locks.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Puts what the file holds on the disk; 0, or -1 when the sync failed.
int syncDescriptor(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR) return -1;
    }
    return 0;
}

// Syncs the directory that holds `hostPath`, so that a rename into it lasts. A
// file system that cannot sync directories (EINVAL) has nothing to do.
int syncDirectoryOf(const std::string& hostPath) {
    std::string dir = hostDirectory(hostPath);
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = syncDescriptor(fd) == 0 || errno == EINVAL ? 0 : -1;
    close(fd);
    return result;
}

// Syncs the directories of both names of a rename (once when they are the same).
int syncDirectories(const std::string& fromHost, const std::string& toHost) {
    int result = syncDirectoryOf(toHost);
    if (hostDirectory(fromHost) != hostDirectory(toHost) && syncDirectoryOf(fromHost) != 0)
        result = -1;
    return result;
}

// Syncs and closes a file that was written, when nothing failed before; false when
// anything failed.
bool syncAndClose(FILE* stream, bool failed) {
    failed = fflush(stream) != 0 || failed;
    failed = ferror(stream) != 0 || failed;
    failed = failed || syncDescriptor(fileno(stream)) != 0;
    failed = fclose(stream) != 0 || failed;
    return !failed;
}

// Syncs a closed file by its host path; 0, or -1 when it cannot be opened or synced.
int syncClosedFile(const std::string& hostPath) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = syncDescriptor(fd);
    close(fd);
    return result;
}

bool isDirectory(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

// Writes the content, syncs and closes the temporary file; false when anything failed.
bool writeTemp(PlTempFile& temp, const PlWriter& write) {
    bool written = syncAndClose(temp.stream, write(temp.stream) != 0);
    temp.stream = nullptr;
    return written;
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

// Old file to the backup, the temporary file into place; everything put back when a rename
// fails. False also when the directory cannot be synced afterwards (the new file is in place).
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
    return syncDirectories(r.backup, placed) == 0;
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
    bool failed = !syncAndClose(temp.stream, false);
    temp.stream = nullptr;
    std::string target = plHostPath(dosName);
    if (!failed) failed = rename(temp.hostPath.c_str(), target.c_str()) != 0;
    if (failed) {
        plDiscardTemp(temp);
        return -1;
    }
    temp.hostPath.clear();
    return syncDirectoryOf(target);
}

void plDiscardTemp(PlTempFile& temp) {
    if (temp.stream) fclose(temp.stream);
    temp.stream = nullptr;
    if (!temp.hostPath.empty()) unlink(temp.hostPath.c_str());
    temp.hostPath.clear();
}

PlSaveResult plSaveFile(const std::string& dosName, const PlWriter& write) {
    if (isDirectory(plHostPath(dosName))) return PL_SAVE_CANT_CREATE;
    PlTempFile temp;
    if (plCreateTemp(dosName, temp) != 0) return PL_SAVE_CANT_CREATE;
    if (write(temp.stream) != 0) return PL_SAVE_FAILED;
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

std::string plNewHostPath(const std::string& toDos) {
    return hostDirectory(plHostPath(toDos)) + plLastComponent(toDos);
}

int plReplaceFile(const std::string& fromDos, const std::string& toDos) {
    std::string from = plHostPath(fromDos);
    std::string matched = plHostPath(toDos);
    std::string exact = plNewHostPath(toDos);
    if (syncClosedFile(from) != 0) return -1;
    if (rename(from.c_str(), exact.c_str()) != 0) return -1;
    struct stat st;
    if (matched != exact && stat(matched.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(matched.c_str());
    return syncDirectories(from, exact);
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
