// Placeholder bodies so dependants link while the mesh code lands.
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_obstacle.h"

namespace throng {

struct NavMeshWorld::Impl {
    NavBuildInput input;
    std::size_t agents = 0;
};

NavMeshWorld::NavMeshWorld() : impl_(std::make_unique<Impl>()) {}
NavMeshWorld::NavMeshWorld(Scene&) : NavMeshWorld() {}
NavMeshWorld::~NavMeshWorld() = default;
NavMeshWorld& NavMeshWorld::of(Scene& scene) {
    if (auto* w = scene.system<NavMeshWorld>()) return *w;
    return scene.addSystem<NavMeshWorld>(scene);
}
bool NavMeshWorld::build(const NavBuildInput& input) {
    impl_->input = input;
    return true;
}
bool NavMeshWorld::built() const {
    return true;
}
bool NavMeshWorld::samplePosition(const Vec3& p, float, Vec3& out) const {
    out = p;
    return true;
}
bool NavMeshWorld::raycast(const Vec3&, const Vec3& b, Vec3& hit) const {
    hit = b;
    return true;
}
void NavMeshWorld::physicsStep(float) {}
void NavMeshWorld::addAgent(NavMeshAgent&) {
    ++impl_->agents;
}
void NavMeshWorld::removeAgent(NavMeshAgent&) {
    --impl_->agents;
}
void NavMeshWorld::addObstacle(NavMeshObstacle&) {}
void NavMeshWorld::removeObstacle(NavMeshObstacle&) {}
std::size_t NavMeshWorld::agentCount() const {
    return impl_->agents;
}
std::size_t NavMeshWorld::plannedAgentCount() const {
    return 0;
}
const NavBuildInput& NavMeshWorld::input() const {
    return impl_->input;
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    destination_ = target;
    hasDestination_ = true;
    return true;
}
float NavMeshAgent::remainingDistance() const {
    return hasDestination_ ? distance(transform().position(), destination_) : 0.0f;
}
void NavMeshAgent::warp(const Vec3& position) {
    transform().setPosition(position);
}
void NavMeshAgent::resetPath() {
    hasDestination_ = false;
}
void NavMeshAgent::onEnable() {
    world_ = &NavMeshWorld::of(scene());
    world_->addAgent(*this);
}
void NavMeshAgent::onDisable() {
    if (world_) world_->removeAgent(*this);
}
void NavMeshObstacle::onEnable() {
    world_ = &NavMeshWorld::of(scene());
    world_->addObstacle(*this);
}
void NavMeshObstacle::onDisable() {
    if (world_) world_->removeObstacle(*this);
}

} // namespace throng
