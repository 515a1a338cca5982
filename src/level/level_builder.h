#pragma once
#include "level/level_data.h"
#include "rules/level_objects.h"

namespace throng {

class Scene;
class GameObject;
class VirtualJoystick;

// What callers of a build may want to reach before the level's creation steps have run
// (name lookups only see objects once the build is finished).
struct BuiltLevel {
    GameObject* player = nullptr;
    VirtualJoystick* stick = nullptr;
    GameObject* pointsTable = nullptr; // the results panel, hidden until the match ends
};

// Builds the level's scene objects and their components, as the level file describes them.
// Creation steps run when the scene finishes the build (Scene::loadNow). A level that cannot
// be built (its navigation mesh fails) throws LevelError naming the file and the reason.
BuiltLevel buildLevel(Scene& scene, const LevelData& level);

} // namespace throng
