#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_targets.h"

using namespace throng;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Target {
    const char* name;
    const char* corpus; // seeds, under tests/fuzz/corpus
    std::string (*run)(std::string_view);
};

// Every fuzz target's seeds and every input its fuzzer has found (tests/fuzz/found/<name>/)
// go through the same code here, so the suite keeps catching them without clang.
TEST(FuzzReplay, SeedsAndFoundInputsAreHandled) {
    const Target targets[] = {
        {"level_file", "level", fuzz::levelFile},
        {"level_match", "level", fuzz::levelMatch},
        {"store", "store", fuzz::store},
    };
    const fs::path root = THRONG_FUZZ_DIR;
    for (const Target& t : targets) {
        std::size_t inputs = 0;
        for (const fs::path& dir : {root / "corpus" / t.corpus, root / "found" / t.name}) {
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                SCOPED_TRACE(std::string(t.name) + " on " + entry.path().string());
                EXPECT_EQ(t.run(readBytes(entry.path())), "");
                ++inputs;
            }
        }
        EXPECT_GT(inputs, 0u) << t.name << " has no seeds";
    }
}

} // namespace
