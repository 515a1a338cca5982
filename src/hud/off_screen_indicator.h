#pragma once
// Screen pointers for the rival leaders: a box over a leader on screen, an arrow at the edge of
// the screen pointing towards one off it, each tinted in the leader's colour and labelled with
// the leader's crowd size.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace throng {

class Indicator;

enum class IndicatorType { BOX, ARROW };

// A marker that wants a pointer while it is shown (one under each rival leader).
class Target : public Component {
public:
    Color targetColor{1.0f, 0.0f, 0.0f, 1.0f};
    bool needBoxIndicator = true;
    bool needArrowIndicator = true;
    bool needDistanceText = true;
    Ref<Indicator> indicator; // the pointer serving this marker now, if any

    void onEnable() override;
    // Withdraws from the manager; the pointer goes back to its pool.
    void onDisable() override;
};

// One pointer: a box or an arrow, from its pool's template.
class Indicator : public Component {
public:
    IndicatorType indicatorType = IndicatorType::BOX;
    Ref<Image> indicatorImage; // the pointer's main image
    Ref<Text> distanceText;    // optional
    Ref<Image> plate;          // optional second image, tinted with the main one
    Ref<MeshText> crowd;       // optional label with the target leader's crowd
    int crowdScore = 0;        // the crowd last read for the target this pointer serves

    // Tints the images and writes the crowd label from `crowdScore` as it stands.
    void SetImageColor(const Color& color);
    // Whole units (metres), rounded down, as "52 m"; empty when the target does not want a
    // distance.
    void SetDistanceText(float value);
    void SetTextRotation(const Quat& rotation);
    bool Active() const { return gameObject().activeSelf(); }
    void Activate(bool value) { gameObject().setActive(value); }

private:
    friend class OffScreenIndicator;
    // SetTextRotation, given the pointer's world rotation when the caller has it.
    void placeLabels(const Quat& rotation, const Quat* pointerRotation);

    // What the labels were last given (only these steps write them): a label is written again
    // only for another value, so a pass of a steady pointer formats nothing.
    const MeshText* countedOn_ = nullptr;
    int counted_ = 0;
    const Text* measuredOn_ = nullptr;
    long long metres_ = 0; // kNoMetres: the empty label
};

// The scene's one pointer manager. After every per-frame step it serves each announced marker
// with a box (on screen) or an arrow (off screen) and places it.
class OffScreenIndicator : public Component {
public:
    // The running level's manager, set at its creation.
    static inline thread_local Ref<OffScreenIndicator> instance;

    float screenBoundOffset = 0.9f; // arrows sit at this fraction of the half-screen from the centre
    Ref<Camera> mainCamera;
    // What a pointer's distance is measured from: the player's leader, so that it reads how far
    // the rival is from the crowd; the camera when unset.
    Ref<Transform> distanceFrom;

    void awake() override;
    void lateUpdate() override;

    void announce(Target& target);
    void withdraw(Target& target);

    const std::vector<Ref<Target>>& targets() const { return targets_; }
    Vec3 screenCentre() const { return screenCentre_; }
    Vec3 screenBounds() const { return screenBounds_; }

private:
    void DrawIndicators();
    Indicator* GetIndicator(Target& target, IndicatorType type);

    Vec3 screenCentre_{0.0f};
    Vec3 screenBounds_{0.0f};
    std::vector<Ref<Target>> targets_; // in the order they announced themselves
};

// Where an off-screen arrow goes: from the screen centre towards the projected point (turned
// round when the point is behind the camera), onto the edge of the bounds rectangle. Returns
// the screen position (z = 0) and sets `angle` to the direction in radians from +x.
Vec3 arrowPosition(Vec3 screenPoint, const Vec3& centre, const Vec3& bounds, float& angle);

} // namespace throng
