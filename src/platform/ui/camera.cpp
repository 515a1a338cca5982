#include "platform/ui/camera.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace throng {

namespace {
// Points in the camera's own plane have no projection; nudging the depth keeps the result
// finite and on the side the point lies on.
constexpr float kMinDepth = 1e-6f;
} // namespace

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    float depth = local.z;
    if (std::abs(depth) < kMinDepth) depth = depth < 0.0f ? -kMinDepth : kMinDepth;
    const float w = static_cast<float>(pixelWidth);
    const float h = static_cast<float>(pixelHeight);
    const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * depth;
    const float halfWidth = halfHeight * (h > 0.0f ? w / h : 1.0f);
    const float x = (local.x / halfWidth + 1.0f) * 0.5f * w;
    const float y = (local.y / halfHeight + 1.0f) * 0.5f * h;
    return {x, y, local.z};
}

} // namespace throng
