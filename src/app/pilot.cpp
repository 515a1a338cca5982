/*
 * Carries one match's button presses and stick moves to the scene's own controls and notes them in
 * a recording. Requested presses wait in a queue until lateUpdate, which adds autoplay's presses
 * and the script steps now due, then records and clicks each in turn. Stick values given through
 * steer are recorded at once, and other changes are picked up at the end of lateUpdate. Times
 * count from the pilot's awake.
 */
#include "app/pilot.h"

#include "app/bot_pilot.h"

#include "level/level_builder.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/ui/ui.h"

namespace throng {

Pilot& addPilot(Scene& scene, const BuiltLevel& built, const LevelData& level, int match, bool bot,
                std::uint64_t seed, InputScript* recording) {
    // The pilots drive the run; the match is the same without them, and so is its state hash.
    GameObject& driver = scene.createObject("Pilot");
    driver.setOutsideGame(true);
    auto& pilot = driver.addComponent<Pilot>();
    pilot.stick = built.stick;
    pilot.results = built.pointsTable;
    pilot.match = match;
    pilot.recording = recording;
    if (!bot) return pilot;
    BotPilot& b = addBotPilot(scene, built, level);
    b.gameObject().setOutsideGame(true);
    b.pilot = &pilot;
    b.choices.reseed(botSeed(seed, match));
    return pilot;
}

std::string_view buttonObjectName(std::string_view button) {
    using namespace level_objects;
    if (button == "start") return kStartButton;
    if (button == "collect") return kCollectButton;
    if (button == "upgrade_crowd") return kUpgradeCrowdButton;
    if (button == "upgrade_house") return kUpgradeHouseButton;
    if (button == "restart") return kRestartButton;
    return {};
}

// Runs buttonObjectName backwards over inputButtons(), so the pairs are spelled out in one place.
std::string_view buttonScriptName(std::string_view objectName) {
    for (const std::string& b : inputButtons())
        if (buttonObjectName(b) == objectName) return b;
    return {};
}

void Pilot::awake() {
    loadedAt_ = time().time;
    // The steps are taken once, here, so script and match must be set before awake runs.
    if (script) steps_ = script->forMatch(match);
}

double Pilot::matchTime() const {
    return time().time - loadedAt_;
}

bool Pilot::resultsShown() const {
    return results && results->activeInHierarchy();
}

void Pilot::request(std::string button) {
    requested_.push_back(std::move(button));
}

bool Pilot::press(std::string_view button) {
    const std::string_view name = buttonObjectName(button);
    if (name.empty()) return false;
    // Hidden objects are out of the name index, so a hidden button is never found.
    GameObject* go = scene().find(name);
    Button* b = go ? go->getComponent<Button>() : nullptr;
    return b && b->click();
}

void Pilot::steer(float horizontal, float vertical) {
    if (!stick) return;
    stick->setAxes(horizontal, vertical);
    recordStick();
}

void Pilot::recordStick() {
    // Only a change makes a step. The last values start at zero, so a stick still centred when the
    // match begins records nothing.
    if (!stick || (stick->horizontal() == recordedH_ && stick->vertical() == recordedV_)) return;
    recordedH_ = stick->horizontal();
    recordedV_ = stick->vertical();
    InputStep step;
    step.kind = InputStep::Kind::Stick;
    step.at = matchTime();
    step.horizontal = recordedH_;
    step.vertical = recordedV_;
    record(std::move(step));
}

void Pilot::record(InputStep step) {
    if (!recording) return;
    step.match = match;
    recording->steps.push_back(std::move(step));
}

void Pilot::lateUpdate() {
    const double now = matchTime();
    // True in a single frame, the first that sees the panel, since resultsSeen_ is never reset.
    const bool resultsNow = resultsShown() && !resultsSeen_;
    if (resultsShown()) resultsSeen_ = true;

    // The queue is emptied before any click, so a request made while a button is handled waits for
    // the next frame instead of growing the list being walked.
    std::vector<std::string> presses = std::move(requested_);
    requested_.clear();
    if (autoPlay) {
        if (!started_) presses.push_back("start");
        if (resultsNow) presses.push_back("collect");
    }
    started_ = true;
    while (next_ < steps_.size()) {
        const InputStep& s = steps_[next_];
        // Steps are played strictly in order, and one that is not due holds back those behind it.
        // With steps at 1.0, 1.0 and 2.5 and now at 1.02, the first two are taken and the third
        // waits.
        if (s.onResults ? !resultsNow : s.at > now) break;
        if (s.kind == InputStep::Kind::Stick) {
            if (stick) stick->setAxes(s.horizontal, s.vertical);
        } else {
            presses.push_back(s.button);
        }
        ++next_;
    }

    for (const std::string& button : presses) {
        InputStep step;
        step.at = now;
        step.button = button;
        // Recorded whether or not the press finds its button, since the result of press is not
        // looked at.
        record(std::move(step));
        press(button);
    }
    // Several stick steps due in one frame leave one recorded step, with the values that stood at
    // the end.
    recordStick();
}

} // namespace throng
