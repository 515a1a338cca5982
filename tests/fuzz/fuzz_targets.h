#pragma once
// What the fuzzers run on one input, shared with the test suite, which replays the seed
// corpus and every input a fuzzer has found (tests/fuzz/found/<target>/) through the same
// code without clang. Each returns "" when the input was handled well, otherwise what went
// wrong; a crash or a sanitizer report is a failure too.
#include <string>
#include <string_view>

namespace throng::fuzz {

// The level loader alone: any bytes load or give a LevelError.
std::string levelFile(std::string_view bytes);
// The loader, then the scene build and `kMatchFrames` frames of a released match with the
// stick driven round in circles.
std::string levelMatch(std::string_view bytes);
inline constexpr int kMatchFrames = 300;
// The bytes as a profile's settings.txt: open (damaged files set aside whole), save, reopen.
std::string store(std::string_view bytes);

} // namespace throng::fuzz
