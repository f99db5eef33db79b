// Test helper: temporary directories, and a test that runs inside one.
#pragma once

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Makes a directory under /tmp and removes it with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/zkt-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory's path, or the path of `sub` inside it.
    std::string str(const std::string& sub = "") const {
        return sub.empty() ? path : path + "/" + sub;
    }
};

// A test that runs inside its own temporary directory.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir_ = cwd;
        ASSERT_FALSE(dir_.path.empty()) << "mkdtemp failed";
        ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldDir_.c_str()), 0); }

    const std::string& dir() const { return dir_.path; }

    static void writeFile(const std::string& path, const std::string& bytes) {
        zkttest::writeText(path, bytes);
    }
    static std::string readFile(const std::string& path) { return zkttest::readText(path); }
    // The names in a directory, in byte order.
    static std::vector<std::string> listDir(const std::string& path = ".") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempDir dir_;
    std::string oldDir_;
};
