#pragma once
// A step's buffers keep their room from step to step, so a settled crowd allocates
// nothing; what a step no longer needs of it is given back.
#include <cstddef>
#include <vector>

namespace throng {

// Gives back room past a sixteenth more than the step used (and past a few pages), keeping a
// thirty-second over it: the first steps of a match pile members up where they spawn, with many
// times the pairs and events of the same crowd on the move, and their room would be held for the
// whole match, while a crowd that merely breathes a little from step to step stays within the
// margin and reallocates nothing. `used` is what the step held at its most; the contents stay.
template <class T, class A>
void giveBackSpare(std::vector<T, A>& buffer, std::size_t used) {
    constexpr std::size_t kPages = 65536; // bytes a buffer may always keep
    if (used < buffer.size()) used = buffer.size();
    if (buffer.capacity() * sizeof(T) <= kPages || buffer.capacity() <= used + used / 16) return;
    std::vector<T, A> kept;
    kept.reserve(used + used / 32);
    kept.assign(buffer.begin(), buffer.end());
    buffer.swap(kept);
}

// Sizes a buffer to `n` entries; when it must grow, to a thirty-second over `n` rather than
// double its room: the count is known before the step fills it.
template <class T>
void fitSize(std::vector<T>& buffer, std::size_t n) {
    if (n > buffer.capacity()) buffer.reserve(n + n / 32);
    buffer.resize(n);
}

} // namespace throng
