// Whole-file saves: the owning stream, temporary files that remove themselves, the one save path.
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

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

// Where a backup waits while the new file is put in place.
struct Rotation {
    std::string target, backup, parked; // host paths; parked empty when there was no backup
};

// Moves an older backup aside (beside the temporary file), so that it can be put back.
bool park(Rotation& r, const std::string& tempPath) {
    if (!exists(r.backup)) return true;
    std::string parked = tempPath + "-bak";
    if (rename(r.backup.c_str(), parked.c_str()) != 0) return false;
    r.parked = parked;
    return true;
}

void unpark(const Rotation& r) {
    if (!r.parked.empty()) rename(r.parked.c_str(), r.backup.c_str());
}

// Old file to the backup, the temporary file into place; everything put back on failure.
bool rotate(PlTempFile& temp, const std::string& dosName, Rotation& r) {
    if (!park(r, temp.hostPath)) return false;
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
    Rotation r{plHostPath(dosName), plHostPath(backupDos), ""};
    if (isDirectory(r.target) || isDirectory(r.backup)) return PL_SAVE_CANT_CREATE;
    PlTempFile temp;
    if (plCreateTemp(dosName, temp) != 0) return PL_SAVE_CANT_CREATE;
    if (!writeTemp(temp, write)) return PL_SAVE_FAILED;
    return rotate(temp, dosName, r) ? PL_SAVED : PL_SAVE_FAILED;
}
