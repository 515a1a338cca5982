#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_script.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace throng {

class GameObject;
class Scene;
class VirtualJoystick;

// The player's hands in one match. Whatever plays the controls (the bot, an input script, the
// window) goes through here, and the presses land at the end of the frame's steps, so a
// recording of what was applied replays to the same frames.
class Pilot : public Component {
public:
    Ref<VirtualJoystick> stick;
    Ref<GameObject> results;             // the results panel: "on results" steps wait for it
    int match = 1;                       // which match of the run this level is
    const InputScript* script = nullptr; // played when set
    InputScript* recording = nullptr;    // everything applied is added here when set
    bool autoPlay = false;               // press start at once and collect at the results

    // A press at the end of this frame (the bot, the window).
    void request(std::string button);
    // The stick from outside the frame (the window, between frames): recorded now, so a replay
    // that sets it at the end of this frame gives the next physics steps the same values.
    void steer(float horizontal, float vertical);
    // Presses a button by its script name now; false when it is hidden or unknown.
    bool press(std::string_view button);
    bool resultsShown() const;
    // Game seconds since this match's level was loaded.
    double matchTime() const;

    void awake() override;
    void lateUpdate() override;

private:
    void record(InputStep step);
    void recordStick();

    std::vector<InputStep> steps_;
    std::size_t next_ = 0;
    std::vector<std::string> requested_;
    double loadedAt_ = 0.0;
    bool resultsSeen_ = false;
    bool started_ = false;
    float recordedH_ = 0.0f, recordedV_ = 0.0f;
};

struct BuiltLevel;
struct LevelData;

// The player's hands for one match of a run: a Pilot on the built level (recording into
// `recording` when given) and, with `bot`, the bot playing through it with its own draws.
Pilot& addPilot(Scene& scene, const BuiltLevel& built, const LevelData& level, int match, bool bot,
                std::uint64_t seed, InputScript* recording);

// The scene object a script's button name presses, and back; empty when there is none.
std::string_view buttonObjectName(std::string_view button);
std::string_view buttonScriptName(std::string_view objectName);

} // namespace throng
