#pragma once
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace throng {

class GameObject;
class Scene;

// The opponents' house chooser. It owns no houses and keeps nothing between queries: each query
// collects the active objects tagged "CheckPoints" afresh, in tag-search order, and reads each
// house's owner from the colour of the mesh renderer on the house object at that moment.
// Nothing attaches it to an object; callers reach it through Instance right before each query.
class GameEnvironment {
public:
    // The registry for this scene, its work list emptied.
    static GameEnvironment& Instance(Scene& scene);

    // The work list as the last query left it.
    const std::vector<GameObject*>& CheckPoints() const { return checkPoints; }

    // The nearest house whose colour is not `go`, or null. Ties go to the earlier house.
    GameObject* NewList(const Color& go, const GameObject* agent);
    GameObject* NewList(const Color32& go, const GameObject* agent) { return NewList(go.toColor(), agent); }
    // The farthest house whose colour is not `go`, or null; a house at distance 0 never wins.
    GameObject* NewListWithFar(const Color& go, const GameObject* agent);
    GameObject* NewListWithFar(const Color32& go, const GameObject* agent) {
        return NewListWithFar(go.toColor(), agent);
    }
    // The nearest house the player owns that no opponent is heading for yet, or null; `go` is not used.
    GameObject* NewListWithPlayer(const Color& go, const GameObject* agent);
    GameObject* NewListWithPlayer(const Color32& go, const GameObject* agent) {
        return NewListWithPlayer(go.toColor(), agent);
    }
    // Any house, uniformly; null in a level without houses.
    GameObject* randomCheckPoint();
    void UpdateList() {}

private:
    GameEnvironment() = default;
    void collect();

    static std::unique_ptr<GameEnvironment> _instance;
    Scene* scene_ = nullptr;
    std::vector<GameObject*> checkPoints;
};

// Finds, once on its first frame, which of `objects` stands nearest to its own object.
class ShortestDistance : public Component {
public:
    std::vector<Ref<GameObject>> objects;
    Ref<GameObject> thisone;
    float distanceOfIT = 0.0f;
    int indexOfIt = 0;

    void start() override;
};

} // namespace throng
