/*
 * Plays a run of seeded matches over several threads and boils their summaries down to averages,
 * shares and pass or fail rules. playMatches yields the summaries in seed order, the form
 * buildReport takes. The resulting report then goes separately to reportTable, toJson and
 * balanceVerdicts, whose verdicts verdictLines prints. These steps hand plain values to each other
 * and keep no state between calls; only the worker threads inside playMatches share anything.
 */
#include "app/match_report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>

#include "rules/teams.h"

namespace throng {

namespace {

// A tag that isn't listed counts as 0, so a match in which a team captured nothing still weighs in
// its average.
int countFor(const std::vector<std::pair<std::string, int>>& counts, const std::string& tag) {
    for (const auto& [key, value] : counts)
        if (key == tag) return value;
    return 0;
}

// Takes a copy, since sorting would otherwise reorder the caller's values. An even count averages
// the middle pair, and dividing by 2.0 keeps the half: 3 and 4 give 3.5.
double median(std::vector<int> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Rounds for display only: 296 of 1000 prints as "30 %", yet balanceVerdicts judges the count and
// finds it below 30 %.
std::string percent(double share) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f %%", share * 100.0);
    return buf;
}

std::string fixed(double v, int digits = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Text as long as the column or longer comes back whole, so a long tag pushes its row to the right
// and is not cut.
std::string padded(const std::string& s, std::size_t width, bool right = true) {
    if (s.size() >= width) return s;
    const std::string pad(width - s.size(), ' ');
    return right ? pad + s : s + pad;
}

} // namespace

BalanceReport buildReport(const std::vector<MatchSummary>& summaries, std::uint64_t firstSeed,
                          const std::string& level) {
    BalanceReport r;
    r.matches = static_cast<int>(summaries.size());
    r.firstSeed = firstSeed;
    r.level = level;
    for (const auto& s : summaries)
        for (const auto& crowd : s.crowds) {
            // The teams are those named in any summary's crowds, in order of first appearance. A
            // tag found only among captures or eliminations gets no row.
            const std::string& tag = crowd.first; // not a binding: clang 14 cannot capture those
            if (std::none_of(r.teams.begin(), r.teams.end(),
                             [&](const TeamReport& t) { return t.tag == tag; }))
                r.teams.push_back({tag});
        }
    // Leaves before the divisions by n; with no matches every figure keeps its zero.
    if (summaries.empty()) return r;
    const double n = static_cast<double>(summaries.size());
    for (auto& team : r.teams) {
        std::vector<int> crowds;
        double first = 0, houses = 0, out = 0, dealt = 0, crowdSum = 0;
        for (const auto& s : summaries) {
            const int crowd = countFor(s.crowds, team.tag);
            crowds.push_back(crowd);
            crowdSum += crowd;
            // The first row of the results is taken as the winner. A match without rows has no
            // winner but still counts in n, so the teams' shares can add up to less than 1.
            if (!s.results.empty() && s.results.front().team == team.tag) first += 1;
            houses += countFor(s.captures, team.tag);
            dealt += countFor(s.eliminationsDealt, team.tag);
            if (std::find(s.eliminated.begin(), s.eliminated.end(), team.tag) != s.eliminated.end()) out += 1;
        }
        team.firstShare = first / n;
        team.meanCrowd = crowdSum / n;
        team.medianCrowd = median(crowds);
        team.housesPerMatch = houses / n;
        team.eliminatedShare = out / n;
        team.dealtPerMatch = dealt / n;
    }
    double length = 0;
    for (const auto& s : summaries) {
        length += s.length;
        switch (s.end) {
        case MatchEnd::Clock:
            ++r.byClock;
            break;
        case MatchEnd::Collapse:
            ++r.byCollapse;
            // The limit is inclusive, so a collapse at exactly 15 s counts as early. It is counted
            // in byCollapse as well.
            if (s.length <= kEarlyCollapse) ++r.collapsedEarly;
            break;
        case MatchEnd::Eliminations:
            ++r.byEliminations;
            break;
        case MatchEnd::None:
            ++r.unended;
            break;
        }
    }
    r.meanLength = length / n;
    return r;
}

std::string reportTable(const BalanceReport& r) {
    // 100 matches from seed 1 read "seeds 1 to 100". Raising the count to at least 1 makes an
    // empty report name its first seed twice instead of the one before it.
    std::string out = "report: " + std::to_string(r.matches) + " matches of " + r.level + ", seeds " +
                      std::to_string(r.firstSeed) + " to " +
                      std::to_string(r.firstSeed + std::max(r.matches, 1) - 1) + "\n";
    // The widths passed to padded below match this header, each heading with the gap before it: "
    // median" is 8 wide. Change both together.
    out += "team          first  mean crowd  median  houses/match  eliminated  dealt/match\n";
    for (const auto& t : r.teams)
        out += padded(t.tag, 12, false) + padded(percent(t.firstShare), 7) + padded(fixed(t.meanCrowd), 12) +
               padded(fixed(t.medianCrowd), 8) + padded(fixed(t.housesPerMatch), 14) +
               padded(percent(t.eliminatedShare), 12) + padded(fixed(t.dealtPerMatch, 2), 13) + "\n";
    const double n = std::max(r.matches, 1);
    out += "ended by the clock " + percent(r.byClock / n) + ", by the player's collapse " +
           percent(r.byCollapse / n) + ", by every rival's elimination " + percent(r.byEliminations / n);
    // Given as a count, not a share, and only when there are such matches.
    if (r.unended) out += ", without an end " + std::to_string(r.unended);
    out += "; mean length " + fixed(r.meanLength) + " s\n";
    out += "the player's collapse within " + fixed(kEarlyCollapse, 0) +
           " s of play: " + percent(r.collapsedEarly / n) + "\n";
    return out;
}

// Shares stay fractions from 0 to 1 and the ends stay counts, unlike the rounded percentages of
// the table. The ordered type writes the keys in the order they are added here.
nlohmann::ordered_json toJson(const BalanceReport& r) {
    nlohmann::ordered_json j;
    j["matches"] = r.matches;
    j["firstSeed"] = r.firstSeed;
    j["level"] = r.level;
    j["teams"] = nlohmann::ordered_json::array();
    for (const auto& t : r.teams)
        j["teams"].push_back({{"team", t.tag},
                              {"firstShare", t.firstShare},
                              {"meanCrowd", t.meanCrowd},
                              {"medianCrowd", t.medianCrowd},
                              {"housesPerMatch", t.housesPerMatch},
                              {"eliminatedShare", t.eliminatedShare},
                              {"dealtPerMatch", t.dealtPerMatch}});
    j["ended"] = {{"clock", r.byClock},
                  {"collapse", r.byCollapse},
                  {"eliminations", r.byEliminations},
                  {"none", r.unended}};
    j["collapsedEarly"] = r.collapsedEarly;
    j["meanLength"] = r.meanLength;
    return j;
}

std::vector<RuleVerdict> balanceVerdicts(const BalanceReport& r) {
    // Shares are whole matches out of the total: compare counts, so that 30 of 100 is 30 %.
    const long n = std::max(r.matches, 1);
    // Undoes the division buildReport made. 0.29 * 100 comes out slightly under 29 in floating
    // point, and rounding to the nearest restores 29 where truncation would give 28.
    auto count = [&](double share) { return std::lround(share * static_cast<double>(n)); };
    // Cross-multiplies in whole numbers, with both bounds included. Of 30 matches, 1 misses a
    // lower bound of 5 % (100 against 150) and 2 meet it (200).
    auto within = [&](long matches, long lowPercent, long highPercent) {
        return matches * 100 >= lowPercent * n && matches * 100 <= highPercent * n;
    };
    const TeamReport* player = nullptr;
    const TeamReport *lowest = nullptr, *highest = nullptr;
    for (const TeamReport& t : r.teams) {
        if (t.tag == kPlayerTeam) {
            player = &t;
            continue;
        }
        // Both pointers are set by the first rival, so testing lowest alone covers highest too. A
        // tie keeps the rival listed earlier.
        if (!lowest || t.firstShare < lowest->firstShare) lowest = &t;
        if (!highest || t.firstShare > highest->firstShare) highest = &t;
    }
    std::vector<RuleVerdict> out;
    // A report without the player's team scores 0 and so misses the first rule.
    const double playerShare = player ? player->firstShare : 0.0;
    out.push_back({"the player's team finishes first in 30 to 60 % of matches",
                   within(count(playerShare), 30, 60), percent(playerShare)});
    // Checking the two extremes is enough, because every other rival's share lies between them.
    out.push_back(
        {"every rival finishes first in 5 to 35 % of matches",
         lowest && within(count(lowest->firstShare), 5, 35) && within(count(highest->firstShare), 5, 35),
         lowest ? "lowest " + lowest->tag + " " + percent(lowest->firstShare) + ", highest " + highest->tag +
                      " " + percent(highest->firstShare)
                : "no rivals"});
    out.push_back({"at most 5 % of matches end by the player's collapse in the first " +
                       fixed(kEarlyCollapse, 0) + " s of play",
                   within(r.collapsedEarly, 0, 5),
                   percent(static_cast<double>(r.collapsedEarly) / static_cast<double>(n))});
    return out;
}

std::string verdictLines(const std::vector<RuleVerdict>& verdicts) {
    std::string out;
    for (const RuleVerdict& v : verdicts)
        out += std::string(v.met ? "meets: " : "FAILS: ") + v.rule + " (" + v.measured + ")\n";
    return out;
}

std::vector<MatchSummary> playMatches(int count, std::uint64_t first, int jobs, const PlayOne& play,
                                      std::ostream* progress) {
    count = std::max(count, 0);
    // No more threads than matches, and at least one: 3 matches with 8 jobs use 3.
    jobs = std::clamp(jobs, 1, std::max(count, 1));
    // Sized up front so that each worker writes only the slot of its own index. That needs no
    // lock, and it fixes the order by seed whichever match finishes first.
    std::vector<MatchSummary> results(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex lock; // guards error, done and the progress stream
    int done = 0;
    const auto began = std::chrono::steady_clock::now();

    auto worker = [&] {
        // Each increment hands an index to one worker only. After a failure the others finish the
        // match they are in and take no new one.
        for (int i; !failed && (i = next++) < count;) {
            try {
                results[static_cast<std::size_t>(i)] = play(first + static_cast<std::uint64_t>(i));
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is caught
                // here and carried to the caller. Only the first one is kept.
                std::lock_guard guard(lock);
                if (!error) error = std::current_exception();
                failed = true;
                return;
            }
            // Taken only after play returns, so the matches themselves run at the same time; play
            // must therefore bear concurrent calls.
            std::lock_guard guard(lock);
            ++done;
            if (progress) {
                const double spent =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                // Wall time per finished match times the matches left, which already reflects the
                // number of threads: 10 of 40 done in 30 s leaves about 90 s. done is at least 1
                // here.
                const double left = spent / done * (count - done);
                *progress << "\rreport: " << done << "/" << count << " matches, about " << std::lround(left)
                          << " s left   " << std::flush;
            }
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too; with one job no thread is made.
    for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    // Every thread must be joined before error is read without the lock, and before a rethrow
    // destroys the locals they hold by reference.
    for (auto& t : threads) t.join();
    if (progress && count > 0) *progress << "\n";
    if (error) std::rethrow_exception(error);
    return results;
}

} // namespace throng
