// Test helper: names of data files made from the name of the test that runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The capitals of the running test's name, up to the parameter's part after a '/'.
inline std::string testInitials() {
    std::string initials;
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        if (c == '/') break;
        if (c >= 'A' && c <= 'Z') initials += c;
    }
    return initials;
}
