/*
 * Reveals notes one by one, loops a coin animation and hides objects after a delay. The cash notes
 * are stepped from onEnable and update and add to the stored cash as they appear. The other pieces
 * start sequences that sleep on `wait(timer)` and then act. AutoDeactive also uses update, which
 * shares the `check` flag with its sequence.
 */
#include "hud/timed_widgets.h"

#include "platform/core/time.h"
#include "platform/store/store.h"
#include "rules/saturating.h"
#include "rules/teams.h"

namespace throng {

int CashAnimation::PlayerCash() const {
    return readStored(store(), kPlayerCash);
}

void CashAnimation::setPlayerCash(int value) {
    writeStored(store(), kPlayerCash, value);
}

void CashAnimation::onEnable() {
    curIndex = 0;
    if (_notes.empty()) return;
    noteStep();
}

void CashAnimation::update() {
    if (curIndex == static_cast<int>(_notes.size())) return;
    noteStep();
}

// The delay is tested before time is added, so a note appears on the call after the sum has passed
// `delay`. With 0.1 and frames of 0.04 s, three calls reach 0.12 and the fourth reveals. An empty
// Ref shows nothing but still takes its turn and adds to the cash.
void CashAnimation::noteStep() {
    if (currentDelay > delay) {
        currentDelay = 0.0f;
        if (GameObject* note = _notes[static_cast<std::size_t>(curIndex)].get()) note->setActive(true);
        ++curIndex;
        // Stored counters are outside input; the counter stops at the top instead of wrapping.
        setPlayerCash(saturatingAdd(PlayerCash(), 1));
    } else {
        currentDelay += time().deltaTime;
    }
}

void coinAnimationController::onEnable() {
    startSequence(sprite());
}

void coinAnimationController::start() {
    startSequence(sprite());
}

Sequence coinAnimationController::sprite() {
    for (int i = 0; i < kFrames; ++i) {
        co_await wait(timer);
        // A short list leaves the image on its last frame for the missing ones.
        const auto frame = static_cast<std::size_t>(i);
        if (Image* image = imageToChange.get(); image && frame < coinsImage.size())
            image->sprite = coinsImage[frame];
    }
    startSequence(sprite());
}

void killMessageOnOff::onEnable() {
    startSequence(hideLater());
}

Sequence killMessageOnOff::hideLater() {
    co_await wait(timer);
    if (GameObject* next = target.get()) next->setActive(true);
    gameObject().setActive(false);
}

void AutoDeactive::start() {
    stopAllSequences();
    startSequence(hideLater());
}

void AutoDeactive::update() {
    if (!check) return;
    check = false;
    gameObject().setActive(false);
}

Sequence AutoDeactive::hideLater() {
    co_await wait(timer);
    check = true;
    gameObject().setActive(false);
}

} // namespace throng
