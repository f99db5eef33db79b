// Test helper: a directory on a file system with no room left, for the saves of the tools.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A small tmpfs mounted for the test when it runs as root; otherwise an
// ordinary directory in which the programs run with a small file-size limit:
// room for their messages on the standard error stream (captured in a file),
// none for the files they save.
class FullDisk {
public:
    FullDisk() {
        char pattern[] = "/tmp/zkt-full-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        mounted = !path.empty() && geteuid() == 0 &&
                  mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    }
    ~FullDisk() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Takes the last free byte of the tmpfs; call it after writing the files
    // that must be there before the save.
    void fill() const {
        if (!mounted) return;
        FILE* filler = fopen((path + "/" + kFiller).c_str(), "wb");
        if (!filler) return;
        setvbuf(filler, nullptr, _IONBF, 0);
        std::string block(4096, 'f');
        while (fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (fwrite("f", 1, 1, filler) == 1) {
        }
        fclose(filler);
    }
    // Shell text to put before a program run in the directory: files end at
    // 512 bytes, which the saved files of the tests exceed.
    std::string limit() const { return mounted ? "" : "trap '' XFSZ; ulimit -f 1; "; }
    // The same for the calling process (a forked child of the test), with a
    // limit of `bytes`, below the size of what the test saves.
    void limitThisProcess(rlim_t bytes) const {
        if (mounted) return;
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The names in the directory without the filler, in byte order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().filename() != kFiller) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path;
    bool mounted = false;
    static constexpr const char* kFiller = "filler";
};
