// Port layer, files and program start: DOS names, file services, whole-file saves, PATH and runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// DOS names and file services (file_*.cpp)
//
// The tools speak in DOS names: `\` and `/` both separate directories and
// names do not tell upper from lower case. Every open, create, rename and
// delete of the tools goes through these functions.
// ---------------------------------------------------------------------------

// True for the characters that separate directories in a DOS name (`\` and `/`).
bool plIsSeparator(char c);

// The text after the last `\` or `/` of a name, or the whole name.
std::string plLastComponent(const std::string& name);

// The host path for an existing file or directory: `\` becomes `/` and each
// component is looked up case-insensitively (the component as given when it
// exists, else the first directory entry in byte order that matches it
// without regard to ASCII case). When nothing matches, the result is the
// name with its separators converted and the matched prefix resolved.
std::string plHostPath(const std::string& dosName);

// Opens an existing file for reading (binary; callers handle CR LF).
FILE* plOpenRead(const std::string& dosName);

// Creates a file for writing, truncating it. An existing file whose name
// matches without regard to case is replaced (it keeps its host name); a new
// file gets the name exactly as given. Null on failure.
FILE* plCreate(const std::string& dosName);

// Deletes a file; 0, or -1 when it does not exist or cannot be deleted.
int plRemove(const std::string& dosName);

// Renames a file; the target is replaced when it exists (matched without
// regard to case). 0, or -1 on failure.
int plRename(const std::string& fromDos, const std::string& toDos);

// True when the name resolves to an existing ordinary file.
bool plFileExists(const std::string& dosName);

// True when `dosName` names the very file that `open` has open (the same file
// under any name or link); false when either cannot be looked at.
bool plIsSameFile(FILE* open, const std::string& dosName);

// True when the stream is a terminal.
bool plIsTerminal(FILE* stream);

// An open stream that is closed when its owner goes out of scope. It moves
// and never copies, so a stream is closed exactly once.
class PlFile {
public:
    PlFile() = default;
    explicit PlFile(FILE* file) : file_(file) {}
    PlFile(PlFile&& other) noexcept : file_(other.release()) {}
    PlFile& operator=(PlFile&& other) noexcept;
    PlFile(const PlFile&) = delete;
    PlFile& operator=(const PlFile&) = delete;
    ~PlFile() { close(); }
    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Gives the stream up without closing it.
    FILE* release();
    // Closes now: 0, or -1 when the close failed (0 when nothing is open).
    int close();

private:
    FILE* file_ = nullptr;
};

// A temporary file beside `dosName`, for saving a file whole: write to the
// stream, then plCommitTemp syncs it to the disk, closes it, renames it over
// `dosName` and syncs the directory, so that the save outlasts a crash. When
// a write, the sync, the close or the rename fails, and whenever a PlTempFile
// that was not committed goes out of scope, the temporary file is removed and
// the old file stays as it was. When only the directory's sync fails, the
// result is -1 with the new file (synced itself) already in place.
struct PlTempFile {
    FILE* stream = nullptr;
    std::string hostPath;
    PlTempFile() = default;
    PlTempFile(const PlTempFile&) = delete;
    PlTempFile& operator=(const PlTempFile&) = delete;
    ~PlTempFile();
};
int plCreateTemp(const std::string& dosName, PlTempFile& temp);
int plCommitTemp(PlTempFile& temp, const std::string& dosName);
void plDiscardTemp(PlTempFile& temp);

// The one save path of the tools (designs, screens, generated sources):
// `write` puts the whole content on the stream of a temporary file beside
// `dosName` and returns 0 or -1. Only when it succeeded, and with it every
// byte, the flush, the sync to the disk and the close, is the temporary file
// renamed over `dosName` in one step; then the directory is synced, so that
// a crash right after the save finds the new file whole. A directory in the
// place of the file is refused.
enum PlSaveResult : int {
    PL_SAVED = 0,
    PL_SAVE_CANT_CREATE = -1, // no temporary file, or a directory in the way; nothing written
    PL_SAVE_FAILED = -2,      // a write, the flush, a sync, the close or the rename failed
};
using PlWriter = std::function<int(FILE*)>;
// On failure the previous file is as it was and no temporary file is left;
// only when the directory's sync after the rename fails is the new file in place.
PlSaveResult plSaveFile(const std::string& dosName, const PlWriter& write);
// The same, keeping the previous file as `backupDos` (an older backup is
// replaced). The renames happen only after the new content is complete; if
// putting the new file in place fails, the previous file and the older
// backup are put back (when only the directory's sync fails, the new file and
// the backup stay). A directory in the place of either name is refused.
PlSaveResult plSaveFileWithBackup(const std::string& dosName, const std::string& backupDos,
                                  const PlWriter& write);

// Renames `fromDos` (a file written and closed) to `toDos`, the new name's
// last component exactly as given, replacing a file of that name in one step;
// an ordinary file whose name matches only without regard to case is removed
// afterwards, so that there are never two. The file is synced to the disk
// before the rename and the directories after it. 0, or -1 with both files as
// they were (also when the file's sync fails); -1 with the file renamed when
// only a directory's sync fails.
int plReplaceFile(const std::string& fromDos, const std::string& toDos);
// The host path that plReplaceFile gives the file it puts in place as `toDos`:
// the directories resolved, the last component exactly as given.
std::string plNewHostPath(const std::string& toDos);

// ---------------------------------------------------------------------------
// Outputs and inputs a user names (file_outputs.cpp)
// ---------------------------------------------------------------------------

