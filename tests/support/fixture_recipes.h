// Test helper: fixture recipes, a few lines of text that make design, screen and raw files.
#pragma once

#include <string>

// Makes the design, screen and raw files a recipe describes, inside `dir`.
// Empty result on success, else what went wrong.
std::string buildFixtures(const std::string& dir, const std::string& recipe);
