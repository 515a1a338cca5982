#pragma once
// Small HUD pieces that show, hide or animate things over time.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// Reveals a row of note objects one by one, counting each in the stored "PlayerCash".
class CashAnimation : public Component {
public:
    float delay = 0.1f; // seconds between notes

private:
    float currentDelay = 0.0f; // towards the next note; kept across activations

public:
    int curIndex = 0; // the next note
    std::vector<Ref<GameObject>> _notes;

    int PlayerCash() const;
    void setPlayerCash(int value);

    void onEnable() override;
    void update() override;

private:
    void noteStep();
};

// Loops seven sprite frames on an image, one every `timer` seconds.
class coinAnimationController : public Component {
public:
    static constexpr int kFrames = 7;

    std::vector<Sprite> coinsImage;
    float timer = 0.1f;
    Ref<Image> imageToChange;

    void onEnable() override;
    void start() override;

private:
    Sequence sprite();
};

// A message that hides itself `timer` seconds after being shown, then shows `target`.
class killMessageOnOff : public Component {
public:
    float timer = 2.0f;
    Ref<GameObject> target; // optional follow-up

    void onEnable() override;

private:
    Sequence hideLater();
};

// Hides its own object `timer` seconds after its first frame. A hide that was due while the
// object was away happens on its first frame back.
class AutoDeactive : public Component {
public:
    float timer = 1.0f;
    bool check = false; // a hide is pending

    void start() override;
    void update() override;

private:
    Sequence hideLater();
};

} // namespace throng
