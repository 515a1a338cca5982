#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

// A perspective camera: looks along its object's +z with +y up, and projects world points
// to screen pixels. The screen's size is the camera's own (the window sets it; headless runs
// keep the default).
class Camera : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    int pixelWidth = 1280;
    int pixelHeight = 720;

    // Pixels from the bottom-left corner in x and y; z is the depth along the camera's
    // forward axis in world units (negative behind the camera, where x and y come out
    // mirrored through the screen centre).
    Vec3 worldToScreenPoint(const Vec3& world) const;
};

} // namespace throng
