#include "hud/off_screen_indicator.h"

#include <cmath>
#include <limits>
#include <string>

#include "hud/indicator_pool.h"
#include "hud/ranking.h"
#include "opponents/ai.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

namespace throng {

namespace {

constexpr float kNoDistance = -std::numeric_limits<float>::infinity();
constexpr long long kNoMetres = std::numeric_limits<long long>::min(); // a floor never gives it

OffScreenIndicator* managerOf(const Component& c) {
    OffScreenIndicator* manager = OffScreenIndicator::instance.get();
    return manager && &manager->scene() == &c.scene() ? manager : nullptr;
}

IndicatorPool* poolFor(IndicatorType type) {
    if (type == IndicatorType::BOX) return BoxObjectPool::current.get();
    return ArrowObjectPool::current.get();
}

// Where the object the pointers hang under stands, read once for a pass: each pointer is then
// placed by the arithmetic Transform::setPosition and setRotation use, without their working the
// parent's world placement out again, up the whole chain, for every call.
class PointerParent {
public:
    // Forgets a kept placement that writing `t` may move: t's own, or one of t's parents'.
    void writing(const Transform& t) {
        for (const Transform* p = parent_; p; p = p->parent())
            if (p == &t) parent_ = nullptr;
    }
    const Quat& rotation(const Transform& parent) { return read(parent).rotation_; }
    const Vec3& position(const Transform& parent) { return read(parent).position_; }

