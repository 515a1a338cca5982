#include "platform/ui/copyable.h"

#include "platform/core/scene.h"

namespace throng {

GameObject& buildCopyable(Scene& scene, const Template& recipe, Transform* parent, bool active) {
    GameObject& root = recipe.build(scene);
    root.addComponent<Copyable>().recipe = recipe;
    // Inactive before its birth, so its creation steps wait for the first activation.
    root.setActive(active);
    if (parent) root.transform().setParent(parent, false);
    root.transform().setLocalPosition(Vec3(0.0f));
    root.transform().setLocalRotation(identityRotation());
    return root;
}

GameObject* copyObject(const GameObject& original, Transform* parent) {
    const Copyable* source = original.getComponent<Copyable>();
    if (!source || !source->recipe) return nullptr;
    GameObject& copy = buildCopyable(original.scene(), source->recipe, parent, original.activeSelf());
    copy.setName(original.name() + " copy"); // the original stays the one found by its name
    original.scene().birth();
    return &copy;
}

} // namespace throng
