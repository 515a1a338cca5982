#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace throng {

// The debug log: a fixed ring of recent lines that tests read, mirrored to a stream only
// when asked (--log). Lines written every frame reuse the ring's storage, so an unmirrored
// line costs a copy and no allocation once the ring has warmed up.
class Log {
public:
    explicit Log(std::size_t capacity = 4096);

    void write(std::string_view line);
    void mirrorTo(std::FILE* stream) { mirror_ = stream; }
    bool mirrored() const { return mirror_ != nullptr; }

    // Lines still in the ring, oldest first.
    std::vector<std::string> lines() const;
    std::size_t count(std::string_view line) const; // how many kept lines equal `line`
    std::size_t total() const { return total_; }    // lines ever written
    void clear();

private:
    std::vector<std::string> ring_;
    std::size_t next_ = 0;
    std::size_t total_ = 0;
    std::FILE* mirror_ = nullptr;
};

} // namespace throng
