// Fixtures of the generator tests: the cust design and its screen, stub compile commands.
#pragma once

#include "formats/design.h"
#include "tests/support/designs.h"
#include "tests/support/run.h"

#include <cstring>
#include <string>
#include <vector>

namespace zkttest {

using testdesign::makeField;

// custno (u), name (s), balance (i); one index "custno" over `keys`, or none when empty.
inline Design custDesign(const std::vector<int16_t>& keys = {1}) {
    Design design;
    design.fields = {makeField("custno", "Customer number", 'u', 4),
                     makeField("name", "Name", 's', 30), makeField("balance", "Balance", 'i', 4)};
    design.fieldCount = 3;
    if (!keys.empty()) {
        design.indexCount = 1;
        std::strcpy(design.indexes[0].name, "custno");
        for (size_t i = 0; i < keys.size(); ++i) design.indexes[0].fields[i] = keys[i];
    }
    return design;
}

// The screen file text: one record per field from row 3 on, then the data-file list.
inline std::string screenText(const Design& design, const std::string& dataFile) {
    std::string text;
    for (int row = 0; row < design.fieldCount; ++row)
        text += std::string(design.fields[row].name) + ",," + std::to_string(row + 3) +
                ",20,,0,,0,[],0\r\n";
    return text + "\r\n" + dataFile + "\r\n";
}

// Writes base.ZKD and base.SCR (base is a host path without extension).
inline void writeFixture(const Design& design, const std::string& base,
                         const std::string& dataFile) {
    stdfs::create_directories(stdfs::path(base).parent_path());
    if (design.fieldCount == 0)
        writeText(base + ".ZKD", std::string(4, '\0'));
    else
        writeDesign(design, base);
    writeText(base + ".SCR", screenText(design, dataFile));
}

// A zkc in `dir` that notes its arguments and a copy of the source in `work`, then ends with
// `status`.
inline void writeStubZkc(const std::string& dir, const std::string& work,
                         const std::string& status) {
    writeScript(dir + "/zkc", "printf '%s\\n' \"$@\" >" + quote(work + "/zkc.args") +
                                  "\n/bin/cat \"$1\" >" + quote(work + "/zkc.seen") + "\n" +
                                  status);
}

inline RunResult runZkmaint(const std::string& work, const std::string& path,
                            const std::string& args) {
    return runIn(work,
                 "export PATH=" + quote(path) + "; " + quote(aloneCopy("zkmaint")) + " " + args);
}

} // namespace zkttest
