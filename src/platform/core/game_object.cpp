/*
 * Ties an object's life to its scene, which supplies the pool memory, the alive flag and the
 * shared name and tag entries. The constructor takes these holds and the destructor gives them
 * back. Renaming, retagging, activating and attaching each change the object first and then tell
 * the scene.
 */
#include "platform/core/game_object.h"

#include <atomic>

#include "platform/core/scene.h"

namespace throng {

AliveToken aliveToken(const GameObject* object) {
    return object->alive();
}
AliveToken aliveToken(const Component* component) {
    return component->gameObject().alive();
}
AliveToken aliveToken(const Transform* transform) {
    return transform->gameObject().alive();
}

AliveToken GameObject::alive() const {
    return scene_->aliveToken(alive_);
}

std::uint16_t GameObject::nextComponentTypeNumber() {
    // Numbers start at 1, and the atomic increment keeps two threads from drawing the same one.
    static std::atomic<std::uint16_t> last{0};
    return ++last;
}

void ComponentRelease::operator()(Component* component) const noexcept {
    // The scene and the block's size are read before the destructor runs, because both are found
    // through the component itself. A size of 3 units is 3 * kAlign bytes, while 0xFFFF stands for
    // a block above kLargest.
    Scene& scene = component->gameObject().scene();
    const std::size_t units = component->poolUnits_;
    const std::size_t bytes = units == 0xFFFF ? SlabPool::kLargest + 1 : units * SlabPool::kAlign;
    component->~Component();
    scene.pool_.release(component, bytes);
}

void ObjectRelease::operator()(GameObject* object) const noexcept {
    Scene& scene = object->scene();
    object->~GameObject();
    scene.pool_.release(object, sizeof(GameObject));
}

IndexEntry& GameObject::tagEntry() const {
    return *scene_->tagEntries_[tag_];
}

void* GameObject::allocateBlock(std::size_t bytes) {
    return scene_->pool_.allocate(bytes);
}
void GameObject::releaseBlock(void* block, std::size_t bytes) noexcept {
    scene_->pool_.release(block, bytes);
}

GameObject::GameObject(Scene& scene, std::uint64_t id, std::string name)
    : scene_(&scene), name_(scene.holdName(std::move(name))), alive_(scene.newAliveFlag()),
      id_(static_cast<std::uint32_t>(id)), tag_(scene.holdUntagged()->second.number) {}

GameObject::~GameObject() {
    scene_->releaseAliveFlag(alive_);
    scene_->releaseName(name_);
    --tagEntry().second.holders;
    // The lists' own destructors free nothing, so they are emptied here, while scene_ is still
    // there for ComponentRelease to find the pool. Clearing children_ returns the list's block and
    // does not destroy the children.
    components_.clear(scene_->pool_);
    transform_.children_.clear(scene_->pool_);
}

void GameObject::setName(std::string name) {
    if (name == name_->first) return;
    NameEntry* old = std::exchange(name_, scene_->holdName(std::move(name)));
    scene_->rename(*this, *old);
    // Released last, because rename is still handed the old entry.
    scene_->releaseName(old);
}

void GameObject::setTag(std::string tag) {
    // Taken before tag_ changes, since tagEntry() finds the new entry afterwards.
    IndexEntry& old = tagEntry();
    if (tag == old.first) return;
    tag_ = scene_->holdTag(std::move(tag))->second.number;
    --old.second.holders;
    scene_->retag(*this, old);
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    scene_->onHierarchyActiveChanged(*this);
}

void GameObject::attach(OwnedComponent component) {
    Component& c = *component;
    // Set before the list takes over, as ComponentRelease needs the owner to find the pool.
    c.owner_ = this;
    components_.push_back(std::move(component), scene_->pool_);
    lookups_.fill(0);
    ignoredSteps_ = 0;
    scene_->registerComponent(c);
}

} // namespace throng
