// Store read-ahead: pages of records ahead of the position, never older than a fresh look-up.
#include "tests/store/store_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace storetest;

namespace {

// The lifetime of a page on the server in these tests, in milliseconds.
constexpr int kLifetimeMs = 100;

std::string code(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "K%03d", n);
    return text;
}

class ReadAhead : public OnBackend {
protected:
    ReadAhead() : OnBackend("A") {}
    std::unique_ptr<Store> open() {
        std::string error;
        auto s = GetParam().open(dir(), customers(table_), error);
        EXPECT_TRUE(s) << error;
        if (s) s->useIndex(0);
        return s;
    }
    // Records K000 to K(count-1), in one transaction.
    void fill(Store& s, int count) {
        ASSERT_EQ(s.begin(), kStoreOk) << s.lastError();
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(s.insert(customer(code(k), k % 90, k, 0, "first")), kStoreOk)
                << s.lastError();
        ASSERT_EQ(s.commit(), kStoreOk) << s.lastError();
        s.rewind();
    }
    // On the server a page is served for its lifetime: wait it out.
    void outlivePages() {
        if (GetParam().server)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLifetimeMs + 20));
    }
    ScopedEnv lifetime_{"ZKT_READ_AHEAD_MS", std::to_string(kLifetimeMs)};
};

// Code and name of every record `step` gives until the end.
std::vector<std::string> restOf(Store& s, bool forward) {
    std::vector<std::string> out;
    StoreRow row;
    while ((forward ? s.next(row) : s.prev(row)) == kStoreOk)
        out.push_back(row[0].text + " " + row[4].text);
    return out;
}

// What a fresh look-up shows after `after`, going forward.
std::vector<std::string> freshAfter(Store& fresh, const std::string& after) {
    std::vector<std::string> all = restOf(fresh, true), out;
    for (const std::string& r : all)
        if (r.substr(0, 4) > after) out.push_back(r);
    return out;
}

TEST_P(ReadAhead, AScanSeesEveryChangeCommittedAheadOfIt) {
    auto a = open(), b = open(), fresh = open();
    fill(*a, 30);
    StoreRow row;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(a->next(row), kStoreOk);
    ASSERT_EQ(row[0].text, "K002"); // and the records up to K008 read ahead
    ASSERT_EQ(b->find({StoreValue{0, "K005"}}, row), kStoreOk);
    row[4].text = "amended";
    ASSERT_EQ(b->update(row), kStoreOk) << b->lastError();
    ASSERT_EQ(b->insert(customer("K004X", 1, 0, 0, "inserted")), kStoreOk);
    ASSERT_EQ(b->find({StoreValue{0, "K007"}}, row), kStoreOk);
    ASSERT_EQ(b->remove(), kStoreOk);
    outlivePages();
    std::vector<std::string> seen = restOf(*a, true);
    EXPECT_EQ(seen, freshAfter(*fresh, "K002"));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "K003 first");
    EXPECT_EQ(seen[1], "K004 first");
    EXPECT_EQ(seen[2], "K004X inserted");
    EXPECT_EQ(seen[3], "K005 amended");
    EXPECT_EQ(seen[4], "K006 first");
    EXPECT_EQ(seen[5], "K008 first");
}

// Changes while a scan is under way, after each page, in both directions.
TEST_P(ReadAhead, ChangesInTheMiddleOfEveryPageAreSeen) {
    auto a = open(), b = open(), fresh = open();
    fill(*a, 120);
    for (bool forward : {true, false}) { // the second scan from where the first ends
        std::vector<std::string> seen;
        StoreRow row;
        for (int n = 0; (forward ? a->next(row) : a->prev(row)) == kStoreOk; ++n) {
            seen.push_back(row[0].text + " " + row[4].text);
            if (n % 10 != 3) continue;
            // Another program renames the record two ahead of the position.
            StoreRow theirs;
            int ahead = std::stoi(row[0].text.substr(1)) + (forward ? 2 : -2);
            if (ahead < 0 || ahead >= 120 || b->find({StoreValue{0, code(ahead)}}, theirs))
                continue;
            theirs[4].text = std::string(forward ? "ahead " : "behind ") + std::to_string(n);
            ASSERT_EQ(b->update(theirs), kStoreOk) << b->lastError();
            outlivePages();
        }
        EXPECT_EQ(seen, restOf(*fresh, forward)) << (forward ? "forward" : "backward");
    }
}

TEST_P(ReadAhead, AScanIsAboutOneQueryAPage) {
    auto a = open();
    fill(*a, 300);
    long long before = a->statements();
    std::vector<std::string> seen = restOf(*a, true);
    ASSERT_EQ(seen.size(), 300u);
    for (size_t k = 1; k < seen.size(); ++k) ASSERT_LT(seen[k - 1], seen[k]);
    // Pages of 1, 8, 64 and 256 records, and the look-up that finds the end.
    EXPECT_EQ(a->statements() - before, 5);
    before = a->statements();
    EXPECT_EQ(restOf(*a, false).size(), 300u);
    EXPECT_EQ(a->statements() - before, 5);
}

