// Program start on Linux: PATH search, the own directory, run-and-wait and exec.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Finds programs on disk and starts them. plFindProgram looks in the directory of the running
// executable and then falls back to plFindOnPath; both hand one directory at a time to findInDir,
// which accepts a candidate only when plIsProgram does. The run functions search nothing
// themselves: they take a path, turn the arguments into a null-terminated pointer array with
// argvOf, and either spawn a child and wait for it or replace this process. A failed search is an
// empty string.
extern char** environ;

namespace {

// The entries of `dir` that match `name` without regard to case, in byte order.
std::vector<std::string> caseMatches(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent* entry = readdir(d)) {
        if (plSameNoCase(entry->d_name, name)) found.push_back(entry->d_name);
    }
    closedir(d);
    // readdir gives entries in no fixed order; sorting makes the choice between spellings such as
    // "Tool" and "tool" the same on every run.
    std::sort(found.begin(), found.end());
    return found;
}

// The program `name` in `dir`: the name as given first, then any spelling of it.
std::string findInDir(const std::string& dir, const std::string& name, bool anyCase) {
    std::string exact = dir + "/" + name;
    if (plIsProgram(exact)) return exact;
    if (!anyCase) return "";
    for (const std::string& entry : caseMatches(dir, name)) {
        std::string path = dir + "/" + entry;
        if (plIsProgram(path)) return path;
    }
    return "";
}

std::vector<std::string> pathDirectories() {
    std::vector<std::string> dirs;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    size_t start = 0;
    // With "/bin::/usr/bin" the pieces start at 0, 5 and 6; the one at 5 is empty and is skipped.
    // An unset PATH is taken as empty text and gives no directories.
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) dirs.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

// The pointers lead into the strings of `args`, so `args` must outlive the result and stay
// unmodified while it is used.
std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The environment of this program with `extra` ("NAME=value") put in: an extra
// entry replaces the inherited one of its name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string inherited = *entry;
        size_t equals = inherited.find('=');
        // The name keeps its '=', so an extra "PATH=x" replaces "PATH=..." but leaves "PATHS=..."
        // alone. An entry without '=' gets an empty name and is inherited as it is.
        std::string name = inherited.substr(0, equals == std::string::npos ? 0 : equals + 1);
        bool replaced = false;
        for (const std::string& e : extra)
            replaced = replaced || (!name.empty() && e.compare(0, name.size(), name) == 0);
        if (!replaced) env.push_back(inherited);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

} // namespace

std::string plFindOnPath(const std::vector<std::string>& names, bool anyCase) {
    // The directory counts before the name: a later name in an earlier directory wins over the
    // first name further on.
    for (const std::string& dir : pathDirectories()) {
        for (const std::string& name : names) {
            std::string found = findInDir(dir, name, anyCase);
            if (!found.empty()) return found;
        }
    }
    return "";
}

std::string plFindProgram(const std::vector<std::string>& names, bool anyCase) {
    std::string self = plSelfDir();
    for (const std::string& name : names) {
        std::string found = self.empty() ? "" : findInDir(self, name, anyCase);
        if (!found.empty()) return found;
    }
    return plFindOnPath(names, anyCase);
}

bool plIsProgram(const std::string& path) {
    struct stat st;
    // Directories commonly have execute permission too, so access alone would accept them.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(path.c_str(), X_OK) == 0;
}

std::string plSelfDir() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
    buffer.resize(length);
    size_t slash = buffer.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : buffer.substr(0, slash);
}

int plRunProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv, int& status) {
    std::vector<char*> argv = argvOf(args);
    std::vector<std::string> env = environmentWith(extraEnv);
    std::vector<char*> envp = argvOf(env);
    // Output still buffered here would otherwise appear after what the child writes.
    std::fflush(nullptr);
    pid_t child;
    int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (error != 0) {
        // posix_spawn returns its error number instead of setting errno, where callers look for
        // it.
        errno = error;
        return -1;
    }
    int waited = 0;
    // 255 stands unless the child exits normally, so death by a signal reports it too.
    status = 255;
    while (waitpid(child, &waited, 0) < 0) {
        // A signal handled by this program can interrupt the wait; the child is still running
        // then, so the wait starts again.
        if (errno != EINTR) return 0;
    }
    if (WIFEXITED(waited)) status = WEXITSTATUS(waited) & 0xFF;
    return 0;
}

int plRunWait(const std::string& program, const std::vector<std::string>& args) {
    int status = 255;
    return plRunProgram(program, args, {}, status) == 0 ? status : 255;
}

int plExecReplace(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = argvOf(args);
    // A successful execv discards this process's memory, and unflushed output with it.
    std::fflush(nullptr);
    execv(program.c_str(), argv.data());
    return -1;
}
