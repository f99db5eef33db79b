// Run-time library: records holding values another tool stored as another kind than their field's.
#include "tests/runtime/runtime_fixture.h"

namespace {

// NAME holds NULL, AGE an empty text, CODE bytes that read as a fitting
// text; the record variable can hold none of them whole.
class OtherKindsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        open();
        StoreRow r(9);
        r[0].number = 5;
        r[1].stored = StoreKind::Null;
        r[4].stored = StoreKind::Text;
        r[5] = StoreValue{0, "AB", StoreKind::Blob};
        table().records.push_back({1, 1, r});
        stored = r;
        ZKrewind(0);
        ASSERT_EQ(ZKnext(0), 0);
    }
    StoreRow stored;
};

TEST_F(OtherKindsTest, AnAmendOfOtherFieldsKeepsThemAsStored) {
    EXPECT_STREQ(CUST.NAME, "");
    EXPECT_EQ(CUST.AGE, 0);
    EXPECT_STREQ(CUST.CODE, "AB");
    CUST.BALANCE = 4200;
    ASSERT_EQ(ZKamend(0), 0);
    StoreRow expected = stored;
    expected[2].number = 4200;
    EXPECT_EQ(table().records[0].row, expected);
    EXPECT_EQ(ZKdelete(0), 0);
    EXPECT_TRUE(table().records.empty());
}

} // namespace
