#include "match/counter.h"

#include <algorithm>
#include <string>

#include "platform/core/context.h"
#include "platform/core/log.h"
#include "rules/saturating.h"

namespace throng {

namespace {
constexpr int kTickingSeconds = 5; // the last seconds are heard
} // namespace

void Counter::start() {
    startSequence(countdown());
}

Sequence Counter::countdown() {
    // The loop counter only ends the countdown early if `_myTime` was raised from outside.
    int left = _myTime;
    if (left <= 0) co_return;
    // Cleared however the countdown ends: at its end, or when its sequence is stopped.
    struct Counting {
        bool& flag;
        explicit Counting(bool& f) : flag(f) { flag = true; }
        ~Counting() { flag = false; }
    } counting(counting_);
    for (;;) {
        co_await wait(1.0f);
        _myTime = saturatingSub(_myTime, 1);
        // An early end leaves the value at -1; no clock shows less than 0.
        if (countTime) countTime->text = std::to_string(std::max(_myTime, 0));
        if (_myTime <= 0) {
            endMatch();
            co_return;
        }
        if (_myTime <= kTickingSeconds) context().feedback->moment(Moment::ClockTick, Vec3(0.0f), _myTime);
        if (--left <= 0) co_return;
    }
}

void Counter::endMatch() {
    ended_ = true; // before the results table is built: it takes the crowds out of play
    if (inGameScore) inGameScore->setActive(false);
    // Showing the results table for the first time builds it.
    if (pointsTable) pointsTable->setActive(true);
    const bool shown = pointsTable && pointsTable->activeInHierarchy();
    log().write(shown ? "True" : "False");
    if (!shown) {
        if (pointsTable) pointsTable->setActive(true);
        if (player) player->setActive(false);
    }
    if (player && player->activeInHierarchy()) player->setActive(false);
}

} // namespace throng
