#pragma once
// Copies of objects that already stand in the scene (a row template, a pointer template):
// such an object keeps the recipe it was built from, and a copy is a fresh build of it.
#include "platform/core/component.h"
#include "platform/core/template.h"

namespace throng {

class GameObject;
class Scene;
class Transform;

class Copyable : public Component {
public:
    Template recipe;
};

// Builds the recipe under `parent` (at its local origin) and marks the result copyable.
// Its creation steps run at the scene's next birth point (the end of a level build).
GameObject& buildCopyable(Scene& scene, const Template& recipe, Transform* parent, bool active = true);

// A copy of `original` under `parent`, active exactly when the original is active itself,
// as a copy of the original's current state would be; its creation steps run at once (when
// active), and its name is the original's followed by " copy". Null when the original is not
// copyable.
GameObject* copyObject(const GameObject& original, Transform* parent);

} // namespace throng
