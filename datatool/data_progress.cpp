// zkdata: the one progress line of a long run on a terminal, redrawn in place and cleared.
#include "datatool/datatool.h"

#include "platform/files.h"

namespace {

constexpr double kFirstAfter = 1.0; // seconds before the line first shows
constexpr double kRedrawEvery = 0.25;
constexpr int kBarWidth = 20;

double secondsBetween(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// `whole` must be above zero, which draw() checks. Half done gives 10 marks and 10 dots.
std::string bar(long long part, long long whole) {
    int filled = static_cast<int>(kBarWidth * static_cast<double>(part) / whole);
    // Without the cap, a part beyond the whole would make the count of dots negative, and as a
    // string length that is enormous.
    if (filled > kBarWidth) filled = kBarWidth;
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00". Minutes are not split into
// hours: 3725 gives "62:05".
std::string timeText(double seconds) {
    long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

} // namespace

DataProgress::DataProgress(const char* what)
    : what_(what), terminal_(plIsTerminal(stderr)), start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void DataProgress::tick(long long done, long long part, long long whole) {
    // Looks at the clock only when `done` is a multiple of 64, to keep the cost per record low.
    if (!terminal_ || (done & 63) != 0) return;
    auto now = std::chrono::steady_clock::now();
    double seconds = secondsBetween(start_, now);
    if (seconds < kFirstAfter || secondsBetween(last_, now) < kRedrawEvery) return;
    last_ = now;
    draw(done, part, whole, seconds);
}

void DataProgress::draw(long long done, long long part, long long whole, double seconds) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%lld records, %.0f/s", done, done / seconds);
    std::string line = std::string(what_) + " " + rate;
    if (whole > 0 && part > 0) {
        // Assumes the pace so far holds: 25 of 100 in 10 seconds leaves 10 * 75 / 25 = 30 seconds.
        double left = seconds * static_cast<double>(whole - part) / part;
        line += " " + bar(part, whole) + " " + timeText(left) + " left";
    }
    // Blanks out the tail of a longer earlier line: 35 characters after 40 need five spaces.
    std::string padding = line.size() < shown_ ? std::string(shown_ - line.size(), ' ') : "";
    std::fprintf(stderr, "\r%s%s\r", line.c_str(), padding.c_str());
    std::fflush(stderr);
    shown_ = line.size();
}

// Clearing `shown_` makes a second call do nothing, so the destructor can follow an explicit
// finish.
void DataProgress::finish() {
    if (shown_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(shown_, ' ').c_str());
    std::fflush(stderr);
    shown_ = 0;
}
