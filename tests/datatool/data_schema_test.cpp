// The schema a design gives its data file: one reading for the library, zkdata and zkreport.
#include "datatool/datatool.h"
#include "formats/design.h"
#include "store/store.h"
#include "tests/support/designs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using testdesign::makeField;
using testdesign::makeIndex;

// Index fields are numbered from 1 here, so BYCODE holds CODE, and BYNAME holds NAME, then QTY.
// The tests below expect these positions; moving a field changes the numbers they compare.
Design partsDesign() {
    Design d;
    d.fields = {makeField("CODE", "Code", 's', 6, 'u'), makeField("QTY", "Qty", 'i', 2),
                makeField("DUE", "Due", 'd', 4), makeField("NAME", "Name", 's', 20)};
    d.fieldCount = 4;
    d.indexes[0] = makeIndex("BYCODE", {1});
    d.indexes[1] = makeIndex("BYNAME", {4, 2});
    d.indexCount = 2;
    return d;
}

// The sizes are asserted before each loop because the loops index both sides. A failed ASSERT
// leaves only this helper; the calling test goes on.
void expectSameSchema(const StoreSchema& a, const StoreSchema& b) {
    EXPECT_EQ(a.table, b.table);
    EXPECT_EQ(a.dataName, b.dataName);
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (size_t i = 0; i < a.fields.size(); ++i) {
        EXPECT_EQ(a.fields[i].name, b.fields[i].name) << i;
        EXPECT_EQ(a.fields[i].type, b.fields[i].type) << i;
        EXPECT_EQ(a.fields[i].size, b.fields[i].size) << i;
    }
    ASSERT_EQ(a.indexes.size(), b.indexes.size());
    for (size_t x = 0; x < a.indexes.size(); ++x) {
        EXPECT_EQ(a.indexes[x].name, b.indexes[x].name) << x;
        EXPECT_EQ(a.indexes[x].fields, b.indexes[x].fields) << x;
    }
}

TEST(StoreSchemaOf, TableFieldsAndIndexesOfTheDesign) {
    StoreSchema schema;
    int bad = -1;
    // The table name is the last part of the path in upper case, so shop\parts gives PARTS.
    ASSERT_EQ(storeSchemaOf(partsDesign(), "shop\\parts", schema, bad), 0);
    EXPECT_EQ(schema.table, "PARTS");
    EXPECT_EQ(schema.dataName, "PARTS");
    ASSERT_EQ(schema.fields.size(), 4u);
    EXPECT_EQ(schema.fields[2].name, "DUE");
    EXPECT_EQ(schema.fields[2].type, 'd');
    EXPECT_EQ(schema.fields[3].size, 20);
    ASSERT_EQ(schema.indexes.size(), 2u);
    EXPECT_EQ(schema.indexes[1].name, "BYNAME");
    // The schema counts fields from 0 where the design counts from 1: {4, 2} becomes {3, 1}, still
    // NAME before QTY.
    EXPECT_EQ(schema.indexes[1].fields, (std::vector<int>{3, 1}));
}

TEST(StoreSchemaOf, AnIndexThatNamesNoFieldIsTold) {
    Design d = partsDesign();
    // The design has four fields, so 9 names none of them while 4 is still valid.
    d.indexes[1] = makeIndex("BYNAME", {4, 9});
    StoreSchema schema;
    int bad = -1;
    EXPECT_EQ(storeSchemaOf(d, "PARTS", schema, bad), -1);
    // The position of the failing index, counted from 0: 1 is BYNAME.
    EXPECT_EQ(bad, 1);
}

// zkdata reads a design into the schema the library opens the data file with.
TEST(StoreSchemaOf, ZkdataReadsADesignAsTheLibraryDoes) {
    // One saved design is read by both routes, dataLoadDesign and Design::load with storeSchemaOf,
    // so any difference between them shows as unequal schemas.
    TempDir dir;
    ASSERT_EQ(writeDesign(partsDesign(), dir.str("PARTS")), 0);
    DataDesign data;
    std::string error;
    ASSERT_EQ(dataLoadDesign(dir.str("PARTS"), data, error), 0) << error;
    Design loaded;
    ASSERT_EQ(loaded.load(dir.str("PARTS"), "PARTS"), 0);
    StoreSchema library;
    int bad = -1;
    ASSERT_EQ(storeSchemaOf(loaded, dir.str("PARTS"), library, bad), 0);
    expectSameSchema(data.schema, library);
}

} // namespace
