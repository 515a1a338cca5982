#pragma once
// The physics step's buffers keep their room from step to step, so a settled crowd allocates
// nothing; what a step no longer needs of it is given back.
#include <cstddef>
#include <vector>

namespace throng {

// Gives back room past a quarter more than the step used (and past a few pages), keeping an
// eighth over it: the first steps of a match pile members up where they spawn, with many times
// the pairs and events of the same crowd on the move, and their room would be held for the
// whole match, while a crowd that merely breathes a little from step to step stays within the
// margin and reallocates nothing. `used` is what the step held at its most; the contents stay.
template <class T>
void giveBackSpare(std::vector<T>& buffer, std::size_t used) {
    constexpr std::size_t kPages = 65536; // bytes a buffer may always keep
    if (used < buffer.size()) used = buffer.size();
    if (buffer.capacity() * sizeof(T) <= kPages || buffer.capacity() <= used + used / 4) return;
    std::vector<T> kept;
    kept.reserve(used + used / 8);
    kept.assign(buffer.begin(), buffer.end());
    buffer.swap(kept);
}

} // namespace throng
