#pragma once
// The whole of a file as bytes; empty when it can't be read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace throng::test_support {

inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace throng::test_support
