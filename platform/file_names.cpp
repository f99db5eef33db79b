// DOS names on a Linux file system: separators, case-insensitive lookup, base names.
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    return lstat(path.c_str(), &st) == 0;
}

// The entries of a directory (without "." and ".."), in byte order.
std::vector<std::string> sortedEntries(const std::string& dir) {
    std::vector<std::string> names;
    // opendir fails on an empty path, so the empty prefix of a relative name is read as the
    // current directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    // A directory that cannot be opened looks empty, so the lookup finds no match and the name
    // stays as given.
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    // readdir promises no order; sorting makes the choice repeatable when names differ only in
    // case: "CUST" comes before "Cust", and that before "cust".
    std::sort(names.begin(), names.end());
    return names;
}

// The host name of one component inside `dir`: as given when it exists, else
// the first entry in byte order that matches without regard to case. Empty
// when nothing matches.
std::string resolveComponent(const std::string& dir, const std::string& component) {
    // A non-empty `dir` must already end in '/', because nothing is put between the two here.
    std::string joined = dir.empty() ? component : dir + component;
    if (pathExists(joined)) return component;
    for (const std::string& entry : sortedEntries(dir))
        if (plSameNoCase(entry, component)) return entry;
    return std::string();
}

// Empty parts are kept, so joining with '/' restores the path: "/a//b" gives "", "a", "", "b".
std::vector<std::string> splitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

} // namespace

bool plIsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string plLastComponent(const std::string& name) {
    size_t i = name.size();
    while (i > 0 && !plIsSeparator(name[i - 1])) --i;
    return name.substr(i);
}

// Converts ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass
// unchanged.
char plUpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char plLowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool plSameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (plUpperChar(a[i]) != plUpperChar(b[i])) return false;
    return true;
}

bool plIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string plUpper(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = plUpperChar(c);
    return result;
}

// Resolves from left to right, each component inside the prefix already resolved. With a directory
// "Data" holding "cust.dat", "DATA\CUST.DAT" becomes "Data/cust.dat".
std::string plHostPath(const std::string& dosName) {
    std::string path = dosName;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string> parts = splitComponents(path);
    std::string result;
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string name = part;
        if (resolving && !part.empty() && part != "." && part != "..") {
            name = resolveComponent(result, part);
            if (name.empty()) {
                name = part;
                // Nothing can exist below a missing component, so the rest is copied as typed.
                resolving = false;
            }
        }
        result += name;
        if (i + 1 < parts.size()) result += '/';
    }
    return result;
}

// Upper case comes only with a cut: "cust.scr" gives "CUST", while "cust" is returned unchanged.
std::string stripExtension(const std::string& argument) {
    size_t dot = argument.rfind('.');
    if (dot == std::string::npos) return argument;
    // The last dot belongs to "..", as in "..\cust", and starts no extension.
    if (dot > 0 && argument[dot - 1] == '.') return argument;
    // Likewise for the dot of ".\cust".
    if (dot + 1 < argument.size() && plIsSeparator(argument[dot + 1])) return argument;
    return plUpper(argument.substr(0, dot));
}

namespace {

bool globMatch(const std::string& pattern, const std::string& name) {
    // Iterative match with one backtrack point for the last `*` seen.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first matches nothing; its place is kept for a retry.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || plUpperChar(pattern[p]) == plUpperChar(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // On a mismatch the last star takes one more character. "*AB" against "AAB" fails at
            // the second A, then restarts from there and matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

} // namespace

bool plWildcardMatch(const std::string& pattern, const std::string& name) {
    if (globMatch(pattern, name)) return true;
    // As on DOS, an empty extension matches ".*": "CUST" matches "*.*" and "CUST.*".
    size_t n = pattern.size();
    bool anyExtension = n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*';
    // The dot test keeps "*X.*" from matching "A.BX" through its shortened form "*X".
    return anyExtension && name.find('.') == std::string::npos &&
           globMatch(pattern.substr(0, n - 2), name);
}