    void setRotation(Transform& t, const Quat& world) {
        writing(t);
        if (const Transform* p = t.parent())
            t.setLocalRotation(Quat(glm::inverse(rotation(*p)) * world));
        else
            t.setRotation(world);
    }
    void setPosition(Transform& t, const Vec3& world) {
        writing(t);
        if (const Transform* p = t.parent())
            t.setLocalPosition(Vec3(glm::inverse(rotation(*p)) * (world - position(*p))));
        else
            t.setPosition(world);
    }
    // t.rotation(), as Transform works it out.
    Quat worldRotation(const Transform& t) {
        const Transform* p = t.parent();
        return p ? rotation(*p) * t.localRotation() : t.localRotation();
    }

private:
    PointerParent& read(const Transform& parent) {
        if (&parent != parent_) {
            parent_ = &parent;
            position_ = parent.position();
            rotation_ = parent.rotation();
        }
        return *this;
    }
    const Transform* parent_ = nullptr;
    Vec3 position_{0.0f};
    Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace

void Target::onEnable() {
    if (OffScreenIndicator* manager = managerOf(*this)) manager->announce(*this);
}

void Target::onDisable() {
    if (OffScreenIndicator* manager = managerOf(*this)) manager->withdraw(*this);
    // Even without a manager the pointer must not stay on screen for a hidden marker.
    if (Indicator* pointer = indicator.get()) pointer->Activate(false);
    indicator = nullptr;
}

void Indicator::SetImageColor(const Color& color) {
    if (Image* image = indicatorImage.get()) image->color = color;
    if (Image* second = plate.get()) second->color = color;
    if (MeshText* label = crowd.get(); label && (label != countedOn_ || crowdScore != counted_)) {
        label->text = twoDigitCount(crowdScore);
        countedOn_ = label;
        counted_ = crowdScore;
    }
}

void Indicator::SetDistanceText(float value) {
    Text* text = distanceText.get();
    if (!text) return;
    const long long metres = value >= 0.0f ? static_cast<long long>(std::floor(value)) : kNoMetres;
    if (text == measuredOn_ && metres == metres_) return;
    text->text = metres != kNoMetres ? std::to_string(metres) + " m" : std::string();
    measuredOn_ = text;
    metres_ = metres;
}

void Indicator::SetTextRotation(const Quat& rotation) {
    placeLabels(rotation, nullptr);
}

void Indicator::placeLabels(const Quat& rotation, const Quat* pointerRotation) {
    // The labels stay upright while an arrow turns. They hang under the pointer as a rule: the
    // world rotation above them is worked out once for both (or given, the pointer's own), and
    // each takes the local rotation that setRotation would give it, by the same arithmetic.
    Text* text = distanceText.get();
    MeshText* label = crowd.get();
    Transform* first = text ? &text->transform() : nullptr;
    const Transform* above = nullptr;
    Quat aboveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    for (Transform* t : {first, label ? &label->transform() : nullptr}) {
        if (!t) continue;
        const Transform* parent = t->parent();
        if (!parent) {
            t->setRotation(rotation);
            continue;
        }
        // Read after the first label was written, in case the second hangs under it.
        if (parent != above || parent == first) {
            above = parent;
            aboveRotation = pointerRotation && parent == &transform() ? *pointerRotation : parent->rotation();
        }
        t->setLocalRotation(Quat(glm::inverse(aboveRotation) * rotation));
        // A label the pointer hangs under (oddly) turns the pointer with it.
        if (pointerRotation)
            for (const Transform* p = transform().parent(); p; p = p->parent())
                if (p == t) pointerRotation = nullptr;
    }
}

void OffScreenIndicator::awake() {
    instance = this;
    if (const Camera* camera = mainCamera.get()) {
        screenCentre_ = Vec3(camera->pixelWidth, camera->pixelHeight, 0.0f) * 0.5f;
        screenBounds_ = screenCentre_ * screenBoundOffset;
    } else {
        log().write("OffScreenIndicator on '" + gameObject().name() +
                    "': no main camera; no pointers are drawn");
    }
    // Markers enabled before this manager existed announce themselves now, in scene order.
    for (const auto& object : scene().objects())
        for (Target* target : object->getComponents<Target>())
            if (target->isActiveAndEnabled()) announce(*target);
}

void OffScreenIndicator::announce(Target& target) {
    for (const Ref<Target>& known : targets_)
        if (known.get() == &target) return;
    targets_.emplace_back(&target);
}

void OffScreenIndicator::withdraw(Target& target) {
    std::erase_if(targets_, [&](const Ref<Target>& t) { return !t || t.get() == &target; });
    if (Indicator* pointer = target.indicator.get()) pointer->Activate(false);
    target.indicator = nullptr;
}

void OffScreenIndicator::lateUpdate() {
    DrawIndicators();
}

void OffScreenIndicator::DrawIndicators() {
    const Camera* camera = mainCamera.get();
    if (!camera) return;
    const float width = static_cast<float>(camera->pixelWidth);
    const float height = static_cast<float>(camera->pixelHeight);
    // A window may change size (or turn) during a match: the bounds follow its screen.
    screenCentre_ = Vec3(width, height, 0.0f) * 0.5f;
    screenBounds_ = screenCentre_ * screenBoundOffset;
    const Transform* from = distanceFrom.get();
    const Vec3 origin = from ? from->position() : camera->transform().position();
    std::erase_if(targets_, [](const Ref<Target>& t) { return !t; });
    PointerParent under;
    // Indexed: serving a marker may not announce or withdraw others, but stay safe if it does.
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        Target* target = targets_[i].get();
        if (!target) continue;
        const Vec3 position = target->transform().position();
        Vec3 screen = camera->worldToScreenPoint(position);
        const bool visible =
            screen.z > 0 && screen.x > 0 && screen.x < width && screen.y > 0 && screen.y < height;

        Indicator* pointer = nullptr;
        if (target->needBoxIndicator && visible) {
            screen.z = 0.0f;
            pointer = GetIndicator(*target, IndicatorType::BOX);
        } else if (target->needArrowIndicator && !visible) {
            float angle = 0.0f;
            screen = arrowPosition(screen, screenCentre_, screenBounds_, angle);
            pointer = GetIndicator(*target, IndicatorType::ARROW);
            if (pointer) under.setRotation(pointer->transform(), glm::angleAxis(angle, Vec3(0, 0, 1)));
        }
        if (!pointer) continue;

        pointer->SetImageColor(target->targetColor);
        pointer->SetDistanceText(target->needDistanceText ? distance(position, origin) : kNoDistance);
        // Read after the label was written: a label shows the previous pass's count.
        if (const Ai* leader = target->gameObject().getComponentInParent<Ai>())
            pointer->crowdScore = leader->crowd;
        Transform& placed = pointer->transform();
        under.setPosition(placed, screen);
        const Quat pointerRotation = under.worldRotation(placed);
        // The labels are written after the pointer's placement is read: writing them moves nothing
        // the pointer stands on, unless a label is itself the pointers' parent.
        if (Text* text = pointer->distanceText.get()) under.writing(text->transform());
        if (MeshText* label = pointer->crowd.get()) under.writing(label->transform());
        pointer->placeLabels(identityRotation(), &pointerRotation);
    }
}

Indicator* OffScreenIndicator::GetIndicator(Target& target, IndicatorType type) {
    Indicator* current = target.indicator.get();
    if (current && current->indicatorType == type) return current;
    IndicatorPool* pool = poolFor(type);
    Indicator* fresh = pool && &pool->scene() == &scene() ? pool->GetPooledObject() : nullptr;
    if (!fresh) return nullptr; // nothing to swap to: the marker keeps what it has
    if (current) current->Activate(false);
    fresh->Activate(true);
    target.indicator = fresh;
    return fresh;
}

Vec3 arrowPosition(Vec3 screenPoint, const Vec3& centre, const Vec3& bounds, float& angle) {
    Vec2 d(screenPoint.x - centre.x, screenPoint.y - centre.y);
    if (screenPoint.z < 0) d = -d; // behind the camera the projection comes out mirrored
    if (d.x == 0.0f && d.y == 0.0f) d = Vec2(0.0f, -1.0f); // straight behind: point down
    angle = std::atan2(d.y, d.x);
    const float inf = std::numeric_limits<float>::infinity();
    const float sx = d.x != 0.0f ? bounds.x / std::abs(d.x) : inf;
    const float sy = d.y != 0.0f ? bounds.y / std::abs(d.y) : inf;
    const Vec2 edge = d * std::min(sx, sy);
    return {centre.x + edge.x, centre.y + edge.y, 0.0f};
}

} // namespace throng
