#include "app/bot_pilot.h"

#include <cmath>
#include <numbers>

#include "app/pilot.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/input/joystick.h"

namespace throng {

void BotPilot::start() {
    if (pilot) pilot->request("start");
    startSequence(drive());
}

void BotPilot::update() {
    if (pilot && !collected_ && pilot->resultsShown()) {
        collected_ = true;
        pilot->request("collect");
    }
}

Sequence BotPilot::drive() {
    while (true) {
        if (stick && leader) {
            const Vec3 p = leader->position();
            const bool nearEdge = p.x < mapMin.x + edgeMargin || p.x > mapMax.x - edgeMargin ||
                                  p.z < mapMin.z + edgeMargin || p.z > mapMax.z - edgeMargin;
            if (nearEdge) {
                const Vec3 home = (mapMin + mapMax) * 0.5f - p;
                const float len = std::hypot(home.x, home.z);
                stick->setAxes(home.x / len, home.z / len);
            } else if (choices.range(0, 5) == 0) {
                stick->release(); // a rest now and then, as a thumb would
            } else {
                const float a = choices.range(0.0f, 2.0f * std::numbers::pi_v<float>);
                stick->setAxes(std::cos(a), std::sin(a));
            }
        }
        co_await wait(decideEvery);
    }
}

} // namespace throng