// The host path an output named `dosName` goes to: symbolic links followed
// to what they finally name (also when that does not exist yet).
std::string plOutputPath(const std::string& dosName);

// What is at a host path (links followed): nothing, an ordinary file, a
// directory, or a stream (a FIFO, a device, a socket).
enum class PlOutputKind { None, Regular, Directory, Stream };
PlOutputKind plOutputKind(const std::string& hostPath);

// True when two host paths name the same existing file.
bool plSameFileAt(const std::string& hostA, const std::string& hostB);

// Writes an output at `hostPath` (from plOutputPath). A stream is opened as
// it is (never created or truncated) and written in place; an ordinary or
// new file is saved whole through a temporary file beside it, as plSaveFile
// does, and that temporary file is removed also when SIGINT, SIGTERM or
// SIGHUP ends the program meanwhile. A directory is refused. On failure
// `error` holds the errno of what failed (0 when none was set).
PlSaveResult plWriteOutput(const std::string& hostPath, const PlWriter& write, int& error);

// Makes a write beyond the file size limit fail (EFBIG) instead of ending
// the program with SIGXFSZ.
void plIgnoreFileSizeLimit();

// The system's text for an errno value; empty for 0.
std::string plErrorText(int error);

// Opens an input for reading: an ordinary file as plOpenRead does, or any
// other readable stream (a FIFO, a device, /dev/stdin), waiting for a FIFO's
// writer. Null for a directory or what cannot be opened.
FILE* plOpenReadStream(const std::string& dosName);

// An exclusive lock on a directory, held until the lock goes out of scope.
// A program that asks for the lock of a directory held by another waits for
// its turn.
class PlDirectoryLock {
public:
    PlDirectoryLock() = default;
    PlDirectoryLock(const PlDirectoryLock&) = delete;
    PlDirectoryLock& operator=(const PlDirectoryLock&) = delete;
    ~PlDirectoryLock();
    int fd = -1;
};
// Waits for and takes the lock of a directory; 0, or -1 when the directory
// cannot be opened or locked (the caller then goes on without the lock).
int plLockDirectory(const std::string& dosDir, PlDirectoryLock& lock);

// Reads one character of a text stream: a CR LF pair reads as one '\n'.
// Returns EOF at the end of the file or on a read error.
int plGetTextChar(FILE* f);

// Expands every argument holding `*` or `?` into the ordinary files that
// match it (DOS matching: case-insensitive, `*` any run, `?` one character),
// each with the pattern's directory part in front, in byte order of the
// names. A pattern that matches nothing is dropped; other arguments stay.
void expandWildcards(std::vector<std::string>& args);

// True when `name` matches the DOS wildcard pattern (case-insensitive).
bool plWildcardMatch(const std::string& pattern, const std::string& name);

// The base name of a file argument: cut at its last `.` and upper-cased,
// unless there is no `.`, the character before it is also `.`, or the
// character after it is a separator; then the argument unchanged.
std::string stripExtension(const std::string& argument);

// ASCII upper case of a text (bytes of 128 and above unchanged).
std::string plUpper(const std::string& text);
// ASCII upper and lower case of one character; other bytes unchanged.
char plUpperChar(char c);
char plLowerChar(char c);
// True when two texts are equal without regard to ASCII case.
bool plSameNoCase(const std::string& a, const std::string& b);
// The blanks of source text and of numbers in files: space, tab, CR, LF, VT, FF.
bool plIsBlank(char c);

// ---------------------------------------------------------------------------
// Program start (proc_*.cpp)
// ---------------------------------------------------------------------------

// The first executable regular file named by one of `names` (tried in order
// in each directory) in the directories of PATH, in order. Names are matched
// exactly, or without regard to case when `anyCase` is set. An empty PATH
// entry is skipped. Empty result when nothing is found.
std::string plFindOnPath(const std::vector<std::string>& names, bool anyCase);

// The directory that holds the running executable, or empty.
std::string plSelfDir();

// As plFindOnPath, but the directory of the running executable is searched
// first, so that programs built or installed together find one another. The
// current directory is never searched.
std::string plFindProgram(const std::vector<std::string>& names, bool anyCase);

// True when `path` (a host path) names an executable regular file.
bool plIsProgram(const std::string& path);

// Runs `program` (a path) with `args` (args[0] is argument 0) and waits.
// Returns the low 8 bits of its exit status, or 255 when it cannot be
// started or dies by a signal.
int plRunWait(const std::string& program, const std::vector<std::string>& args);

// As plRunWait, with `extraEnv` ("NAME=value" texts) put into the program's
// environment, each replacing an inherited entry of its name. 0 with `status`
// as plRunWait gives it once the program ran; -1 when it could not be started
// at all (not found, not executable), with errno saying why.
int plRunProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv, int& status);

// Replaces the running program by `program` with `args`, environment
// unchanged. Returns only on failure (-1).
int plExecReplace(const std::string& program, const std::vector<std::string>& args);

// Waits until the socket `fd` can be read (or written, with `forWrite`) or
// has failed, at most `timeoutMs` milliseconds. 1 when it is ready, 0 when
// the time ran out, -1 when the wait itself failed.
int plWaitSocket(int fd, bool forWrite, int timeoutMs);

// Fills `out` with `count` bytes from the system's random source (which
// waits only until it is first seeded): 0, or -1 when it cannot be read.
int plRandomBytes(unsigned char* out, size_t count);
