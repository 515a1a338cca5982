/*
 * Plays one shortened match on the default level and reads the run's printed text. The results
 * table must come before the closing line, list each rank and name once, and the output must carry
 * exactly one verdict.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "level/level_data.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character past the last hit, so overlapping hits count too: "aa" in
    // "aaa" gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(HeadlessResults, TheTablePrintsWhenTheClockShowsIt) {
    test_support::TempDir dir;
    nlohmann::json arena;
    std::ifstream(defaultLevelFile()) >> arena;
    arena["matchSeconds"] = 3; // a short match: only the end matters here
    // The temporary stream closes at the semicolon, so the level is fully written before the run
    // reads it.
    std::ofstream(dir / "short.json") << arena.dump();

    Options options;
    options.headless = true;
    options.profile = dir.path();
    options.level = dir / "short.json";
    std::ostringstream out, err;
    ASSERT_EQ(playHeadless(options, out, err).exitCode, 0) << err.str();
    const std::string text = out.str();

    const std::size_t table = text.find("results  rank  team    crowd  coins\n");
    // Must stop the test here: substr(table) below would throw on npos.
    ASSERT_NE(table, std::string::npos) << text;
    EXPECT_LT(table, text.find("match over at")); // before the closing line
    for (const char* rank : {"1)", "2)", "3)", "4)", "5)", "6)", "7)", "8)"})
        EXPECT_EQ(count(text, rank), 1u) << rank;
    for (const char* name : {"Player", "Ormun", "Holin", "Kesto", "Dremon", "Pirel", "Selvia", "Torvel"})
        EXPECT_EQ(count(text.substr(table), " " + std::string(name) + " "), 1u) << name;
    EXPECT_EQ(count(text, "Level Passed") + count(text, "Level Failed"), 1u) << text;
}
