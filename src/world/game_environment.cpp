/*
 * Chooses houses for the opponents by colour and distance. Each query refills the work list from
 * the scene, filters it by the owner colour on the house's material and scans it once, so a
 * capture shows in the very next query. Instance must have named the scene first, since a query
 * without one finds an empty list. ShortestDistance is separate and scans its own fixed list once.
 */
#include "world/game_environment.h"

#include <limits>

#include "houses/player_capture.h"
#include "platform/core/context.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

namespace throng {

// One registry per thread, so scenes ticking on different threads don't share a work list or scene
// pointer.
thread_local std::unique_ptr<GameEnvironment> GameEnvironment::_instance;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A house without a mesh renderer has no owner colour to read; it is never a candidate.
const MeshRenderer* body(const GameObject& house) {
    return house.getComponent<MeshRenderer>();
}

bool hasColor(const GameObject& house, const Color& color) {
    const MeshRenderer* r = body(house);
    return r && colorsEqual(r->material().color, color);
}

// Not the plain opposite of hasColor: without a mesh renderer both answer false.
bool notColor(const GameObject& house, const Color& color) {
    const MeshRenderer* r = body(house);
    return r && !colorsEqual(r->material().color, color);
}

float distanceTo(const GameObject* agent, const GameObject& house) {
    // No one asking: distances from the origin, so the query still answers.
    const Vec3 from = agent ? agent->transform().position() : Vec3(0.0f);
    return distance(from, house.transform().position());
}

// The candidate at the smallest distance; only a strictly smaller one replaces the best.
template <class Accept>
GameObject* nearest(const std::vector<GameObject*>& list, const GameObject* agent, Accept&& accept) {
    GameObject* best = nullptr;
    // Starting from infinity lets the first accepted house at a finite distance win.
    float bestDistance = kInfinity;
    for (GameObject* house : list) {
        if (!accept(*house)) continue;
        const float d = distanceTo(agent, *house);
        if (d < bestDistance) {
            bestDistance = d;
            best = house;
        }
    }
    return best;
}

} // namespace

GameEnvironment& GameEnvironment::Instance(Scene& scene) {
    if (!_instance) _instance.reset(new GameEnvironment());
    // Every caller on this thread holds the same object, so this call redirects earlier references
    // to the new scene as well.
    _instance->scene_ = &scene;
    _instance->checkPoints.clear();
    return *_instance;
}

void GameEnvironment::collect() {
    // Emptied here too, so a second query without Instance sees each house once.
    checkPoints.clear();
    if (!scene_) return;
    const std::vector<GameObject*>& tagged = scene_->findWithTag(kCheckPoints);
    checkPoints.assign(tagged.begin(), tagged.end());
}

GameObject* GameEnvironment::NewList(const Color& go, const GameObject* agent) {
    collect();
    return nearest(checkPoints, agent, [&](const GameObject& h) { return notColor(h, go); });
}

GameObject* GameEnvironment::NewListWithFar(const Color& go, const GameObject* agent) {
    collect();
    GameObject* best = nullptr;
    // Starting from 0 with a strict comparison shuts out a house the agent stands on, and leaves a
    // tie with the earlier house.
    float bestDistance = 0.0f;
    for (GameObject* house : checkPoints) {
        if (!notColor(*house, go)) continue;
        const float d = distanceTo(agent, *house);
        if (d > bestDistance) {
            bestDistance = d;
            best = house;
        }
    }
    return best;
}

GameObject* GameEnvironment::NewListWithPlayer(const Color& /*go*/, const GameObject* agent) {
    collect();
    return nearest(checkPoints, agent, [](const GameObject& h) {
        const PlayerCapture* capture = h.getComponent<PlayerCapture>();
        return capture && !capture->iAmTaking && hasColor(h, kPlayerColor);
    });
}

GameObject* GameEnvironment::randomCheckPoint() {
    collect();
    // Checked before the draw, because no index is valid for an empty list; such a level also uses
    // up no random number.
    if (checkPoints.empty() || !scene_) return nullptr;
    const int index = scene_->context().random.range(0, static_cast<int>(checkPoints.size()));
    return checkPoints[static_cast<std::size_t>(index)];
}

// The index counts empty entries too: with an empty entry, one at distance 5 and one at 3,
// indexOfIt is 2. If nothing is found, thisone keeps its earlier value and the index stays as it
// was, so an index of 0 alone doesn't prove a find.
void ShortestDistance::start() {
    log().write("SmartDecision");
    float best = kInfinity;
    const Vec3 self = transform().position();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        GameObject* candidate = objects[i].get();
        if (!candidate) continue; // an empty entry is no candidate
        const float d = distance(self, candidate->transform().position());
        if (d < best) {
            best = d;
            thisone = candidate;
            distanceOfIT = d;
            indexOfIt = static_cast<int>(i);
        }
    }
}

} // namespace throng
