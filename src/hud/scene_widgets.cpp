#include "hud/scene_widgets.h"

#include <cmath>

#include "opponents/ai.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng {

namespace {

// The pushes of the physics test: forward, as an impulse.
constexpr Vec3 kTestPush{0.0f, 0.0f, 5.0f};

struct Side {
    float from, to; // inclusive yaw range, degrees
    bool Leadpositioning::*flag;
    Vec3 place;
};

} // namespace

void setColor::start() {
    const Text* text = myText.get();
    Image* image = gameObject().getComponent<Image>();
    if (!text || !image) return;
    if (const std::optional<Color> color = nameLabelColor(text->text)) image->color = *color;
}

void CopyMaterial::start() {
    if (MeshRenderer* from = h1.get())
        if (MeshRenderer* to = h2.get()) to->setSharedMaterial(from->sharedMaterial());
}

void MatchPosition::update() {
    const GameObject* leader = master.get();
    if (!leader || !leader->activeInHierarchy()) return;
    const std::vector<GameObject*>* crowd = nullptr;
    if (player) {
        if (const PlayerBehaviour* p = leader->getComponent<PlayerBehaviour>()) crowd = &p->totalCrowd;
    } else if (const Ai* ai = leader->getComponent<Ai>()) {
        crowd = &ai->totalCrowd;
    }
    if (!crowd || crowd->empty() || !crowd->front()) return;
    const Vec3 first = crowd->front()->transform().position();
    Transform& t = transform();
    t.setPosition({first.x, t.position().y, first.z});
}

float localYawDegrees(const Transform& transform) {
    const Vec3 f = transform.localRotation() * Vec3(0, 0, 1);
    float yaw = glm::degrees(std::atan2(f.x, f.z));
    if (yaw < 0.0f) yaw += 360.0f;
    // Headings set in whole degrees come back a few millionths off through the rotation;
    // the side ranges below meet at whole degrees, so the noise is rounded away.
    yaw = std::round(yaw * 1e4f) / 1e4f;
    return yaw >= 360.0f ? yaw - 360.0f : yaw;
}

void Leadpositioning::update() {
    rot = localYawDegrees(transform());
    // In this order; at 150 and 209 two ranges match and the later one places `lead`.
    static constexpr Side kSides[] = {
        {150.0f, 209.0f, &Leadpositioning::down, {0.0f, 0.0f, -5.0f}},
        {50.0f, 150.0f, &Leadpositioning::right, {5.0f, 0.0f, 0.0f}},
        {209.0f, 310.0f, &Leadpositioning::left, {-5.0f, 0.0f, 0.0f}},
    };
    for (const Side& side : kSides) {
        const bool match = rot >= side.from && rot <= side.to;
        this->*side.flag = match;
        if (match)
            if (GameObject* marker = lead.get()) marker->transform().setLocalPosition(side.place);
    }
    up = (rot >= 311.0f && rot <= 360.0f) || (rot >= 0.0f && rot <= 49.0f);
    if (up)
        if (GameObject* marker = lead.get()) marker->transform().setLocalPosition({0.0f, 0.0f, 5.0f});
}

void TestPhysic::onTriggerStay(Collider& /*other*/) {
    if (Rigidbody* body = gameObject().getComponent<Rigidbody>()) body->addRelativeForce(kTestPush);
    log().write("test");
}

} // namespace throng
