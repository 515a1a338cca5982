#include "platform/core/game_object.h"

#include <atomic>

#include "platform/core/scene.h"

namespace throng {

const AliveToken& aliveToken(const GameObject* object) {
    return object->alive();
}
const AliveToken& aliveToken(const Component* component) {
    return component->gameObject().alive();
}
const AliveToken& aliveToken(const Transform* transform) {
    return transform->gameObject().alive();
}

std::uint16_t GameObject::nextComponentTypeNumber() {
    static std::atomic<std::uint16_t> last{0};
    return ++last;
}

GameObject::GameObject(Scene& scene, std::uint64_t id, std::string name)
    : scene_(&scene), id_(id), name_(scene.holdName(std::move(name))), tag_(scene.holdTag("Untagged")),
      transform_(*this), alive_(std::make_shared<bool>(true)) {}

GameObject::~GameObject() {
    *alive_ = false;
    scene_->releaseName(name_);
    --tag_->second.holders;
}

void GameObject::setName(std::string name) {
    if (name == name_->first) return;
    IndexEntry* old = std::exchange(name_, scene_->holdName(std::move(name)));
    scene_->rename(*this, *old);
    scene_->releaseName(old);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_->first) return;
    IndexEntry* old = std::exchange(tag_, scene_->holdTag(std::move(tag)));
    --old->second.holders;
    scene_->retag(*this, *old);
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    scene_->onHierarchyActiveChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    components_.push_back(std::move(component));
    lookups_.fill(0);
    ignoredSteps_ = 0;
    scene_->registerComponent(c);
}

} // namespace throng
