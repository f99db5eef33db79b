// Start-up expansion of `*` and `?` in command-line arguments, with DOS matching.
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

bool hasWildcard(const std::string& arg) {
    return arg.find_first_of("*?") != std::string::npos;
}

// Length of the directory part: up to and including the last `\`, `/` or `:`.
size_t directoryLength(const std::string& arg) {
    size_t pos = arg.find_last_of("\\/:");
    return pos == std::string::npos ? 0 : pos + 1;
}

// The host directory to search for a directory part as typed.
std::string searchDirectory(const std::string& dirPart) {
    if (dirPart.empty()) return ".";
    std::string dir = dirPart;
    if (dir.size() > 1 && plIsSeparator(dir.back())) dir.pop_back();
    return plHostPath(dir);
}

bool isOrdinaryFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names of the ordinary files in `dir` that match `pattern`, in byte order.
std::vector<std::string> matchingFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (plWildcardMatch(pattern, name) && isOrdinaryFile(dir + "/" + name))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void expandWildcards(std::vector<std::string>& args) {
    std::vector<std::string> result;
    for (const std::string& arg : args) {
        if (!hasWildcard(arg)) {
            result.push_back(arg);
            continue;
        }
        size_t dirLength = directoryLength(arg);
        std::string dirPart = arg.substr(0, dirLength);
        for (const std::string& name :
             matchingFiles(searchDirectory(dirPart), arg.substr(dirLength)))
            result.push_back(dirPart + name);
    }
    args.swap(result);
}
