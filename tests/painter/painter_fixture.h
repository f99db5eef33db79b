// Painter tests: a recording memory console, key scripts, designs and screens built from values.
#pragma once

#include "tests/designedit/editor_fixture.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/screen.h"
#include "painter/painter.h"
#include "platform/files.h"

using namespace formdraw; // the painter's own names, as its tests use them

// Pushes a key script as the design editor tests do, with {F2} added.
inline void pushKeys(MemoryConsole& con, const std::string& script) {
    size_t start = 0;
    for (size_t at; (at = script.find("{F2}", start)) != std::string::npos; start = at + 4) {
        pushScript(con, script.substr(start, at - start));
        con.pushExtended(FS_F2);
    }
    pushScript(con, script.substr(start));
}

// A placed field with its defaults as binding would give them.
inline ScreenField placed(const char* name, int row, int col, int length, const char* title = "",
                          int scroll = 0) {
    ScreenField f;
    f.name = name;
    f.row = static_cast<int16_t>(row);
    f.column = static_cast<int16_t>(col);
    f.defaultLength = static_cast<int16_t>(length);
    f.defaultTitle = title;
    f.scrollCount = static_cast<int16_t>(scroll);
    f.dataFile = 0;
    return f;
}

class PainterTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        FSreset();
        painterReset();
        conSetConsole(&con);
        FSdetect();
        screen.fileName = "TEST.SCR";
    }
    void TearDown() override {
        conSetConsole(nullptr);
        FSreset();
        painterReset();
        InTempDir::TearDown();
    }
    // Pushes keys; returns the script index of the key pushed next.
    size_t keys(const std::string& script) {
        pushKeys(con, script);
        return mark();
    }
    size_t mark() const { return con.reads() + con.keysLeft(); }

    void withMouse() {
        con.setMousePresent(true);
        con.setMouseTakenByPolls(true);
        painterState().mousePresent = true;
    }
    void add(const ScreenField& f) { screen.fields[screen.fieldCount++] = f; }
    void listDataFile(const std::string& name) {
        std::strcpy(screen.dataFiles[screen.dataFileCount++], name.c_str());
    }
    // Writes a design file base + extension.
    static void writeDesignFile(const std::string& base, const std::vector<FieldDef>& fields,
                                const char* extension = kDesignExtension) {
        ScopedDesignExtension chosen(extension);
        Design design;
        design.fields = fields;
        design.fieldCount = static_cast<int16_t>(fields.size());
        ASSERT_EQ(writeDesign(design, base), 0);
    }
    static void writeTempDesignFile(const std::string& base, const std::vector<FieldDef>& fields) {
        writeDesignFile(base, fields, kTempDesignExtension);
    }

    RecordingConsole con;
    PaintedScreen screen;
};

// A design field: name, title, type, size, then special and box length.
inline FieldDef designField(const char* name, const char* title, char type, int size,
                            char special = 0, int box = 0) {
    return testdesign::makeField(name, title, type, size, special, box);
}