TEST_P(ReadAhead, DirectionChangesAndOwnWritesInThePage) {
    auto a = open();
    fill(*a, 20);
    StoreRow row;
    auto step = [&](bool forward) {
        EXPECT_EQ(forward ? a->next(row) : a->prev(row), kStoreOk) << a->lastError();
        return row[0].text + " " + row[4].text;
    };
    for (int k = 0; k < 3; ++k) step(true);
    EXPECT_EQ(step(false), "K001 first");
    EXPECT_EQ(step(true), "K002 first");
    EXPECT_EQ(step(true), "K003 first");
    EXPECT_EQ(step(true), "K004 first");
    row[4].text = "amended";
    ASSERT_EQ(a->update(row), kStoreOk);
    EXPECT_EQ(step(true), "K005 first");
    ASSERT_EQ(a->remove(), kStoreOk);
    EXPECT_EQ(step(true), "K006 first");
    EXPECT_EQ(step(false), "K004 amended");
    ASSERT_EQ(a->insert(customer("K004X", 1, 0, 0, "inserted")), kStoreOk);
    EXPECT_EQ(step(true), "K006 first");
    EXPECT_EQ(step(false), "K004X inserted");
    EXPECT_EQ(step(false), "K004 amended");
    // An amend that moves the record in the order: the steps go on from its new place.
    row[0].text = "K010X";
    ASSERT_EQ(a->update(row), kStoreOk);
    EXPECT_EQ(step(true), "K011 first");
    EXPECT_EQ(step(false), "K010X amended");
    ASSERT_EQ(a->useIndex(1), kStoreOk); // by age: K000 has age 0
    EXPECT_EQ(step(true), "K000 first");
    StoreRow found;
    ASSERT_EQ(a->useIndex(0), kStoreOk);
    ASSERT_EQ(a->find({StoreValue{0, "K015"}}, found), kStoreOk);
    EXPECT_EQ(step(true), "K016 first");
    ASSERT_EQ(a->rewind(), kStoreOk);
    EXPECT_EQ(step(true), "K000 first");
}

TEST_P(ReadAhead, ARetrieveRightAfterAReadIsNoSecondQuery) {
    auto a = open();
    fill(*a, 20);
    StoreRow read, again;
    const struct {
        const char* what;
        std::function<int()> read;
    } reads[] = {
        {"find",
         [&] {
             return a->find({StoreValue{0, "K005"}}, read);
         }},
        {"next", [&] { return a->next(read); }},
        {"next", [&] { return a->next(read); }},
        {"next", [&] { return a->next(read); }},
        {"prev", [&] { return a->prev(read); }},
    };
    for (const auto& r : reads) {
        ASSERT_EQ(r.read(), kStoreOk) << r.what;
        long long before = a->statements();
        ASSERT_EQ(a->current(again), kStoreOk) << r.what;
        EXPECT_EQ(a->statements(), before) << r.what;
        EXPECT_EQ(again, read) << r.what;
        ASSERT_EQ(a->current(again), kStoreOk) << r.what;
        EXPECT_EQ(a->statements(), before + 1) << r.what << ": read again the second time";
    }
    // After a write the record is read again, and so is one another program changed.
    auto b = open();
    ASSERT_EQ(a->find({StoreValue{0, "K007"}}, read), kStoreOk);
    ASSERT_EQ(b->find({StoreValue{0, "K007"}}, again), kStoreOk);
    again[4].text = "theirs";
    ASSERT_EQ(b->update(again), kStoreOk);
    read[4].text = "mine";
    EXPECT_EQ(a->update(read), kStoreChanged);
    ASSERT_EQ(a->current(read), kStoreOk);
    EXPECT_EQ(read[4].text, "theirs");
}

TEST_P(ReadAhead, APageOfAListIsOneQuery) {
    auto a = open();
    fill(*a, 50);
    std::vector<StoreListed> page;
    StorePage ask;
    ask.count = 18;
    long long before = a->statements();
    ASSERT_EQ(a->page(0, ask, page), kStoreOk);
    EXPECT_EQ(a->statements(), before + 1);
    ASSERT_EQ(page.size(), 18u);
    ask.from = StorePageFrom::After;
    ask.at = page.back();
    ASSERT_EQ(a->page(0, ask, page), kStoreOk);
    EXPECT_EQ(a->statements(), before + 2);
    ASSERT_EQ(page.size(), 18u);
    EXPECT_EQ(page[0].row[0].text, "K018");
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadAhead, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param.name;
                         });

} // namespace
