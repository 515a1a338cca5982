#pragma once
// Small helpers that colour, share, follow or place things in the scene.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/render_model/renderers.h"
#include "platform/ui/ui.h"

namespace throng {

// Colours the image on its own object by the display name its text shows, once, on its first
// frame; a name without a colour of its own leaves the image as it is.
class setColor : public Component {
public:
    Ref<Text> myText;

    void start() override;
};

// From its first frame on, `h2` draws with the very material `h1` uses: a later change of
// colour or texture shows on both.
class CopyMaterial : public Component {
public:
    Ref<MeshRenderer> h1;
    Ref<MeshRenderer> h2;

    void start() override;
};

// Keeps its object over the first member of a leader's crowd, at its own height.
class MatchPosition : public Component {
public:
    Ref<GameObject> master; // a leader
    bool player = false;    // `master` is the player's leader

    void update() override;
};

// Moves `lead` to the side of its own object's heading: behind, right, left or ahead.
class Leadpositioning : public Component {
public:
    float rot = 0.0f; // the last yaw read, degrees 0..360
    bool down = false, up = false, left = false, right = false;
    Ref<GameObject> lead;

    void update() override;
};

// Pushes its own rigid body forward while anything stays in its trigger volume.
class TestPhysic : public Component {
public:
    void onTriggerStay(Collider& other) override;
};

// An object's local heading about +y in degrees, 0 to 360 (0 faces +z, 90 faces +x).
float localYawDegrees(const Transform& transform);

} // namespace throng
