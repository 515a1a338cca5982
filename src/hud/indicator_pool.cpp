/*
 * Builds pointers from one template ahead of need and lends them out, using each object's active
 * flag as the only record of what is in use.
 */
#include "hud/indicator_pool.h"

#include "hud/off_screen_indicator.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace throng {

void IndicatorPool::start() {
    // One failure ends the loop, since the same template would fail and log again.
    for (int i = 0; i < pooledAmount; ++i)
        if (!make()) break;
}

Indicator* IndicatorPool::make() {
    if (!pooledObject) {
        log().write("pointer pool '" + gameObject().name() + "' has no pointer template");
        return nullptr;
    }
    GameObject& copy = pooledObject.build(scene());
    copy.setActive(false);
    copy.transform().setParent(&transform(), false);
    scene().birth();
    Indicator* pointer = copy.getComponent<Indicator>();
    if (!pointer) {
        log().write("pointer pool '" + gameObject().name() + "': template '" + pooledObject.name +
                    "' has no Indicator on its root");
        scene().destroy(copy);
        return nullptr;
    }
    pooledObjects_.emplace_back(&copy);
    return pointer;
}

Indicator* IndicatorPool::GetPooledObject() {
    // The pointer is returned still inactive, so the caller must activate it before asking again
    // or the same one comes back. Emptied references are skipped.
    for (const Ref<GameObject>& object : pooledObjects_)
        if (object && !object->activeSelf()) return object->getComponent<Indicator>();
    return willGrow ? make() : nullptr;
}

} // namespace throng
