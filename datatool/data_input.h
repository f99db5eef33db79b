// zkdata's readers: a stream read through a buffer of its own, one byte at a time.
#pragma once

#include <cstdio>
#include <vector>

class DataBytes {
public:
    explicit DataBytes(FILE* in) : in_(in), buffer_(1 << 16) {}
    // The next byte, or EOF at the end (or on a read error).
    int get() {
        if (pos_ == len_ && !fill()) return EOF;
        ++consumed_;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int peek() {
        if (pos_ == len_ && !fill()) return EOF;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    long long consumed() const { return consumed_; }

private:
    bool fill() {
        len_ = in_ ? std::fread(buffer_.data(), 1, buffer_.size(), in_) : 0;
        pos_ = 0;
        return len_ > 0;
    }
    FILE* in_;
    std::vector<char> buffer_;
    size_t pos_ = 0, len_ = 0;
    long long consumed_ = 0;
};
