// The two halves of the kill test (scripts/kill_test.sh): one saves settings for ever and is
// killed at random moments, the other checks what the kill left behind.
//
//   store_saver save DIR        sets K0..K7 in turn, printing the number of saves done
//   store_saver check DIR DONE  exits 0 when DIR holds the state after DONE or DONE+1 saves,
//                               and prints how many saves it holds
//
// Save t (counting from 0) sets K<t % 8> to t / 8 + 1, so after n saves K<i> holds
// ceil((n - i) / 8) and the values add up to n: every state a whole file can show is known.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace {

using Values = std::map<std::string, int, std::less<>>;
constexpr int kKeys = 8;

std::string key(long i) {
    return "K" + std::to_string(i);
}

Values afterSaves(long n) {
    Values v;
    for (long i = 0; i < kKeys && i < n; ++i) v[key(i)] = static_cast<int>((n - i + kKeys - 1) / kKeys);
    return v;
}

std::string show(const Values& v) {
    std::string out;
    for (const auto& [k, n] : v) out += k + "=" + std::to_string(n) + " ";
    return out;
}

int save(const std::filesystem::path& dir) {
    throng::Store store;
    store.open(dir);
    long done = 0;
    for (const auto& [k, n] : store.values()) done += n;
    if (store.values() != afterSaves(done)) {
        std::fprintf(stderr, "store_saver: unexpected start state %s\n", show(store.values()).c_str());
        return 1;
    }
    for (;; ++done) {
        store.setInt(key(done % kKeys), static_cast<int>(done / kKeys + 1));
        if (!store.persistent()) return 1;
        const std::string line = std::to_string(done + 1) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return 1;
    }
}

int check(const std::filesystem::path& dir, long acknowledged) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("settings.damaged-")) {
            std::fprintf(stderr, "check: the settings file was damaged: %s\n", entry.path().c_str());
            return 1;
        }
    throng::Log log;
    throng::Store store;
    store.open(dir, &log);
    if (!store.persistent() || log.total() != 0) {
        std::fprintf(stderr, "check: the store did not open cleanly\n");
        return 1;
    }
    // The save being written when the kill came may or may not have reached the disk.
    for (long n : {acknowledged, acknowledged + 1})
        if (store.values() == afterSaves(n)) {
            std::printf("%ld\n", n);
            return 0;
        }
    std::fprintf(stderr, "check: after %ld acknowledged saves the file holds %s\n", acknowledged,
                 show(store.values()).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "save" && argc == 3) return save(argv[2]);
    if (mode == "check" && argc == 4) return check(argv[2], std::atol(argv[3]));
    std::fprintf(stderr, "usage: store_saver save DIR | store_saver check DIR DONE\n");
    return 2;
}
