#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace throng {

// A round no-go zone on the mesh, centred on the object (plus `center`); agents keep out.
class NavMeshObstacle : public Component {
public:
    float radius = 1.0f;
    Vec3 center{0.0f};

    void onEnable() override;
    void onDisable() override;

private:
    friend struct NavMeshWorld::Impl;
    friend class NavMeshWorld;
    NavMeshWorld* world_ = nullptr;
};

} // namespace throng
