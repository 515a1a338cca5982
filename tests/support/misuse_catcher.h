#pragma once
// For a test that exercises a misuse the engine tolerates: while a catcher lives, the engine's
// misuse reports are collected here instead of stopping the test binary.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/misuse.h"

namespace throng::test_support {

class MisuseCatcher {
public:
    MisuseCatcher() : previous_(setMisuseHandler(&collect)) { caught().clear(); }
    ~MisuseCatcher() { setMisuseHandler(previous_); }
    MisuseCatcher(const MisuseCatcher&) = delete;
    MisuseCatcher& operator=(const MisuseCatcher&) = delete;

    // Takes the reports so far, leaving none.
    std::vector<std::string> take() { return std::exchange(caught(), {}); }

private:
    static std::vector<std::string>& caught() {
        static std::vector<std::string> reports;
        return reports;
    }
    static void collect(std::string_view message) { caught().emplace_back(message); }
    MisuseHandler previous_;
};

} // namespace throng::test_support
