/*
 * Feeds one input of raw bytes to the level parser, to a short match or to the settings store, and
 * answers with an empty string or a sentence naming the broken rule. A LevelError counts as a
 * proper refusal; other exceptions are not caught here and reach the caller. The level targets
 * work in memory, while the store target writes real files to a scratch folder that is emptied for
 * each input.
 */
#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "level/level_builder.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"

namespace throng::fuzz {

namespace fs = std::filesystem;

std::string levelFile(std::string_view bytes) {
    try {
        parseLevel(std::string(bytes), "fuzz.json");
    } catch (const LevelError&) {
    }
    return "";
}

std::string levelMatch(std::string_view bytes) {
    LevelData level;
    try {
        level = parseLevel(std::string(bytes), "fuzz.json");
    } catch (const LevelError&) {
        return "";
    }
    // The seed is the input's length, so a replayed input gets the same seed as when the fuzzer
    // found it.
    auto ctx = Context::inMemory(bytes.size());
    Scene scene(*ctx);
    VirtualJoystick* stick = nullptr;
    // The builder runs inside loadNow, which is why that call has its own catch; stick stays null
    // until then.
    scene.setLevel(0, [&](Scene& s) { stick = buildLevel(s, level).stick; });
    try {
        scene.loadNow(0);
    } catch (const LevelError&) {
        return ""; // a level that cannot be built is refused, which is right
    }
    constexpr float kFrame = 1.0f / 60.0f;
    scene.tick(kFrame);
    GameManager* manager = GameManager::instance.get();
    if (!manager) return "the built level has no match manager";
    manager->GameStart();
    for (int f = 0; f < kMatchFrames; ++f) {
        // Steps of 0.05 rad add up to about 15 rad over 300 frames: nearly two and a half turns in
        // five seconds of match.
        const float angle = static_cast<float>(f) * 0.05f;
        if (stick) stick->setAxes(std::cos(angle), std::sin(angle));
        scene.tick(kFrame);
    }
    return "";
}

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One scratch profile per process, emptied for each input; in memory when the system has it.
const fs::path& scratch() {
    static const fs::path folder = [] {
        const fs::path shm = "/dev/shm";
        const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
        return base / ("throng-fuzz-store-" + std::to_string(::getpid()));
    }();
    return folder;
}

} // namespace

std::string store(std::string_view bytes) {
    const fs::path folder = scratch();
    // Also clears what a failed input left, since the early returns below skip the removal at the
    // end.
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        // The inner block closes the file, so its bytes are flushed before the store opens it.
        std::ofstream out(folder / Store::kFileName, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::FILE* devNull = std::fopen("/dev/null", "w");
    Log log;
    log.mirrorTo(devNull); // warnings are expected here; keep them off the fuzzer's output

    {
        Store first;
        first.open(folder, &log);
        if (!first.persistent()) return "a settings file made of bytes left the store in memory only";
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("settings.damaged-"))
                aside.push_back(entry.path());
        if (aside.size() > 1) return "more than one damaged file set aside";
        if (aside.size() == 1) {
            if (!first.values().empty()) return "a damaged file was set aside but its values kept";
            if (readBytes(aside[0]) != bytes) return "the damaged file set aside is not the file as it was";
            if (fs::exists(folder / Store::kFileName)) return "the damaged file is still in place";
        }
        // Round trip: what the store holds is what a fresh store reads back after a save.
        first.setInt("FuzzRoundTrip", static_cast<int>(bytes.size()));
        // The first store is still open and no save is called in between, so setInt itself has to
        // bring the values to disk.
        Store second;
        second.open(folder, &log);
        if (second.values() != first.values()) return "values changed over a save and a reopen";
        // Both stores share this log: a damaged file gives one warning at the first open, and the
        // second open must add none.
        if (log.total() != (aside.empty() ? 0u : 1u)) return "a warning came for a file that was not damaged";
    }
    fs::remove_all(folder);
    return "";
}

} // namespace throng::fuzz
