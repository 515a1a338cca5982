/*
 * Writes go round a fixed ring, and reads rebuild the order from the next slot and the running
 * total.
 */
#include "platform/core/log.h"

namespace throng {

// Zero becomes one, as the index arithmetic takes remainders by the ring's size.
Log::Log(std::size_t capacity) : ring_(capacity ? capacity : 1) {}

void Log::write(std::string_view line) {
    ring_[next_].assign(line);
    next_ = (next_ + 1) % ring_.size();
    ++total_;
    if (mirror_) {
        std::fwrite(line.data(), 1, line.size(), mirror_);
        std::fputc('\n', mirror_);
    }
}

std::vector<std::string> Log::lines() const {
    std::vector<std::string> out;
    const std::size_t kept = total_ < ring_.size() ? total_ : ring_.size();
    out.reserve(kept);
    // With 4 slots and 6 writes, next_ is 2 and kept is 4, so first is 2, the oldest line.
    const std::size_t first = (next_ + ring_.size() - kept) % ring_.size();
    for (std::size_t i = 0; i < kept; ++i) out.push_back(ring_[(first + i) % ring_.size()]);
    return out;
}

std::size_t Log::count(std::string_view line) const {
    std::size_t n = 0;
    for (const auto& l : lines())
        if (l == line) ++n;
    return n;
}

void Log::clear() {
    for (auto& l : ring_) l.clear();
    next_ = 0;
    total_ = 0;
}

} // namespace throng
