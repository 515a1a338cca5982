#pragma once
#include <functional>
#include <string>

namespace throng {

class GameObject;
class Scene;

// A template is a recipe: it builds an object tree (components and field values included)
// in the given scene and returns the root. Copies are made with Scene::instantiate.
struct Template {
    std::string name;
    std::function<GameObject&(Scene&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

} // namespace throng
