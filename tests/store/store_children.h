// Store tests: helper programs started as children, with their output read line by line.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace storetest {

// A running store_helper; its standard output is read through `out`.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;

    // The next line without its newline; false at the end.
    bool line(std::string& text) {
        char buffer[256];
        if (!out || !std::fgets(buffer, sizeof buffer, out)) return false;
        text = buffer;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return true;
    }
    // Every remaining line.
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        std::string text;
        while (line(text)) lines.push_back(text);
        return lines;
    }
    // Ends the program and waits for it.
    void stop() {
        if (pid > 0) kill(pid, SIGTERM);
        wait();
        pid = -1;
    }
    // Waits for the end; the exit status, or -1 after a signal.
    int wait() {
        if (out) std::fclose(out);
        out = nullptr;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            return WEXITSTATUS(status);
        return -1;
    }
};

// Starts `program` with `args`, ZKT_DATABASE set to `database`.
inline Child startProgram(const char* program, const std::vector<std::string>& args,
                          const std::string& database) {
    int pipeEnds[2];
    Child child;
    if (pipe(pipeEnds) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        setenv("ZKT_DATABASE", database.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    child.out = fdopen(pipeEnds[0], "r");
    return child;
}

// Starts store_helper with `args`, ZKT_DATABASE set to `database`.
inline Child startHelper(const std::vector<std::string>& args, const std::string& database) {
    return startProgram(ZKT_STORE_HELPER, args, database);
}

// The keys of the "ok KEY" lines.
inline std::vector<long long> reportedKeys(const std::vector<std::string>& lines) {
    std::vector<long long> keys;
    for (const std::string& l : lines)
        if (l.compare(0, 3, "ok ") == 0) keys.push_back(std::atoll(l.c_str() + 3));
    return keys;
}

} // namespace storetest
