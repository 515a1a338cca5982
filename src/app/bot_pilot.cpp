#include "app/bot_pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/pilot.h"
#include "houses/house_owner.h"
#include "level/level_builder.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/joystick.h"
#include "platform/render_model/renderers.h"
#include "player/player_behaviour.h"
#include "rules/level_objects.h"
#include "rules/teams.h"

namespace throng {

namespace {

// By its capture state, not its colour: a rival that flees from a house paints it in its own
// colour without taking it, so a painted house of ours is still ours and a painted one of
// nobody's is still there to take.
bool playerOwns(const GameObject& house) {
    return houseOwner(house) == kPlayerTeam;
}

float flatLength(const Vec3& v) {
    return std::hypot(v.x, v.z);
}

} // namespace

void BotPilot::start() {
    if (pilot) pilot->request("start");
    // The match manager holds every rival's controller from the build on; the bot reads them
    // from there rather than by name, since a level names its leaders as it likes.
    if (GameObject* manager = scene().find(level_objects::kGameManager))
        if (const auto* m = manager->getComponent<GameManager>()) rivals_ = m->enemyControls;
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
        decide();
        co_await wait(decideEvery);
    }
}

void BotPilot::decide() {
    if (!stick) return;
    if (!leader || !leader->gameObject().activeInHierarchy()) {
        stick->release();
        return;
    }
    const Vec3 at = leader->position();
    const auto* crowd = leader->gameObject().getComponent<PlayerBehaviour>();
    const int own = crowd ? crowd->crowd : static_cast<int>(scene().countWithTag(kPlayerTeam));
    if (flee(at, own)) {
        house_ = nullptr;
        waitingSince_ = -1.0;
        return;
    }
    if (hunt(at, own)) return;

    const double now = time().time;
    std::erase_if(givenUp_, [now](const GivenUp& g) { return !g.house || g.until <= now; });
    GameObject* house = house_.get();
    if (!house || !house->activeInHierarchy() || playerOwns(*house) || givenUp(house)) {
        house = nextHouse(at);
        house_ = house;
        waitingSince_ = -1.0;
    }
    if (!house) {
        wander(at);
        return;
    }
    const Vec3 to = house->transform().position() - at;
    if (flatLength(to) > arrive) {
        steer(to, at);
        return;
    }
    // Beside the house: stand still while the crowd catches up and takes it.
    stick->release();
    if (waitingSince_ < 0.0) waitingSince_ = now;
    if (now - waitingSince_ > patience) {
        givenUp_.push_back({house_, now + forgetAfter});
        house_ = nullptr;
        waitingSince_ = -1.0;
    }
}

bool BotPilot::hunt(const Vec3& at, int ownCrowd) {
    if (ownCrowd < huntFrom) return false;
    const Ai* prey = nullptr;
    // A big crowd has the houses it needs; what is left to win is the rivals, wherever they are.
    float nearest = ownCrowd >= huntAllFrom ? std::numeric_limits<float>::infinity() : huntReach;
    for (const Ref<Ai>& ref : rivals_) {
        const Ai* rival = ref.get();
        if (!rival || !rival->gameObject().activeInHierarchy()) continue;
        // Only a crowd clearly smaller: an even fight loses members on both sides.
        if (rival->crowd * 3 > ownCrowd * 2) continue;
        const float d = flatLength(rival->transform().position() - at);
        if (d < nearest) {
            nearest = d;
            prey = rival;
        }
    }
    if (prey) steer(prey->transform().position() - at, at);
    return prey != nullptr;
}

bool BotPilot::flee(const Vec3& at, int ownCrowd) {
    Vec3 away(0.0f);
    bool threatened = false;
    for (const Ref<Ai>& ref : rivals_) {
        const Ai* rival = ref.get();
        if (!rival || !rival->gameObject().activeInHierarchy() || rival->crowd < ownCrowd) continue;
        const Vec3 from = at - rival->transform().position();
        const float d = flatLength(from);
        if (d >= sight) continue;
        threatened = true;
        // The nearest threat weighs most; one standing on the leader pushes any way at all.
        if (d > 1e-3f)
            away += Vec3(from.x, 0.0f, from.z) * (1.0f / (d * d));
        else
            away += Vec3(1.0f, 0.0f, 0.0f);
    }
    if (threatened) steer(away, at);
    return threatened;
}

GameObject* BotPilot::nextHouse(const Vec3& at) const {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GameObject* house : scene().findWithTag(kCheckPoints)) {
        if (playerOwns(*house) || givenUp(house)) continue;
        const float d = flatLength(house->transform().position() - at);
        if (d < bestDistance) {
            bestDistance = d;
            best = house;
        }
    }
    return best;
}

// Pushes the stick along `direction`, sliding along the map's edge instead of into it.
void BotPilot::steer(Vec3 direction, const Vec3& at) {
    const float len = flatLength(direction);
    if (len < 1e-6f) {
        stick->release();
        return;
    }
    Vec3 d(direction.x / len, 0.0f, direction.z / len);
    const Vec3 original = d;
    if ((at.x < mapMin.x + edgeMargin && d.x < 0.0f) || (at.x > mapMax.x - edgeMargin && d.x > 0.0f))
        d.x = 0.0f;
    if ((at.z < mapMin.z + edgeMargin && d.z < 0.0f) || (at.z > mapMax.z - edgeMargin && d.z > 0.0f))
        d.z = 0.0f;
    if (flatLength(d) < 0.2f) {
        // Cornered: run along the edge, towards the map's middle.
        const Vec3 home = (mapMin + mapMax) * 0.5f - at;
        d = Vec3(-original.z, 0.0f, original.x);
        if (d.x * home.x + d.z * home.z < 0.0f) d = d * -1.0f;
    }
    const float l = flatLength(d);
    stick->setAxes(d.x / l, d.z / l);
}

// Nothing left to take and nobody to run from: a new heading now and then, or a rest.
void BotPilot::wander(const Vec3& at) {
    const double now = time().time;
    if (now < nextWander_) return;
    nextWander_ = now + 2.0;
    if (choices.range(0, 5) == 0) {
        stick->release();
        return;
    }
    const float a = choices.range(0.0f, 2.0f * std::numbers::pi_v<float>);
    steer(Vec3(std::cos(a), 0.0f, std::sin(a)), at);
}

bool BotPilot::givenUp(const GameObject* house) const {
    return std::any_of(givenUp_.begin(), givenUp_.end(),
                       [house](const GivenUp& g) { return g.house == house; });
}

BotPilot& addBotPilot(Scene& scene, const BuiltLevel& built, const LevelData& level) {
    auto& bot = scene.createObject("BotPilot").addComponent<BotPilot>();
    bot.stick = built.stick;
    bot.leader = &built.player->transform();
    bot.mapMin = level.mapMin;
    bot.mapMax = level.mapMax;
    return bot;
}

} // namespace throng
